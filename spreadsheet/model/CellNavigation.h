#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QString>

#include <utility>

namespace spreadsheet {

// Where the keyboard and the mouse take the user on a sheet, as spreadsheets do.

// Where Ctrl with an arrow key goes from (row, column), the arrow being the step
// (rowStep, columnStep), one of them +1 or -1, the other 0: from a filled cell whose
// neighbour is filled, to the last filled cell of that block; else to the next filled
// cell; else to the sheet's edge. Hidden rows and columns are passed over. A cell is
// filled when it holds a value or a formula.
std::pair<int, int> DataEdge(const Sheet& sheet, int row, int column, int rowStep, int columnStep);

// Whether a reference may be put at `caret` in `text`, a formula being typed, by pointing
// at cells: after "=", an operator, "(" or a separator, and before the end, ")", an
// operator or a separator (spaces between do not matter); not inside quoted text.
bool TakesReference(const QString& text, qsizetype caret);

} // namespace spreadsheet
