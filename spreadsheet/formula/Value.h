#pragma once

#include "spreadsheet/model/Workbook.h"

#include <variant>
#include <vector>

// What formulas calculate with: the values of cells, arrays of them and references to
// cells. A formula's result is one cell value; arrays and references live while it is
// evaluated.
namespace spreadsheet::formula {

// A rectangle of cells on the sheets firstSheet..lastSheet (one sheet, or a 3-D range
// "Sheet1:Sheet3!A1:B2"). A reference that cannot be resolved is a #REF! error instead.
struct Area {
    int firstSheet = 0;
    int lastSheet = 0;
    CellRange cells;

    int rows() const { return cells.lastRow - cells.firstRow + 1; }
    int columns() const { return cells.lastColumn - cells.firstColumn + 1; }
    bool isSingleCell() const { return firstSheet == lastSheet && rows() == 1 && columns() == 1; }
    bool operator==(const Area&) const = default;
};

// One or more areas: "A1:B2", "(A1,C3:D4)" (a union), a 3-D range.
struct Reference {
    std::vector<Area> areas;
    bool operator==(const Reference&) const = default;
};

// Thrown by a function or an operator for an error result (#VALUE!, #NUM!, ...) or to
// pass on an error it read. The evaluator turns it into the error value.
struct FormulaError {
    CellError error;
};

// The longest text a cell holds: a longer result is #VALUE!.
constexpr qsizetype MaxTextLength = 32767;

// A matrix of cell values, row by row ({1,2;3,4}, a range read as values, an array
// result). Never empty: at least 1 x 1.
struct Array {
    // The most cells an array holds: a larger one is #NUM!, thrown before its memory is
    // taken (the product of a column and a row may ask for billions).
    static constexpr std::int64_t MaxCells = 4'000'000;
    // The most characters of text the elements an operator or function makes hold in all
    // (a million copies of a long text would not fit in memory); beyond, #NUM! as well.
    static constexpr std::int64_t MaxCharacters = 64'000'000;

    int rows = 1;
    int columns = 1;
    std::vector<CellValue> values;   // rows * columns

    Array() : values(1) {}
    Array(int rows, int columns, const CellValue& fill = {})
        : rows(rows), columns(columns), values(Cells(rows, columns), fill) {}
    const CellValue& at(int row, int column) const { return values[std::size_t(row) * std::size_t(columns) + std::size_t(column)]; }
    CellValue& at(int row, int column) { return values[std::size_t(row) * std::size_t(columns) + std::size_t(column)]; }
    bool operator==(const Array&) const = default;

private:
    static std::size_t Cells(int rows, int columns)
    {
        const std::int64_t cells = std::int64_t(rows) * columns;
        if (cells > MaxCells)
            throw FormulaError{CellError::Num};
        return std::size_t(cells);
    }
};

// What an expression evaluates to.
using Value = std::variant<CellValue, Array, Reference>;

// Thrown when a formula cannot be evaluated by us at all (a function we do not know,
// syntax we do not read): its cell keeps the value its file cached.
struct NotEvaluable {
    QString what;
};

inline CellValue Number(double number) { return CellValue::fromNumber(number); }
inline CellValue Text(const QString& text) { return CellValue::fromText(text); }
inline CellValue Boolean(bool value) { return CellValue::fromBoolean(value); }
inline CellValue Error(CellError error) { return CellValue::fromError(error); }

} // namespace spreadsheet::formula
