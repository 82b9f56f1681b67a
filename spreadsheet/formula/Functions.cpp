/*
 * Gathers the function tables into one name lookup and implements the coercions functions apply to
 * their arguments. FunctionsByName builds the lookup once, and FindFunction and AllFunctions read
 * it. ParseNumber, NumberOf and TextOf turn values into numbers and text. Arguments pairs the
 * evaluated values with their EvaluationContext and hands them out as scalars, number lists,
 * arrays or references, throwing FormulaError for the errors it meets. ScalarOf reduces a
 * reference to one cell and marks the context when the formula's own position decided the result.
 */
#include "spreadsheet/formula/Functions.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace spreadsheet::formula {

namespace {

const QHash<QString, const Function*>& FunctionsByName()
{
    // Built once, on first use. QHash::insert replaces, so a name that appears in two tables maps
    // to the later table's entry.
    static const QHash<QString, const Function*> byName = [] {
        QHash<QString, const Function*> functions;
        for (const auto table : {FinancialFunctions(), LogicalFunctions(), TextFunctions(), DateTimeFunctions(),
                                 LookupFunctions(), MathFunctions(), StatisticalFunctions(), InformationFunctions()}) {
            for (const Function& function : table)
                functions.insert(QString::fromLatin1(function.name), &function);
        }
        return functions;
    }();
    return byName;
}

// Whether a value of a reference or an array counts as a number, and as which.
bool Counted(const CellValue& value, Arguments::Counting counting, double& number)
{
    // Used only for values from references and arrays. An error is thrown and an empty cell never
    // counts. Booleans (as 1 or 0) and text (as 0) count only under Counting::Values.
    switch (value.type) {
    case CellType::Number: number = value.number; return true;
    case CellType::Error: throw FormulaError{value.error};
    case CellType::Boolean: number = value.number; return counting == Arguments::Counting::Values;
    case CellType::Text: number = 0; return counting == Arguments::Counting::Values;
    case CellType::Empty: return false;
    }
    return false;
}

} // namespace

const Function* FindFunction(QStringView name)
{
    QString key = name.toString().toUpper();
    // The key is upper-cased first because the table's names are upper case. The prefixes are
    // stripped in this order, so "_XLFN._XLWS.NAME" loses both.
    for (const QStringView prefix : {u"_XLFN.", u"_XLWS."}) {
        if (key.startsWith(prefix))
            key.remove(0, prefix.size());
    }
    return FunctionsByName().value(key, nullptr);
}

std::vector<const Function*> AllFunctions()
{
    std::vector<const Function*> all;
    for (const Function* function : FunctionsByName())
        all.push_back(function);
    // Ordered by the enum's order of categories, then by name compared as Latin-1 text.
    std::sort(all.begin(), all.end(), [](const Function* a, const Function* b) {
        return std::tuple(a->category, QLatin1String(a->name)) < std::tuple(b->category, QLatin1String(b->name));
    });
    return all;
}

bool ParseNumber(const QString& text, bool date1904, double& number)
{
    // Strips a sign, then a currency sign, then a trailing percent. So "-$12" and "+50%" parse,
    // while "$-12" leaves a '-' in front and falls through to the date parser.
    QString written = text.trimmed();
    bool negative = false;
    if (written.startsWith(u'-') || written.startsWith(u'+')) {
        negative = written.startsWith(u'-');
        written.remove(0, 1);
    }
    if (written.startsWith(u'$'))
        written.remove(0, 1);
    const bool percent = written.endsWith(u'%');
    if (percent)
        written.chop(1);
    // Thousands separators in groups of three before any decimal point.
    if (written.contains(u',')) {
        const qsizetype point = written.indexOf(u'.');
        const QStringList groups = written.left(point < 0 ? written.size() : point).split(u',');
        // Every group after the first must have exactly three characters, and the first must not
        // be empty. "1,234.5" becomes "1234.5", while "12,34" and ",123" go to ParseDateTime with
        // the untouched text.
        for (qsizetype i = 1; i < groups.size(); ++i) {
            if (groups[i].size() != 3 || groups.front().isEmpty())
                return ParseDateTime(text, date1904, number);
        }
        written.remove(u',');
    }
    bool ok = false;
    // QString::toDouble takes "inf" and "nan", which are no numbers here.
    if (!written.isEmpty() && (written[0].isDigit() || written[0] == u'.'))
        number = written.toDouble(&ok);
    // Also catches empty text, or text starting with neither a digit nor a point, because ok then
    // stays false.
    if (!ok || !std::isfinite(number))
        return ParseDateTime(text, date1904, number);
    // The sign is applied after parsing, and a percent divides by 100: "-50%" gives -0.5.
    number = (negative ? -number : number) / (percent ? 100 : 1);
    return true;
}

