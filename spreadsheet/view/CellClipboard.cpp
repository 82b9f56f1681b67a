/*
 * Snapshots a range of cells, widened so no merge crosses its edge, into positions relative to its
 * top-left, and pastes that block, tiled when it fits, as one undoable step. CopyCells fills a
 * CopiedCells; PasteArea chooses where it goes; PasteCells writes values, formulas, merges and
 * comments inside AsOneStep. ToTabSeparated and FromTabSeparated convert rows of fields to and
 * from text. CellClipboard is one shared object holding the last copy, and tags the system
 * clipboard with a fresh id under a private type. The copy counts only while that id is still on
 * the clipboard; a cut also records its workbook and sheet and ends on any undo-stack move or
 * workbook reset.
 */
#include "spreadsheet/view/CellClipboard.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/ClipboardHtml.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUndoStack>
#include <QUuid>

#include <algorithm>

namespace spreadsheet {

namespace {

// The clipboard's type for the id of the program's own copy.
const QString CellsType = QStringLiteral("application/x-lumora-cells");

} // namespace

CellRange WithWholeMerges(const Sheet& sheet, CellRange range)
{
    // Passes repeat until one grows nothing, because taking in one merge can make the range cross
    // a merge already checked earlier in the same pass.
    for (bool grown = true; grown;) {
        grown = false;
        for (const CellRange& merge : sheet.mergedRanges()) {
            // Only merges crossing the edge widen the range; those outside it or wholly inside it
            // are skipped.
            if (!merge.intersects(range) || range.contains(merge))
                continue;
            range = {std::min(range.firstRow, merge.firstRow), std::min(range.firstColumn, merge.firstColumn),
                     std::max(range.lastRow, merge.lastRow), std::max(range.lastColumn, merge.lastColumn)};
            grown = true;
        }
    }
    return range;
}

CopiedCells CopyCells(const Workbook& workbook, int sheet, const CellRange& range)
{
    const Sheet& copied = workbook.sheet(sheet);
    CopiedCells cells;
    cells.range = WithWholeMerges(copied, range);
    const CellRange& from = cells.range;
    const auto& rows = copied.rows();
    // lower_bound needs the rows sorted by index. Only cells that exist are taken, by place in the
    // range: copying from row 5, column 3, the cell at (7, 4) is stored as (2, 1).
    auto row = std::lower_bound(rows.begin(), rows.end(), from.firstRow, [](const Row& r, int i) { return r.index < i; });
    for (; row != rows.end() && row->index <= from.lastRow; ++row) {
        for (const Cell& cell : row->cells) {
            if (cell.column >= from.firstColumn && cell.column <= from.lastColumn) {
                cells.cells.push_back({row->index - from.firstRow, cell.column - from.firstColumn,
                                       workbook.cellData(sheet, row->index, cell.column)});
            }
        }
    }
    // The range has been grown, so every merge touching it lies inside it and is kept.
    for (const CellRange& merge : copied.mergedRanges()) {
        if (from.contains(merge)) {
            cells.merges.push_back({merge.firstRow - from.firstRow, merge.firstColumn - from.firstColumn,
                                    merge.lastRow - from.firstRow, merge.lastColumn - from.firstColumn});
        }
    }
    // Each comment is a copy, so shifting it to the range's top-left leaves the sheet's own
    // untouched.
    for (Comment comment : copied.comments()) {
        if (from.contains(comment.row, comment.column)) {
            comment.row -= from.firstRow;
            comment.column -= from.firstColumn;
            cells.comments.push_back(comment);
        }
    }
    return cells;
}

CellRange PasteArea(int rows, int columns, const CellRange& selection)
{
    // A 2 by 3 block with a 4 by 6 selection gives 4 % 2 == 0 and 6 % 3 == 0, so the whole
    // selection is filled with four blocks. With a 3 by 6 selection it gets one 2 by 3 block at
    // its top-left.
    const int selectedRows = selection.lastRow - selection.firstRow + 1;
    const int selectedColumns = selection.lastColumn - selection.firstColumn + 1;
    if (selectedRows % rows == 0 && selectedColumns % columns == 0)
        return selection;
    return {selection.firstRow, selection.firstColumn, selection.firstRow + rows - 1, selection.firstColumn + columns - 1};
}

void AsOneStep(Workbook& workbook, const QString& name, const std::function<void()>& edit)
{
    // The macro is ended even on failure so the stack is balanced; undo() then reverts the partial
    // edits as one step before the error goes on.
    QUndoStack& undo = *workbook.undoStack();
    undo.beginMacro(name);
    try {
        edit();
    } catch (...) {
        undo.endMacro();
        undo.undo();
        throw;
    }
    undo.endMacro();
}

CellRange PasteCells(Workbook& workbook, int sheet, const CellRange& selection, const CopiedCells& copied,
                     PasteKind kind)
{
    const int rows = copied.rows(), columns = copied.columns();
    const CellRange area = PasteArea(rows, columns, selection);
    // Indices are zero-based, so a last row or column equal to the limit is already off the sheet.
    if (area.lastRow >= MaxRows || area.lastColumn >= MaxColumns)
        throw SpreadsheetError(QObject::tr("The copied cells do not fit on the sheet at %1.")
                                   .arg(CellReference(area.firstRow, area.firstColumn)));
    // Checked before the undoable step opens, so a refusal leaves the sheet as it was.
    workbook.checkUnprotected(sheet, area);

    // The copied cells by their place in the block; a place without one is pasted as a
    // cell without content or format.
    std::vector<const CellData*> block(std::size_t(rows) * std::size_t(columns));
    for (const CopiedCell& cell : copied.cells)
        block[std::size_t(cell.row) * std::size_t(columns) + std::size_t(cell.column)] = &cell.data;
    // A place with no copied cell gets the workbook's default format and its number-format code,
    // so pasting it also resets the target's format.
    CellData blank;
    blank.format = workbook.defaultFormat();
    blank.numberFormat = workbook.numberFormatCode(blank.format.format.numberFormat);
    // The top-left cells of the blocks pasted.
    std::vector<std::pair<int, int>> blocks;
    // One entry per tile; for area rows 10 to 13 and a 2-row block, the rows are 10 and 12.
    for (int row = area.firstRow; row <= area.lastRow; row += rows) {
        for (int column = area.firstColumn; column <= area.lastColumn; column += columns)
            blocks.emplace_back(row, column);
    }

    const QString name = kind == PasteKind::All      ? QObject::tr("Paste")
                         : kind == PasteKind::Values ? QObject::tr("Paste Values")
                                                     : QObject::tr("Paste Formatting");
    // Array formulas copied whole, entered anew where they are pasted.
    std::vector<std::pair<CellRange, QString>> arrays;
    AsOneStep(workbook, name, [&] {
        // Values keep the target's merges, and Formatting keeps its formula ranges.
        if (kind != PasteKind::Values)
            workbook.unmergeCells(sheet, area);
        if (kind != PasteKind::Formatting)
            workbook.clearFormulaRanges(sheet, area);
        for (int row = area.firstRow; row <= area.lastRow; ++row) {
            for (int column = area.firstColumn; column <= area.lastColumn; ++column) {
                // Modulo maps an area cell to its block place: row 13 of an area starting at 10
                // with rows == 2 gives (13 - 10) % 2 = 1.
                const int inBlockRow = (row - area.firstRow) % rows, inBlockColumn = (column - area.firstColumn) % columns;
                const CellData* copiedCell = block[std::size_t(inBlockRow) * std::size_t(columns) + std::size_t(inBlockColumn)];
                const CellData& source = copiedCell ? *copiedCell : blank;
                // `current` is kept so a cell that would not change adds no edit to the step.
                const CellData current = workbook.cellData(sheet, row, column);
                CellData pasted = current;
                switch (kind) {
                case PasteKind::All: {
                    pasted = source;
                    pasted.formulaRange = {};
                    // `down` and `across` run from the source cell to this one: a copy from row 2
                    // with inBlockRow 1 comes from row 3, and pasting it at row 10 gives down = 7.
                    const int down = row - (copied.range.firstRow + inBlockRow), across = column - (copied.range.firstColumn + inBlockColumn);
                    const CellRange& array = source.formulaRange;
                    // For an array formula copied whole, only the cell at its top-left records the
                    // shifted range and formula. Every cell of it is emptied here, and
                    // setArrayFormula fills them after the loop.
                    if (!array.isEmpty() && !source.formula.isEmpty() && copied.range.contains(array)) {
                        // Entered below, from its first cell; the others take its format.
                        if (array.firstRow == row - down && array.firstColumn == column - across) {
                            arrays.emplace_back(CellRange{array.firstRow + down, array.firstColumn + across, array.lastRow + down,
                                                          array.lastColumn + across},
                                                ShiftFormulaReferences(source.formula, down, across));
                        }
                        pasted.formula.clear();
                        pasted.value = {};
                    } else if (!array.isEmpty()) {
                        // An array cut off by the copied range, or a range with no formula, keeps
                        // only its value.
                        pasted.formula.clear();   // part of an array formula, or a data table: its value
                    } else if (!source.formula.isEmpty()) {
                        pasted.formula = ShiftFormulaReferences(source.formula, down, across);
                        pasted.value = {};
                    }
                    break;
                }
                case PasteKind::Values:
                    // Values keep the target's format and drop rich-text runs and any formula.
                    pasted.value = source.value;
                    pasted.runs.clear();
                    pasted.formula.clear();
                    break;
                case PasteKind::Formatting:
                    pasted.format = source.format;
                    pasted.numberFormat = source.numberFormat;
                    break;
                }
                if (pasted != current)
                    workbook.setCellData(sheet, row, column, pasted);
            }
        }
        // Entered after all per-cell writes so the loop cannot overwrite the arrays.
        for (const auto& [range, formula] : arrays)
            workbook.setArrayFormula(sheet, range, formula);
        // Copied merges are laid again in each tile, offset from that tile's top-left.
        if (kind != PasteKind::Values) {
            for (const auto& [row, column] : blocks) {
                for (const CellRange& merge : copied.merges)
                    workbook.mergeCells(sheet, {row + merge.firstRow, column + merge.firstColumn, row + merge.lastRow, column + merge.lastColumn});
            }
        }
        if (kind == PasteKind::All) {
            const std::vector<Comment>& comments = workbook.sheet(sheet).comments();
            // Existing comments in the area are deleted only when there are some, then each tile
            // gets the copied ones.
            if (std::any_of(comments.begin(), comments.end(), [&](const Comment& c) { return area.contains(c.row, c.column); }))
                workbook.deleteComments(sheet, area);
            for (const auto& [row, column] : blocks) {
                for (const Comment& comment : copied.comments)
                    workbook.setComment(sheet, row + comment.row, column + comment.column, comment.author, comment.text);
            }
        }
    });
    // The area can be larger or smaller than the selection.
    return area;
}

QString ToTabSeparated(const std::vector<QStringList>& rows)
{
    QString text;
    for (const QStringList& fields : rows) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QString field = fields[i];
            // A field holding a tab, line break or quote is quoted with its quotes doubled: a"b
            // becomes "a""b". Every row ends with '\n'.
            if (field.contains(u'\t') || field.contains(u'\n') || field.contains(u'"'))
                field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (i > 0)
                text += u'\t';
            text += field;
        }
        text += u'\n';
    }
    return text;
}

