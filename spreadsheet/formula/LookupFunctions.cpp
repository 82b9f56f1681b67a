/*
 * Implements the lookup and reference functions. Searched clips reference arguments to the sheet's
 * used cells before turning them into arrays. Position does the exact and approximate searches
 * that MATCH, VLOOKUP, HLOOKUP and LOOKUP build on. INDEX, OFFSET and INDIRECT return References
 * rather than values, built by moving an Area's bounds; INDIRECT reads its text with ReadA1 or
 * ReadR1C1. Code that reads the formula's own cell sets context.positionRead: ROW and COLUMN
 * without an argument, R1C1 text, and text that names a defined name.
 */
#include "spreadsheet/formula/Evaluator.h"
#include "spreadsheet/formula/Functions.h"
#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/model/FindReplace.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace spreadsheet::formula {

namespace {

// A positive whole number argument (positions, sizes): truncated; below `least` is #VALUE!.
int Whole(const Arguments& arguments, int i, int least, double whenMissing)
{
    // The upper bound is computed in double so the product cannot overflow int, and it keeps the
    // later int conversion in range; 2.9 becomes 2, while 0.5 with least 1 becomes 0 and is
    // #VALUE!.
    const double number = std::trunc(arguments.number(i, whenMissing));
    if (number < least || number > double(MaxRows) * MaxColumns)
        throw FormulaError{CellError::Value};
    return int(number);
}

// The one area of a reference argument; several are #REF!.
Area OneArea(const Arguments& arguments, int i)
{
    const Reference& reference = arguments.reference(i);
    // A multi-area reference such as (A1,C3) has no single area to work on.
    if (reference.areas.size() != 1)
        throw FormulaError{CellError::Ref};
    return reference.areas.front();
}

// Argument i as values to search: a reference only as far as its sheet's used cells (a
// whole column holds a million empty cells that no search finds).
Array Searched(const Arguments& arguments, int i)
{
    if (const auto* reference = std::get_if<Reference>(&arguments.value(i)); reference && reference->areas.size() == 1) {
        Area area = reference->areas.front();
        const Sheet& sheet = arguments.workbook().sheet(area.firstSheet);
        // The last stored row's index is taken as the last used row, so this relies on rows being
        // kept in index order; with no rows at all the limit is row index 0.
        const int lastRow = sheet.rows().empty() ? 0 : sheet.rows().back().index;
        // The max keeps at least the first row, so an area lying wholly below the used cells
        // shrinks to one row instead of inverting; A1:A1048576 with last used row index 41 becomes
        // rows 0 to 41.
        area.cells.lastRow = std::max(area.cells.firstRow, std::min(area.cells.lastRow, lastRow));
        // Whole rows are rare in lookups: the used range's columns cost a walk of the sheet.
        if (area.columns() > 1024)
            area.cells.lastColumn = std::max(area.cells.firstColumn, std::min(area.cells.lastColumn, sheet.usedRange().lastColumn));
        // The clipped area is read back as an array through a new one-area reference.
        return Arguments(arguments.context(), {Reference{{area}}}).array(0);
    }
    // Multi-area references and plain values or arrays are converted unclipped.
    return arguments.array(i);
}

// How a lookup value compares with an element: -1, 0, 1, or none when they are of
// different kinds (numbers, text, booleans), which approximate searches skip.
std::optional<int> Order(const CellValue& element, const CellValue& wanted)
{
    // Mixed kinds never compare, so the number 1 never matches the text "1", and empty and error
    // elements are never found.
    if (element.type != wanted.type || element.type == CellType::Empty || element.type == CellType::Error)
        return std::nullopt;
    if (element.type == CellType::Text) {
        // Text compares without case, so "apple" and "APPLE" are equal.
        const int order = element.text.compare(wanted.text, Qt::CaseInsensitive);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    return element.number < wanted.number ? -1 : element.number > wanted.number ? 1 : 0;
}

// The position of `wanted` among `values`: exactly (text with wildcards, without case),
// or in ascending order the last that is not greater (matchType 1), in descending the
// last that is not smaller (-1). None is #N/A.
std::size_t Position(const std::vector<CellValue>& values, const CellValue& wanted, int matchType)
{
    if (wanted.type == CellType::Error)
        throw FormulaError{wanted.error};
    if (matchType == 0) {
        std::optional<SearchPattern> pattern;
        if (wanted.type == CellType::Text)
            pattern.emplace(wanted.text, false, true);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // An empty text element is not handed to the pattern: it matches only when the lookup
            // text is empty too.
            if (pattern ? values[i].type == CellType::Text && (values[i].text.isEmpty() ? wanted.text.isEmpty() : pattern->matches(values[i].text))
                        : Order(values[i], wanted) == 0)
                return i;
        }
        throw FormulaError{CellError::NA};
    }
    // Approximate search walks forward, remembering each equal element or each on the near side,
    // and stops at the first one past the wanted value; for 1, 3, 5 and wanted 4 with matchType 1
    // it keeps index 1 and stops at 5.
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::optional<int> order = Order(values[i], wanted);
        if (!order)
            continue;
        // Equal elements keep updating `found`, so among duplicates the last one before a larger
        // value wins: 1, 3, 3, 5 with wanted 3 gives index 2.
        if (*order == 0 || *order == -matchType)
            found = i;
        // Elements of other kinds were skipped above, so only comparable elements can end the
        // walk.
        if (*order == matchType)
            break;
    }
    if (!found)
        throw FormulaError{CellError::NA};
    return *found;
}

