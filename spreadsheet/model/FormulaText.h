#pragma once

#include <QString>

#include <functional>

namespace spreadsheet {

struct CellRange;

// One end of a reference as a formula writes it: a cell ("$B3"), a column ("B" of "B:D")
// or a row ("3" of "3:5"); the part it lacks is -1.
struct ReferenceEnd {
    int row = -1;
    int column = -1;
    bool absoluteRow = false;
    bool absoluteColumn = false;
};

// A reference in a formula: a cell, a range of cells, whole columns or whole rows, and
// the sheet it names ("" when it names none, for the formula's own sheet).
struct FormulaReference {
    QString sheet;
    ReferenceEnd first;
    ReferenceEnd last;         // the same as first for a single cell
    bool isRange = false;
    // Set by a rewrite when the sheet it names is deleted: it is written "#REF!A1".
    bool sheetDeleted = false;
    bool wholeColumns() const { return first.row < 0 && first.column >= 0; }
    bool wholeRows() const { return first.column < 0 && first.row >= 0; }
};

// Reading formula text, as the parser and the rewrites below do.
// The end of the word at `at`: names, numbers and references with their "$".
qsizetype FormulaWordEnd(const QString& text, qsizetype at);
// The end of the text quoted by text[at] ('"' or '\''), a doubled quote standing for one.
qsizetype FormulaQuotedEnd(const QString& text, qsizetype at);
// The reference at `at` (after any sheet name): a cell, a range, whole columns or rows;
// its end in `end`. False when there is none, `end` then being the end of the word there.
bool ParseFormulaReference(const QString& formula, qsizetype at, FormulaReference& reference, qsizetype& end);

// The formula text (without "=") with each reference to a cell or range handed to
// `rewrite`, which may change it, also the sheet it names ("" for the formula's own), or
// return false to make it "#REF!" (a sheet name before it stays). Text in quotes, names,
// functions, structured references, references into other workbooks and across several
// sheets are left as they are.
QString RewriteFormulaReferences(const QString& formula, const std::function<bool(FormulaReference&)>& rewrite);

// The formula text moved by rows and columns, as when a formula written for one cell is
// shared by or copied to another: relative references shift, absolute parts ("$A",
// "$1") stay, and a reference shifted off the sheet becomes #REF!.
QString ShiftFormulaReferences(const QString& formula, int rows, int columns);

// Rows or columns inserted into or deleted from a sheet: `count` of them at `at` (0-based)
// when count > 0, -count of them from `at` on when count < 0.
struct RowColumnChange {
    bool rows = true;
    int at = 0;
    int count = 0;
    bool operator==(const RowColumnChange&) const = default;
};

// Where the change puts the row or column `index` (of the changed kind); false when it
// was deleted.
bool MoveIndex(int& index, const RowColumnChange& change);
// The same for the span first..last: it grows with rows inserted inside it and shrinks
// with rows deleted from it; false when all of it was deleted. Both ends stay on the sheet.
bool MoveSpan(int& first, int& last, const RowColumnChange& change);
// The same for a range of cells.
bool MoveRange(CellRange& range, const RowColumnChange& change);

// The formula of a cell of `ownSheet` after `change` to the sheet `changedSheet`: its
// references to that sheet follow the cells they name, and those to deleted cells become
// #REF!. Sheet names compare without case, as spreadsheets do.
QString MoveFormulaReferences(const QString& formula, const QString& ownSheet, const QString& changedSheet,
                              const RowColumnChange& change);

// Cells cut and pasted: the rectangle of `rows` by `columns` cells at (fromRow,
// fromColumn) of the sheet `fromSheet` moved to (toRow, toColumn) of `toSheet`.
struct CellMove {
    QString fromSheet;
    int fromRow = 0;
    int fromColumn = 0;
    QString toSheet;
    int toRow = 0;
    int toColumn = 0;
    int rows = 1;
    int columns = 1;
};

// The formula of a cell of `ownSheet` after `move`, written for the sheet it stands on
// then (`newOwnSheet`: the target's for a formula that moves with its cell): a reference
// to cells that all moved follows them, absolute parts too; one to cells that the move
// overwrote becomes #REF!; any other keeps naming the cells it named.
QString MoveCellReferences(const QString& formula, const QString& ownSheet, const QString& newOwnSheet,
                           const CellMove& move);

} // namespace spreadsheet