std::vector<QStringList> FromTabSeparated(const QString& text)
{
    // Starts with one empty row; a newline outside quotes opens the next.
    std::vector<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, tabs and line breaks belong to the field; "" gives one quote and a
            // lone quote closes it.
            if (c != u'"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else
                quoted = false;
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens quoting only at the start of a field; anywhere else it is kept as a
            // character.
            quoted = true;
        } else if (c == u'\t' || c == u'\n') {
            rows.back() << field;
            field.clear();
            if (c == u'\n')
                rows.emplace_back();
        } else if (c != u'\r') {
            // '\r' is dropped, so CRLF text reads like LF text.
            field += c;
        }
    }
    // Flushes the last field: "a\tb" gives ["a", "b"] and "a\t" gives ["a", ""].
    if (!field.isEmpty() || !rows.back().isEmpty())
        rows.back() << field;
    // A trailing newline leaves an empty row, which is dropped: "a\n" gives one row. Empty text
    // gives no rows.
    if (rows.back().isEmpty())
        rows.pop_back();
    return rows;
}

// ---- The program's copy ----

CellClipboard::CellClipboard()
    : QObject(QGuiApplication::instance())
{
    // Another copy, here or in another program, ends the cut and lets the cells go.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        // Setting its own mime data also signals here; the id still matches then, so the copy is
        // kept.
        if (holdsCopy())
            return;
        m_cells.reset();
        if (m_cutWorkbook) {
            forgetCut();
            emit cutChanged();
        }
    });
}

