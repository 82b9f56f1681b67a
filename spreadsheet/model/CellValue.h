#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// Cells by place and by value: the sheet's limits, references ("A1", "B2:C3"), values
// with their errors, and what a user types into a cell. Rows and columns are 0-based
// here (A1 is row 0, column 0).

namespace spreadsheet {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// A rectangle of cells, both ends included. Empty when lastRow < firstRow.
struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = -1;
    int lastColumn = -1;

    bool isEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool contains(const CellRange& other) const
    {
        return contains(other.firstRow, other.firstColumn) && contains(other.lastRow, other.lastColumn);
    }
    bool intersects(const CellRange& other) const
    {
        return firstRow <= other.lastRow && other.firstRow <= lastRow && firstColumn <= other.lastColumn
            && other.firstColumn <= lastColumn;
    }
    bool operator==(const CellRange&) const = default;
};

// "A", "B", ..., "Z", "AA", ... for columns 0, 1, ...
QString ColumnName(int column);
// "B3" for row 2, column 1; "A1:C4" for a range ("A1" when it is a single cell).
QString CellReference(int row, int column);
QString RangeReference(const CellRange& range);
// Parses "B3" or "$B$3" (false when it is not a reference inside the sheet's limits).
bool ParseCellReference(QStringView text, int& row, int& column);
// Parses "A1:C4" or a single cell "B3".
bool ParseRangeReference(QStringView text, CellRange& range);

enum class CellType : std::uint8_t { Empty, Number, Text, Boolean, Error };

// The error values, in the order of their #-codes in ErrorCodes.
enum class CellError : std::uint8_t { Null, Div0, Value, Ref, Name, Num, NA, GettingData };
// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA".
QString ErrorCode(CellError error);
// The error of a #-code; false when the text is none.
bool ParseErrorCode(QStringView text, CellError& error);

// A cell's value (for a formula, its cached result). Dates and times are numbers, as in
// the file; their number format makes them dates.
struct CellValue {
    CellType type = CellType::Empty;
    double number = 0;        // Number; Boolean as 0 or 1
    QString text;             // Text (plain; the runs are in Workbook::richText)
    CellError error = CellError::Null;

    static CellValue fromNumber(double number) { return {CellType::Number, number, {}, {}}; }
    static CellValue fromText(const QString& text) { return {CellType::Text, 0, text, {}}; }
    static CellValue fromBoolean(bool value) { return {CellType::Boolean, value ? 1.0 : 0.0, {}, {}}; }
    static CellValue fromError(CellError error) { return {CellType::Error, 0, {}, error}; }
    bool operator==(const CellValue&) const = default;
};

// Reads what a user typed into a cell as setCellInput does: the value, and the formula
// without its "=" ("" when it is none).
void ParseCellInput(const QString& input, CellValue& value, QString& formula);

// One cell's new content, as the user typed it (see Workbook::setCellInput).
struct CellInput {
    int row = 0;
    int column = 0;
    QString input;
};

} // namespace spreadsheet
