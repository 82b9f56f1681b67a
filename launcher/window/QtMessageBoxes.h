#pragma once

#include "platform/MessageBoxes.h"

// The message boxes the program shows: QMessageBox.
class QtMessageBoxes final : public MessageBoxes {
public:
    MessageButton show(QWidget* parent, const QString& caption, const QString& text,
                       MessageIcon icon, const QList<MessageButton>& buttons) override;
};
