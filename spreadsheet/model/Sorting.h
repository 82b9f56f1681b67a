#pragma once

#include "spreadsheet/model/Workbook.h"

class QCollator;

// What a sort takes and in which order, as spreadsheet programs have it (the moving of the
// rows is Workbook::sortRows).

namespace spreadsheet {

// The ascending order of two values: numbers, then text (case-insensitive, in the order of
// `collator`'s language), then booleans (FALSE first), then errors, all alike. Negative
// when `a` comes first, 0 when they are alike. Empty values come after all others.
int CompareSortValues(const CellValue& a, const CellValue& b, const QCollator& collator);

// The current region of a cell: the block of cells with content around it, which empty
// rows and columns (or the sheet's edges) border on every side, diagonals included. Empty
// when neither the cell nor any cell next to it has content.
CellRange CurrentRegion(const Sheet& sheet, int row, int column);

// The cells a sort of `selection` takes: the current region of a single cell, else the
// selection within the sheet's used range (whole columns: their used rows). Empty when
// that has no content.
CellRange SortedTable(const Sheet& sheet, const CellRange& selection);

// Whether the first row of a table is its header, which a sort leaves in place: it holds
// text and nothing else, and above a column of other values (numbers, dates, ...) or in
// another font, fill or border than the row below it.
bool HasHeaderRow(const Workbook& workbook, int sheet, const CellRange& table);

} // namespace spreadsheet
