#pragma once

#include <QList>
#include <QString>

class QWidget;

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButton { Ok, Yes, No, Cancel };

// Every question and notice the program shows goes through this seam, so tests can
// read what was shown and script the answers.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Shows a modal box with the text as plain text (its first 2000 characters and "…"
    // when it is longer) and returns the button that closed it. Closing the box by its
    // close box or Escape answers with the last of the buttons.
    virtual MessageButton show(QWidget* parent, const QString& caption, const QString& text,
                               MessageIcon icon, const QList<MessageButton>& buttons) = 0;
};
