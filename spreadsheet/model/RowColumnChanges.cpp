// Inserting and deleting rows and columns: the sheet's content moves, and so does every
// reference to it.
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <iterator>

namespace spreadsheet {

namespace {

// Keeps the items that `move` moves, dropping those it reports deleted.
template <typename Item, typename Move>
void MoveOrDrop(std::vector<Item>& items, const Move& move)
{
    std::vector<Item> kept;
    kept.reserve(items.size());
    for (Item& item : items) {
        if (move(item))
            kept.push_back(std::move(item));
    }
    items = std::move(kept);
}

int& ChangedIndex(const RowColumnChange& change, int& row, int& column)
{
    return change.rows ? row : column;
}

// Whether the change would move part of the range and not the rest: rows inserted inside
// it, or deleted from it without all of it.
bool CutsThrough(const CellRange& range, const RowColumnChange& change)
{
    const int first = change.rows ? range.firstRow : range.firstColumn;
    const int last = change.rows ? range.lastRow : range.lastColumn;
    if (change.count > 0)
        return change.at > first && change.at <= last;
    const int kept = change.at - change.count;   // the first after the deleted ones
    return change.at <= last && kept > first && !(change.at <= first && kept > last);
}

} // namespace

void Sheet::moveContent(const RowColumnChange& change)
{
    if (change.rows) {
        MoveOrDrop(m_rows, [&](Row& row) { return MoveIndex(row.index, change); });
    } else {
        for (Row& row : m_rows) {
            MoveOrDrop(row.cells, [&](Cell& cell) {
                int column = cell.column;
                const bool kept = MoveIndex(column, change);
                cell.column = std::uint16_t(column);
                return kept;
            });
        }
        MoveOrDrop(m_columns, [&](ColumnSpan& span) { return MoveSpan(span.first, span.last, change); });
    }
    MoveOrDrop(m_merges, [&](CellRange& merge) {
        return MoveRange(merge, change) && (merge.firstRow != merge.lastRow || merge.firstColumn != merge.lastColumn);
    });
    m_mergesEdited = true;
    MoveOrDrop(m_hyperlinks, [&](Hyperlink& link) { return MoveRange(link.range, change); });
    for (ConditionalFormat& format : m_conditionalFormats)
        MoveOrDrop(format.ranges, [&](CellRange& range) { return MoveRange(range, change); });
    MoveOrDrop(m_conditionalFormats, [](const ConditionalFormat& format) { return !format.ranges.empty(); });
    m_markupEdits.conditionalFormats = m_markupEdits.conditionalFormats || !m_conditionalFormats.empty();
    MoveOrDrop(m_comments, [&](Comment& comment) { return MoveIndex(ChangedIndex(change, comment.row, comment.column), change); });
    // A picture whose cell was deleted stays, at the first cell after the deleted ones.
    for (Picture& picture : m_pictures) {
        int& index = ChangedIndex(change, picture.row, picture.column);
        if (!MoveIndex(index, change))
            index = change.at;
    }
    m_markupEdits.comments = m_markupEdits.comments || !m_comments.empty();
    m_markupEdits.hyperlinks = m_markupEdits.hyperlinks || !m_hyperlinks.empty();
    m_markupEdits.pictures = m_markupEdits.pictures || !m_pictures.empty();
    std::vector<int>& breaks = change.rows ? m_pageSetup.rowBreaks : m_pageSetup.columnBreaks;
    if (!breaks.empty()) {
        MoveOrDrop(breaks, [&](int& at) { return MoveIndex(at, change); });
        m_pageSetupEdited = true;
    }
    if (change.rows)
        MoveOrDrop(m_rowsWithEditedLayout, [&](int& row) { return MoveIndex(row, change); });
    else
        m_columnsEdited = m_columnsEdited || !m_columns.empty();
    MoveOrDrop(m_editedCells, [&](std::pair<int, int>& cell) { return MoveIndex(ChangedIndex(change, cell.first, cell.second), change); });
    m_rowColumnChanges.push_back(change);
}

// A step that inserts or deletes rows or columns, or sheets: it replaces every sheet
// (formulas on other sheets may change too), the defined names and the stale results'
// marks by the changed ones; undo and redo swap them back and forth.
class Workbook::ReplaceSheetsCommand final : public QUndoCommand {
public:
    ReplaceSheetsCommand(Workbook& workbook, const QString& name, std::vector<std::unique_ptr<Sheet>> sheets,
                         std::vector<DefinedName> names, std::shared_ptr<StaleResults> staleResults)
        : QUndoCommand(name), m_workbook(workbook), m_sheets(std::move(sheets)), m_names(std::move(names))
        , m_staleResults(std::move(staleResults))
    {
    }
    void redo() override { swap(); }
    void undo() override { swap(); }

private:
    void swap()
    {
        Content& content = m_workbook.m_content;
        const auto listed = [](const std::vector<std::unique_ptr<Sheet>>& sheets) {
            std::vector<std::pair<QString, SheetState>> list;
            for (const auto& sheet : sheets)
                list.emplace_back(sheet->m_partName, sheet->m_state);
            return list;
        };
        content.sheetsEdited = content.sheetsEdited || listed(content.sheets) != listed(m_sheets);
        std::swap(content.sheets, m_sheets);
        if (content.definedNames != m_names) {
            std::swap(content.definedNames, m_names);
            content.definedNamesEdited = true;
        }
        std::swap(content.staleResults, m_staleResults);
        emit m_workbook.structureChanged();
        emit m_workbook.staleResultsChanged();
    }

