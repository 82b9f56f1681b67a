/*
 * Decides how a sheet's conditional formats change the look of one cell.
 * EvaluateConditionalFormats walks the sheet's formats in their listed order and skips those whose
 * ranges miss the cell. For a number cell, the first data bar, the first colour scale and the
 * first icon set each set their part of the look; every other rule is tested by Holds, and the
 * formats of those that hold are merged, with earlier rules winning. A rule marked stop-if-true
 * that holds ends the walk. Each rule's sorted numbers and value counts come from
 * ConditionalStatistics, stored on the sheet and indexed like its formats. Formula values come
 * from FormulaValue, which keeps parsed formulas and position-independent results.
 */
#include "spreadsheet/formula/ConditionalEvaluation.h"

#include "spreadsheet/formula/Evaluator.h"
#include "spreadsheet/model/ConditionalFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace spreadsheet {

namespace {

// A cell's value as duplicate and unique rules compare them: numbers by value, text
// without case; none for an empty cell.
QString ValueKey(const CellValue& value)
{
    // The letter before each key keeps types apart: the number 1 gives "n1" and the text "1" gives
    // "t1", so they never count as the same value. Numbers use 17 significant digits so that
    // different doubles get different keys.
    switch (value.type) {
    case CellType::Empty: return {};
    case CellType::Number: return u'n' + QString::number(value.number, 'g', 17);
    case CellType::Text: return u't' + value.text.toCaseFolded();
    case CellType::Boolean: return value.number != 0 ? QStringLiteral("bTRUE") : QStringLiteral("bFALSE");
    case CellType::Error: return u'e' + ErrorCode(value.error);
    }
    return {};
}

} // namespace

// What a sheet's rules compute over their ranges: each rule's numbers, sorted, and for
// duplicate and unique rules how often each value occurs.
struct ConditionalStatistics {
    std::vector<std::vector<double>> numbers;   // by rule, as the sheet lists them
    std::vector<std::map<QString, int>> occurrences;

    // Built only when the sheet holds no statistics yet, then kept on the sheet. Both vectors get
    // one entry per format in the same loop, so index i of each belongs to format i, as
    // EvaluateConditionalFormats expects.
    static const ConditionalStatistics& Of(const Workbook& workbook, int sheet)
    {
        const Sheet& target = workbook.sheet(sheet);
        if (!target.m_conditionalStatistics) {
            auto statistics = std::make_shared<ConditionalStatistics>();
            for (const ConditionalFormat& format : target.conditionalFormats()) {
                statistics->numbers.push_back(NumbersIn(target, format.ranges));
                const bool counts = format.rule.type == ConditionalType::DuplicateValues
                                    || format.rule.type == ConditionalType::UniqueValues;
                // Rules that don't count values still push an empty map, which keeps the indexes
                // of the two vectors aligned.
                statistics->occurrences.push_back(counts ? OccurrencesIn(workbook, sheet, format.ranges) : std::map<QString, int>{});
            }
            target.m_conditionalStatistics = std::move(statistics);
        }
        return *target.m_conditionalStatistics;
    }

    // The values of the rules' formulas that are the same in every cell.
    static QHash<QString, CellValue>& FormulaValues(const Workbook& workbook, int sheet)
    {
        // Returns a writable map kept on a const sheet; FormulaValue inserts into it the results
        // that don't depend on the cell.
        return workbook.sheet(sheet).m_conditionalFormulaValues;
    }

private:
    // How often each value occurs in the used cells of `ranges`, each cell once.
    static std::map<QString, int> OccurrencesIn(const Workbook& workbook, int sheet, const std::vector<CellRange>& ranges)
    {
        std::map<QString, int> occurrences;
        // Overlapping ranges such as A1:B2 and B2:C3 would otherwise count B2 twice and turn a
        // unique value into a duplicate.
        std::set<std::pair<int, int>> seen;
        for (const CellRange& range : ranges) {
            const auto& rows = workbook.sheet(sheet).rows();
            // Needs the rows sorted by index. This jumps to the first stored row at or after the
            // range's first row, so cells that hold nothing are never visited.
            auto row = std::lower_bound(rows.begin(), rows.end(), range.firstRow,
                                        [](const Row& r, int index) { return r.index < index; });
            for (; row != rows.end() && row->index <= range.lastRow; ++row) {
                for (const Cell& cell : row->cells) {
                    if (cell.column < range.firstColumn || cell.column > range.lastColumn || !seen.insert({row->index, cell.column}).second)
                        continue;
                    // Reads the value through workbook.value, while NumbersIn reads the cell's
                    // stored type and number. An empty key (an empty cell) is not counted.
                    const QString key = ValueKey(workbook.value(sheet, row->index, cell.column));
                    if (!key.isEmpty())
                        ++occurrences[key];
                }
            }
        }
        return occurrences;
    }

