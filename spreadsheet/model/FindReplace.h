#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace spreadsheet {

// What a find or replace looks for, and where.
struct FindOptions {
    // With the wildcards of spreadsheet programs: "*" any run of characters, "?" any one
    // character, "~" before either (or before "~") takes it as it is.
    QString what;
    bool wholeWorkbook = false;   // every visible worksheet, else the one searched from
    bool inFormulas = true;       // the cells' input ("=SUM(A1:A3)"), else their values as shown
    bool matchCase = false;
    bool matchWholeCell = false;  // the whole text, else any part of it
};

struct CellPosition {
    int sheet = 0;
    int row = 0;
    int column = 0;
    auto operator<=>(const CellPosition&) const = default;
};

// A find-what text with its wildcards, matched against a cell's text. An empty text
// matches nothing.
class SearchPattern {
public:
    SearchPattern(const QString& what, bool matchCase, bool matchWholeCell);

    bool matches(const QString& text) const;
    // `text` with each match replaced by `with`, taken as it is.
    QString replaced(const QString& text, const QString& with) const;

private:
    QRegularExpression m_expression;
    bool m_empty;
};

// Finds and replaces in a workbook's cells, row by row. Only cells with content are
// searched; hidden sheets and sheets without cells are not.
class CellFinder {
public:
    CellFinder(Workbook& workbook, const FindOptions& options);

    // The first match after `from` in reading order, going on from the top of the sheet
    // (or with the next sheet, in the whole workbook) and ending with `from` itself.
    std::optional<CellPosition> findNext(const CellPosition& from) const;
    // Every match in `sheet`, or in every sheet searched in the whole workbook, by sheet
    // and row by row.
    std::vector<CellPosition> findAll(int sheet) const;

    // Replacing works on the cells' input whatever FindOptions::inFormulas says, as a
    // value shown cannot be written back; the new input goes through setCellInput, so a
    // formula stays a formula, and an array formula over several cells, which holds the
    // same formula in all of them, is entered anew over them (setArrayFormula).
    // Replaces the matches in the cell, as one undoable step; false when it has none.
    bool replace(const CellPosition& cell, const QString& with);
    // Replaces the matches in every cell where findAll(sheet) looks, as one undoable step;
    // returns how many cells changed. A locked cell of a protected sheet among them, or a
    // data table, or an array formula that would stop being a formula, raises a
    // SpreadsheetError before anything is replaced.
    int replaceAll(int sheet, const QString& with);

    // The text of the cell that the options search.
    QString searchedText(const CellPosition& cell) const;

private:
    // Calls `visit` with each cell with content from `begin` (included) to `end`
    // (excluded), both (row, column), in reading order, until it returns true.
    template <typename Visit>
    void visitCells(int sheet, std::pair<int, int> begin, std::pair<int, int> end, const Visit& visit) const;
    // The sheets searched from `sheet`, in tab order.
    std::vector<int> sheetsSearched(int sheet) const;
    // Gives the cell its new input; in an array formula over several cells, gives all of
    // them the new formula (once, from its first cell: false for its other cells).
    bool setInput(const CellPosition& cell, const QString& input);

    Workbook& m_workbook;
    FindOptions m_options;
    SearchPattern m_pattern;
};

} // namespace spreadsheet
