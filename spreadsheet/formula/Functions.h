#pragma once

#include "spreadsheet/formula/Value.h"

#include <QString>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The functions formulas call, and what they are handed: their arguments, evaluated, with
// the coercions spreadsheet programs apply.
namespace spreadsheet::formula {

// The categories functions are listed by (the ribbon's galleries).
enum class FunctionCategory {
    Financial, Logical, Text, DateTime, Lookup, MathTrig, Statistical, Information, Compatibility
};

// The moment and the cell a formula is evaluated for.
struct EvaluationContext {
    const Workbook& workbook;
    int sheet = 0;                 // the formula's cell
    int row = 0;
    int column = 0;
    bool arrayFormula = false;     // entered as an array formula: ranges are read whole
    double now = 0;                // NOW() of this recalculation, as a date serial
    std::function<double()> random; // uniform in [0, 1)
    // Set by whatever reads `row` or `column` (a relative reference, ROW(), a range's cell
    // in the formula's row): a formula whose evaluation leaves it unset has the same value
    // in every cell of the sheet.
    mutable bool positionRead = false;
};

class Arguments;

struct Function {
    enum Flag : std::uint8_t {
        None = 0,
        // Every argument is one value: given an array (or a range in an array formula) for
        // any of them, the function is called for each element and returns an array.
        Lifted = 1,
        // Its arguments are evaluated as arrays: "A1:A3*B1:B3" is the array of products,
        // not one cell's (SUMPRODUCT, MMULT, ...).
        ArrayArguments = 2,
        // Calculated again at every recalculation (NOW, RAND, ...), and by every formula
        // that reads it.
        Volatile = 4,
    };
    const char* name;              // upper case, "NORM.DIST"
    FunctionCategory category;
    int minArguments;
    int maxArguments;              // Many for no limit
    CellValue (*evaluate)(const Arguments&);    // for functions of values
    std::uint8_t flags = None;
    // For functions whose result is a reference or an array (INDEX, OFFSET, MMULT, ...):
    // used instead of `evaluate` when set.
    Value (*evaluateValue)(const Arguments&) = nullptr;

    static constexpr int Many = 255;
};

// The functions of each category, each table written in the file of its category.
std::span<const Function> FinancialFunctions();
std::span<const Function> LogicalFunctions();
std::span<const Function> TextFunctions();
std::span<const Function> DateTimeFunctions();
std::span<const Function> LookupFunctions();
std::span<const Function> MathFunctions();
std::span<const Function> StatisticalFunctions();   // with the compatibility ones
std::span<const Function> InformationFunctions();

// The function of that name (any case, without a "_xlfn." prefix); null when unknown.
const Function* FindFunction(QStringView name);
// Every function, by category and name.
std::vector<const Function*> AllFunctions();

// A number read from text as a formula reads it: " 12", "1.5e3", "-4", "50%", "1,234.5",
// "$12", and dates and times ("2024-01-15", "15:30", "2024-01-15 15:30:00") as serials
// of the workbook's date system. False for any other text.
bool ParseNumber(const QString& text, bool date1904, double& number);
// A date or time written as text ("2024-01-15", "1/15/2024", "15-Jan-2024", "15:30",
// "3:30 PM", "2024-01-15 15:30:00") as a serial of the date system; false for other text.
// (DateFunctions.cpp)
bool ParseDateTime(const QString& text, bool date1904, double& serial);
// A value as a number, as arithmetic reads it: booleans are 1 and 0, empty is 0, text
// is read by ParseNumber (else #VALUE!); an error is thrown.
double NumberOf(const CellValue& value, bool date1904);
// A value as text, as "&" reads it: numbers by NumberText, booleans "TRUE" and "FALSE",
// empty ""; an error is thrown.
QString TextOf(const CellValue& value);
// A number as a formula turns it into text: up to 15 significant digits, no trailing
// zeros, "1E+20" for large and small ones (what General shows without a width limit).
QString NumberText(double number);

// A function's arguments, evaluated. Argument i may be a value, an array or a reference;
// the readers below give it in the form the function needs, with the coercions of
// spreadsheet programs. Those that read one value throw FormulaError for an error they
// meet or a value they cannot coerce (#VALUE!), so a function passes errors on by
// simply reading its arguments.
class Arguments {
public:
    Arguments(const EvaluationContext& context, std::vector<Value> values);

