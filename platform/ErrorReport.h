#pragma once

#include "platform/MessageBoxes.h"

#include <functional>

class QWidget;

// The application's top-level error report: every entry point that Qt calls (each
// handler, each creation step, the activation work) runs inside RunGuarded. An error
// that escapes `work` ends it there, its text is shown in an error box, and the
// program goes on. Returns whether `work` ran to its end.
bool RunGuarded(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& work);

// The caption of the error box: the application's title.
QString ErrorReportCaption();
