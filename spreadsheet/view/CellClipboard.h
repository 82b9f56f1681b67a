#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Copy, cut and paste of cells, without widgets: what the program copies of cells, how it
// pastes them, and the copy that all its windows share.

namespace spreadsheet {

// A copied cell: its place from the top-left of the copied range, and the cell itself.
struct CopiedCell {
    int row = 0;
    int column = 0;
    CellData data;
};

// Cells as the program copies them: by value, so that they paste into any workbook.
struct CopiedCells {
    CellRange range;                   // where they were copied from, on their sheet
    std::vector<CopiedCell> cells;     // the cells that exist, row by row
    std::vector<CellRange> merges;     // inside the range, from its top-left
    std::vector<Comment> comments;     // the same
    int rows() const { return range.lastRow - range.firstRow + 1; }
    int columns() const { return range.lastColumn - range.firstColumn + 1; }
};

// `range` grown until no merge of the sheet crosses its edge: what copying it takes.
CellRange WithWholeMerges(const Sheet& sheet, CellRange range);
// The cells of `range` of a sheet (grown by WithWholeMerges).
CopiedCells CopyCells(const Workbook& workbook, int sheet, const CellRange& range);

enum class PasteKind : std::uint8_t {
    All,         // the cells as they were copied: values, formulas, formats, merges, comments
    Values,      // their values (a formula's result), into the cells' own formats
    Formatting,  // their formats and merges, around the cells' own values
};

// Where a paste of a block of `rows` by `columns` cells goes for the selection: all of it,
// the block repeated, when it holds the block a whole number of times each way; else one
// block at its top-left.
CellRange PasteArea(int rows, int columns, const CellRange& selection);

// Pastes `copied` for `selection` of a sheet (see PasteArea) as one undoable step: what
// `kind` says of each cell; a cell copied empty empties the cell it is pasted over. A
// pasted formula's relative references move as far as the formula does, absolute parts
// stay, and a reference moved off the sheet becomes #REF!; its value is calculated anew.
// An array formula copied whole is entered anew over the cells it is pasted to; the cells
// of one copied in part, and of a data table, paste as their values. Returns the cells
// pasted. Raises a SpreadsheetError, changing nothing, when the block does not fit on the
// sheet, for locked cells of a protected sheet, or when values or contents are pasted
// over part of an array formula or data table.
CellRange PasteCells(Workbook& workbook, int sheet, const CellRange& selection, const CopiedCells& copied,
                     PasteKind kind);

// Runs `edit` as the undoable step `name`; when it raises, what it did is undone and the
// error goes on.
void AsOneStep(Workbook& workbook, const QString& name, const std::function<void()>& edit);

// Rows of fields as tab-separated text, as spreadsheets exchange them: a field holding a
// tab, a line break or a quote is quoted ("a""b"). And the other way round.
QString ToTabSeparated(const std::vector<QStringList>& rows);
std::vector<QStringList> FromTabSeparated(const QString& text);

// The cells on the clipboard, shared by every window of the process. A copy puts them on
// the clipboard for other programs as tab-separated text of what the cells show and as an
// HTML table (WriteHtmlTable), and keeps them here for the program's own windows, with an
// id that the clipboard carries under a private type: they count while the clipboard
// holds that id, so that whatever another program copies afterwards wins.
class CellClipboard final : public QObject {
    Q_OBJECT

public:
    static CellClipboard& instance();

    // Copies the cells of `range` of a sheet (grown by WithWholeMerges). A cut also marks
    // them, to be moved by the next paste into the same workbook; an edit of the workbook
    // before that paste cancels the cut.
    void copy(Workbook& workbook, int sheet, const CellRange& range, bool cut);
    // The cells of the last copy or cut while the clipboard holds it; null otherwise.
    std::shared_ptr<const CopiedCells> cells() const;

    struct Cut {
        Workbook* workbook;
        int sheet;
        CellRange range;
    };
    // The cut waiting for its paste, while the clipboard holds it.
    std::optional<Cut> cut() const;
    // Ends the cut and takes it off the clipboard: its paste has moved the cells, or the
    // user cancelled it.
    void cancelCut();

signals:
    // A cut began or ended.
    void cutChanged();

private:
    CellClipboard();
    bool holdsCopy() const;
    void forgetCut();

    std::shared_ptr<const CopiedCells> m_cells;
    QByteArray m_id;
    QPointer<Workbook> m_cutWorkbook;
    int m_cutSheet = 0;
    std::vector<QMetaObject::Connection> m_cutEnds;   // the edits that cancel the cut
};

} // namespace spreadsheet