std::vector<CellValue> Row(const Array& array, int row)
{
    // Values are stored row by row, so a row is one contiguous run of `columns` elements.
    return {array.values.begin() + std::ptrdiff_t(row) * array.columns,
            array.values.begin() + std::ptrdiff_t(row + 1) * array.columns};
}

std::vector<CellValue> Column(const Array& array, int column)
{
    std::vector<CellValue> values;
    for (int row = 0; row < array.rows; ++row)
        values.push_back(array.at(row, column));
    return values;
}

CellValue Match(const Arguments& arguments)
{
    const Array values = Searched(arguments, 1);
    // MATCH needs a single row or column; a 2x2 range is #N/A.
    if (values.rows > 1 && values.columns > 1)
        throw FormulaError{CellError::NA};
    const double type = arguments.number(2, 1);
    // Any positive match type acts as 1 and any negative one as -1, the default is 1, and the
    // 0-based position becomes 1-based.
    return Number(double(Position(values.values, arguments.scalar(0), type > 0 ? 1 : type < 0 ? -1 : 0)) + 1);
}

// VLOOKUP and HLOOKUP: the table read by columns or by rows.
CellValue TableLookup(const Arguments& arguments, bool vertical)
{
    const CellValue wanted = arguments.scalar(0);
    // The column or row index counts from 1; 0 or less is #VALUE!.
    const int index = Whole(arguments, 2, 1, 0);
    // An omitted fourth argument means approximate search.
    const bool approximate = arguments.boolean(3, true);
    const Array table = Searched(arguments, 1);
    const int lines = vertical ? table.columns : table.rows;
    // The key is searched before the index is checked, so a key that is not found gives #N/A even
    // when the index is too large.
    const std::size_t found = Position(vertical ? Column(table, 0) : Row(table, 0), wanted, approximate ? 1 : 0);
    // The index may exceed the clipped table while still lying inside the reference the formula
    // named.
    if (index > lines) {
        // A whole column or row search clipped to the used cells still has its columns.
        const auto* reference = std::get_if<Reference>(&arguments.value(1));
        const Area* area = reference && reference->areas.size() == 1 ? &reference->areas.front() : nullptr;
        if (!area || index > (vertical ? area->columns() : area->rows()))
            throw FormulaError{CellError::Ref};
        // Such a cell lies past the used cells, and a default CellValue is returned for it.
        return {};
    }
    return vertical ? table.at(int(found), index - 1) : table.at(index - 1, int(found));
}

CellValue Lookup(const Arguments& arguments)
{
    const Array searched = Searched(arguments, 1);
    const CellValue wanted = arguments.scalar(0);
    if (arguments.count() < 3) {
        // A table: searched along its longer side, the result from its last row or column.
        const bool byColumns = searched.columns > searched.rows;
        const std::vector<CellValue> keys = byColumns ? Row(searched, 0) : Column(searched, 0);
        const std::size_t found = Position(keys, wanted, 1);
        // For a 2x5 table the key is found in row 0 and the value taken from row 1 of the same
        // column.
        return byColumns ? searched.at(searched.rows - 1, int(found)) : searched.at(int(found), searched.columns - 1);
    }
    const Array results = Searched(arguments, 2);
    // The vector form searches the flattened values and takes the element at the same flat
    // position in the results, so shapes need not match.
    const std::size_t found = Position(searched.values, wanted, 1);
    // A result range shorter than the found position gives #N/A.
    if (found >= results.values.size())
        throw FormulaError{CellError::NA};
    return results.values[found];
}