    // The numbers of the cells of `ranges`, each cell once, sorted.
    static std::vector<double> NumbersIn(const Sheet& sheet, const std::vector<CellRange>& ranges)
    {
        std::vector<double> numbers;
        std::set<std::pair<int, int>> seen;
        for (const CellRange& range : ranges) {
            const auto& rows = sheet.rows();
            auto row = std::lower_bound(rows.begin(), rows.end(), range.firstRow,
                                        [](const Row& r, int index) { return r.index < index; });
            for (; row != rows.end() && row->index <= range.lastRow; ++row) {
                for (const Cell& cell : row->cells) {
                    if (cell.type != CellType::Number || cell.column < range.firstColumn || cell.column > range.lastColumn)
                        continue;
                    // With a single range no cell can come up twice, so the set is skipped.
                    if (ranges.size() == 1 || seen.insert({row->index, cell.column}).second)
                        numbers.push_back(cell.number);
                }
            }
        }
        // Ascending order is needed: front and back serve as lowest and highest, and Percentile
        // and the top/bottom ranks index into it.
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

namespace {

bool Applies(const ConditionalFormat& format, int row, int column)
{
    return std::any_of(format.ranges.begin(), format.ranges.end(),
                       [&](const CellRange& range) { return range.contains(row, column); });
}

// PERCENTILE.INC of sorted numbers, `fraction` from 0 to 1.
double Percentile(const std::vector<double>& sorted, double fraction)
{
    // Needs at least one number. Example: {10, 20, 30, 40} at fraction 0.5 gives place 1.5, below
    // 1, above 2, so the result is 20 + 0.5 × 10 = 25. Fraction 1 gives place 3; `above` is
    // clamped to 3 as well, so the result is 40.
    const double place = std::clamp(fraction, 0.0, 1.0) * double(sorted.size() - 1);
    const std::size_t below = std::size_t(std::floor(place));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (place - double(below)) * (sorted[above] - sorted[below]);
}

double StopValue(const ScaleStop& stop, const std::vector<double>& sorted)
{
    const double lowest = sorted.front(), highest = sorted.back();
    switch (stop.kind) {
    case ScaleStop::Kind::Min: return lowest;
    case ScaleStop::Kind::Max: return highest;
    case ScaleStop::Kind::Number: return stop.value;
    // Percent lies between the lowest and highest number, not among the ranked values. Example:
    // lowest 10, highest 50, stop 25 gives 10 + 40 × 25 / 100 = 20.
    case ScaleStop::Kind::Percent: return lowest + (highest - lowest) * stop.value / 100;
    case ScaleStop::Kind::Percentile: return Percentile(sorted, stop.value / 100);
    case ScaleStop::Kind::Formula: break;   // resolved before (WithFormulaStopsResolved)
    }
    // A formula stop that reaches this point acts as the lowest number.
    return lowest;
}

QColor Mix(const QColor& from, const QColor& to, double fraction)
{
    // Each red, green and blue channel is interpolated linearly. Alpha is not carried over, and
    // fromRgbF makes the result opaque.
    const auto channel = [&](float a, float b) { return a + float(fraction) * (b - a); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

QColor ScaleColor(const ConditionalRule& rule, const std::vector<double>& sorted, double value)
{
    const std::vector<ScaleStop>& stops = rule.stops;
    if (stops.empty())
        return {};
    // Values at or below the first stop take its colour, and values above the last stop take the
    // last colour.
    if (value <= StopValue(stops.front(), sorted))
        return stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const double low = StopValue(stops[i - 1], sorted), high = StopValue(stops[i], sorted);
        if (value <= high)
            return high > low ? Mix(stops[i - 1].color, stops[i].color, (value - low) / (high - low)) : stops[i].color;
    }
    return stops.back().color;
}

// A bar runs from a tenth of the cell (the lowest) to nine tenths (the highest), as the
// common programs draw them.
double BarLength(const ConditionalRule& rule, const std::vector<double>& sorted, double value)
{
    // Exactly two stops set the ends; any other count uses the range's lowest and highest numbers.
    const double low = rule.stops.size() == 2 ? StopValue(rule.stops[0], sorted) : sorted.front();
    const double high = rule.stops.size() == 2 ? StopValue(rule.stops[1], sorted) : sorted.back();
    // Example: low 0, high 100, value 25 gives fraction 0.25 and length 0.1 + 0.8 × 0.25 = 0.3.
    // When high is not above low, the bar is full (0.9).
    const double fraction = high > low ? std::clamp((value - low) / (high - low), 0.0, 1.0) : 1.0;
    return 0.1 + 0.8 * fraction;
}

int IconIndex(const ConditionalRule& rule, const std::vector<double>& sorted, double value)
{
    const int count = IconCount(rule.iconSet);
    int icon = 0;
    // Stop 0 is never tested, because every value starts at icon 0. Each later stop the value
    // reaches moves it up one icon, and stops beyond the set's icon count are ignored. Example:
    // three icons, Percent stops 0, 33 and 67 over 0..100, value 80: the value reaches 33 and 67,
    // so the icon is 2, or 0 when reversed.
    for (int i = 1; i < int(rule.stops.size()) && i < count; ++i) {
        if (value >= StopValue(rule.stops[std::size_t(i)], sorted))
            icon = i;
    }
    return rule.reverseIcons ? count - 1 - icon : icon;
}

// A rule's formula evaluated for the cell (row, column) of `sheet`: written for the cell
// `origin` (the top-left cell of the rule's first range), its relative references move
// with the cell. None when it cannot be evaluated here.
std::optional<CellValue> FormulaValue(const Workbook& workbook, int sheet, const QString& formula, const CellRange& origin,
                                      int row, int column)
{
    // Painting evaluates a rule's formula for every cell shown: each text is parsed once,
    // and a formula whose value is the same in every cell (one that reads a million
    // cells, say) is evaluated once until a cell or name changes.
    const QString key = CellReference(origin.firstRow, origin.firstColumn) + u'=' + formula;
    QHash<QString, CellValue>& sameEverywhere = ConditionalStatistics::FormulaValues(workbook, sheet);
    if (const auto found = sameEverywhere.constFind(key); found != sameEverywhere.cend())
        return *found;
    // Parsed relative to the origin cell, so the key holds the origin as well as the text.
    static QHash<QString, std::shared_ptr<const formula::ParsedFormula>> parsed;
    auto& entry = parsed[key];
    try {
        if (!entry)
            entry = formula::ParseFormula(formula, origin.firstRow, origin.firstColumn);
        formula::Evaluator evaluator(workbook);
        const formula::EvaluationContext context{workbook, sheet, row, column, false, 0, [] { return 0.5; }};
        const CellValue value = evaluator.evaluate(*entry, context);
        // When evaluation never read the position it ran at, the value is the same for every cell.
        // It is stored so that later cells return at the lookup above without evaluating.
        if (!context.positionRead)
            sameEverywhere.insert(key, value);
        return value;
    } catch (const formula::NotEvaluable&) {
        return std::nullopt;
    }
}

// -1, 0 or 1 as `a` is below, equal to or above `b`: numbers below text, text without case.
std::optional<int> Compare(const CellValue& a, const CellValue& b)
{
    if (a.type == CellType::Number && b.type == CellType::Number)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.type == CellType::Text && b.type == CellType::Text) {
        const int order = a.text.compare(b.text, Qt::CaseInsensitive);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    // Mixed kinds: a number is always below text, so "greaterThan" a number holds for any text.
    // Booleans, errors and empty values give no order, and rules then don't hold.
    if ((a.type == CellType::Number || a.type == CellType::Text) && (b.type == CellType::Number || b.type == CellType::Text))
        return a.type == CellType::Number ? -1 : 1;
    return std::nullopt;
}

bool CellValueHolds(const Workbook& workbook, int sheet, const ConditionalFormat& format, int row, int column,
                    const CellValue& value)
{
    const ConditionalRule& rule = format.rule;
    std::vector<CellValue> operands;
    // Every formula is evaluated at the painted cell. One that can't be evaluated makes the whole
    // rule fail.
    for (const QString& formula : rule.formulas) {
        const std::optional<CellValue> operand = FormulaValue(workbook, sheet, formula, format.ranges.front(), row, column);
        if (!operand)
            return false;
        operands.push_back(*operand);
    }
    // An empty cell compares as 0.
    const CellValue compared = value.type == CellType::Empty ? CellValue::fromNumber(0) : value;
    if (operands.empty())
        return false;
    const std::optional<int> first = Compare(compared, operands[0]);
    if (!first)
        return false;
    const QString& op = rule.op;
    if (op == u"between" || op == u"notBetween") {
        const std::optional<int> second = operands.size() > 1 ? Compare(compared, operands[1]) : std::nullopt;
        if (!second)
            return false;
        // Either order of the bounds.
        const std::optional<int> bounds = Compare(operands[0], operands[1]);
        // When the bounds are reversed or can't be compared, the else branch applies. Example:
        // bounds 10 and 5, value 7: bounds is 1, first is Compare(7, 10) = -1 and second is
        // Compare(7, 5) = 1, so the value is inside.
        const bool inside = bounds && *bounds <= 0 ? *first >= 0 && *second <= 0 : *first <= 0 && *second >= 0;
        return inside == (op == u"between");
    }
    // Any operator not named here is taken as equality.
    return op == u"greaterThan" ? *first > 0
           : op == u"lessThan" ? *first < 0
           : op == u"greaterThanOrEqual" ? *first >= 0
           : op == u"lessThanOrEqual" ? *first <= 0
           : op == u"notEqual" ? *first != 0
                               : *first == 0;
}

// Whether an expression rule's formula holds for the cell: TRUE or a number other than 0.
bool ExpressionHolds(const Workbook& workbook, int sheet, const ConditionalFormat& format, int row, int column)
{
    if (format.rule.formulas.empty())
        return false;
    const std::optional<CellValue> value =
        FormulaValue(workbook, sheet, format.rule.formulas.front(), format.ranges.front(), row, column);
    // Text and error results never hold, and neither does 0 or FALSE.
    return value && (value->type == CellType::Number || value->type == CellType::Boolean) && value->number != 0;
}

// Whether a highlighting rule holds for the cell's value.
bool Holds(const Workbook& workbook, int sheet, int row, int column, const ConditionalFormat& format,
           const std::vector<double>& sorted, const std::map<QString, int>& occurrences)
{
    const ConditionalRule& rule = format.rule;
    const CellValue value = workbook.value(sheet, row, column);
    // Text rules test the cell's displayed text, so a formatted number matches what it shows. The
    // text is built only for the rules that need it.
    const auto shownText = [&] { return value.type == CellType::Empty ? QString() : workbook.displayText(sheet, row, column); };
    switch (rule.type) {
    case ConditionalType::CellValue:
        return CellValueHolds(workbook, sheet, format, row, column, value);
    case ConditionalType::ContainsText:
        // An empty search text never satisfies "contains" and always satisfies "not contains".
        return !rule.text.isEmpty() && shownText().contains(rule.text, Qt::CaseInsensitive);
    case ConditionalType::NotContainsText:
        return rule.text.isEmpty() || !shownText().contains(rule.text, Qt::CaseInsensitive);
    case ConditionalType::BeginsWith:
        return shownText().startsWith(rule.text, Qt::CaseInsensitive);
    case ConditionalType::EndsWith:
        return shownText().endsWith(rule.text, Qt::CaseInsensitive);
    case ConditionalType::Blanks:
    case ConditionalType::NoBlanks: {
        // Text made only of whitespace counts as blank.
        const bool blank = value.type == CellType::Empty || (value.type == CellType::Text && value.text.trimmed().isEmpty());
        return blank == (rule.type == ConditionalType::Blanks);
    }
    case ConditionalType::Errors:
    case ConditionalType::NoErrors:
        return (value.type == CellType::Error) == (rule.type == ConditionalType::Errors);
    case ConditionalType::DuplicateValues:
    case ConditionalType::UniqueValues: {
        const auto found = occurrences.find(ValueKey(value));
        // Values with no entry (empty cells) are neither duplicate nor unique.
        return found != occurrences.end() && (found->second > 1) == (rule.type == ConditionalType::DuplicateValues);
    }
    case ConditionalType::Expression:
        return ExpressionHolds(workbook, sheet, format, row, column);
    case ConditionalType::TopBottom: {
        if (value.type != CellType::Number || sorted.empty() || rule.rank <= 0)
            return false;
        // Example: 10 numbers, rank 25 percent gives 10 × 25 / 100 = 2.5, truncated to 2; the max
        // keeps at least one. Without percent, rank 3 over only 2 numbers gives 2. The sorted
        // order is ascending, so "top 2" means value >= sorted[8].
        const std::size_t count = rule.percent
            ? std::max<std::size_t>(1, std::size_t(double(sorted.size()) * std::min(rule.rank, 100) / 100))
            : std::min<std::size_t>(std::size_t(rule.rank), sorted.size());
        // The n-th highest (lowest) number: every number equal to it counts as well.
        return rule.bottom ? value.number <= sorted[count - 1] : value.number >= sorted[sorted.size() - count];
    }
    case ConditionalType::Average: {
        if (value.type != CellType::Number || sorted.empty())
            return false;
        const double average = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(sorted.size());
        // A value equal to the average holds for neither "above" nor "below".
        return rule.below ? value.number < average : value.number > average;
    }
    // Bars, scales, icon sets and any other type never highlight here.
    default:
        return false;
    }
}

// Sets the properties of `from` that `into` leaves unset.
void Merge(DifferentialFormat& into, const DifferentialFormat& from)
{
    // `into` holds the earlier rules, so a colour they set is kept and later rules only fill gaps.
    // Bold and italic can be turned on by any rule but never off.
    if (!into.fontColor.isValid())
        into.fontColor = from.fontColor;
    if (!into.fill.isValid())
        into.fill = from.fill;
    into.bold = into.bold || from.bold;
    into.italic = into.italic || from.italic;
}

// The rule with its formula stops as numbers: the formula's number, else the range's lowest
// number for the first stop and its highest for the others.
ConditionalRule WithFormulaStopsResolved(const Workbook& workbook, int sheet, ConditionalRule rule)
{
    for (std::size_t i = 0; i < rule.stops.size(); ++i) {
        ScaleStop& stop = rule.stops[i];
        if (stop.kind != ScaleStop::Kind::Formula)
            continue;
        // Evaluated at position (0, 0), not at the painted cell, so every cell of the range sees
        // the same stop.
        const std::optional<CellValue> value = FormulaValue(workbook, sheet, stop.formula, {}, 0, 0);
        if (value && value->type == CellType::Number)
            stop = {ScaleStop::Kind::Number, value->number, stop.color, {}};
        else
            stop = {i == 0 ? ScaleStop::Kind::Min : ScaleStop::Kind::Max, 0, stop.color, {}};
    }
    return rule;
}

} // namespace

ConditionalLook EvaluateConditionalFormats(const Workbook& workbook, int sheet, int row, int column)
{
    ConditionalLook look;
    const std::vector<ConditionalFormat>& formats = workbook.sheet(sheet).conditionalFormats();
    // Returning here avoids building statistics for a sheet without rules.
    if (formats.empty())
        return look;
    const ConditionalStatistics& statistics = ConditionalStatistics::Of(workbook, sheet);
    const Cell* cell = workbook.sheet(sheet).cell(row, column);
    // Reads the cell's stored type, as NumbersIn does, so bars, scales and icons rank values drawn
    // from the same kind of numbers.
    const bool isNumber = cell && cell->type == CellType::Number;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!Applies(formats[i], row, column))
            continue;
        const bool formulaStops = std::any_of(formats[i].rule.stops.begin(), formats[i].rule.stops.end(),
                                              [](const ScaleStop& stop) { return stop.kind == ScaleStop::Kind::Formula; });
        // A copy is made only when a formula stop must be resolved; otherwise `rule` refers to the
        // sheet's own rule.
        std::optional<ConditionalRule> resolved;
        if (formulaStops)
            resolved = WithFormulaStopsResolved(workbook, sheet, formats[i].rule);
        const ConditionalRule& rule = resolved ? *resolved : formats[i].rule;
        const std::vector<double>& sorted = statistics.numbers[i];
        switch (rule.type) {
        case ConditionalType::DataBar:
            // The first data bar that applies wins, because later ones see look.bar already set.
            // showValue is ANDed, so any bar or icon rule that hides the value hides it.
            if (isNumber && look.bar < 0) {
                look.bar = BarLength(rule, sorted, cell->number);
                look.barColor = rule.barColor;
                look.barGradient = rule.gradient;
                look.showValue = look.showValue && rule.showValue;
            }
            break;
        case ConditionalType::ColorScale:
            if (isNumber && !look.scaleColor.isValid())
                look.scaleColor = ScaleColor(rule, sorted, cell->number);
            break;
        case ConditionalType::IconSet:
            // Icon sets with no icons are skipped, so a later icon rule can still apply.
            if (isNumber && look.icon < 0 && IconCount(rule.iconSet) > 0) {
                look.icon = IconIndex(rule, sorted, cell->number);
                look.iconSet = rule.iconSet;
                look.showValue = look.showValue && rule.showValue;
            }
            break;
        case ConditionalType::Other:
            break;
        default:
            if (!Holds(workbook, sheet, row, column, formats[i], sorted, statistics.occurrences[i]))
                break;
            if (rule.format) {
                if (!look.format)
                    look.format = DifferentialFormat{};
                Merge(*look.format, *rule.format);
            }
            // Ends the walk only when the rule holds; later rules of every kind, bars and icons
            // included, are then skipped.
            if (rule.stopIfTrue)
                return look;
            break;
        }
    }
    return look;
}

} // namespace spreadsheet