    const EvaluationContext& context() const { return m_context; }
    const Workbook& workbook() const { return m_context.workbook; }
    bool date1904() const { return m_context.workbook.uses1904Dates(); }
    int count() const { return int(m_values.size()); }
    // Not given, or given empty ("F(1,,3)" misses its second).
    bool isMissing(int i) const;
    const Value& value(int i) const;

    // One value: a reference of one cell gives the cell's value; a larger range the cell
    // in the formula's row (a column) or column (a row), else #VALUE!; an array its first
    // element. A missing argument is empty. Errors are returned, not thrown.
    CellValue scalar(int i) const;
    // scalar(i) as a number: booleans are 1 and 0, empty is 0, text is read by ParseNumber
    // (else #VALUE!); an error is thrown.
    double number(int i) const;
    double number(int i, double whenMissing) const;
    // scalar(i) as text: numbers by NumberText, booleans "TRUE" and "FALSE", empty "".
    QString text(int i) const;
    QString text(int i, const QString& whenMissing) const;
    // scalar(i) as a boolean: numbers are true unless 0, text "TRUE"/"FALSE" (any case),
    // other text #VALUE!, empty false.
    bool boolean(int i) const;
    bool boolean(int i, bool whenMissing) const;

    // Every value of argument i: a value given directly (direct = true), every element of
    // an array, every non-empty cell of a reference's areas (direct = false), row by row
    // and sheet by sheet. Empty cells of references are skipped; errors are handed over,
    // not thrown.
    void forEach(int i, const std::function<void(const CellValue& value, bool direct)>& visit) const;

    // How numbers are collected from arguments.
    enum class Counting {
        Numbers,     // SUM, AVERAGE, ...: in references and arrays only numbers count
        Values,      // SUMA-like (AVERAGEA, MAXA, ...): in references text counts 0, booleans 1/0
    };
    // The numbers of arguments first.., as the functions of lists read them: values given
    // directly are coerced by number() (text that is no number is #VALUE!, an argument
    // written empty is 0); references and arrays count as `counting` says; the first error
    // met is thrown.
    std::vector<double> numbers(int first = 0, Counting counting = Counting::Numbers) const;
    // The same for argument i only.
    std::vector<double> numbersOf(int i, Counting counting = Counting::Numbers) const;
    // Two arguments of the same shape (else #N/A), their numbers pair by pair: a pair
    // counts when both cells hold numbers; the first error met is thrown.
    std::vector<std::pair<double, double>> pairedNumbers(int first, int second) const;

    // Argument i as a matrix of values: a reference's one area with its empty cells (more
    // than one area or sheet is #VALUE!), an array as it is, a value as 1 x 1. Ranges larger
    // than Array::MaxCells are #NUM!.
    Array array(int i) const;
    // Argument i as a matrix of numbers (MMULT, MDETERM, ...): every element must be a
    // number (else #VALUE!).
    std::vector<std::vector<double>> numberMatrix(int i) const;
    // Argument i as a reference; #VALUE! when it is not one.
    const Reference& reference(int i) const;

private:
    const EvaluationContext& m_context;
    std::vector<Value> m_values;
};

// The value a reference holds in the cell (sheet, row, column).
CellValue CellAt(const Workbook& workbook, int sheet, int row, int column);
// Calls visit(sheet, row, column) for each non-empty cell of the area, sheet by sheet
// and row by row.
template<typename Visit>
void ForEachCell(const Workbook& workbook, const Area& area, Visit&& visit)
{
    for (int sheetIndex = area.firstSheet; sheetIndex <= area.lastSheet; ++sheetIndex) {
        const Sheet& sheet = workbook.sheet(sheetIndex);
        const std::vector<Row>& rows = sheet.rows();
        auto row = std::lower_bound(rows.begin(), rows.end(), area.cells.firstRow,
                                    [](const Row& r, int index) { return r.index < index; });
        for (; row != rows.end() && row->index <= area.cells.lastRow; ++row) {
            auto cell = std::lower_bound(row->cells.begin(), row->cells.end(), area.cells.firstColumn,
                                         [](const Cell& c, int column) { return c.column < column; });
            for (; cell != row->cells.end() && cell->column <= area.cells.lastColumn; ++cell) {
                if (cell->type != CellType::Empty)
                    visit(sheetIndex, row->index, int(cell->column));
            }
        }
    }
}

// One value of a value, an array or a reference, as Arguments::scalar gives it.
CellValue ScalarOf(const Value& value, const EvaluationContext& context);

} // namespace spreadsheet::formula
