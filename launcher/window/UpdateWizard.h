#pragma once

#include "launcher/update/WebUpdate.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// The update component's wizard: a modal, sizeable window with a picture at its side
// that walks through an update. It starts checking as soon as it opens, then shows what
// is new (file names and sizes, the last update's date), downloads with a progress bar
// per file and overall, installs, and shows the result. Every problem is shown on its
// result page in the component's words. Cancel during the download leaves the package as
// it was; closing the window then cancels too.
class UpdateWizard final : public QDialog {
    Q_OBJECT

public:
    explicit UpdateWizard(WebUpdate& update, QWidget* parent = nullptr);

    // The picture at the wizard's side.
    void setBillBoard(const QPixmap& picture);

    // Shows the wizard modally until the user closes it; it checks, downloads and installs.
    int Execute();

protected:
    void reject() override;

private:
    void check();
    void downloadAndInstall();
    void showPage(const QString& title, const QString& text, QWidget* content);
    void finish(const QString& title, const QString& text);

    WebUpdate& m_update;
    WebUpdate::Check m_check;
    bool m_downloading = false;
    bool m_cancelled = false;

    QLabel* m_billBoard;
    QLabel* m_title;
    QLabel* m_text;
    QStackedWidget* m_content;
    QWidget* m_nothing;
    QTreeWidget* m_files;
    QWidget* m_progress;
    QLabel* m_currentFile;
    QProgressBar* m_fileBar;
    QProgressBar* m_overallBar;
    QPushButton* m_next;
    QPushButton* m_close;
};