QString NumberText(double number)
{
    // Comparing with 0 also catches -0.0, so it prints as "0"; toUpper turns the exponent's 'e'
    // into 'E'.
    if (number == 0)
        return QStringLiteral("0");
    return QString::number(number, 'g', 15).toUpper();
}

double NumberOf(const CellValue& value, bool date1904)
{
    switch (value.type) {
    case CellType::Empty: return 0;
    case CellType::Number:
    case CellType::Boolean: return value.number;
    case CellType::Error: throw FormulaError{value.error};
    case CellType::Text: break;
    }
    double number = 0;
    if (!ParseNumber(value.text, date1904, number))
        throw FormulaError{CellError::Value};
    return number;
}

QString TextOf(const CellValue& value)
{
    switch (value.type) {
    case CellType::Empty: return {};
    case CellType::Number: return NumberText(value.number);
    case CellType::Boolean: return value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Text: return value.text;
    case CellType::Error: break;
    }
    throw FormulaError{value.error};
}

CellValue CellAt(const Workbook& workbook, int sheet, int row, int column)
{
    return workbook.value(sheet, row, column);
}

Arguments::Arguments(const EvaluationContext& context, std::vector<Value> values)
    : m_context(context), m_values(std::move(values))
{
}

bool Arguments::isMissing(int i) const
{
    // An index past the end counts as missing, as does a value given empty. Arrays and references
    // are never missing, so a reference to an empty cell is not missing.
    if (i < 0 || i >= count())
        return true;
    const auto* value = std::get_if<CellValue>(&m_values[std::size_t(i)]);
    return value && value->type == CellType::Empty;
}

const Value& Arguments::value(int i) const
{
    // A static empty value, so the returned reference stays valid for an index out of range.
    static const Value missing = CellValue{};
    return i >= 0 && i < count() ? m_values[std::size_t(i)] : missing;
}

CellValue Arguments::scalar(int i) const
{
    return ScalarOf(value(i), m_context);
}

CellValue ScalarOf(const Value& given, const EvaluationContext& context)
{
    const Workbook& workbook = context.workbook;
    if (const auto* cell = std::get_if<CellValue>(&given))
        return *cell;
    if (const auto* array = std::get_if<Array>(&given))
        return array->values.front();
    const Reference& reference = std::get<Reference>(given);
    // Several areas, or an area over several sheets, have no single value: #VALUE! is returned,
    // not thrown.
    if (reference.areas.size() != 1)
        return Error(CellError::Value);
    const Area& area = reference.areas.front();
    const CellRange& cells = area.cells;
    if (area.firstSheet != area.lastSheet)
        return Error(CellError::Value);
    // A one-cell area reads that cell; in an array formula any range also reads just its first
    // cell here.
    if (area.isSingleCell() || context.arrayFormula)
        return CellAt(workbook, area.firstSheet, cells.firstRow, cells.firstColumn);
    // The cell of a column in the formula's row, of a row in its column.
    context.positionRead = true;
    // positionRead is set before the lookups because the result depends on the formula's cell even
    // when it ends in #VALUE!. Example: A1:A10 read from row 5 gives A5, and read from row 12
    // gives #VALUE!. A range of several rows and several columns gives #VALUE! from any cell.
    if (cells.firstColumn == cells.lastColumn && context.row >= cells.firstRow && context.row <= cells.lastRow)
        return CellAt(workbook, area.firstSheet, context.row, cells.firstColumn);
    if (cells.firstRow == cells.lastRow && context.column >= cells.firstColumn && context.column <= cells.lastColumn)
        return CellAt(workbook, area.firstSheet, cells.firstRow, context.column);
    return Error(CellError::Value);
}

double Arguments::number(int i) const
{
    return NumberOf(scalar(i), date1904());
}

double Arguments::number(int i, double whenMissing) const
{
    // Missing is checked first, so only an argument that was not given or was written empty takes
    // the default; a reference to an empty cell still reads as 0.
    return isMissing(i) ? whenMissing : number(i);
}

QString Arguments::text(int i) const
{
    return TextOf(scalar(i));
}

QString Arguments::text(int i, const QString& whenMissing) const
{
    return isMissing(i) ? whenMissing : text(i);
}

