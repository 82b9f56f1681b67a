#pragma once

#include <QString>

namespace spreadsheet {

// The formula text (without "=") moved by rows and columns, as when a formula written
// for one cell is shared by another: relative A1 references shift, absolute parts ("$A",
// "$1") stay, and a reference shifted off the sheet becomes #REF!. Text in quotes, sheet
// names and names are left alone.
QString ShiftFormulaReferences(const QString& formula, int rows, int columns);

} // namespace spreadsheet