Value Index(const Arguments& arguments)
{
    // Row and column may be 0 or omitted, which keeps the whole extent in that direction.
    const int row = Whole(arguments, 1, 0, 0);
    const int column = Whole(arguments, 2, 0, 0);
    if (const auto* reference = std::get_if<Reference>(&arguments.value(0))) {
        // The area number defaults to 1 and picks among the areas of a multi-area reference.
        const int areaNumber = Whole(arguments, 3, 1, 1);
        if (areaNumber > int(reference->areas.size()))
            throw FormulaError{CellError::Ref};
        Area area = reference->areas[std::size_t(areaNumber - 1)];
        // One row or column takes a single index as its position along it.
        const bool alongRow = area.rows() == 1 && arguments.count() < 3;
        const int r = alongRow ? 1 : row, c = alongRow ? row : column;
        if (r > area.rows() || c > area.columns())
            throw FormulaError{CellError::Ref};
        if (r > 0)
            area.cells.firstRow = area.cells.lastRow = area.cells.firstRow + r - 1;
        if (c > 0)
            area.cells.firstColumn = area.cells.lastColumn = area.cells.firstColumn + c - 1;
        return Reference{{area}};
    }
    const Array array = arguments.array(0);
    const bool alongRow = array.rows == 1 && arguments.count() < 3;
    const int r = alongRow ? 1 : row, c = alongRow ? row : column;
    if (r > array.rows || c > array.columns)
        throw FormulaError{CellError::Ref};
    // With both indexes positive a single value is returned; otherwise a one-row or one-column
    // slice is copied, or the whole array when both are 0.
    if (r > 0 && c > 0)
        return array.at(r - 1, c - 1);
    Array part(r > 0 ? 1 : array.rows, c > 0 ? 1 : array.columns);
    for (int i = 0; i < part.rows; ++i) {
        for (int j = 0; j < part.columns; ++j)
            part.at(i, j) = array.at(r > 0 ? r - 1 : i, c > 0 ? c - 1 : j);
    }
    return part;
}

Value Offset(const Arguments& arguments)
{
    Area area = OneArea(arguments, 0);
    const auto whole = [&](int i, double whenMissing) {
        const double number = std::trunc(arguments.number(i, whenMissing));
        // Every shift and size, columns included, is bounded by MaxRows before the int conversion;
        // the final check below catches off-sheet results.
        if (std::abs(number) > MaxRows)
            throw FormulaError{CellError::Ref};
        return int(number);
    };
    const int rows = whole(1, 0), columns = whole(2, 0);
    // Height and width default to the size of the starting area.
    const int height = whole(3, area.rows()), width = whole(4, area.columns());
    if (height == 0 || width == 0)
        throw FormulaError{CellError::Ref};
    CellRange& cells = area.cells;
    const int top = cells.firstRow + rows, left = cells.firstColumn + columns;
    // A negative size extends up or left from the moved corner: top 5 with height -2 spans rows 4
    // to 5, with height 3 rows 5 to 7.
    cells = {std::min(top, top + height + (height > 0 ? -1 : 1)), std::min(left, left + width + (width > 0 ? -1 : 1)),
             std::max(top, top + height + (height > 0 ? -1 : 1)), std::max(left, left + width + (width > 0 ? -1 : 1))};
    if (cells.firstRow < 0 || cells.firstColumn < 0 || cells.lastRow >= MaxRows || cells.lastColumn >= MaxColumns)
        throw FormulaError{CellError::Ref};
    return Reference{{area}};
}