CellClipboard& CellClipboard::instance()
{
    // It goes with the application, whose clipboard it follows.
    static QPointer<CellClipboard> clipboard;
    // QPointer turns null once the object is destroyed with the application, so a later call
    // builds a new one.
    if (!clipboard)
        clipboard = new CellClipboard;
    return *clipboard;
}

bool CellClipboard::holdsCopy() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Another program's copy lacks the type or carries another id, so it hides these cells.
    return m_cells && data && data->hasFormat(CellsType) && data->data(CellsType) == m_id;
}

void CellClipboard::copy(Workbook& workbook, int sheet, const CellRange& range, bool cut)
{
    // Other programs get each cell's displayed text over the grown range, not its formulas.
    auto cells = std::make_shared<CopiedCells>(CopyCells(workbook, sheet, range));
    const CellRange& copied = cells->range;
    std::vector<QStringList> shown;
    for (int row = copied.firstRow; row <= copied.lastRow; ++row) {
        QStringList& fields = shown.emplace_back();
        for (int column = copied.firstColumn; column <= copied.lastColumn; ++column)
            fields << workbook.displayText(sheet, row, column);
    }
    auto* data = new QMimeData;
    data->setText(ToTabSeparated(shown));
    data->setHtml(WriteHtmlTable(workbook, sheet, copied));
    // A fresh id for each copy, so an older copy's id never matches.
    m_id = QUuid::createUuid().toByteArray();
    data->setData(CellsType, m_id);
    // Set before setMimeData so that, if its dataChanged arrives at once, holdsCopy finds this
    // copy.
    m_cells = std::move(cells);

    // Any earlier cut ends here, its connections dropped, before a new one is recorded.
    forgetCut();
    if (cut) {
        m_cutWorkbook = &workbook;
        m_cutSheet = sheet;
        // Any move of the undo index (a new edit, an undo or a redo) or a workbook reset cancels
        // the cut.
        m_cutEnds = {connect(workbook.undoStack(), &QUndoStack::indexChanged, this, &CellClipboard::cancelCut),
                     connect(&workbook, &Workbook::workbookReset, this, &CellClipboard::cancelCut)};
    }
    QGuiApplication::clipboard()->setMimeData(data);
    emit cutChanged();
}

std::shared_ptr<const CopiedCells> CellClipboard::cells() const
{
    // Null once another copy has replaced this one on the clipboard.
    return holdsCopy() ? m_cells : nullptr;
}

std::optional<CellClipboard::Cut> CellClipboard::cut() const
{
    if (!m_cutWorkbook || !holdsCopy())
        return std::nullopt;
    // The range is the one grown by WithWholeMerges, not the one asked for.
    return Cut{m_cutWorkbook, m_cutSheet, m_cells->range};
}

void CellClipboard::cancelCut()
{
    // Without a cut this does nothing, so a plain copy stays on the clipboard.
    if (!m_cutWorkbook)
        return;
    forgetCut();
    // The clipboard is cleared only while it still holds this copy, leaving another program's data
    // alone.
    if (holdsCopy())
        QGuiApplication::clipboard()->clear();
    m_cells.reset();
    emit cutChanged();
}

void CellClipboard::forgetCut()
{
    // Disconnected first, so a later undo or reset cannot call cancelCut for a cut that has ended.
    for (const QMetaObject::Connection& connection : m_cutEnds)
        disconnect(connection);
    m_cutEnds.clear();
    m_cutWorkbook = nullptr;
}

} // namespace spreadsheet
