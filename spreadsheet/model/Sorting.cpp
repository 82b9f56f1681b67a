/*
 * Decides what a sort covers and how values order. Cells are read from a Sheet's rows, which are
 * sorted by index, each holding its cells sorted by column. A cell with a formula counts as
 * content even when its value is empty. CurrentRegion grows a rectangle side by side through
 * RowHasContent and ColumnHasContent, then trims it with TrimmedToContent. SortedTable picks that
 * region for a single cell and otherwise clips the selection to the used range. HasHeaderRow
 * judges the top row from its values and its font, fill and border as read through the Workbook.
 */
#include "spreadsheet/model/Sorting.h"

#include <QCollator>

#include <algorithm>

namespace spreadsheet {

namespace {

// Values of different types order by this rank alone, so any number comes before any text whatever
// their values.
int TypeRank(CellType type)
{
    switch (type) {
    case CellType::Number: return 0;
    case CellType::Text: return 1;
    case CellType::Boolean: return 2;
    case CellType::Error: return 3;
    case CellType::Empty: break;
    }
    return 4;
}

// A null cell is a cell with nothing stored, which has no content.
bool HasContent(const Cell* cell)
{
    return cell && (cell->type != CellType::Empty || cell->formula != 0);
}

// Whether a cell of the row from column `first` to `last` has content.
bool RowHasContent(const Sheet& sheet, int row, int first, int last)
{
    // A negative row has no entry, so growing above row 0 stops at the sheet's top edge.
    const Row* entry = row >= 0 ? sheet.row(row) : nullptr;
    if (!entry)
        return false;
    return std::any_of(entry->cells.begin(), entry->cells.end(), [&](const Cell& cell) {
        return cell.column >= first && cell.column <= last && HasContent(&cell);
    });
}

bool ColumnHasContent(const Sheet& sheet, int column, int first, int last)
{
    // Columns outside 0 to MaxColumns - 1 read as empty, so a region stops at the left and right
    // edges.
    if (column < 0 || column >= MaxColumns)
        return false;
    const std::vector<Row>& rows = sheet.rows();
    // lower_bound needs the rows in index order; it finds the first stored row at or below
    // `first`, and only stored rows are visited up to `last`.
    auto row = std::lower_bound(rows.begin(), rows.end(), first, [](const Row& r, int index) { return r.index < index; });
    for (; row != rows.end() && row->index <= last; ++row) {
        if (HasContent(sheet.cell(row->index, column)))
            return true;
    }
    return false;
}

// The range without its outer rows and columns that have no content.
CellRange TrimmedToContent(const Sheet& sheet, CellRange range)
{
    // Rows are trimmed first and columns after, so each column test looks only within the rows
    // that are left. A region of rows 4 to 10 with content only in rows 5 to 9 keeps rows 5 to 9.
    while (!range.isEmpty() && !RowHasContent(sheet, range.firstRow, range.firstColumn, range.lastColumn))
        ++range.firstRow;
    while (!range.isEmpty() && !RowHasContent(sheet, range.lastRow, range.firstColumn, range.lastColumn))
        --range.lastRow;
    while (!range.isEmpty() && !ColumnHasContent(sheet, range.firstColumn, range.firstRow, range.lastRow))
        ++range.firstColumn;
    while (!range.isEmpty() && !ColumnHasContent(sheet, range.lastColumn, range.firstRow, range.lastRow))
        --range.lastColumn;
    // A range trimmed down to nothing becomes the default CellRange.
    return range.isEmpty() ? CellRange{} : range;
}

// What a header and the row below it look like, apart from their values.
bool LookAlike(const FormatParts& a, const FormatParts& b)
{
    // Number format and the other CellFormat fields are not compared, so a header that differs
    // only in those looks alike.
    return a.font == b.font && a.fill == b.fill && a.border == b.border;
}

} // namespace

int CompareSortValues(const CellValue& a, const CellValue& b, const QCollator& collator)
{
    if (TypeRank(a.type) != TypeRank(b.type))
        return TypeRank(a.type) < TypeRank(b.type) ? -1 : 1;
    switch (a.type) {
    case CellType::Number:
    case CellType::Boolean:
        // Booleans hold 0 or 1 in `number`, so FALSE sorts before TRUE; the two comparisons give
        // -1, 0 or 1 without any subtraction of the values.
        return (a.number > b.number) - (a.number < b.number);
    case CellType::Text:
        return collator.compare(a.text, b.text);
    case CellType::Error:
    // Two errors, or two empty values, compare as 0, so a stable sort keeps their order.
    case CellType::Empty:
        break;
    }
    return 0;
}

CellRange CurrentRegion(const Sheet& sheet, int row, int column)
{
    CellRange region{row, column, row, column};
    // Each side grows while the row or column beyond it, corners included, has content;
    // a side that grows may let the others grow again.
    for (bool grown = true; grown;) {
        grown = false;
        const auto grow = [&](int& edge, int step, const auto& hasContent) {
            while (hasContent(edge + step)) {
                edge += step;
                grown = true;
            }
        };
        // The row test spans one column more on each side, so a corner cell counts. With region
        // B2:C3 and D4 filled, row 4 is tested over A to D, and lastRow grows to 4.
        const auto rowBeyond = [&](int r) { return RowHasContent(sheet, r, region.firstColumn - 1, region.lastColumn + 1); };
        const auto columnBeyond = [&](int c) { return ColumnHasContent(sheet, c, region.firstRow - 1, region.lastRow + 1); };
        grow(region.firstRow, -1, rowBeyond);
        grow(region.lastRow, +1, rowBeyond);
        grow(region.firstColumn, -1, columnBeyond);
        grow(region.lastColumn, +1, columnBeyond);
    }
    // An empty cell beside a table takes the table without its own empty row or column.
    return TrimmedToContent(sheet, region);
}

CellRange SortedTable(const Sheet& sheet, const CellRange& selection)
{
    if (selection.isEmpty())
        return {};
    // A selection of one cell sorts the block around it, not just that cell.
    if (selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn)
        return CurrentRegion(sheet, selection.firstRow, selection.firstColumn);
    const CellRange used = sheet.usedRange();
    // The table is the overlap of the selection and the used range. Selecting A1 to the last row
    // of column C, with B2:E40 used, gives B2:C40.
    const CellRange table{std::max(selection.firstRow, used.firstRow), std::max(selection.firstColumn, used.firstColumn),
                          std::min(selection.lastRow, used.lastRow), std::min(selection.lastColumn, used.lastColumn)};
    // An empty sheet, or a selection that misses the used range, gives an empty table.
    return used.isEmpty() || table.isEmpty() ? CellRange{} : table;
}

bool HasHeaderRow(const Workbook& workbook, int sheet, const CellRange& table)
{
    // A table of one row has no row below to set a header against.
    if (table.lastRow <= table.firstRow)
        return false;
    bool hasText = false, aboveOtherValues = false, looksDifferent = false;
    for (int column = table.firstColumn; column <= table.lastColumn; ++column) {
        const CellType top = workbook.value(sheet, table.firstRow, column).type;
        // Empty top cells are skipped, but a number, boolean or error in the top row rules out a
        // header at once.
        if (top == CellType::Empty)
            continue;
        if (top != CellType::Text)
            return false;
        hasText = true;
        // Formats are compared only with the cell right below the top row, not with any cell
        // further down.
        looksDifferent = looksDifferent
            || !LookAlike(workbook.formatParts(sheet, table.firstRow, column),
                          workbook.formatParts(sheet, table.firstRow + 1, column));
        bool belowHasValues = false, belowHasText = false;
        // The scan stops at the first text below. A column adds evidence only when something below
        // is filled and no cell below is text.
        for (int row = table.firstRow + 1; row <= table.lastRow && !belowHasText; ++row) {
            const CellType below = workbook.value(sheet, row, column).type;
            belowHasValues = belowHasValues || below != CellType::Empty;
            belowHasText = below == CellType::Text;
        }
        aboveOtherValues = aboveOtherValues || (belowHasValues && !belowHasText);
    }
    // At least one top cell must hold text, and at least one column must show values under it or a
    // change of look.
    return hasText && (aboveOtherValues || looksDifferent);
}

} // namespace spreadsheet
