#pragma once

#include "platform/spreadsheet/Workbook.h"

class QColor;
class QFont;
class QPainter;
class QRect;

namespace spreadsheet {

// Paints a cell as the grid shows it and a printed page prints it: its fill, its value as
// its number format shows it, in its font (`font`, that of its format), colour and
// alignment, its links underlined, and its borders, into `rect` (the cell, or the merged
// range it heads). Text without a colour of its own is drawn in `automaticColor`;
// `digitWidth` is the unit of indents.
void PaintCell(QPainter& painter, const Workbook& workbook, int sheet, int row, int column, const QRect& rect,
               const QFont& font, int digitWidth, const QColor& automaticColor);

} // namespace spreadsheet
