#pragma once

#include "spreadsheet/window/Ribbon.h"

class TExcelFrm;

// The spreadsheet window's ribbon as a table: its tabs, groups and commands in display
// order, each with its caption, picture and what it runs on `window`.
QList<RibbonItem> ExcelFrmRibbonItems(TExcelFrm& window);

// The font sizes the size box lists.
inline const QStringList kRibbonFontSizes{"8",  "9",  "10", "11", "12", "14", "16", "18",
                                          "20", "22", "24", "26", "28", "36", "48", "72"};

// The listed font size after `size` (direction +1) or before it (-1); `size` itself at
// either end of the list.
double NextFontSize(double size, int direction);
