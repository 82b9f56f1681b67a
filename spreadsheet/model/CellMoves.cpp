// Moving cells, as a cut and its paste do: the cells go with their formats, merges and
// comments, and every reference to them follows.
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"

#include <algorithm>
#include <iterator>

namespace spreadsheet {

// Moves the rectangle `from` on fromSheet so its top left cell lands at toRow, toColumn on
// toSheet. Every check throws SpreadsheetError before anything is copied; after that, all the work
// is done on copies of the sheets, the defined names and the stale-result marks. Those copies are
// handed to replaceSheets together at the end, so a throw from the rewriting loop leaves the
// workbook untouched.
void Workbook::moveCells(int fromSheet, const CellRange& from, int toSheet, int toRow, int toColumn)
{
    const Sheet& source = sheet(fromSheet);
    const Sheet& target = sheet(toSheet);
    // Both the sheet given up and the sheet receiving must be worksheets.
    for (const Sheet* changed : {&source, &target}) {
        if (!changed->isWorksheet())
            throw SpreadsheetError(tr("The sheet \"%1\" has no cells to move.").arg(changed->name()));
    }
    const int rows = from.lastRow - from.firstRow + 1, columns = from.lastColumn - from.firstColumn + 1;
    // `to` has the size of `from`: rows 1..3, columns 1..2 moved to row 9, column 0 give rows
    // 9..11, columns 0..1.
    const CellRange to{toRow, toColumn, toRow + rows - 1, toColumn + columns - 1};
    if (from.isEmpty() || from.firstRow < 0 || from.firstColumn < 0 || toRow < 0 || toColumn < 0
        || to.lastRow >= MaxRows || to.lastColumn >= MaxColumns)
        throw SpreadsheetError(tr("The cells %1 do not fit on the sheet at %2.").arg(RangeReference(from), CellReference(toRow, toColumn)));
    // Both rectangles are checked, the one emptied as well as the one overwritten.
    checkUnprotected(fromSheet, from);
    checkUnprotected(toSheet, to);
    // A merge that lies wholly inside `from` moves along with it; one that crosses its edge would
    // be split, so the move is refused.
    for (const CellRange& merge : source.mergedRanges()) {
        if (merge.intersects(from) && !from.contains(merge))
            throw SpreadsheetError(tr("Cannot move part of the merged cells %1.").arg(RangeReference(merge)));
    }
    // An array formula moves whole, and is overwritten whole; a data table stays where its
    // file defines it.
    for (const CellRange& range : formulaRangesIn(fromSheet, from)) {
        if (isDataTable(fromSheet, range.firstRow, range.firstColumn))
            throw SpreadsheetError(tr("Cannot move the data table in %1.").arg(RangeReference(range)));
    }
    // A formula range on the target that `to` covers only in part would be half overwritten. It is
    // allowed only when, on the same sheet, it lies wholly inside `from`, because then it moves
    // away as a whole.
    for (const Row& row : target.rows()) {
        for (const Cell& cell : row.cells) {
            const CellRange range = to.contains(row.index, cell.column) ? formulaRange(toSheet, row.index, cell.column) : CellRange{};
            if (!range.isEmpty() && !to.contains(range) && !(fromSheet == toSheet && from.contains(range)))
                throw partialEditError(toSheet, range);
        }
    }
    // Moving a rectangle onto itself changes nothing and returns before any copy is made.
    if (fromSheet == toSheet && from == to)
        return;
    const CellMove move{source.name(), from.firstRow, from.firstColumn, target.name(), toRow, toColumn, rows, columns};
    // The offsets applied to every moved position: from row 1 to row 9 gives down 8.
    const int down = toRow - from.firstRow, across = toColumn - from.firstColumn;
    const auto moved = [&](CellRange range) {
        // An empty range stays empty, so cells outside any formula range keep no range.
        return range.isEmpty() ? range : CellRange{range.firstRow + down, range.firstColumn + across,
                                                   range.lastRow + down, range.lastColumn + across};
    };

    // Every formula outside the two rectangles reads the moved cells where they go.
    std::vector<std::unique_ptr<Sheet>> sheets;
    // For each sheet, the (row, column) of every cell changed here; these are merged into its
    // m_editedCells at the end.
    std::vector<std::vector<std::pair<int, int>>> edited(static_cast<std::size_t>(sheetCount()));
    for (int index = 0; index < sheetCount(); ++index) {
        auto copy = std::make_unique<Sheet>(sheet(index));
        for (Row& row : copy->m_rows) {
            for (Cell& cell : row.cells) {
                // Cells inside either rectangle are skipped: those in `from` are rewritten below
                // as moved cells, and those in `to` are erased.
                if (cell.formula == 0 || (index == fromSheet && from.contains(row.index, cell.column))
                    || (index == toSheet && to.contains(row.index, cell.column)))
                    continue;
                const QString before = formula(index, row.index, cell.column);
                // The formula stays on its own sheet, so that sheet's name is passed both as the
                // old and as the new sheet.
                const QString after = MoveCellReferences(before, copy->name(), copy->name(), move);
                // Formulas that do not read the moved cells keep their stored formula and are not
                // marked as edited.
                if (after == before)
                    continue;
                const CellRange range = formulaRange(index, row.index, cell.column);
                // A data table cannot have its references rewritten, so the whole move fails.
                if (isDataTable(index, row.index, cell.column))
                    throw SpreadsheetError(tr("Cannot move the cells %1: the data table in %2 reads them.")
                                               .arg(RangeReference(from), RangeReference(range)));
                cell.formula = addRewrittenFormula(cell.formula, after, row.index, cell.column, range);
                edited[std::size_t(index)].emplace_back(row.index, cell.column);
            }
        }
        sheets.push_back(std::move(copy));
    }

    // The moved cells, their formulas written for where they go.
    const auto rowsOf = [&](std::vector<Row>& sheetRows, const CellRange& range) {
        // The rows whose index lies in range.firstRow..range.lastRow, as an iterator pair.
        // lower_bound needs m_rows sorted by index.
        const auto first = std::lower_bound(sheetRows.begin(), sheetRows.end(), range.firstRow,
                                            [](const Row& row, int index) { return row.index < index; });
        return std::pair{first, std::find_if(first, sheetRows.end(), [&](const Row& row) { return row.index > range.lastRow; })};
    };
    Sheet& sourceCopy = *sheets[std::size_t(fromSheet)];
    Sheet& targetCopy = *sheets[std::size_t(toSheet)];
    std::vector<std::pair<int, Cell>> arriving;
    const auto [firstMoved, endMoved] = rowsOf(sourceCopy.m_rows, from);
    for (auto row = firstMoved; row != endMoved; ++row) {
        // Each cell is taken by value, so the source copy is left as it is until the emptying
        // below.
        for (Cell cell : row->cells) {
            if (cell.column < from.firstColumn || cell.column > from.lastColumn)
                continue;
            if (cell.formula != 0) {
                // The formula is rewritten as seen from the target sheet and its new position, and
                // its formula range is shifted with it.
                cell.formula = addRewrittenFormula(cell.formula, MoveCellReferences(formula(fromSheet, row->index, cell.column),
                                                                                    source.name(), target.name(), move),
                                                   row->index + down, cell.column + across,
                                                   moved(formulaRange(fromSheet, row->index, cell.column)));
            }
            // The cast cannot truncate, because to.lastColumn was checked against MaxColumns.
            cell.column = std::uint16_t(cell.column + across);
            // Arrivals are only collected here. On one sheet `from` and `to` may overlap, so both
            // are cleared before any cell is placed.
            arriving.emplace_back(row->index + down, cell);
        }
    }
    // Both rectangles are emptied, then the moved cells arrive.
    for (const std::pair<CellRange, int>& emptied : {std::pair{from, fromSheet}, std::pair{to, toSheet}}) {
        const CellRange& range = emptied.first;
        std::vector<std::pair<int, int>>& noted = edited[std::size_t(emptied.second)];
        const auto [first, end] = rowsOf(sheets[std::size_t(emptied.second)]->m_rows, range);
        for (auto row = first; row != end; ++row) {
            const int rowIndex = row->index;
            // Every erased cell is noted as edited, including those of `to` whose content is
            // simply lost.
            std::erase_if(row->cells, [&](const Cell& cell) {
                const bool inside = cell.column >= range.firstColumn && cell.column <= range.lastColumn;
                if (inside)
                    noted.emplace_back(rowIndex, cell.column);
                return inside;
            });
        }
    }
    // Placed after both clears, so a moved cell landing inside `from` on the same sheet is not
    // erased again.
    for (const auto& [row, cell] : arriving) {
        *targetCopy.mutableCell(row, cell.column, true) = cell;
        edited[std::size_t(toSheet)].emplace_back(row, cell.column);
    }

    // Merges and comments inside `from` go along; those on the cells overwritten go.
    std::vector<CellRange> merges;
    // This reads the original sheet, so the shift uses the merges as they were before any copy was
    // edited.
    for (const CellRange& merge : source.mergedRanges()) {
        if (from.contains(merge))
            merges.push_back(moved(merge));
    }
    std::erase_if(sourceCopy.m_merges, [&](const CellRange& merge) { return from.contains(merge); });
    // On the same sheet, the moved merges were already dropped by the line above, so this removes
    // only merges that are overwritten.
    std::erase_if(targetCopy.m_merges, [&](const CellRange& merge) { return merge.intersects(to); });
    targetCopy.m_merges.insert(targetCopy.m_merges.end(), merges.begin(), merges.end());
    std::vector<Comment> comments;
    // Comments are copies of the source's, shifted by the same offsets.
    for (Comment comment : source.comments()) {
        if (from.contains(comment.row, comment.column)) {
            comment.row += down;
            comment.column += across;
            comments.push_back(comment);
        }
    }
    std::erase_if(sourceCopy.m_comments, [&](const Comment& comment) { return from.contains(comment.row, comment.column); });
    std::erase_if(targetCopy.m_comments, [&](const Comment& comment) { return to.contains(comment.row, comment.column); });
    targetCopy.m_comments.insert(targetCopy.m_comments.end(), comments.begin(), comments.end());
    for (const int index : {fromSheet, toSheet}) {
        Sheet& copy = *sheets[std::size_t(index)];
        const Sheet& original = sheet(index);
        // A flag already set stays set; otherwise it is set only when the list actually differs.
        copy.m_mergesEdited = copy.m_mergesEdited || copy.m_merges != original.mergedRanges();
        copy.m_markupEdits.comments = copy.m_markupEdits.comments || copy.m_comments != original.comments();
    }
    for (int index = 0; index < sheetCount(); ++index) {
        std::vector<std::pair<int, int>>& cells = edited[std::size_t(index)];
        // set_union needs both inputs sorted. It keeps duplicates that appear within `cells`, such
        // as a cell both erased and arrived at, so unique removes them.
        std::sort(cells.begin(), cells.end());
        std::vector<std::pair<int, int>>& kept = sheets[std::size_t(index)]->m_editedCells;
        std::vector<std::pair<int, int>> all;
        std::set_union(kept.begin(), kept.end(), cells.begin(), cells.end(), std::back_inserter(all));
        all.erase(std::unique(all.begin(), all.end()), all.end());
        kept = std::move(all);
    }

    // The marks of stale results go along too; those of the cells overwritten go.
    auto staleResults = std::make_shared<StaleResults>();
    // The marks are (sheet, column, row), with the column first. A mark inside `from` moves even
    // where `from` and `to` overlap; a mark that is only in `to` is dropped.
    for (const auto& [markSheet, column, row] : *m_content.staleResults) {
        if (markSheet == fromSheet && from.contains(row, column))
            staleResults->emplace(toSheet, column + across, row + down);
        else if (markSheet != toSheet || !to.contains(row, column))
            staleResults->emplace(markSheet, column, row);
    }

    std::vector<DefinedName> names = m_content.definedNames;
    for (DefinedName& name : names) {
        // A name scoped to a sheet is rewritten as seen from that sheet; any other name gets
        // QString() as its own sheet.
        const QString ownSheet = name.sheet >= 0 && name.sheet < sheetCount() ? sheet(name.sheet).name() : QString();
        name.formula = MoveCellReferences(name.formula, ownSheet, ownSheet, move);
    }
    // The copied sheets, names and marks replace the workbook's together under the step name
    // "Move".
    replaceSheets(tr("Move"), std::move(sheets), std::move(names), std::move(staleResults));
}

} // namespace spreadsheet
