#pragma once

#include "spreadsheet/formula/Functions.h"
#include "spreadsheet/model/Workbook.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace spreadsheet {

using formula::FunctionCategory;

// The category of a function by its name ("SUM"); false for one we do not list.
bool CategoryOfFunction(const QString& name, FunctionCategory& category);
// The functions of a category, sorted by name: those the calculation evaluates.
QStringList EvaluatedFunctions(FunctionCategory category);

// What AutoSum writes: the function over the numbers next to the cell or in the selection.
enum class AutoSumFunction { Sum, Average, CountNumbers, Max, Min };
QString FunctionName(AutoSumFunction function);

struct AutoSumFormula {
    int row = 0;
    int column = 0;
    QString formula;   // without "="
};

// Where AutoSum puts its formulas on `sheet`. With one cell selected (the current one):
// into it, over the numbers directly above it, or else directly left of it, up to the
// first cell that holds no number. With more: below each column of the selection that
// holds numbers, or right of the row when the selection is one row. Empty when there is
// nothing to add up. Raises a SpreadsheetError when a result would fall off the sheet.
std::vector<AutoSumFormula> AutoSumFormulas(const Workbook& workbook, int sheet, const CellRange& selection,
                                            AutoSumFunction function);

} // namespace spreadsheet
