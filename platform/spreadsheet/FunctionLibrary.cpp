/*
 * Lists the function names known to the engine, by category, and answers which category a name
 * belongs to and which names in a category the Calculator evaluates. It also maps the AutoSum
 * choices to function names and builds AutoSum formulas for a selection: for one cell, over the
 * numbers directly above it or else to its left; for a larger selection, one formula past its end
 * for each line that holds a number.
 */
#include "platform/spreadsheet/FunctionLibrary.h"

#include "platform/spreadsheet/Calculator.h"
#include "platform/spreadsheet/SpreadsheetError.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace spreadsheet {

namespace {

// The functions ixion knows by name, in the categories spreadsheet programs list them
// under; the galleries show those the calculation evaluates, so they grow with it.
struct CategoryFunctions {
    FunctionCategory category;
    // Upper-case names separated by spaces.
    const char* names;
};
constexpr std::array Categories{
    CategoryFunctions{FunctionCategory::Financial,
                      "CUMIPMT CUMPRINC DB DDB EFFECT FV IPMT IRR ISPMT MIRR NOMINAL NPER NPV PDURATION PMT PPMT PV RATE "
                      "RRI SLN SYD VDB"},
    CategoryFunctions{FunctionCategory::Logical, "AND FALSE IF IFERROR IFNA IFS NOT OR SWITCH TRUE XOR"},
    CategoryFunctions{FunctionCategory::Text,
                      "ASC BAHTTEXT CHAR CLEAN CODE CONCAT CONCATENATE DOLLAR EXACT FIND FINDB FIXED JIS LEFT LEFTB "
                      "LEN LENB LOWER MID MIDB NUMBERVALUE PROPER REPLACE REPLACEB REPT RIGHT RIGHTB SEARCH SEARCHB "
                      "SUBSTITUTE T TEXT TEXTJOIN TRIM UNICHAR UNICODE UPPER VALUE"},
    CategoryFunctions{FunctionCategory::DateTime,
                      "DATE DATEDIF DATEVALUE DAY DAYS DAYS360 HOUR ISOWEEKNUM MINUTE MONTH NETWORKDAYS NOW SECOND "
                      "TIME TIMEVALUE TODAY WEEKDAY WEEKNUM YEAR"},
    CategoryFunctions{FunctionCategory::Lookup,
                      "ADDRESS AREAS CHOOSE COLUMN COLUMNS FORMULA GETPIVOTDATA HLOOKUP HYPERLINK INDEX INDIRECT "
                      "LOOKUP MATCH OFFSET ROW ROWS TRANSPOSE VLOOKUP"},
    CategoryFunctions{FunctionCategory::MathTrig,
                      "ABS ACOS ACOSH ACOT ACOTH AGGREGATE ARABIC ASIN ASINH ATAN ATAN2 ATANH BASE CEILING COMBIN "
                      "COMBINA COS COSH COT COTH CSC CSCH DECIMAL DEGREES EVEN EXP FACT FLOOR GCD INT LCM LN LOG "
                      "LOG10 MDETERM MINVERSE MMULT MOD MUNIT ODD PI POWER PRODUCT RADIANS RAND ROMAN ROUND "
                      "ROUNDDOWN ROUNDUP SEC SECH SIGN SIN SINH SQRT SUBTOTAL SUM SUMIF SUMIFS SUMPRODUCT SUMSQ "
                      "SUMX2MY2 SUMX2PY2 SUMXMY2 TAN TANH TRUNC"},
    CategoryFunctions{FunctionCategory::Statistical,
                      "AVEDEV AVERAGE AVERAGEA AVERAGEIF AVERAGEIFS CORREL COUNT COUNTA COUNTBLANK COUNTIF COUNTIFS "
                      "DEVSQ FISHER FISHERINV FORECAST FREQUENCY GAMMA GAMMALN GAUSS GEOMEAN GROWTH HARMEAN "
                      "INTERCEPT KURT LARGE LINEST LOGEST MAX MAXA MAXIFS MEDIAN MIN MINA MINIFS PEARSON "
                      "PERMUTATIONA PHI PROB RSQ SKEW SKEWP SLOPE SMALL STANDARDIZE STEYX TREND TRIMMEAN"},
    CategoryFunctions{FunctionCategory::Information,
                      "CELL ERROR.TYPE INFO ISBLANK ISERR ISERROR ISEVEN ISFORMULA ISLOGICAL ISNA ISNONTEXT "
                      "ISNUMBER ISODD ISREF ISTEXT N NA SHEET SHEETS TYPE"},
    CategoryFunctions{FunctionCategory::Compatibility,
                      "BETADIST BETAINV BINOMDIST CHIDIST CHIINV CHITEST CONFIDENCE COVAR CRITBINOM EXPONDIST FDIST "
                      "FINV FTEST GAMMADIST GAMMAINV HYPGEOMDIST LOGINV LOGNORMDIST MODE NEGBINOMDIST NORMDIST "
                      "NORMINV NORMSDIST NORMSINV PERCENTILE PERCENTRANK POISSON QUARTILE RANK STDEV STDEVA STDEVP "
                      "STDEVPA TDIST TINV TTEST VAR VARA VARP VARPA WEIBULL ZTEST"},
};

QStringList NamesOf(const CategoryFunctions& entry)
{
    // Splits on every call, so each lookup rebuilds the lists.
    return QString::fromLatin1(entry.names).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

bool CategoryOfFunction(const QString& name, FunctionCategory& category)
{
    for (const CategoryFunctions& entry : Categories) {
        // Matches in any case; the first category that lists the name wins.
        if (NamesOf(entry).contains(name, Qt::CaseInsensitive)) {
            category = entry.category;
            return true;
        }
    }
    // An unknown name leaves category as it was.
    return false;
}

QStringList EvaluatedFunctions(FunctionCategory category)
{
    QStringList evaluated;
    for (const CategoryFunctions& entry : Categories) {
        if (entry.category != category)
            continue;
        for (const QString& name : NamesOf(entry)) {
            // Kept in the table's order, filtered by what the Calculator can evaluate, so the list
            // grows with the engine.
            if (Calculator::Evaluates(name))
                evaluated.append(name);
        }
    }
    return evaluated;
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
    // A value outside the enum gives an empty name.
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
    // Counts consecutive number cells, stopping at a non-number or at row or column 0. For
    // example, from row 4 stepping up, with numbers in rows 4, 3 and 2 and text in row 1, count is
    // 3 and the range covers rows 2–4.
    int count = 0;
    while (row + count * rowStep >= 0 && column + count * columnStep >= 0
           && IsNumber(workbook, sheet, row + count * rowStep, column + count * columnStep))
        ++count;
    if (count == 0)
        return {};
    const int endRow = row + (count - 1) * rowStep, endColumn = column + (count - 1) * columnStep;
    // Sorts the ends, so the range runs from top-left to bottom-right whatever the step direction.
    return {std::min(row, endRow), std::min(column, endColumn), std::max(row, endRow), std::max(column, endColumn)};
}

bool HoldsNumber(const Workbook& workbook, int sheet, const CellRange& range)
{
    // Stops at the first number found.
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
    // Builds the call text, the function's name followed by the range in parentheses.
    const auto call = [function](const CellRange& range) {
        return FunctionName(function) + u'(' + RangeReference(range) + u')';
    };
    const int row = selection.firstRow, column = selection.firstColumn;
    // One cell: sum the numbers directly above it, else those directly to its left. For example,
    // at A5 with numbers in A2:A4 and text in A1, the formula covers A2:A4. On row 0, row - 1 is
    // -1, and NumbersFrom finds none there.
    if (selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn) {
        CellRange numbers = NumbersFrom(workbook, sheet, row - 1, column, -1, 0);
        if (numbers.isEmpty())
            numbers = NumbersFrom(workbook, sheet, row, column - 1, 0, -1);
        // No adjacent numbers: no formula.
        if (numbers.isEmpty())
            return {};
        return {{row, column, call(numbers)}};
    }
    const auto offSheet = [] {
        return SpreadsheetError(QCoreApplication::translate("AutoSum", "There is no room for the result on the sheet."));
    };
    std::vector<AutoSumFormula> formulas;
    // A single row gets one formula, just right of it, over the whole selection, but only if the
    // selection holds a number.
    if (selection.firstRow == selection.lastRow) {
        if (!HoldsNumber(workbook, sheet, selection))
            return {};
        // Reports an error when no column is left to the right of the selection.
        if (selection.lastColumn + 1 >= MaxColumns)
            throw offSheet();
        formulas.push_back({row, selection.lastColumn + 1, call(selection)});
        return formulas;
    }
    // Several rows: each column holding a number gets a formula just below the selection, over
    // that column. Columns without numbers get none.
    for (int c = selection.firstColumn; c <= selection.lastColumn; ++c) {
        const CellRange cells{selection.firstRow, c, selection.lastRow, c};
        if (!HoldsNumber(workbook, sheet, cells))
            continue;
        // Reports an error when no row is left below, and only once a column holds a number.
        if (selection.lastRow + 1 >= MaxRows)
            throw offSheet();
        formulas.push_back({selection.lastRow + 1, c, call(cells)});
    }
    return formulas;
}

} // namespace spreadsheet
