/*
 * Reads and writes a worksheet's conditional formats. The worksheet's stream drives
 * ConditionalFormatReader through start() and end() for each element. A depth-1 element sets the
 * current ranges, each cfRule inside it becomes a rule stored with the file's priority, and deeper
 * elements fill in the last rule. formats() then orders the rules by that priority. When saving,
 * writeConditionalFormats strips the old elements of each edited sheet and writes one per model
 * format, with the model's order as the priority. A DifferentialFormatPool shared by all sheets
 * gives out the dxfIds, and any formats it adds go into the styles part at the end.
 */
#include "spreadsheet/xlsx/XlsxFile.h"

#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxPackage.h"
#include "spreadsheet/xlsx/XmlPart.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <QStringList>

#include <algorithm>

// A sheet's conditional formats in the file: one <conditionalFormatting> per rule of the
// model, its priority its place in the sheet's list; highlights point into the styles
// part's <dxfs>, where new ones are appended.

namespace spreadsheet {

namespace {

// Pairs a name used in the file with an enum value stored as int, so one table type and one lookup
// serve both ConditionalType and ScaleStop::Kind.
struct Named {
    std::string_view name;
    int value;
};

// The file's names of the rule types the model knows, and of ScaleStop::Kind.
constexpr Named kTypes[] = {{"cellIs", int(ConditionalType::CellValue)},
                            {"containsText", int(ConditionalType::ContainsText)},
                            {"notContainsText", int(ConditionalType::NotContainsText)},
                            {"beginsWith", int(ConditionalType::BeginsWith)},
                            {"endsWith", int(ConditionalType::EndsWith)},
                            {"containsBlanks", int(ConditionalType::Blanks)},
                            {"notContainsBlanks", int(ConditionalType::NoBlanks)},
                            {"containsErrors", int(ConditionalType::Errors)},
                            {"notContainsErrors", int(ConditionalType::NoErrors)},
                            {"top10", int(ConditionalType::TopBottom)},
                            {"aboveAverage", int(ConditionalType::Average)},
                            {"dataBar", int(ConditionalType::DataBar)},
                            {"colorScale", int(ConditionalType::ColorScale)},
                            {"iconSet", int(ConditionalType::IconSet)},
                            {"duplicateValues", int(ConditionalType::DuplicateValues)},
                            {"uniqueValues", int(ConditionalType::UniqueValues)},
                            {"expression", int(ConditionalType::Expression)}};
// The operators the file gives the text rules beside their type.
constexpr Named kTextOperators[] = {{"containsText", int(ConditionalType::ContainsText)},
                                    {"notContains", int(ConditionalType::NotContainsText)},
                                    {"beginsWith", int(ConditionalType::BeginsWith)},
                                    {"endsWith", int(ConditionalType::EndsWith)}};
// Reading maps a cfvo type missing from this table to Min, through the fallback that start() gives
// ValueOf.
constexpr Named kStopKinds[] = {{"min", int(ScaleStop::Kind::Min)},         {"max", int(ScaleStop::Kind::Max)},
                                {"num", int(ScaleStop::Kind::Number)},      {"percent", int(ScaleStop::Kind::Percent)},
                                {"percentile", int(ScaleStop::Kind::Percentile)}, {"formula", int(ScaleStop::Kind::Formula)}};

// A linear search by value that returns the first match, or an empty view when the value is
// absent. For example, CellValue is not in kTextOperators, so RuleXml writes no text operator for
// it.
template <std::size_t N>
std::string_view NameOf(const Named (&names)[N], int value)
{
    const auto found = std::find_if(std::begin(names), std::end(names), [&](const Named& n) { return n.value == value; });
    return found != std::end(names) ? found->name : std::string_view();
}

// The reverse lookup, by name. An unlisted name gives `fallback`; for rule types that fallback is
// Other, which keeps the file's own type name.
template <std::size_t N>
int ValueOf(const Named (&names)[N], std::string_view name, int fallback)
{
    const auto found = std::find_if(std::begin(names), std::end(names), [&](const Named& n) { return n.name == name; });
    return found != std::end(names) ? found->value : fallback;
}

// Only "1" and "true" count as set. Any other value that is present, such as "0", is false, and an
// absent attribute gives `fallback`.
bool Flag(const char** attributes, const char* name, bool fallback)
{
    const char* value = XmlStream::Value(attributes, name);
    return value ? std::string_view(value) == "1" || std::string_view(value) == "true" : fallback;
}

QString Text(const char** attributes, const char* name)
{
    return QString::fromUtf8(XmlStream::Value(attributes, name));
}

// Reads the hex colour and forces alpha to opaque. Both "FF336699" and "336699" become opaque
// 336699. A value that is not hex, or is shorter than six characters, gives an invalid QColor.
QColor RgbColor(const char** attributes)
{
    const QString rgb = Text(attributes, "rgb");
    bool ok = false;
    const uint argb = rgb.toUInt(&ok, 16);
    return ok && rgb.size() >= 6 ? QColor::fromRgb(QRgb(argb | 0xFF000000u)) : QColor();
}

// Writes an attribute in the file's ARGB form: uppercase, without '#'. Opaque red becomes
// rgb="FFFF0000".
QByteArray Rgb(const QColor& color)
{
    return "rgb=\"" + color.name(QColor::HexArgb).mid(1).toUpper().toLatin1() + '"';
}

QByteArray Number(double value)
{
    return QByteArray::number(value, 'g', 17);
}

// The differential formats' pool as saving writes it: the file's, then those it adds.
class DifferentialFormatPool {
public:
    // Starts with a copy of the file's formats. Indices below m_fileCount are the file's dxfIds,
    // and anything appended past them is added by this save.
    explicit DifferentialFormatPool(const std::vector<DifferentialFormat>& fileFormats)
        : m_formats(fileFormats), m_fileCount(fileFormats.size())
    {
    }

