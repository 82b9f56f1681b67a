/*
 * Implements AND, OR, XOR, NOT, TRUE, FALSE, IF, IFERROR and IFNA, exposed through one constant
 * table. AND, OR and XOR first collect every truth value with TruthValues, which throws on the
 * first error met, and then fold that list. IF, IFERROR and IFNA are registered with a
 * Value-returning handler, so they can hand back an argument unchanged, including references and
 * arrays. IF asks Branch for each condition's branch number, one for a scalar condition or one per
 * element for an array condition.
 */
#include "spreadsheet/formula/Functions.h"

#include <algorithm>
#include <variant>

namespace spreadsheet::formula {

namespace {

// The truth values of AND, OR and XOR's arguments: values given directly must be
// booleans (text is #VALUE!); in references and arrays numbers and booleans count, text
// and empty cells do not. None at all is #VALUE!.
std::vector<bool> TruthValues(const Arguments& arguments)
{
    std::vector<bool> values;
    for (int i = 0; i < arguments.count(); ++i) {
        // Omitted arguments, as in AND(TRUE,,FALSE), add nothing rather than counting as FALSE.
        if (arguments.isMissing(i))
            continue;
        // forEach visits each value of argument i; `direct` tells a value written in the call from
        // one read out of a reference or array.
        arguments.forEach(i, [&](const CellValue& value, bool direct) {
            if (value.type == CellType::Error)
                throw FormulaError{value.error};
            if (direct && value.type == CellType::Text) {
                // Direct text goes through the argument's boolean conversion, so its outcome (a
                // truth value or a thrown error) decides, not the skipping rule for cells.
                values.push_back(arguments.boolean(i));
            } else if (value.type == CellType::Number || value.type == CellType::Boolean) {
                // Numbers count as true when nonzero; booleans hold 1 or 0 in their number field
                // and so map to TRUE and FALSE.
                values.push_back(value.number != 0);
            }
        });
    }
    // Reached when every argument was omitted or only held text and empty cells in references,
    // e.g. AND(A1:A3) over three text cells.
    if (values.empty())
        throw FormulaError{CellError::Value};
    return values;
}

CellValue And(const Arguments& arguments)
{
    const std::vector<bool> values = TruthValues(arguments);
    return Boolean(std::all_of(values.begin(), values.end(), [](bool value) { return value; }));
}

CellValue Or(const Arguments& arguments)
{
    const std::vector<bool> values = TruthValues(arguments);
    return Boolean(std::any_of(values.begin(), values.end(), [](bool value) { return value; }));
}

CellValue Xor(const Arguments& arguments)
{
    const std::vector<bool> values = TruthValues(arguments);
    // XOR is true for an odd count of true values: TRUE, TRUE, FALSE gives 2, which is even, so
    // FALSE.
    return Boolean(std::count(values.begin(), values.end(), true) % 2 == 1);
}

CellValue Not(const Arguments& arguments)
{
    return Boolean(!arguments.boolean(0));
}

CellValue True(const Arguments&)
{
    return Boolean(true);
}

CellValue False(const Arguments&)
{
    return Boolean(false);
}

// IF's branch for a condition: 1 or 2, or the error the condition is or gives.
std::variant<int, CellValue> Branch(const Arguments& arguments, const CellValue& condition)
{
    try {
        // Wrapping the single condition in a fresh Arguments reuses the usual boolean conversion
        // for each element of an array condition.
        return Arguments(arguments.context(), {condition}).boolean(0) ? 1 : 2;
    } catch (const FormulaError& error) {
        // The error is returned as a value, not rethrown, so an array IF can place it in one cell
        // and go on with the others.
        return Error(error.error);
    }
}

// IF, element by element for an array of conditions (as in an array formula).
Value If(const Arguments& arguments)
{
    const auto branch = [&](int i) -> Value {
        // A two-argument IF whose condition is false gives FALSE, while an omitted third argument,
        // as in IF(FALSE,1,), gives 0.
        if (i == 2 && arguments.count() < 3)
            return Boolean(false);
        if (arguments.isMissing(i))
            return Number(0);
        return arguments.value(i);
    };
    const auto* conditions = std::get_if<Array>(&arguments.value(0));
    if (!conditions) {
        const std::variant<int, CellValue> chosen = Branch(arguments, arguments.scalar(0));
        return std::holds_alternative<int>(chosen) ? branch(std::get<int>(chosen)) : Value(std::get<CellValue>(chosen));
    }
    // Both branches are turned into arrays once, before the loop, so each element only picks from
    // them.
    const Arguments both(arguments.context(), {branch(1), branch(2)});
    const Array ifTrue = both.array(0), ifFalse = both.array(1);
    Array result(conditions->rows, conditions->columns);
    for (int row = 0; row < result.rows; ++row) {
        for (int column = 0; column < result.columns; ++column) {
            const std::variant<int, CellValue> chosen = Branch(arguments, conditions->at(row, column));
            if (const auto* error = std::get_if<CellValue>(&chosen)) {
                result.at(row, column) = *error;
                continue;
            }
            const Array& source = std::get<int>(chosen) == 1 ? ifTrue : ifFalse;
            // A one-row or one-column branch is stretched across the conditions; otherwise the
            // same position is used, and past its end is #N/A, e.g. a 3x1 condition against a 2x1
            // branch gives #N/A in row 3.
            const int r = source.rows == 1 ? 0 : row, c = source.columns == 1 ? 0 : column;
            result.at(row, column) = r < source.rows && c < source.columns ? source.at(r, c) : Error(CellError::NA);
        }
    }
    return result;
}

// IFERROR and IFNA: the value, or the second argument for the errors `catches` takes.
Value IfError(const Arguments& arguments, bool (*catches)(CellError))
{
    const Value& given = arguments.value(0);
    // An omitted second argument, as in IFERROR(A1,), replaces a caught error with 0.
    const Value alternative = arguments.isMissing(1) ? Value(Number(0)) : arguments.value(1);
    if (const auto* array = std::get_if<Array>(&given)) {
        Array result = *array;
        // The alternative is reduced to one scalar once and written into every caught element of
        // the array.
        const CellValue other = Arguments(arguments.context(), {alternative}).scalar(0);
        for (CellValue& value : result.values) {
            if (value.type == CellType::Error && catches(value.error))
                value = other;
        }
        return result;
    }
    const CellValue value = arguments.scalar(0);
    if (value.type == CellType::Error && catches(value.error))
        return alternative;
    // A reference without a caught error is returned as the reference itself, so callers still see
    // cells rather than a copied value.
    return std::holds_alternative<Reference>(given) ? given : Value(value);
}

// IF, IFERROR and IFNA pass nullptr for the scalar handler and put their Value handler last; the
// captureless lambdas convert to function pointers, IFERROR's catching every error and IFNA's only
// #N/A.
constexpr Function Table[] = {
    {"AND", FunctionCategory::Logical, 1, Function::Many, And},
    {"FALSE", FunctionCategory::Logical, 0, 0, False},
    {"IF", FunctionCategory::Logical, 1, 3, nullptr, Function::None, If},
    {"IFERROR", FunctionCategory::Logical, 2, 2, nullptr, Function::None,
     [](const Arguments& arguments) { return IfError(arguments, [](CellError) { return true; }); }},
    {"IFNA", FunctionCategory::Logical, 2, 2, nullptr, Function::None,
     [](const Arguments& arguments) { return IfError(arguments, [](CellError error) { return error == CellError::NA; }); }},
    {"NOT", FunctionCategory::Logical, 1, 1, Not, Function::Lifted},
    {"OR", FunctionCategory::Logical, 1, Function::Many, Or},
    {"TRUE", FunctionCategory::Logical, 0, 0, True},
    {"XOR", FunctionCategory::Logical, 1, Function::Many, Xor},
};

} // namespace

// The span refers to a static constexpr array and so never dangles.
std::span<const Function> LogicalFunctions()
{
    return Table;
}

} // namespace spreadsheet::formula