bool Arguments::boolean(int i) const
{
    const CellValue value = scalar(i);
    switch (value.type) {
    case CellType::Empty: return false;
    case CellType::Number:
    case CellType::Boolean: return value.number != 0;
    case CellType::Text:
        if (value.text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
            return true;
        if (value.text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
            return false;
        throw FormulaError{CellError::Value};
    case CellType::Error: break;
    }
    throw FormulaError{value.error};
}

bool Arguments::boolean(int i, bool whenMissing) const
{
    return isMissing(i) ? whenMissing : boolean(i);
}

void Arguments::forEach(int i, const std::function<void(const CellValue&, bool)>& visit) const
{
    const Value& given = value(i);
    // Only a value given directly is flagged direct. Array elements are visited including empty
    // ones, while reference cells are visited only when non-empty, since ForEachCell skips the
    // rest.
    if (const auto* cell = std::get_if<CellValue>(&given)) {
        visit(*cell, true);
    } else if (const auto* array = std::get_if<Array>(&given)) {
        for (const CellValue& element : array->values)
            visit(element, false);
    } else {
        for (const Area& area : std::get<Reference>(given).areas) {
            ForEachCell(workbook(), area, [&](int sheet, int row, int column) {
                visit(CellAt(workbook(), sheet, row, column), false);
            });
        }
    }
}

std::vector<double> Arguments::numbersOf(int i, Counting counting) const
{
    std::vector<double> numbers;
    // An index past the end yields no numbers, rather than the 0 a missing argument gets in
    // numbers().
    if (i >= count())
        return numbers;
    forEach(i, [&](const CellValue& value, bool direct) {
        double number = 0;
        // Direct values go through NumberOf, so their text is parsed and empty is 0; values from
        // references and arrays go through Counted.
        if (direct) {
            numbers.push_back(NumberOf(value, date1904()));
        } else if (Counted(value, counting, number)) {
            numbers.push_back(number);
        }
    });
    return numbers;
}

std::vector<double> Arguments::numbers(int first, Counting counting) const
{
    std::vector<double> numbers;
    for (int i = first; i < count(); ++i) {
        // An argument written empty ("AVERAGE(A1:A6,)") counts as 0.
        if (isMissing(i)) {
            numbers.push_back(0);
            continue;
        }
        const std::vector<double> more = numbersOf(i, counting);
        numbers.insert(numbers.end(), more.begin(), more.end());
    }
    return numbers;
}

std::vector<std::pair<double, double>> Arguments::pairedNumbers(int first, int second) const
{
    const Array a = array(first);
    const Array b = array(second);
    // Only the element counts are compared, so a 2 x 3 and a 3 x 2 argument pair up element by
    // element in row-by-row order.
    if (a.rows * a.columns != b.rows * b.columns)
        throw FormulaError{CellError::NA};
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        // An error in either element is thrown before the number check, even when the other
        // element is text or empty.
        for (const CellValue* value : {&a.values[i], &b.values[i]}) {
            if (value->type == CellType::Error)
                throw FormulaError{value->error};
        }
        if (a.values[i].type == CellType::Number && b.values[i].type == CellType::Number)
            pairs.emplace_back(a.values[i].number, b.values[i].number);
    }
    return pairs;
}

Array Arguments::array(int i) const
{
    const Value& given = value(i);
    if (const auto* cell = std::get_if<CellValue>(&given)) {
        Array single;
        single.values.front() = *cell;
        return single;
    }
    if (const auto* array = std::get_if<Array>(&given))
        return *array;
    const Reference& reference = std::get<Reference>(given);
    if (reference.areas.size() != 1 || reference.areas.front().firstSheet != reference.areas.front().lastSheet)
        throw FormulaError{CellError::Value};
    const Area& area = reference.areas.front();
    // Each element goes at its offset from the area's top-left cell. Cells that ForEachCell skips
    // for being empty keep the Array's default element.
    Array array(area.rows(), area.columns());
    ForEachCell(workbook(), area, [&](int sheet, int row, int column) {
        array.at(row - area.cells.firstRow, column - area.cells.firstColumn) = CellAt(workbook(), sheet, row, column);
    });
    return array;
}

std::vector<std::vector<double>> Arguments::numberMatrix(int i) const
{
    const Array values = array(i);
    std::vector<std::vector<double>> matrix(std::size_t(values.rows), std::vector<double>(std::size_t(values.columns)));
    for (int row = 0; row < values.rows; ++row) {
        for (int column = 0; column < values.columns; ++column) {
            const CellValue& value = values.at(row, column);
            // An element's own error is thrown before the type check, so errors pass through,
            // while empty cells, text and booleans give #VALUE!.
            if (value.type == CellType::Error)
                throw FormulaError{value.error};
            if (value.type != CellType::Number)
                throw FormulaError{CellError::Value};
            matrix[std::size_t(row)][std::size_t(column)] = value.number;
        }
    }
    return matrix;
}

const Reference& Arguments::reference(int i) const
{
    // Any other form, including a missing argument, gives #VALUE!.
    if (const auto* reference = std::get_if<Reference>(&value(i)))
        return *reference;
    throw FormulaError{CellError::Value};
}

} // namespace spreadsheet::formula
