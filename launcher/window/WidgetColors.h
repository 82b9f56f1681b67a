#pragma once

#include <QColor>

class QWidget;

// The text colour of a label, or of a tool bar's button captions.
void SetTextColor(QWidget* widget, const QColor& color);

// Makes a control paint its own colour instead of showing its parent's background.
void SetOwnColor(QWidget* widget, const QColor& color);
