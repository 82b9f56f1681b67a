/*
 * Builds the conditional-format rules behind the ribbon's gallery entries, edits a sheet's
 * priority-ordered list of formats, and describes rules in words. The data-bar, colour-scale and
 * icon-set builders clamp their entry into their tables, so an out-of-range entry gives the first
 * or last rule. TopBottomGalleryRule treats every entry from 4 on as an Average rule. WithRule and
 * WithoutRulesIn take a list and return a new one rather than changing a sheet. DescribeRule reads
 * only the rule's own fields.
 */
#include "spreadsheet/model/ConditionalFormat.h"

#include <algorithm>
#include <cmath>

namespace spreadsheet {

namespace {

ScaleStop Stop(ScaleStop::Kind kind, double value = 0, QColor color = {})
{
    return {kind, value, color, {}};
}

} // namespace

int IconCount(QStringView iconSet)
{
    // Reads only the leading digit, held to 3 to 5: "4Rating" gives 4, a name led by "9" gives 5,
    // and a name not led by a digit gives 0.
    return iconSet.isEmpty() || !iconSet.front().isDigit() ? 0 : std::clamp(iconSet.front().digitValue(), 3, 5);
}

DifferentialFormat DefaultHighlight()
{
    return {QColor(0x9C, 0x00, 0x06), false, false, QColor(0xFF, 0xC7, 0xCE)};
}

ConditionalRule TopBottomGalleryRule(int entry)
{
    ConditionalRule rule;
    rule.format = DefaultHighlight();
    // Entries 0 to 3 are Top/Bottom rules with the default rank of 10: odd entries count in
    // percent, and entries 2 and 3 count from the bottom, so entry 3 is Bottom 10%. Entries 4 and
    // above are Average rules, below only for 5.
    if (entry >= 4) {
        rule.type = ConditionalType::Average;
        rule.below = entry == 5;
        return rule;
    }
    rule.type = ConditionalType::TopBottom;
    rule.percent = entry % 2 == 1;
    rule.bottom = entry >= 2;
    return rule;
}

ConditionalRule DataBarGalleryRule(int entry)
{
    static const QColor Colors[] = {QColor(0x63, 0x8E, 0xC6), QColor(0x63, 0xBE, 0x7B), QColor(0xF8, 0x69, 0x6B),
                                    QColor(0xFF, 0xB6, 0x28), QColor(0x00, 0x8A, 0xEF), QColor(0xD6, 0x00, 0x7B)};
    ConditionalRule rule;
    rule.type = ConditionalType::DataBar;
    // Entries 0 to 5 are gradient bars and 6 to 11 are solid ones in the same six colours: entry 8
    // takes the third colour, solid.
    rule.barColor = Colors[std::clamp(entry, 0, 11) % 6];
    rule.gradient = entry < 6;
    rule.stops = {Stop(ScaleStop::Kind::Min), Stop(ScaleStop::Kind::Max)};
    return rule;
}

ConditionalRule ColorScaleGalleryRule(int entry)
{
    const QColor green(0x63, 0xBE, 0x7B), yellow(0xFF, 0xEB, 0x84), red(0xF8, 0x69, 0x6B), white(0xFC, 0xFC, 0xFF),
        blue(0x5A, 0x8A, 0xC6);
    // Lowest colour first, as the file lists the stops; the ribbon names the highest first.
    const std::vector<std::vector<QColor>> scales = {
        {red, yellow, green}, {green, yellow, red}, {red, white, green}, {green, white, red},
        {red, white, blue},   {blue, white, red},   {red, white},        {white, red},
        {white, green},       {green, white},       {yellow, green},     {green, yellow},
    };
    const std::vector<QColor>& colors = scales[std::size_t(std::clamp(entry, 0, 11))];
    ConditionalRule rule;
    rule.type = ConditionalType::ColorScale;
    rule.stops.push_back(Stop(ScaleStop::Kind::Min, 0, colors.front()));
    // Three-colour scales get a midpoint at the 50th percentile; the two-colour ones, from entry 6
    // on, get only the Min and Max stops.
    if (colors.size() == 3)
        rule.stops.push_back(Stop(ScaleStop::Kind::Percentile, 50, colors[1]));
    rule.stops.push_back(Stop(ScaleStop::Kind::Max, 0, colors.back()));
    return rule;
}

ConditionalRule IconSetGalleryRule(int entry)
{
    static const char* const Names[] = {"3Arrows",        "3ArrowsGray",     "4Arrows",  "4ArrowsGray", "5Arrows",
                                        "5ArrowsGray",    "3TrafficLights1", "3TrafficLights2", "3Signs",
                                        "4TrafficLights", "4RedToBlack",     "3Symbols", "3Symbols2",   "3Flags",
                                        "3Stars",         "4Rating",         "5Quarters", "5Rating",    "5Boxes"};
    ConditionalRule rule;
    rule.type = ConditionalType::IconSet;
    rule.iconSet = QString::fromLatin1(Names[std::clamp(entry, 0, 18)]);
    // Equal shares of the way from the lowest number to the highest.
    const int count = IconCount(rule.iconSet);
    // Thresholds start at 0 and split 100 evenly: 3 icons give 0, 33, 67; 4 give 0, 25, 50, 75; 5
    // give 0, 20, 40, 60, 80.
    for (int i = 0; i < count; ++i)
        rule.stops.push_back(Stop(ScaleStop::Kind::Percent, std::round(100.0 * i / count)));
    return rule;
}

std::vector<ConditionalFormat> WithRule(std::vector<ConditionalFormat> formats, const CellRange& range,
                                        const ConditionalRule& rule)
{
    // Inserted at the front because the list runs from the highest priority down; `formats` is
    // taken by value, so the caller's list is unchanged.
    formats.insert(formats.begin(), ConditionalFormat{{range}, rule});
    return formats;
}

std::vector<ConditionalFormat> WithoutRulesIn(const std::vector<ConditionalFormat>& formats, const CellRange& range)
{
    std::vector<ConditionalFormat> kept;
    // Each format is taken by value so that its ranges can be replaced before it is kept.
    for (ConditionalFormat format : formats) {
        std::vector<CellRange> rest;
        for (const CellRange& own : format.ranges) {
            // The overlap is the intersection; a range that does not reach into `range` gives an
            // empty one and is kept whole.
            const CellRange overlap{std::max(own.firstRow, range.firstRow), std::max(own.firstColumn, range.firstColumn),
                                    std::min(own.lastRow, range.lastRow), std::min(own.lastColumn, range.lastColumn)};
            // Clearing B2 from A1:C3 leaves A1:C1 above, A3:C3 below, A2 to the left and C2 to the
            // right: four ranges that do not overlap and cover the other eight cells.
            if (overlap.isEmpty()) {
                rest.push_back(own);
                continue;
            }
            // What is above and below the cleared cells, then left and right of them.
            for (const CellRange& part : {CellRange{own.firstRow, own.firstColumn, overlap.firstRow - 1, own.lastColumn},
                                          CellRange{overlap.lastRow + 1, own.firstColumn, own.lastRow, own.lastColumn},
                                          CellRange{overlap.firstRow, own.firstColumn, overlap.lastRow, overlap.firstColumn - 1},
                                          CellRange{overlap.firstRow, overlap.lastColumn + 1, overlap.lastRow, own.lastColumn}}) {
                // Parts with no rows or columns, as when the overlap touches an edge, are dropped;
                // a range wholly inside `range` leaves none.
                if (!part.isEmpty())
                    rest.push_back(part);
            }
        }
        format.ranges = std::move(rest);
        if (!format.ranges.empty())
            kept.push_back(std::move(format));
    }
    return kept;
}

QString DescribeRule(const ConditionalRule& rule)
{
    static const std::pair<QStringView, QStringView> Operators[] = {
        {u"greaterThan", u">"}, {u"lessThan", u"<"}, {u"greaterThanOrEqual", u">="}, {u"lessThanOrEqual", u"<="},
        {u"equal", u"="},       {u"notEqual", u"<>"}};
    switch (rule.type) {
    case ConditionalType::CellValue: {
        const QString first = rule.formulas.empty() ? QString() : rule.formulas.front();
        // Both between forms show two formulas; a missing second formula shows as empty text.
        if (rule.op == u"between" || rule.op == u"notBetween")
            return QObject::tr("Cell value %1 %2 and %3")
                .arg(rule.op == u"between" ? QObject::tr("between") : QObject::tr("not between"), first,
                     rule.formulas.size() > 1 ? rule.formulas[1] : QString());
        // Known operators show as signs, as in "Cell value > 5"; an op not in the table is shown
        // by its file name.
        for (const auto& [name, sign] : Operators) {
            if (rule.op == name)
                return QObject::tr("Cell value %1 %2").arg(sign, first);
        }
        return QObject::tr("Cell value %1 %2").arg(rule.op, first);
    }
    case ConditionalType::ContainsText: return QObject::tr("Text contains \"%1\"").arg(rule.text);
    case ConditionalType::NotContainsText: return QObject::tr("Text does not contain \"%1\"").arg(rule.text);
    case ConditionalType::BeginsWith: return QObject::tr("Text begins with \"%1\"").arg(rule.text);
    case ConditionalType::EndsWith: return QObject::tr("Text ends with \"%1\"").arg(rule.text);
    case ConditionalType::Blanks: return QObject::tr("Blanks");
    case ConditionalType::NoBlanks: return QObject::tr("No Blanks");
    case ConditionalType::Errors: return QObject::tr("Errors");
    case ConditionalType::NoErrors: return QObject::tr("No Errors");
    case ConditionalType::DuplicateValues: return QObject::tr("Duplicate Values");
    case ConditionalType::UniqueValues: return QObject::tr("Unique Values");
    case ConditionalType::Expression:
        return QObject::tr("Formula: =%1").arg(rule.formulas.empty() ? QString() : rule.formulas.front());
    case ConditionalType::TopBottom:
        // rank fills %1, and "%" fills %2 only for percent rules: rank 10 with percent gives "Top
        // 10%".
        return (rule.bottom ? QObject::tr("Bottom %1%2") : QObject::tr("Top %1%2")).arg(rule.rank).arg(rule.percent ? "%" : "");
    case ConditionalType::Average: return rule.below ? QObject::tr("Below Average") : QObject::tr("Above Average");
    case ConditionalType::DataBar: return QObject::tr("Data Bar");
    // Counts the stops, so a scale with a midpoint reads "3-Color Scale".
    case ConditionalType::ColorScale: return QObject::tr("%1-Color Scale").arg(rule.stops.size());
    case ConditionalType::IconSet: return QObject::tr("Icon Set %1").arg(rule.iconSet);
    case ConditionalType::Other: break;
    }
    // Other rules are named by the file's own type name.
    return rule.fileType;
}

} // namespace spreadsheet
