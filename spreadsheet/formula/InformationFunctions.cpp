/*
 * Implements the information functions, each reading its single argument through Arguments and
 * returning a CellValue or throwing a FormulaError. InformationFunctions hands them out as a
 * constant table. The type tests look at the argument's CellType as given. ISEVEN and ISODD go
 * through number conversion instead.
 */
#include "spreadsheet/formula/Functions.h"

#include <cmath>

namespace spreadsheet::formula {

namespace {

// The IS functions look at the value itself, errors included, without coercing it.
CellType TypeOf(const Arguments& a) { return a.scalar(0).type; }

CellValue ErrorType(const Arguments& a)
{
    // Only an error value has a type number; any other value, including an empty cell, becomes
    // #N/A itself.
    const CellValue value = a.scalar(0);
    if (value.type != CellType::Error)
        throw FormulaError{CellError::NA};
    // #NULL! 1, #DIV/0! 2, ... #N/A 7, #GETTING_DATA 8: the order of CellError.
    return Number(int(value.error) + 1);
}

CellValue IsBlank(const Arguments& a) { return Boolean(TypeOf(a) == CellType::Empty); }
CellValue IsError(const Arguments& a) { return Boolean(TypeOf(a) == CellType::Error); }
CellValue IsLogical(const Arguments& a) { return Boolean(TypeOf(a) == CellType::Boolean); }
CellValue IsNonText(const Arguments& a) { return Boolean(TypeOf(a) != CellType::Text); }
CellValue IsNumber(const Arguments& a) { return Boolean(TypeOf(a) == CellType::Number); }
CellValue IsText(const Arguments& a) { return Boolean(TypeOf(a) == CellType::Text); }

CellValue IsErr(const Arguments& a)
{
    const CellValue value = a.scalar(0);
    // ISERR and ISNA split the errors between them, so for any value at most one is true, and
    // ISERROR is true exactly when one of them is.
    return Boolean(value.type == CellType::Error && value.error != CellError::NA);
}

CellValue IsNA(const Arguments& a)
{
    const CellValue value = a.scalar(0);
    return Boolean(value.type == CellType::Error && value.error == CellError::NA);
}

// Whether the integer part of the number is odd (a blank cell is 0).
bool IsOddNumber(const Arguments& a) { return std::fmod(std::trunc(a.number(0)), 2) != 0; }

CellValue IsEven(const Arguments& a) { return Boolean(!IsOddNumber(a)); }
// Negative numbers truncate toward zero: -3.7 becomes -3, fmod(-3, 2) is -1, which is not 0, so
// -3.7 is odd and not even.
CellValue IsOdd(const Arguments& a) { return Boolean(IsOddNumber(a)); }

// The number a value stands for: numbers themselves, booleans 1 and 0, anything else 0.
CellValue N(const Arguments& a)
{
    const CellValue value = a.scalar(0);
    switch (value.type) {
    case CellType::Number:
    // A boolean is returned through its number field, which holds 1 or 0 for TRUE and FALSE.
    case CellType::Boolean: return Number(value.number);
    // Errors pass through as errors rather than becoming 0.
    case CellType::Error: throw FormulaError{value.error};
    case CellType::Empty:
    case CellType::Text: break;
    }
    return Number(0);
}

CellValue NA(const Arguments&) { throw FormulaError{CellError::NA}; }

// Each entry gives the name, category, least and most argument counts, the handler and a flag; NA
// takes no arguments and carries no flag.
constexpr Function Table[] = {
    {"ERROR.TYPE", FunctionCategory::Information, 1, 1, ErrorType, Function::Lifted},
    {"ISBLANK", FunctionCategory::Information, 1, 1, IsBlank, Function::Lifted},
    {"ISERR", FunctionCategory::Information, 1, 1, IsErr, Function::Lifted},
    {"ISERROR", FunctionCategory::Information, 1, 1, IsError, Function::Lifted},
    {"ISEVEN", FunctionCategory::Information, 1, 1, IsEven, Function::Lifted},
    {"ISLOGICAL", FunctionCategory::Information, 1, 1, IsLogical, Function::Lifted},
    {"ISNA", FunctionCategory::Information, 1, 1, IsNA, Function::Lifted},
    {"ISNONTEXT", FunctionCategory::Information, 1, 1, IsNonText, Function::Lifted},
    {"ISNUMBER", FunctionCategory::Information, 1, 1, IsNumber, Function::Lifted},
    {"ISODD", FunctionCategory::Information, 1, 1, IsOdd, Function::Lifted},
    {"ISTEXT", FunctionCategory::Information, 1, 1, IsText, Function::Lifted},
    {"N", FunctionCategory::Information, 1, 1, N, Function::Lifted},
    {"NA", FunctionCategory::Information, 0, 0, NA},
};

} // namespace

// The table is a namespace-scope constexpr array, so the returned span stays valid for the whole
// program.
std::span<const Function> InformationFunctions()
{
    return Table;
}

} // namespace spreadsheet::formula