    Workbook& m_workbook;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<DefinedName> m_names;
    std::shared_ptr<StaleResults> m_staleResults;
};

void Workbook::insertOrDelete(int sheetIndex, const RowColumnChange& change)
{
    const Sheet& changed = sheet(sheetIndex);
    if (!changed.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to move.").arg(changed.name()));
    const int limit = change.rows ? MaxRows : MaxColumns;
    if (change.count == 0 || change.at < 0 || change.at >= limit || change.at - change.count > limit)
        throw SpreadsheetError(tr("The sheet has no such rows or columns."));
    if (change.count > 0) {
        const CellRange used = changed.usedRange();
        const int last = change.rows ? used.lastRow : used.lastColumn;
        if (!used.isEmpty() && last >= change.at && last + change.count >= limit)
            throw SpreadsheetError(tr("Cannot insert: cells that hold something would be pushed off the end of the sheet."));
    }

    // Array formulas and data tables move only as a whole.
    for (const Row& row : changed.rows()) {
        for (const Cell& cell : row.cells) {
            const CellRange range = formulaRange(sheetIndex, row.index, cell.column);
            if (!range.isEmpty() && CutsThrough(range, change))
                throw SpreadsheetError(tr("Cannot insert or delete rows or columns through the cells %1: they hold an "
                                          "array formula or a data table, which changes only as a whole.")
                                           .arg(RangeReference(range)));
        }
    }

    // Each formula moves its references where it stands before the change (a shared
    // formula's text depends on its cell); one whose text or cell changes gets its own.
    std::vector<std::unique_ptr<Sheet>> sheets;
    for (int index = 0; index < sheetCount(); ++index) {
        auto copy = std::make_unique<Sheet>(sheet(index));
        std::vector<std::pair<int, int>> changedFormulas;
        for (Row& row : copy->m_rows) {
            for (Cell& cell : row.cells) {
                if (cell.formula == 0)
                    continue;
                const QString before = formula(index, row.index, cell.column);
                const QString after = MoveFormulaReferences(before, copy->name(), changed.name(), change);
                int newRow = row.index, newColumn = cell.column;
                if (index == sheetIndex && !MoveIndex(ChangedIndex(change, newRow, newColumn), change))
                    continue;   // deleted with its cell
                if (after == before && newRow == row.index && newColumn == cell.column)
                    continue;
                // An array formula or data table moves whole (a change through it is refused).
                CellRange range = formulaRange(index, row.index, cell.column);
                if (index == sheetIndex && !range.isEmpty())
                    MoveRange(range, change);
                cell.formula = addRewrittenFormula(cell.formula, after, newRow, newColumn, range);
                // A reference to a deleted cell is an error that spreads to the result
                // (the calculation may not evaluate the error it now holds).
                const QString deleted = QStringLiteral("#REF!");
                if (after.count(deleted) > before.count(deleted)) {
                    cell.type = CellType::Error;
                    cell.error = CellError::Ref;
                }
                // Saved anew, with the value calculated for the new formula.
                changedFormulas.emplace_back(newRow, newColumn);
            }
        }
        if (index == sheetIndex)
            copy->moveContent(change);
        if (!changedFormulas.empty()) {
            std::sort(changedFormulas.begin(), changedFormulas.end());
            std::vector<std::pair<int, int>> edited;
            std::set_union(copy->m_editedCells.begin(), copy->m_editedCells.end(), changedFormulas.begin(),
                           changedFormulas.end(), std::back_inserter(edited));
            copy->m_editedCells = std::move(edited);
        }
        sheets.push_back(std::move(copy));
    }

    std::vector<DefinedName> names = m_content.definedNames;
    for (DefinedName& name : names) {
        const QString ownSheet = name.sheet >= 0 && name.sheet < sheetCount() ? sheet(name.sheet).name() : QString();
        name.formula = MoveFormulaReferences(name.formula, ownSheet, changed.name(), change);
    }

    auto staleResults = std::make_shared<StaleResults>();
    for (auto [markSheet, column, row] : *m_content.staleResults) {
        if (markSheet != sheetIndex || MoveIndex(ChangedIndex(change, row, column), change))
            staleResults->emplace(markSheet, column, row);
    }

    const QString name = change.count > 0 ? (change.rows ? tr("Insert Rows") : tr("Insert Columns"))
                                          : (change.rows ? tr("Delete Rows") : tr("Delete Columns"));
    replaceSheets(name, std::move(sheets), std::move(names), std::move(staleResults));
}

void Workbook::replaceSheets(const QString& name, std::vector<std::unique_ptr<Sheet>> sheets,
                             std::vector<DefinedName> names, std::shared_ptr<StaleResults> staleResults)
{
    m_undoStack->push(new ReplaceSheetsCommand(*this, name, std::move(sheets), std::move(names), std::move(staleResults)));
}

} // namespace spreadsheet