// "R3C1", "R[-1]C[2]", "Sheet!R1C1:R2C2" from the cell (row, column).
std::optional<Area> ReadR1C1(const QString& text, const Arguments& arguments)
{
    // Capture 1 is the sheet, 2 and 3 the first row and column, 4 and 5 the optional second cell;
    // empty parts mean the formula's own row or column.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:'?(.+?)'?!)?R(\[-?\d+\]|\d*)C(\[-?\d+\]|\d*)(?::R(\[-?\d+\]|\d*)C(\[-?\d+\]|\d*))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const EvaluationContext& context = arguments.context();
    // The text matched, so the result is marked as depending on the formula's own position, even
    // when every part is absolute.
    context.positionRead = true;
    const auto place = [](const QString& part, int own) {
        if (part.isEmpty())
            return own;
        // Bracketed parts are offsets from the formula's cell, plain numbers are 1-based: from row
        // index 4, "R[-1]" gives 3 and "R3" gives 2.
        return part.startsWith(u'[') ? own + part.mid(1, part.size() - 2).toInt() : part.toInt() - 1;
    };
    Area area;
    area.firstSheet = area.lastSheet = match.captured(1).isEmpty() ? context.sheet
                                                                   : arguments.workbook().sheetIndex(match.captured(1));
    const int firstRow = place(match.captured(2), context.row), firstColumn = place(match.captured(3), context.column);
    // The colon test catches ranges like "R1C1:RC" whose second parts are both empty; those take
    // the formula's own row and column.
    const bool range = match.capturedLength(4) || match.capturedLength(5) || text.contains(u':');
    const int lastRow = range ? place(match.captured(4), context.row) : firstRow;
    const int lastColumn = range ? place(match.captured(5), context.column) : firstColumn;
    // Corners are sorted, so "R5C5:R1C1" gives the same area as "R1C1:R5C5".
    area.cells = {std::min(firstRow, lastRow), std::min(firstColumn, lastColumn), std::max(firstRow, lastRow),
                  std::max(firstColumn, lastColumn)};
    if (area.firstSheet < 0 || area.cells.firstRow < 0 || area.cells.firstColumn < 0 || area.cells.lastRow >= MaxRows
        || area.cells.lastColumn >= MaxColumns)
        return std::nullopt;
    return area;
}

// "Data!A2", "A1:B3", a defined name of cells.
std::optional<Area> ReadA1(const QString& text, const Arguments& arguments)
{
    const EvaluationContext& context = arguments.context();
    try {
        // The text is parsed as if written in the formula's cell, so relative parts are resolved
        // from there.
        std::shared_ptr<const ParsedFormula> parsed = ParseFormula(text.trimmed(), context.row, context.column);
        if (parsed->root.kind == Node::Kind::Name) {
            // A name scoped to the formula's sheet is preferred; -1 then looks up a workbook-wide
            // name.
            const DefinedName* name = arguments.workbook().definedName(parsed->root.name, context.sheet);
            if (!name)
                name = arguments.workbook().definedName(parsed->root.name, -1);
            if (!name)
                return std::nullopt;
            // Relative to A1, the name's references move with the formula's cell.
            context.positionRead = true;
            parsed = ParseFormula(name->formula, 0, 0);
        }
        // Anything but a single reference, such as "A1+1", is not an address and becomes #REF! in
        // Indirect.
        if (parsed->root.kind != Node::Kind::Reference)
            return std::nullopt;
        return ResolveReference(parsed->root, arguments.workbook(), parsed->row, parsed->column, context.sheet,
                                context.row, context.column);
    } catch (const NotEvaluable&) {
        return std::nullopt;
    }
}

Value Indirect(const Arguments& arguments)
{
    const QString text = arguments.text(0);
    // The second argument defaults to true, meaning A1 style.
    const std::optional<Area> area = arguments.boolean(1, true) ? ReadA1(text, arguments) : ReadR1C1(text, arguments);
    if (!area)
        throw FormulaError{CellError::Ref};
    return Reference{{*area}};
}

Value Choose(const Arguments& arguments)
{
    const int index = Whole(arguments, 0, 1, 0);
    // Choices follow the index argument, so CHOOSE(2,a,b) has count 3 and returns b, while index 3
    // is #VALUE!.
    if (index >= arguments.count())
        throw FormulaError{CellError::Value};
    return arguments.value(index);
}

Value Transpose(const Arguments& arguments)
{
    const Array array = arguments.array(0);
    Array transposed(array.columns, array.rows);
    for (int row = 0; row < array.rows; ++row) {
        for (int column = 0; column < array.columns; ++column)
            transposed.at(column, row) = array.at(row, column);
    }
    return transposed;
}

// ROW and COLUMN: of the formula's cell, or of a reference's first cell.
CellValue Place(const Arguments& arguments, bool row)
{
    if (arguments.isMissing(0)) {
        // Without an argument the answer depends on the formula's own cell, which is recorded
        // before it is read.
        arguments.context().positionRead = true;
        return Number((row ? arguments.context().row : arguments.context().column) + 1);
    }
    const Area area = OneArea(arguments, 0);
    // A range's first cell is used, so ROW(B3:C9) is 3.
    return Number((row ? area.cells.firstRow : area.cells.firstColumn) + 1);
}