    // The rule's own dxf of the file while it is unchanged, so that what the model does not
    // know of it stays; else an added one.
    int indexOf(const ConditionalRule& rule)
    {
        // Expects rule.format to be set; RuleXml calls this only in that case.
        const DifferentialFormat& format = *rule.format;
        if (rule.fileFormat >= 0 && std::size_t(rule.fileFormat) < m_fileCount && m_formats[std::size_t(rule.fileFormat)] == format)
            return rule.fileFormat;
        // The search covers only the added formats, so rules with the same new format share one
        // added dxf. For example, with 3 formats in the file, two identical new bold highlights
        // both get index 3.
        const auto found = std::find(m_formats.begin() + qsizetype(m_fileCount), m_formats.end(), format);
        if (found != m_formats.end())
            return int(found - m_formats.begin());
        m_formats.push_back(format);
        return int(m_formats.size() - 1);
    }

    // Appends the added formats to the styles part's <dxfs>.
    QByteArray appendTo(const QByteArray& styles, const QString& partName) const
    {
        const XmlPart xml(styles, partName, XmlPart::KeepOptions);
        pugi::xml_node root = xml.root();
        // The root's namespace prefix, such as "x:" for "x:styleSheet", or empty when the root has
        // none. New elements then use the same prefix as the root.
        const std::string prefix(root.name(), std::size_t(LocalName(root.name()) - root.name()));
        const auto child = [&](pugi::xml_node parent, const char* name) { return parent.append_child((prefix + name).c_str()); };
        pugi::xml_node list = Child(root, "dxfs");
        if (!list) {
            // Before what follows it in the schema's order.
            pugi::xml_node later;
            // The first of these names found, in this order, marks where <dxfs> is inserted. When
            // none is present, <dxfs> goes at the end of the root.
            for (const char* name : {"tableStyles", "colors", "extLst"}) {
                if (!later)
                    later = Child(root, name);
            }
            list = later ? root.insert_child_before((prefix + "dxfs").c_str(), later) : child(root, "dxfs");
        }
        // Each added format is appended in index order after the existing entries. Its position
        // matches the index indexOf gave it as long as the list held the file's m_fileCount
        // entries.
        for (std::size_t i = m_fileCount; i < m_formats.size(); ++i) {
            const DifferentialFormat& format = m_formats[i];
            pugi::xml_node dxf = child(list, "dxf");
            // A <font> is written only when the format has bold, italic or a font colour.
            if (format.bold || format.italic || format.fontColor.isValid()) {
                pugi::xml_node font = child(dxf, "font");
                if (format.bold)
                    child(font, "b");
                if (format.italic)
                    child(font, "i");
                if (format.fontColor.isValid())
                    child(font, "color").append_attribute("rgb") = format.fontColor.name(QColor::HexArgb).mid(1).toUpper().toLatin1().constData();
            }
            if (format.fill.isValid()) {
                // A differential solid fill has its colour as the background.
                child(child(child(dxf, "fill"), "patternFill"), "bgColor").append_attribute("rgb")
                    = format.fill.name(QColor::HexArgb).mid(1).toUpper().toLatin1().constData();
            }
        }
        pugi::xml_attribute count = Attribute(list, "count");
        if (!count)
            count = list.append_attribute("count");
        // The count is set from the list's child nodes after appending, not incremented, so it
        // does not depend on what the file's count said.
        count = std::distance(list.children().begin(), list.children().end());
        return xml.save();
    }

