#include "launcher/window/QtMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr qsizetype kMaxShownCharacters = 2000;

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQtButton(MessageButton button)
{
    switch (button) {
    case MessageButton::Ok: return QMessageBox::Ok;
    case MessageButton::Yes: return QMessageBox::Yes;
    case MessageButton::No: return QMessageBox::No;
    case MessageButton::Cancel: return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

} // namespace

MessageButton QtMessageBoxes::show(QWidget* parent, const QString& caption, const QString& text,
                                   MessageIcon icon, const QList<MessageButton>& buttons)
{
    const QList<MessageButton> shown = buttons.isEmpty() ? QList{MessageButton::Ok} : buttons;
    // A text of megabytes (a binary file's line in an error) would take the box minutes to
    // lay out, and nobody reads past a screenful.
    const QString shownText = text.size() > kMaxShownCharacters ? text.left(kMaxShownCharacters) + u'\u2026' : text;
    QMessageBox box(ToQtIcon(icon), caption, shownText, QMessageBox::NoButton, parent);
    // Texts may come from the web site or a package: shown as they are, never as HTML,
    // which could name local files to read.
    box.setTextFormat(Qt::PlainText);
    for (MessageButton button : shown)
        box.addButton(ToQtButton(button));
    box.setDefaultButton(ToQtButton(shown.first()));
    box.setEscapeButton(box.button(ToQtButton(shown.last())));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (MessageButton button : shown) {
        if (clicked == box.button(ToQtButton(button)))
            return button;
    }
    return shown.last();
}
