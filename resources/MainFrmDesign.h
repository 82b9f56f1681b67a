#pragma once

#include <QSize>

// Design values of the main window.
inline constexpr char kMainFrmCaption[] = "Zunvy Lumora";
inline constexpr QSize kMainFrmClientSize{1020, 700};
