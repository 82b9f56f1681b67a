#pragma once

#include "platform/MessageBoxes.h"

#include <QList>
#include <QQueue>

#include <functional>

// Records every box instead of showing it; answers from a script, else with the first
// button.
class RecordingMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        QString caption;
        QString text;
        MessageIcon icon;
        QList<MessageButton> buttons;
    };

    QList<Shown> shown;
    QQueue<MessageButton> answers;
    // Called with each box while it is open.
    std::function<void(const Shown&)> onShow;

    MessageButton show(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                       const QList<MessageButton>& buttons) override
    {
        shown.append({caption, text, icon, buttons});
        if (onShow)
            onShow(shown.last());
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons.isEmpty() ? MessageButton::Ok : buttons.first();
    }
};