    // When this is false, writeConditionalFormats leaves the styles part untouched.
    bool added() const { return m_formats.size() > m_fileCount; }

private:
    std::vector<DifferentialFormat> m_formats;
    std::size_t m_fileCount;
};

// Writes one cfvo per stop. Min and max have no val, a formula stop is encoded and escaped, and
// other stops write their number: a Percent stop of 50 gives type="percent" val="50".
QByteArray StopsXml(const QByteArray& prefix, const std::vector<ScaleStop>& stops)
{
    QByteArray xml;
    for (const ScaleStop& stop : stops) {
        xml += '<' + prefix + "cfvo type=\"" + QByteArray(NameOf(kStopKinds, int(stop.kind)).data()) + '"';
        if (stop.kind == ScaleStop::Kind::Formula)
            xml += " val=\"" + XmlEscaped(EncodeFormulaText(stop.formula)) + '"';
        else if (stop.kind != ScaleStop::Kind::Min && stop.kind != ScaleStop::Kind::Max)
            xml += " val=\"" + Number(stop.value) + '"';
        xml += "/>";
    }
    return xml;
}

// Whether the file's formula of a rule of this type follows from the rule's other
// attributes: reading skips it, saving writes it anew.
bool HasDerivedFormula(ConditionalType type)
{
    switch (type) {
    case ConditionalType::ContainsText:
    case ConditionalType::NotContainsText:
    case ConditionalType::BeginsWith:
    case ConditionalType::EndsWith:
    case ConditionalType::Blanks:
    case ConditionalType::NoBlanks:
    case ConditionalType::Errors:
    case ConditionalType::NoErrors: return true;
    default: return false;
    }
}

// The formula the file keeps beside a rule of HasDerivedFormula, testing the top-left cell
// of the rule's first range as the common programs write it.
QByteArray DerivedFormula(const ConditionalRule& rule, const CellRange& range)
{
    // Text with quotes is quoted with its quotes doubled: ab"c becomes "ab""c". With a top-left
    // cell of B2, ContainsText then gives NOT(ISERROR(SEARCH("ab""c",B2))).
    const QString cell = CellReference(range.firstRow, range.firstColumn);
    QString quoted = rule.text;
    quoted = u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
    QString formula;
    switch (rule.type) {
    case ConditionalType::ContainsText: formula = QStringLiteral("NOT(ISERROR(SEARCH(%1,%2)))").arg(quoted, cell); break;
    case ConditionalType::NotContainsText: formula = QStringLiteral("ISERROR(SEARCH(%1,%2))").arg(quoted, cell); break;
    // %2 comes before %1 in this pattern. QString::arg fills the lowest-numbered marker first, so
    // every %1 still gets the quoted text and every %2 gets the cell.
    case ConditionalType::BeginsWith: formula = QStringLiteral("LEFT(%2,LEN(%1))=%1").arg(quoted, cell); break;
    case ConditionalType::EndsWith: formula = QStringLiteral("RIGHT(%2,LEN(%1))=%1").arg(quoted, cell); break;
    // The blank and error rules test only the cell, so the quoted text goes unused for them.
    case ConditionalType::Blanks: formula = QStringLiteral("LEN(TRIM(%1))=0").arg(cell); break;
    case ConditionalType::NoBlanks: formula = QStringLiteral("LEN(TRIM(%1))>0").arg(cell); break;
    case ConditionalType::Errors: formula = QStringLiteral("ISERROR(%1)").arg(cell); break;
    case ConditionalType::NoErrors: formula = QStringLiteral("NOT(ISERROR(%1))").arg(cell); break;
    default: break;
    }
    return XmlEscaped(formula);
}

QByteArray RuleXml(const QByteArray& prefix, const ConditionalFormat& format, int priority, DifferentialFormatPool& pool)
{
    const ConditionalRule& rule = format.rule;
    const std::string_view type = rule.type == ConditionalType::Other ? std::string_view() : NameOf(kTypes, int(rule.type));
    // A type the model does not know writes back the file's own type name, escaped.
    QByteArray xml = '<' + prefix + "cfRule type=\"" + (type.empty() ? XmlEscaped(rule.fileType) : QByteArray(type.data(), qsizetype(type.size()))) + '"';
    if (rule.format)
        xml += " dxfId=\"" + QByteArray::number(pool.indexOf(rule)) + '"';
    xml += " priority=\"" + QByteArray::number(priority) + '"';
    if (rule.stopIfTrue)
        xml += " stopIfTrue=\"1\"";
    // Text rules take their operator from kTextOperators and always write the text; reading
    // cleared their op. Other rules write their stored operator only when it is not empty.
    const std::string_view textOperator = NameOf(kTextOperators, int(rule.type));
    if (!textOperator.empty())
        xml += " operator=\"" + QByteArray(textOperator.data(), qsizetype(textOperator.size())) + "\" text=\"" + XmlEscaped(rule.text) + '"';
    else if (!rule.op.isEmpty())
        xml += " operator=\"" + XmlEscaped(rule.op) + '"';
    // TopBottom always writes its rank. Average writes aboveAverage="0" only when below, because
    // reading takes an absent attribute as above.
    switch (rule.type) {
    case ConditionalType::TopBottom:
        xml += " rank=\"" + QByteArray::number(rule.rank) + '"';
        if (rule.percent)
            xml += " percent=\"1\"";
        if (rule.bottom)
            xml += " bottom=\"1\"";
        break;
    case ConditionalType::Average:
        if (rule.below)
            xml += " aboveAverage=\"0\"";
        break;
    default: break;
    }
    xml += '>';
    // Uses the first range, so a format needs at least one range; reading only makes rules when
    // some range was parsed.
    if (HasDerivedFormula(rule.type))
        xml += '<' + prefix + "formula>" + DerivedFormula(rule, format.ranges.front()) + "</" + prefix + "formula>";
    else {
        for (const QString& formula : rule.formulas)
            xml += '<' + prefix + "formula>" + XmlEscaped(EncodeFormulaText(formula)) + "</" + prefix + "formula>";
    }
    // All cfvo elements come first, then one color per stop in the same order. Reading pairs the
    // two by position when the colorScale ends.
    if (rule.type == ConditionalType::ColorScale) {
        xml += '<' + prefix + "colorScale>" + StopsXml(prefix, rule.stops);
        for (const ScaleStop& stop : rule.stops)
            xml += '<' + prefix + "color " + Rgb(stop.color) + "/>";
        xml += "</" + prefix + "colorScale>";
    } else if (rule.type == ConditionalType::DataBar) {
        // showValue is written only when false, which matches the reading default of true.
        xml += '<' + prefix + "dataBar" + (rule.showValue ? "" : " showValue=\"0\"") + '>' + StopsXml(prefix, rule.stops)
               + '<' + prefix + "color " + Rgb(rule.barColor) + "/></" + prefix + "dataBar>";
    } else if (rule.type == ConditionalType::IconSet) {
        xml += '<' + prefix + "iconSet iconSet=\"" + XmlEscaped(rule.iconSet) + '"' + (rule.showValue ? "" : " showValue=\"0\"")
               + (rule.reverseIcons ? " reverse=\"1\"" : "") + '>' + StopsXml(prefix, rule.stops) + "</" + prefix + "iconSet>";
    }
    return xml + "</" + prefix + "cfRule>";
}

// The part without its <conditionalFormatting> elements.
QByteArray WithoutConditionalFormatting(const QByteArray& xml)
{
    // Copies the bytes between the root's direct <conditionalFormatting> children and drops each
    // such element whole. Every other byte comes through unchanged.
    QByteArray out;
    qsizetype copied = 0;
    XmlScanner scanner(xml);
    while (scanner.next() != XmlScanner::Token::End) {
        if (scanner.depth() != 1 || scanner.token() == XmlScanner::Token::EndTag || scanner.localName() != "conditionalFormatting")
            continue;
        out += QByteArrayView(xml).sliced(copied, scanner.begin() - copied);
        // A start tag is skipped up to its end tag, so the element's content goes too. An
        // empty-element tag is dropped as it is.
        if (scanner.token() == XmlScanner::Token::StartTag)
            scanner.skipElement();
        copied = scanner.end();
    }
    out += QByteArrayView(xml).sliced(copied);
    return out;
}

} // namespace

bool ConditionalFormatReader::start(std::string_view name, const char** attributes, int depth)
{
    // Each space-separated sqref reference that parses becomes a range, and the others are
    // dropped. If none parses, m_ranges is empty and the element's rules are skipped.
    if (depth == 1) {
        m_ranges.clear();
        for (const QString& reference : Text(attributes, "sqref").split(u' ', Qt::SkipEmptyParts)) {
            CellRange range;
            if (ParseRangeReference(reference, range))
                m_ranges.push_back(range);
        }
    } else if (depth == 2 && name == "cfRule" && !m_ranges.empty()) {
        ConditionalRule rule;
        const char* type = XmlStream::Value(attributes, "type");
        rule.type = ConditionalType(ValueOf(kTypes, type ? type : "", int(ConditionalType::Other)));
        if (rule.type == ConditionalType::Other)
            rule.fileType = QString::fromUtf8(type);
        rule.stopIfTrue = Flag(attributes, "stopIfTrue", false);
        rule.op = Text(attributes, "operator");
        if (HasDerivedFormula(rule.type))
            rule.op.clear();   // written anew with the formula
        rule.text = Text(attributes, "text");
        // An absent rank reads as 10.
        rule.rank = Text(attributes, "rank").isEmpty() ? 10 : Text(attributes, "rank").toInt();
        rule.percent = Flag(attributes, "percent", false);
        rule.bottom = Flag(attributes, "bottom", false);
        // below is true only when aboveAverage is present and is neither "1" nor "true".
        rule.below = !Flag(attributes, "aboveAverage", true);
        bool ok = false;
        const int dxf = Text(attributes, "dxfId").toInt(&ok);
        // A dxfId that does not parse or is out of range leaves the rule without a highlight, and
        // saving then writes no dxfId for it.
        if (ok && dxf >= 0 && std::size_t(dxf) < m_differentialFormats.size()) {
            rule.format = m_differentialFormats[std::size_t(dxf)];
            rule.fileFormat = dxf;
        }
        // The file's priority is stored beside the rule for formats() to sort by; an absent
        // priority reads as 0.
        m_read.push_back({Text(attributes, "priority").toInt(), ConditionalFormat{m_ranges, rule}});
        m_colors.clear();
    } else if (depth >= 3 && !m_read.empty() && m_read.back().second.ranges == m_ranges) {
        ConditionalRule& rule = m_read.back().second.rule;
        // True asks end() for the formula's text; derived formulas are not kept.
        if (depth == 3 && name == "formula")
            return !HasDerivedFormula(rule.type);
        if (depth == 3 && (name == "dataBar" || name == "iconSet")) {
            rule.showValue = Flag(attributes, "showValue", true);
            if (name == "iconSet") {
                rule.iconSet = Text(attributes, "iconSet");
                if (rule.iconSet.isEmpty())
                    rule.iconSet = QStringLiteral("3TrafficLights1");
                rule.reverseIcons = Flag(attributes, "reverse", false);
            }
        } else if (depth == 4 && name == "cfvo") {
            const char* kind = XmlStream::Value(attributes, "type");
            ScaleStop stop;
            // A missing or unknown cfvo type reads as Min.
            stop.kind = ScaleStop::Kind(ValueOf(kStopKinds, kind ? kind : "", int(ScaleStop::Kind::Min)));
            if (stop.kind == ScaleStop::Kind::Formula)
                stop.formula = Text(attributes, "val");
            else
                stop.value = Text(attributes, "val").toDouble();
            rule.stops.push_back(stop);
        } else if (depth == 4 && name == "color") {
            // A data bar's colour is its bar colour. Colour-scale colours are collected and handed
            // to the stops when colorScale ends.
            if (rule.type == ConditionalType::DataBar)
                rule.barColor = RgbColor(attributes);
            else
                m_colors.push_back(RgbColor(attributes));
        }
    }
    return false;
}

void ConditionalFormatReader::end(std::string_view name, int depth, const std::string& text)
{
    if (m_read.empty() || m_read.back().second.ranges != m_ranges)
        return;
    ConditionalRule& rule = m_read.back().second.rule;
    if (depth == 3 && name == "formula" && !HasDerivedFormula(rule.type))
        rule.formulas.push_back(QString::fromStdString(text));
    else if (depth == 3 && name == "colorScale") {
        // Colours go to stops by position. When the counts differ, the extra stops or colours are
        // left as they are.
        for (std::size_t i = 0; i < rule.stops.size() && i < m_colors.size(); ++i)
            rule.stops[i].color = m_colors[i];
    }
}

std::vector<ConditionalFormat> ConditionalFormatReader::formats() const
{
    std::vector<std::pair<int, ConditionalFormat>> sorted = m_read;
    // A stable sort, so rules with equal priorities keep the file's order: priorities 2, 1, 2 give
    // the second rule, then the first, then the third.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ConditionalFormat> formats;
    for (auto& [priority, format] : sorted)
        formats.push_back(std::move(format));
    return formats;
}

void XlsxWriter::writeConditionalFormats(const Workbook& workbook, PackageEdit& edit)
{
    // One pool serves all sheets, so a new format used on several sheets is added to the styles
    // part only once.
    DifferentialFormatPool pool(workbook.m_content.differentialFormats);
    for (int index = 0; index < workbook.sheetCount(); ++index) {
        const Sheet& sheet = workbook.sheet(index);
        // Sheets whose conditional formats were not edited keep their part unchanged.
        if (!sheet.m_markupEdits.conditionalFormats)
            continue;
        const std::vector<ConditionalFormat>& formats = sheet.conditionalFormats();
        const QByteArray xml = WithoutConditionalFormatting(edit.part(sheet.m_partName));
        edit.setPart(sheet.m_partName, SetChildElement(xml, kWorksheetChildren, "conditionalFormatting", [&](const QByteArray& prefix) {
            QByteArray elements;
            // The priority is the format's place in the model's list, counted from 1.
            for (std::size_t i = 0; i < formats.size(); ++i) {
                QStringList references;
                for (const CellRange& range : formats[i].ranges)
                    references << RangeReference(range);
                elements += '<' + prefix + "conditionalFormatting sqref=\"" + references.join(u' ').toUtf8() + "\">"
                            + RuleXml(prefix, formats[i], int(i) + 1, pool) + "</" + prefix + "conditionalFormatting>";
            }
            return elements;
        }));
    }
    if (!pool.added())
        return;
    const QString part = stylesPart(workbook, edit);
    edit.setPart(part, pool.appendTo(edit.part(part), part));
}

} // namespace spreadsheet
