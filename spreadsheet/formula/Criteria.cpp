/*
 * Turns the criterion of a counting or summing function into an operator and an operand once, then
 * tests cell values against it. The constructor leaves non-text criteria as values compared for
 * equality. For text, it strips a leading operator and reads the rest as a number, boolean, error
 * code or text, in that order. A wildcard pattern is built only for "=" and "<>". matches sends
 * "=" and "<>" to equals and the other operators to orders. MatchingCells builds one Criterion per
 * pair and returns the indexes where every pair matches.
 */
#include "spreadsheet/formula/Criteria.h"

#include <array>
#include <utility>

namespace spreadsheet::formula {

namespace {

bool HasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?') || text.contains(u'~');
}

} // namespace

Criterion::Criterion(const CellValue& criterion, bool date1904)
    : m_value(criterion), m_date1904(date1904)
{
    if (criterion.type != CellType::Text)
        return;
    // Two-character operators come first so that "<=5" is read as "<=" with 5, not "<" with "=5".
    static constexpr std::array<std::pair<const char16_t*, Compare>, 6> Operators{{
        {u"<=", Compare::LessEqual}, {u">=", Compare::GreaterEqual}, {u"<>", Compare::NotEqual},
        {u"<", Compare::Less},       {u">", Compare::Greater},       {u"=", Compare::Equal},
    }};
    QString operand = criterion.text;
    bool hasOperator = false;
    for (const auto& [written, compare] : Operators) {
        if (operand.startsWith(QStringView(written))) {
            operand.remove(0, QStringView(written).size());
            m_compare = compare;
            hasOperator = true;
            break;
        }
    }
    double number = 0;
    CellError error{};
    // A bare "" sets m_blankText, so it also matches empty text; "=" and "<>" with nothing after
    // them leave it off, so "=" matches only empty cells and "<>" every other cell.
    if (operand.isEmpty()) {
        m_value = {};
        m_blankText = !hasOperator;
    } else if (ParseNumber(operand, date1904, number)) {
        m_value = Number(number);
    } else if (operand.compare(u"TRUE", Qt::CaseInsensitive) == 0 || operand.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
        m_value = Boolean(operand.compare(u"TRUE", Qt::CaseInsensitive) == 0);
    } else if (ParseErrorCode(operand, error)) {
        m_value = Error(error);
    } else {
        m_value = Text(operand);
        // Wildcards apply only to equality, so ">a*" compares with the literal text "a*".
        if ((m_compare == Compare::Equal || m_compare == Compare::NotEqual) && HasWildcards(operand))
            m_pattern.emplace(operand, false, true);
    }
}

bool Criterion::matches(const CellValue& value) const
{
    switch (m_compare) {
    case Compare::Equal: return equals(value);
    case Compare::NotEqual: return !equals(value);
    default: return orders(value);
    }
}

bool Criterion::equals(const CellValue& value) const
{
    switch (m_value.type) {
    case CellType::Empty:
        return value.type == CellType::Empty || (m_blankText && value.type == CellType::Text && value.text.isEmpty());
    case CellType::Number: {
        double number = 0;
        if (value.type == CellType::Text)
            return ParseNumber(value.text, m_date1904, number) && number == m_value.number;
        return value.type == CellType::Number && value.number == m_value.number;
    }
    case CellType::Text:
        if (value.type != CellType::Text)
            return false;
        return m_pattern ? m_pattern->matches(value.text) : value.text.compare(m_value.text, Qt::CaseInsensitive) == 0;
    case CellType::Boolean:
    case CellType::Error:
        return value == m_value;
    }
    return false;
}

bool Criterion::orders(const CellValue& value) const
{
    int order = 0;
    // Only number against number and text against text are ordered, so ">5" never matches text,
    // and "<" alone, whose operand is empty, matches nothing.
    if (m_value.type == CellType::Number && value.type == CellType::Number)
        order = value.number < m_value.number ? -1 : value.number > m_value.number ? 1 : 0;
    else if (m_value.type == CellType::Text && value.type == CellType::Text)
        order = value.text.compare(m_value.text, Qt::CaseInsensitive);
    else
        return false;
    switch (m_compare) {
    case Compare::Less: return order < 0;
    case Compare::LessEqual: return order <= 0;
    case Compare::Greater: return order > 0;
    case Compare::GreaterEqual: return order >= 0;
    default: return false;
    }
}

// Every range must have the same rows and columns, or the result is #VALUE!. Indexes run through
// the first range's values, and the same index is read in every range.
std::vector<std::size_t> MatchingCells(const Arguments& arguments, const std::vector<CriteriaPair>& pairs,
                                       std::size_t& size)
{
    std::vector<std::size_t> matching;
    std::optional<std::pair<int, int>> shape;
    std::vector<Array> ranges;
    for (const CriteriaPair& pair : pairs) {
        ranges.push_back(arguments.array(pair.range));
        const std::pair<int, int> thisShape(ranges.back().rows, ranges.back().columns);
        if (shape && *shape != thisShape)
            throw FormulaError{CellError::Value};
        shape = thisShape;
    }
    // With no pairs, `size` is 0 and nothing matches.
    size = ranges.empty() ? 0 : ranges.front().values.size();
    std::vector<Criterion> criteria;
    // The criteria are parsed once here rather than for each cell.
    for (const CriteriaPair& pair : pairs)
        criteria.emplace_back(arguments.scalar(pair.criterion), arguments.date1904());
    for (std::size_t i = 0; i < size; ++i) {
        bool all = true;
        // The loop stops at the first pair that fails, so later criteria aren't tested for that
        // cell.
        for (std::size_t p = 0; p < pairs.size() && all; ++p)
            all = criteria[p].matches(ranges[p].values[i]);
        if (all)
            matching.push_back(i);
    }
    return matching;
}

} // namespace spreadsheet::formula
