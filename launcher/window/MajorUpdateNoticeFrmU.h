#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class HtmlLabel;
class QLabel;
class QPushButton;
class Shell;

// What a notice says: the dialog's caption, the title line, the body in HTML and the
// button's caption.
struct NoticeTexts {
    QString caption;
    QString title;
    QString body;
    QString button;
};

// How a notice looks: the main window's font and reading order and the package's colours.
struct NoticeLook {
    QFont font;
    bool rightToLeft = false; // the Persian interface: right to left, one point smaller
    QColor background;
    QColor textColor;
};

// Whether a link in a notice may be opened: web and mail addresses only. A notice's body
// may come from the network, and must not start programs or open local files.
bool IsOpenableNoticeLink(const QString& target);

// The notice dialog: a title, an HTML body whose links open in the browser, and one
// button that confirms. It sizes itself to its content and opens centred on its owner.
class TMajorUpdateNoticeFrm final : public QDialog {
    Q_OBJECT

public:
    TMajorUpdateNoticeFrm(Shell& shell, QWidget* owner);

    // Prepares the dialog anew and shows it modally. Accepted only when the button (or
    // Enter) closed it; the close box gives Rejected.
    int ShowNotice(const NoticeTexts& texts, const NoticeLook& look);

private:
    void HTMLabel_DescriptionAnchorClick(const QString& target);
    void HTMLabel_DescriptionAnchorEnter(const QString& target);
    void HTMLabel_DescriptionAnchorExit();
    // Shows the body with the link under the pointer, if any, in red.
    void ShowBody();

    Shell& m_shell;
    QLabel* m_title;
    HtmlLabel* m_description;
    QPushButton* m_ok;
    QString m_body;
    QString m_hoveredLink;
};