// ROWS and COLUMNS.
CellValue Size(const Arguments& arguments, bool rows)
{
    const Value& given = arguments.value(0);
    // A reference is measured by its one area without reading cells; any other value is converted
    // to an array first.
    if (std::holds_alternative<Reference>(given)) {
        const Area area = OneArea(arguments, 0);
        return Number(rows ? area.rows() : area.columns());
    }
    const Array array = arguments.array(0);
    return Number(rows ? array.rows : array.columns);
}

CellValue Areas(const Arguments& arguments)
{
    // Counts areas as given: (A1,A1) has two.
    return Number(double(arguments.reference(0).areas.size()));
}

CellValue Address(const Arguments& arguments)
{
    const int row = Whole(arguments, 0, 1, 0), column = Whole(arguments, 1, 1, 0);
    // Kind defaults to 1; row and column must be at least 1, and beyond the sheet or kind above 4
    // is #VALUE!.
    const int kind = Whole(arguments, 2, 1, 1);
    if (kind > 4 || row > MaxRows || column > MaxColumns)
        throw FormulaError{CellError::Value};
    // Kind 1 makes both parts absolute, 2 only the row, 3 only the column, 4 neither.
    const bool absoluteRow = kind == 1 || kind == 2, absoluteColumn = kind == 1 || kind == 3;
    QString address;
    // An omitted fourth argument means A1 style; in R1C1 style relative parts keep the given
    // number inside brackets, so row 3 relative is "R[3]".
    if (arguments.boolean(3, true)) {
        address = (absoluteColumn ? QStringLiteral("$") : QString()) + ColumnName(column - 1)
                  + (absoluteRow ? QStringLiteral("$") : QString()) + QString::number(row);
    } else {
        const auto part = [](QChar letter, int number, bool absolute) {
            return letter + (absolute ? QString::number(number) : u'[' + QString::number(number) + u']');
        };
        address = part(u'R', row, absoluteRow) + part(u'C', column, absoluteColumn);
    }
    if (!arguments.isMissing(4))
        address = QuotedSheetName(arguments.text(4)) + u'!' + address;
    return Text(address);
}

CellValue Hyperlink(const Arguments& arguments)
{
    // The display name, when given, is returned as a scalar; otherwise the link text itself.
    return arguments.isMissing(1) ? Text(arguments.text(0)) : arguments.scalar(1);
}

// INDEX, CHOOSE, OFFSET, INDIRECT and TRANSPOSE use the Value handler slot, which lets INDEX,
// OFFSET and INDIRECT return references; OFFSET and INDIRECT carry the Volatile flag.
constexpr Function Table[] = {
    {"ADDRESS", FunctionCategory::Lookup, 2, 5, Address, Function::Lifted},
    {"AREAS", FunctionCategory::Lookup, 1, 1, Areas},
    {"CHOOSE", FunctionCategory::Lookup, 2, Function::Many, nullptr, Function::None, Choose},
    {"COLUMN", FunctionCategory::Lookup, 0, 1, [](const Arguments& a) { return Place(a, false); }},
    {"COLUMNS", FunctionCategory::Lookup, 1, 1, [](const Arguments& a) { return Size(a, false); }},
    {"HLOOKUP", FunctionCategory::Lookup, 3, 4, [](const Arguments& a) { return TableLookup(a, false); }},
    {"HYPERLINK", FunctionCategory::Lookup, 1, 2, Hyperlink},
    {"INDEX", FunctionCategory::Lookup, 2, 4, nullptr, Function::None, Index},
    {"INDIRECT", FunctionCategory::Lookup, 1, 2, nullptr, Function::Volatile, Indirect},
    {"LOOKUP", FunctionCategory::Lookup, 2, 3, Lookup},
    {"MATCH", FunctionCategory::Lookup, 2, 3, Match},
    {"OFFSET", FunctionCategory::Lookup, 3, 5, nullptr, Function::Volatile, Offset},
    {"ROW", FunctionCategory::Lookup, 0, 1, [](const Arguments& a) { return Place(a, true); }},
    {"ROWS", FunctionCategory::Lookup, 1, 1, [](const Arguments& a) { return Size(a, true); }},
    {"TRANSPOSE", FunctionCategory::Lookup, 1, 1, nullptr, Function::ArrayArguments, Transpose},
    {"VLOOKUP", FunctionCategory::Lookup, 3, 4, [](const Arguments& a) { return TableLookup(a, true); }},
};

} // namespace

// The span refers to a static constexpr array and stays valid for the whole program.
std::span<const Function> LookupFunctions()
{
    return Table;
}

} // namespace spreadsheet::formula
