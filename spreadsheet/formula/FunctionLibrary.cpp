/*
 * Answers function questions for the interface and works out where AutoSum puts its formulas.
 * Function lookups go through FindFunction and AllFunctions. AutoSumFormulas reads only cell types
 * from the workbook to pick ranges, builds each formula's text from FunctionName and
 * RangeReference, and writes nothing itself.
 */
#include "spreadsheet/formula/FunctionLibrary.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace spreadsheet {

// Leaves `category` untouched when the name is unknown; FindFunction ignores case and the _xlfn.
// prefixes.
bool CategoryOfFunction(const QString& name, FunctionCategory& category)
{
    const formula::Function* function = formula::FindFunction(name);
    if (function)
        category = function->category;
    return function != nullptr;
}

// Keeps the order of AllFunctions, which sorts by category and then by name, so this category's
// names come out sorted.
QStringList EvaluatedFunctions(FunctionCategory category)
{
    QStringList names;
    for (const formula::Function* function : formula::AllFunctions()) {
        if (function->category == category)
            names.append(QString::fromLatin1(function->name));
    }
    return names;
}

QString FunctionName(AutoSumFunction function)
{
    switch (function) {
    case AutoSumFunction::Sum: return QStringLiteral("SUM");
    case AutoSumFunction::Average: return QStringLiteral("AVERAGE");
    case AutoSumFunction::CountNumbers: return QStringLiteral("COUNT");
    case AutoSumFunction::Max: return QStringLiteral("MAX");
    case AutoSumFunction::Min: return QStringLiteral("MIN");
    }
    return {};
}

namespace {

bool IsNumber(const Workbook& workbook, int sheet, int row, int column)
{
    return workbook.value(sheet, row, column).type == CellType::Number;
}

// The numbers in a line of cells from (row, column) on, stepping up or left by
// (rowStep, columnStep) while they last: the range they cover, empty for none.
CellRange NumbersFrom(const Workbook& workbook, int sheet, int row, int column, int rowStep, int columnStep)
{
    // Counts cells only while both coordinates stay at or above 0, so a walk with negative steps
    // stops at the sheet's edge. Example: walking up from row 4 with numbers in rows 4, 3 and 2
    // only gives count 3 and rows 2 to 4. Starting at row -1, from a cell in row 0, gives an empty
    // range.
    int count = 0;
    while (row + count * rowStep >= 0 && column + count * columnStep >= 0
           && IsNumber(workbook, sheet, row + count * rowStep, column + count * columnStep))
        ++count;
    if (count == 0)
        return {};
    const int endRow = row + (count - 1) * rowStep, endColumn = column + (count - 1) * columnStep;
    return {std::min(row, endRow), std::min(column, endColumn), std::max(row, endRow), std::max(column, endColumn)};
}

bool HoldsNumber(const Workbook& workbook, int sheet, const CellRange& range)
{
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            if (IsNumber(workbook, sheet, row, column))
                return true;
        }
    }
    return false;
}

} // namespace

std::vector<AutoSumFormula> AutoSumFormulas(const Workbook& workbook, int sheet, const CellRange& selection,
                                            AutoSumFunction function)
{
    const auto call = [function](const CellRange& range) {
        return FunctionName(function) + u'(' + RangeReference(range) + u')';
    };
    const int row = selection.firstRow, column = selection.firstColumn;
    if (selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn) {
        // Looking up wins: the left is tried only when the cell directly above holds no number.
        CellRange numbers = NumbersFrom(workbook, sheet, row - 1, column, -1, 0);
        if (numbers.isEmpty())
            numbers = NumbersFrom(workbook, sheet, row, column - 1, 0, -1);
        if (numbers.isEmpty())
            return {};
        return {{row, column, call(numbers)}};
    }
    const auto offSheet = [] {
        return SpreadsheetError(QCoreApplication::translate("AutoSum", "There is no room for the result on the sheet."));
    };
    std::vector<AutoSumFormula> formulas;
    // A one-row selection gets one formula over the whole row, placed to its right, and none when
    // no cell of it holds a number.
    if (selection.firstRow == selection.lastRow) {
        if (!HoldsNumber(workbook, sheet, selection))
            return {};
        if (selection.lastColumn + 1 >= MaxColumns)
            throw offSheet();
        formulas.push_back({row, selection.lastColumn + 1, call(selection)});
        return formulas;
    }
    // Each column holding a number gets its own formula in the row below, and columns without
    // numbers are skipped, so the result can be empty. The edge check runs only for a column that
    // needs a formula, and throwing discards the formulas gathered so far.
    for (int c = selection.firstColumn; c <= selection.lastColumn; ++c) {
        const CellRange cells{selection.firstRow, c, selection.lastRow, c};
        if (!HoldsNumber(workbook, sheet, cells))
            continue;
        if (selection.lastRow + 1 >= MaxRows)
            throw offSheet();
        formulas.push_back({selection.lastRow + 1, c, call(cells)});
    }
    return formulas;
}

} // namespace spreadsheet
