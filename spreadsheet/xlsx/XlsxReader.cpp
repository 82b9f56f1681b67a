/*
 * Reads an xlsx container into a Workbook::Content that is built up inside one Parser and then
 * moved out. Parser::read follows the package relationships to the workbook part and reads the
 * theme, the styles (or those of BlankXlsx), the shared strings, each sheet and the defined names,
 * in that order. The order matters: styles resolve theme colours, cell format indexes are checked
 * against the style lists, and "s" cells are checked against the shared string count. Worksheets,
 * shared strings and comments are read as streams of start and end events by depth, through small
 * reader classes. The workbook, theme, styles and drawings are read as trees. XlsxReader::read
 * adds the workbook's name to every error.
 */
#include "spreadsheet/xlsx/XlsxFile.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxPackage.h"
#include "spreadsheet/xlsx/XmlPart.h"

#include <QDateTime>
#include <QObject>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace spreadsheet {

namespace {

// Numbers and references as the file writes them, read without converting to QString;
// a missing attribute (nullptr) reads as empty.
double ToDouble(const char* text, bool* ok = nullptr)
{
    // The value stays 0 unless parsing succeeds. std::from_chars accepts neither leading spaces
    // nor a '+', so both are skipped first: " +2.5" reads 2.5.
    double value = 0;
    if (!text)
        text = "";
    while (*text == ' ')
        ++text;
    if (*text == '+')
        ++text;
    // Anything after the number is ignored: "12abc" gives 12 with ok true, because only the start
    // of the text must parse.
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    // The result counts as parsed only when from_chars reports no error, used at least one
    // character and gave a finite value. So "", "abc", an out-of-range exponent, "inf" and "nan"
    // all give 0 with ok false.
    const bool parsed = error == std::errc() && at != text && std::isfinite(value);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

int ToInt(const char* text, int fallback)
{
    int value = 0;
    if (!text)
        return fallback;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at != text ? value : fallback;
}

// A count that the file may write with a fraction, such as a pane's split, cut to
// 0..limit while still a double: any number the file holds then fits an int.
int ToBoundedCount(const char* text, int limit)
{
    // The clamp runs on the double before the cast, so the cast never overflows. "2.7" gives 2,
    // "-5" gives 0 and "1e20" gives `limit`.
    return int(std::clamp(ToDouble(text), 0.0, double(limit)));
}

// Only a missing value takes `fallback`. A present value is true just for "1" or "true", so "",
// "0", "TRUE" and "yes" are all false.
bool ToBool(const char* value, bool fallback)
{
    if (!value)
        return fallback;
    return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
}

// A missing attribute passes nullptr and so takes `fallback`; a present but empty one reads false.
bool ToBool(const pugi::xml_attribute& attribute, bool fallback)
{
    return ToBool(attribute ? attribute.value() : nullptr, fallback);
}

// A password of a protection element, its attributes named with `prefix`
// ("workbookHashValue" for "workbook"); `value` gives an attribute's value or nullptr.
PasswordHash ReadPasswordHash(const std::function<const char*(const char*)>& value, const std::string& prefix)
{
    // With prefix "workbook", "hashValue" becomes "workbookHashValue" (first letter upper-cased
    // and appended). With an empty prefix, as for sheetProtection, the name is used as it is.
    const auto named = [&](const char* name) {
        std::string full = prefix.empty() ? std::string(name) : prefix + char(std::toupper(name[0])) + (name + 1);
        const char* text = value(full.c_str());
        return text ? QByteArray(text) : QByteArray();
    };
    PasswordHash hash;
    hash.algorithm = QString::fromUtf8(named("algorithmName"));
    hash.hash = QByteArray::fromBase64(named("hashValue"));
    hash.salt = QByteArray::fromBase64(named("saltValue"));
    // A negative or unparsable spin count becomes 0.
    hash.spinCount = std::max(0, ToInt(named("spinCount").constData(), 0));
    bool ok = false;
    // The legacy password is written in hexadecimal: "CC3D" gives 0xCC3D. If it is missing or not
    // hex, toUInt fails and the value is set to 0.
    hash.legacy = std::uint16_t(named("password").toUInt(&ok, 16));
    if (!ok)
        hash.legacy = 0;
    return hash;
}

// A boolean font property such as <b/>, <b val="0"/>.
bool Flag(const pugi::xml_node& parent, const char* name)
{
    // An element present without "val" counts as set (<b/> is bold). val="0" or val="false" clears
    // it, and a missing element is false.
    const pugi::xml_node node = Child(parent, name);
    return node && ToBool(node.attribute("val"), true);
}

// "B3" (without "$") into 0-based row and column.
bool ParseReference(const char* text, int& row, int& column)
{
    // The letters are capped at 4 and the digits at 8, so neither accumulator can overflow. "AB12"
    // gives c = 1*26+2 = 28 and r = 12, that is column 27 and row 11.
    int c = 0, r = 0, letters = 0, digits = 0;
    for (; *text >= 'A' && *text <= 'Z' && letters < 4; ++text, ++letters)
        c = c * 26 + (*text - 'A' + 1);
    for (; *text >= '0' && *text <= '9' && digits < 8; ++text, ++digits)
        r = r * 10 + (*text - '0');
    // Any character left after the digits fails the parse, such as "$", a lowercase letter or a
    // trailing space. So does a reference missing letters or digits, or one beyond the sheet's
    // limits.
    if (*text || letters == 0 || digits == 0 || c > MaxColumns || r < 1 || r > MaxRows)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// A data table's formula as spreadsheet programs show it: TABLE(row input, column input),
// from the cells its <f> names (r1 and r2 of a table of two inputs, else r1 as the row's
// or the column's input, as dtr says), #REF! for an input deleted.
QString DataTableText(const char** attributes)
{
    // When the del flag of an input is true, the input shows as #REF! whatever its cell attribute
    // says.
    const auto input = [&](const char* cell, const char* deleted) {
        return ToBool(XmlStream::Value(attributes, deleted), false) ? QStringLiteral("#REF!")
                                                                    : ToQString(XmlStream::Value(attributes, cell));
    };
    const QString first = input("r1", "del1");
    // dt2D="1" with r1="A1" and r2="B1" gives "TABLE(A1,B1)". With one input, dtr="1" places r1 as
    // the row input, "TABLE(A1,)", and otherwise as the column input, "TABLE(,A1)".
    if (ToBool(XmlStream::Value(attributes, "dt2D"), false))
        return QStringLiteral("TABLE(%1,%2)").arg(first, input("r2", "del2"));
    return ToBool(XmlStream::Value(attributes, "dtr"), false) ? QStringLiteral("TABLE(%1,)").arg(first)
                                                              : QStringLiteral("TABLE(,%1)").arg(first);
}

// The legacy palette of indexed colours 0-63.
constexpr std::array<QRgb, 64> IndexedColors{
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

} // namespace

// One Parser reads one container: its constructor opens the zip and read() fills m_content, which
// it then moves out. So read() is meant to run once per Parser.
class XlsxReader::Parser {
public:
    // The whole container and the case-folded names of all its parts go into the content alongside
    // the parsed data.
    Parser(const QByteArray& data) : m_zip(data)
    {
        m_content.container = data;
        for (const QString& part : m_zip.partNames())
            m_content.containerParts.insert(part.toCaseFolded());
    }

    // Throws SpreadsheetError when there is no workbook part, when the root is not <workbook>,
    // when a sheet's part is missing or malformed, or when there are no sheets.
    Workbook::Content read()
    {
        const QString workbookPart = officeDocument();
        const XmlPart workbook(m_zip, workbookPart);
        if (!Is(workbook.root(), "workbook"))
            throw SpreadsheetError(QObject::tr("It is not a workbook."));
        const std::vector<Relationship> relationships = ReadRelationships(m_zip, workbookPart);
        // Finds the first relationship of `type` that is internal and whose target exists in the
        // zip. A relationship that points to a missing part is treated as no part rather than as
        // an error.
        const auto partOf = [&](const char* type) {
            for (const Relationship& relationship : relationships) {
                if (relationship.type == QLatin1String(type) && !relationship.external && m_zip.contains(relationship.target))
                    return relationship.target;
            }
            return QString();
        };
        // The theme comes before the styles because color() resolves theme indexes from
        // m_themeColors. Without a theme part, every theme colour reads as invalid.
        if (const QString theme = partOf("theme"); !theme.isEmpty())
            readTheme(theme);
        // A workbook without styles has those of a new one, which saving adds when edits
        // add formats to them.
        if (const QString styles = partOf("styles"); !styles.isEmpty())
            readStyles(m_zip, styles);
        else
            readStyles(ZipReader(BlankXlsx()), QStringLiteral("xl/styles.xml"));
        // Runs after readStyles so that fonts, fills, borders and cell formats each have at least
        // an entry 0, which the index fallbacks in cellFormat and cellFormatIndex rely on.
        ensureDefaultStyles();
        // Must come before the sheets: endCell checks each "s" cell's index against the
        // fileStringCount set here.
        if (const QString strings = partOf("sharedStrings"); !strings.isEmpty())
            readSharedStrings(strings);

        const pugi::xml_node root = workbook.root();
        m_content.workbookPart = workbookPart;
        // The format follows from the workbook part's content type. MainPartFormat gives a
        // workbook's format for any type that it does not recognise.
        m_content.format = MainPartFormat(ContentTypeOf(m_zip, workbookPart));
        m_content.macroPart = partOf("vbaProject");
        m_content.date1904 = ToBool(Attribute(Child(root, "workbookPr"), "date1904"), false);
        m_content.fullCalculationOnLoad = ToBool(Attribute(Child(root, "calcPr"), "fullCalcOnLoad"), false);
        if (const pugi::xml_node protection = Child(root, "workbookProtection")) {
            m_content.workbookProtection.structure = ToBool(protection.attribute("lockStructure"), false);
            // The lambda hands ReadPasswordHash nullptr for a missing attribute, so that attribute
            // reads as empty.
            m_content.workbookProtection.password = ReadPasswordHash(
                [&](const char* name) { return Attribute(protection, name) ? Attribute(protection, name).value() : nullptr; },
                "workbook");
        }
        // Sheets keep the order of <sheets>, which is what activeTab and localSheetId index. Any
        // element other than <sheet> is skipped.
        for (pugi::xml_node node : Child(root, "sheets").children()) {
            if (Is(node, "sheet"))
                readSheet(node, relationships);
        }
        if (m_content.sheets.empty())
            throw SpreadsheetError(QObject::tr("It has no sheets."));
        // A missing bookViews or activeTab gives 0. The clamp keeps the index inside the sheets:
        // activeTab="5" with 3 sheets gives 2, and "-1" gives 0.
        const int active = ToInt(Child(Child(root, "bookViews"), "workbookView").attribute("activeTab").value(), 0);
        m_content.activeSheet = std::clamp(active, 0, int(m_content.sheets.size()) - 1);
        for (pugi::xml_node node : Child(root, "definedNames").children()) {
            if (!Is(node, "definedName"))
                continue;
            // A missing or out-of-range localSheetId makes the name workbook-wide (-1). With 2
            // sheets, localSheetId="2" becomes -1.
            const int sheet = ToInt(node.attribute("localSheetId").value(), -1);
            m_content.definedNames.push_back({ToQString(node.attribute("name").value()), ToQString(node.child_value()),
                                              sheet >= 0 && sheet < int(m_content.sheets.size()) ? sheet : -1,
                                              ToBool(node.attribute("hidden"), false)});
        }
        // Taken after every sheet is read, so it counts all the formula pool entries that came
        // from the file.
        m_content.fileFormulaCount = std::uint32_t(m_content.formulas.size());
        // Moving the content out leaves m_content empty, which is one reason a Parser serves a
        // single read.
        return std::move(m_content);
    }

private:
    // Reads the package's own relationships (an empty source name) and takes the first internal
    // one of type officeDocument. Having none at all makes the file not an xlsx workbook.
    QString officeDocument()
    {
        for (const Relationship& relationship : ReadRelationships(m_zip, QString())) {
            if (relationship.type == u"officeDocument" && !relationship.external)
                return relationship.target;
        }
        throw SpreadsheetError(QObject::tr("It is not an xlsx workbook (it names no workbook part)."));
    }

    // ---- Colours and styles ----

    void readTheme(const QString& part)
    {
        // Exactly 12 colours are pushed, in the order of `names`, so m_themeColors[i] is the
        // file's theme index i. A scheme entry that is missing yields "#" alone, an invalid
        // QColor, which still holds its place.
        const XmlPart theme(m_zip, part);
        const pugi::xml_node scheme = Child(Child(theme.root(), "themeElements"), "clrScheme");
        // The file's theme colour indexes 0-3 name lt1, dk1, lt2, dk2, in that order.
        static constexpr std::array<const char*, 12> names{
            "lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
        for (const char* name : names) {
            const pugi::xml_node color = Child(scheme, name).first_child();
            // A system colour (<a:sysClr>) is taken from its lastClr attribute; any other child is
            // read through "val".
            const char* rgb = Is(color, "sysClr") ? color.attribute("lastClr").value() : color.attribute("val").value();
            m_themeColors.push_back(QColor(u'#' + ToQString(rgb)));
        }
    }

    // An invalid QColor means automatic or unknown. It is returned for a missing node and for
    // auto="1", and when the rgb, theme or indexed value fails to resolve. rgb wins over theme,
    // and theme over indexed.
    QColor color(const pugi::xml_node& node) const
    {
        if (!node || ToBool(node.attribute("auto"), false))
            return {};
        QColor color;
        if (const pugi::xml_attribute rgb = node.attribute("rgb")) {
            const QString hex = ToQString(rgb.value());
            // An 8-digit ARGB value drops its alpha byte: "FF336699" becomes "#336699". Other
            // lengths are passed to QColor as written.
            color = QColor(u'#' + (hex.size() == 8 ? hex.mid(2) : hex));
        } else if (const pugi::xml_attribute theme = node.attribute("theme")) {
            const int index = ToInt(theme.value(), -1);
            if (index >= 0 && index < int(m_themeColors.size()))
                color = m_themeColors[std::size_t(index)];
        } else if (const pugi::xml_attribute indexed = node.attribute("indexed")) {
            const int index = ToInt(indexed.value(), -1);
            // Indexes 64 and above are outside the palette and leave the colour invalid, that is
            // automatic.
            if (index >= 0 && index < int(IndexedColors.size()))
                color = QColor::fromRgb(IndexedColors[std::size_t(index)]);
        }
        // A missing tint reads as 0 and changes nothing. Tints outside -1..1 are clamped first.
        const double tint = std::clamp(ToDouble(node.attribute("tint").value()), -1.0, 1.0);
        if (color.isValid() && tint != 0) {
            float h, s, l;
            color.getHslF(&h, &s, &l);
            // A negative tint darkens and a positive one lightens, acting on HSL lightness. With l
            // = 0.5, tint 0.4 gives 0.5*0.6+0.4 = 0.7 and tint -0.25 gives 0.5*0.75 = 0.375.
            l = tint < 0 ? l * float(1 + tint) : l * float(1 - tint) + float(tint);
            color = QColor::fromHslF(h, s, std::clamp(l, 0.0f, 1.0f));
        }
        return color;
    }

    // Serves <font> in styles and also the <rPr> of rich text runs, whose name element is <rFont>;
    // this is why both names are tried.
    Font font(const pugi::xml_node& node) const
    {
        Font font;
        font.name = ToQString(Child(node, "name").attribute("val").value());
        if (font.name.isEmpty())
            font.name = ToQString(Child(node, "rFont").attribute("val").value());
        // Sizes are clamped to 0..409, and 0, which is also what a missing or unparsable size
        // gives, becomes 11. sz="500" gives 409.
        font.size = std::clamp(ToDouble(Child(node, "sz").attribute("val").value()), 0.0, 409.0);
        if (font.size == 0)
            font.size = 11;
        font.bold = Flag(node, "b");
        font.italic = Flag(node, "i");
        font.strikeOut = Flag(node, "strike");
        const pugi::xml_node underline = Child(node, "u");
        // <u/> with no val underlines, since an empty value is not "none". Only val="none" or a
        // missing element means no underline.
        font.underline = underline && std::strcmp(underline.attribute("val").value(), "none") != 0;
        font.color = color(Child(node, "color"));
        const char* script = Child(node, "vertAlign").attribute("val").value();
        font.script = std::strcmp(script, "superscript") == 0 ? Font::Script::Superscript
                      : std::strcmp(script, "subscript") == 0 ? Font::Script::Subscript : Font::Script::Normal;
        return font;
    }

    // The style text is kept as written ("thin", "medium"). A missing side gives an empty style
    // and an invalid colour.
    BorderLine borderLine(const pugi::xml_node& node) const
    {
        return {ToQString(node.attribute("style").value()), color(Child(node, "color"))};
    }

    // Called once per read, with the file's styles part or with BlankXlsx's. The lists are read in
    // an order that matters: cellXfs entries check their fontId, fillId and borderId against the
    // fonts, fills and borders already pushed.
    void readStyles(const ZipReader& zip, const QString& part)
    {
        const XmlPart styles(zip, part);
        const pugi::xml_node root = styles.root();
        for (pugi::xml_node node : Child(root, "numFmts").children()) {
            // Custom number formats map numFmtId to the format code. A missing id maps to -1.
            if (Is(node, "numFmt"))
                m_content.numberFormats.insert(ToInt(node.attribute("numFmtId").value(), -1),
                                               ToQString(node.attribute("formatCode").value()));
        }
        for (pugi::xml_node node : Child(root, "fonts").children()) {
            if (Is(node, "font"))
                m_content.fonts.push_back(font(node));
        }
        for (pugi::xml_node node : Child(root, "fills").children()) {
            if (!Is(node, "fill"))
                continue;
            Fill fill;
            if (const pugi::xml_node pattern = Child(node, "patternFill")) {
                // An empty or missing patternType leaves Fill's default pattern, but the colours
                // are still read.
                if (const char* type = pattern.attribute("patternType").value(); *type)
                    fill.pattern = ToQString(type);
                fill.foreground = color(Child(pattern, "fgColor"));
                fill.background = color(Child(pattern, "bgColor"));
            } else if (const pugi::xml_node gradient = Child(node, "gradientFill")) {
                // Shown as a solid fill of the first stop's colour.
                fill.pattern = QStringLiteral("solid");
                fill.foreground = color(Child(Child(gradient, "stop"), "color"));
            }
            m_content.fills.push_back(fill);
        }
        for (pugi::xml_node node : Child(root, "borders").children()) {
            if (!Is(node, "border"))
                continue;
            Border border;
            // "start" and "end" are the bidirectional names for the left and right sides, and are
            // used only when left or right is absent.
            border.left = borderLine(Child(node, "left") ? Child(node, "left") : Child(node, "start"));
            border.right = borderLine(Child(node, "right") ? Child(node, "right") : Child(node, "end"));
            border.top = borderLine(Child(node, "top"));
            border.bottom = borderLine(Child(node, "bottom"));
            border.diagonal = borderLine(Child(node, "diagonal"));
            border.diagonalUp = ToBool(node.attribute("diagonalUp"), false);
            border.diagonalDown = ToBool(node.attribute("diagonalDown"), false);
            m_content.borders.push_back(border);
        }
        for (pugi::xml_node node : Child(root, "cellXfs").children()) {
            if (Is(node, "xf"))
                m_content.cellFormats.push_back(cellFormat(node));
        }
        for (pugi::xml_node node : Child(root, "dxfs").children()) {
            if (Is(node, "dxf"))
                m_content.differentialFormats.push_back(differentialFormat(node));
        }
        // These counts are taken before ensureDefaultStyles, so they hold how many entries the
        // file's own lists gave, not counting added defaults.
        m_content.fileFonts = m_content.fonts.size();
        m_content.fileFills = m_content.fills.size();
        m_content.fileBorders = m_content.borders.size();
        m_content.fileCellFormats = m_content.cellFormats.size();
    }

    // Reads just bold, italic, font colour and one fill colour from a <dxf>. Its other properties
    // are not kept.
    DifferentialFormat differentialFormat(const pugi::xml_node& node) const
    {
        DifferentialFormat format;
        if (const pugi::xml_node font = Child(node, "font")) {
            format.bold = Flag(font, "b");
            format.italic = Flag(font, "i");
            format.fontColor = color(Child(font, "color"));
        }
        // A solid differential fill keeps its colour as the background; a pattern as the foreground.
        const pugi::xml_node pattern = Child(Child(node, "fill"), "patternFill");
        const pugi::xml_node background = Child(pattern, "bgColor");
        // bgColor is preferred and fgColor used only when bgColor is absent, following the rule in
        // the comment above.
        format.fill = color(background ? background : Child(pattern, "fgColor"));
        return format;
    }

    CellFormat cellFormat(const pugi::xml_node& node) const
    {
        // An index that is missing, negative or past the list becomes 0. fontId="7" with 3 fonts
        // gives font 0.
        const auto index = [&](const char* name, std::size_t count) {
            const int value = ToInt(node.attribute(name).value(), 0);
            return value >= 0 && std::size_t(value) < count ? value : 0;
        };
        CellFormat format;
        format.font = index("fontId", m_content.fonts.size());
        format.fill = index("fillId", m_content.fills.size());
        format.border = index("borderId", m_content.borders.size());
        // numFmtId is only kept non-negative, not checked against numberFormats: the ids of the
        // formats listed in the file need not be dense or complete.
        format.numberFormat = std::max(0, ToInt(node.attribute("numFmtId").value(), 0));
        const pugi::xml_node alignment = Child(node, "alignment");
        const char* h = alignment.attribute("horizontal").value();
        const char* v = alignment.attribute("vertical").value();
        // The enum value is the position of the matching name in kHorizontalAlignments. No match,
        // including a missing attribute (""), leaves the default.
        for (std::size_t i = 0; i < kHorizontalAlignments.size(); ++i) {
            if (std::strcmp(h, kHorizontalAlignments[i]) == 0)
                format.alignment.horizontal = Alignment::Horizontal(i);
        }
        for (std::size_t i = 0; i < kVerticalAlignments.size(); ++i) {
            if (std::strcmp(v, kVerticalAlignments[i]) == 0)
                format.alignment.vertical = Alignment::Vertical(i);
        }
        format.alignment.wrapText = ToBool(alignment.attribute("wrapText"), false);
        format.alignment.shrinkToFit = ToBool(alignment.attribute("shrinkToFit"), false);
        // Indent is clamped to 0..250 and rotation to 0..255; textRotation="300" gives 255.
        format.alignment.indent = std::clamp(ToInt(alignment.attribute("indent").value(), 0), 0, 250);
        format.alignment.rotation = std::clamp(ToInt(alignment.attribute("textRotation").value(), 0), 0, 255);
        const pugi::xml_node protection = Child(node, "protection");
        // Cells are locked unless protection says locked="0", matching the default when the
        // element is absent.
        format.locked = ToBool(protection.attribute("locked"), true);
        format.hidden = ToBool(protection.attribute("hidden"), false);
        return format;
    }

    // A workbook without styles (or with empty lists) still has the default ones.
    void ensureDefaultStyles()
    {
        if (m_content.fonts.empty()) {
            Font font;
            font.name = QStringLiteral("Calibri");
            m_content.fonts.push_back(font);
        }
        if (m_content.fills.empty())
            m_content.fills.push_back(Fill{});
        if (m_content.borders.empty())
            m_content.borders.push_back(Border{});
        if (m_content.cellFormats.empty())
            m_content.cellFormats.push_back(CellFormat{});
    }

    // ---- Text ----

    // The text of <si>, <is> or a comment's <text> as a stream gives it: plain <t> or runs
    // <r><rPr/><t/></r>; phonetic guides (<rPh>) are not part of the text. It is given
    // the elements inside that one, `depth` 0 for its children.
    class RichTextReader {
    public:
        // It keeps a reference to the Parser so that run properties can be read with Parser::font.
        // Fed elements with `depth` 0 for the children of the item, it builds one RichText until
        // take() is called.
        explicit RichTextReader(const Parser& parser) : m_parser(parser) {}

        // Whether the element's text is wanted.
        bool start(std::string_view name, const char** attributes, int depth)
        {
            // A run restarts the run's text and properties; m_runProperties stays null if the run
            // has no <rPr>.
            if (depth == 0 && name == "r") {
                m_inRun = true;
                m_runText.clear();
                m_runProperties = {};
            } else if (depth == 1 && m_inRun && name == "rPr") {
                // The properties are those of a font: read as one, from a tree of them.
                m_document.reset();
                m_runProperties = m_document.append_child("rPr");
            } else if (depth == 2 && m_runProperties) {
                pugi::xml_node property = m_runProperties.append_child(std::string(name).c_str());
                for (; *attributes; attributes += 2)
                    property.append_attribute(LocalName(attributes[0])).set_value(attributes[1]);
            }
            // Text is captured only for <t> directly inside the item or inside a run. A <t> inside
            // <rPh> is at depth 1 but not in a run, so phonetic text is left out.
            return name == "t" && (depth == 0 || (depth == 1 && m_inRun));
        }

        void end(std::string_view name, int depth, const std::string& text)
        {
            if (depth == 0 && name == "t") {
                m_text.text += DecodeEscapedText(QString::fromStdString(text));
            } else if (depth == 1 && m_inRun && name == "t") {
                m_runText = DecodeEscapedText(QString::fromStdString(text));
            } else if (depth == 0 && name == "r") {
                // A run spans the text appended from this point. If "Hi " was already read and the
                // run's text is "there", the run is {3, 5}. A run without <rPr> adds its text but
                // records no run.
                if (m_runProperties)
                    m_text.runs.push_back({int(m_text.text.size()), int(m_runText.size()), m_parser.font(m_runProperties)});
                m_text.text += m_runText;
                m_inRun = false;
                m_runProperties = {};
            }
        }

        // It hands back the finished text and resets the reader for the next item.
        RichText take() { return std::exchange(m_text, {}); }

    private:
        const Parser& m_parser;
        RichText m_text;
        bool m_inRun = false;
        QString m_runText;
        pugi::xml_document m_document;
        pugi::xml_node m_runProperties;
    };

    // <sst><si>...</si>...</sst>
    class SharedStringsReader final : public XmlStream {
    public:
        explicit SharedStringsReader(Parser& parser) : m_parser(parser), m_text(parser) {}

    private:
        // Only <si> children of <sst> are strings. The depth passed on is reduced by 2, so
        // children of <si> arrive at 0. Any other element at depth 1 clears m_inString.
        void startElement(std::string_view name, const char** attributes, int depth) override
        {
            if (depth == 1)
                m_inString = name == "si";
            else if (m_inString && m_text.start(name, attributes, depth - 2))
                captureText();
        }
        void endElement(std::string_view name, int depth) override
        {
            if (depth > 1 && m_inString) {
                m_text.end(name, depth - 2, text());
            } else if (depth == 1 && m_inString) {
                // Strings are pushed in <si> order, so an "s" cell's value is its position here.
                m_parser.m_content.strings.push_back(m_text.take());
                m_inString = false;
            }
        }

        Parser& m_parser;
        RichTextReader m_text;
        bool m_inString = false;
    };

    void readSharedStrings(const QString& part)
    {
        SharedStringsReader(*this).read(m_zip, part);
        // It marks how many strings the file holds. Strings added later by addString have indexes
        // from this count on, and "s" cells may only refer below it.
        m_content.fileStringCount = std::uint32_t(m_content.strings.size());
    }

    // ---- Sheets ----

    void readSheet(const pugi::xml_node& node, const std::vector<Relationship>& relationships)
    {
        // Every <sheet> becomes a Sheet, but only those whose relationship has type "worksheet"
        // have their part read. Other sheets keep just their name, state and part.
        auto sheet = std::make_unique<Sheet>();
        sheet->m_name = DecodeEscapedText(ToQString(node.attribute("name").value()));
        const char* state = node.attribute("state").value();
        // Any state other than "hidden" or "veryHidden", including a missing one, is visible.
        sheet->m_state = std::strcmp(state, "hidden") == 0       ? SheetState::Hidden
                         : std::strcmp(state, "veryHidden") == 0 ? SheetState::VeryHidden
                                                                  : SheetState::Visible;
        const QString id = ToQString(Attribute(node, "id").value());
        const auto relationship = std::find_if(relationships.begin(), relationships.end(),
                                               [&](const Relationship& r) { return r.id == id; });
        // The sheet's r:id must match a relationship that is internal and whose target exists in
        // the zip. Otherwise the whole read fails with the sheet's name.
        if (relationship == relationships.end() || relationship->external || !m_zip.contains(relationship->target))
            throw SpreadsheetError(QObject::tr("The part of the sheet \"%1\" is missing.").arg(sheet->m_name));
        sheet->m_partName = relationship->target;
        sheet->m_isWorksheet = relationship->type == u"worksheet";
        if (sheet->m_isWorksheet)
            readWorksheet(*sheet);
        m_content.sheets.push_back(std::move(sheet));
    }

    // A worksheet's page setup: <sheetPr><pageSetUpPr/></sheetPr>, <printOptions/>,
    // <pageMargins/>, <pageSetup/> and the manual breaks <rowBreaks><brk/></rowBreaks>
    // and <colBreaks>, as its reader comes across them.
    class PageSetupReader {
    public:
        // It writes into the sheet's PageSetup. It receives the worksheet's start events for
        // depths 1 and 2.
        explicit PageSetupReader(PageSetup& setup) : m_setup(setup) {}

        void start(std::string_view name, const char** attributes, int depth)
        {
            if (depth == 1) {
                // It remembers which child of <worksheet> is open, so that a <brk> at depth 2 can
                // tell row breaks from column breaks.
                m_parent = name;
                if (name == "printOptions")
                    readPrintOptions(attributes);
                else if (name == "pageMargins")
                    readMargins(attributes);
                else if (name == "pageSetup")
                    readPageSetup(attributes);
            } else if (depth == 2 && m_parent == "sheetPr" && name == "pageSetUpPr") {
                m_setup.fitToPage = ToBool(XmlStream::Value(attributes, "fitToPage"), false);
            } else if (depth == 2 && name == "brk" && ToBool(XmlStream::Value(attributes, "man"), false)) {
                if (m_parent == "rowBreaks")
                    addBreak(m_setup.rowBreaks, ToInt(XmlStream::Value(attributes, "id"), 0), MaxRows);
                else if (m_parent == "colBreaks")
                    addBreak(m_setup.columnBreaks, ToInt(XmlStream::Value(attributes, "id"), 0), MaxColumns);
            }
        }

    private:
        void readPrintOptions(const char** attributes)
        {
            m_setup.printGridLines = ToBool(XmlStream::Value(attributes, "gridLines"), false);
            m_setup.printHeadings = ToBool(XmlStream::Value(attributes, "headings"), false);
            m_setup.centerHorizontally = ToBool(XmlStream::Value(attributes, "horizontalCentered"), false);
            m_setup.centerVertically = ToBool(XmlStream::Value(attributes, "verticalCentered"), false);
        }

        void readMargins(const char** attributes)
        {
            PageMargins& margins = m_setup.margins;
            // Only margins that parse overwrite the defaults, clamped to 0..100 inches. A missing
            // or bad "top" leaves the existing value.
            for (auto [name, margin] : {std::pair{"left", &margins.left}, {"right", &margins.right}, {"top", &margins.top},
                                        {"bottom", &margins.bottom}, {"header", &margins.header}, {"footer", &margins.footer}}) {
                bool ok = false;
                const double inches = ToDouble(XmlStream::Value(attributes, name), &ok);
                if (ok)
                    *margin = std::clamp(inches, 0.0, 100.0);
            }
        }

        void readPageSetup(const char** attributes)
        {
            // A missing paperSize gives 1, as does any value below 1. Scale is clamped to 10..400
            // with 100 as the default; the fit counts go to 0..32767 with 1 as the default.
            m_setup.paperSize = std::max(1, ToInt(XmlStream::Value(attributes, "paperSize"), 1));
            m_setup.scale = std::clamp(ToInt(XmlStream::Value(attributes, "scale"), 100), 10, 400);
            m_setup.fitToWidth = std::clamp(ToInt(XmlStream::Value(attributes, "fitToWidth"), 1), 0, 32767);
            m_setup.fitToHeight = std::clamp(ToInt(XmlStream::Value(attributes, "fitToHeight"), 1), 0, 32767);
            const char* orientation = XmlStream::Value(attributes, "orientation");
            m_setup.landscape = orientation && std::strcmp(orientation, "landscape") == 0;
        }

        // A break before row or column `at`, kept sorted; one outside the sheet is dropped.
        static void addBreak(std::vector<int>& breaks, int at, int limit)
        {
            // Breaks at 0 or at `limit` and beyond are dropped. A duplicate is not inserted again:
            // with breaks [5, 10], adding 7 gives [5, 7, 10] and adding 10 changes nothing.
            if (at <= 0 || at >= limit)
                return;
            const auto place = std::lower_bound(breaks.begin(), breaks.end(), at);
            if (place == breaks.end() || *place != at)
                breaks.insert(place, at);
        }

        PageSetup& m_setup;
        std::string m_parent;   // the child of <worksheet> being read
    };

    // A worksheet part: its views, column and row properties, cells, merges and links,
    // at the depths the part has them (<worksheet><sheetData><row><c><v>).
    class WorksheetReader final : public XmlStream {
    public:
        // It reads one worksheet part into `sheet`. The section of <worksheet> being read decides
        // which handler receives each event.
        WorksheetReader(Parser& parser, Sheet& sheet, const std::vector<Relationship>& relationships)
            : m_parser(parser), m_sheet(sheet), m_relationships(relationships), m_inlineText(parser)
            , m_conditionalFormats(parser.m_content.differentialFormats)
        {
        }

        // Rows and cells the file lists out of order are sorted once it has been read.
        bool sorted() const { return m_sorted; }
        // The formulas over several cells read, which their other cells hold too.
        const std::vector<std::uint32_t>& rangeFormulas() const { return m_rangeFormulas; }
        // It returns the conditional formats that the ConditionalFormatReader gathered from the
        // sheet's <conditionalFormatting> elements.
        std::vector<ConditionalFormat> conditionalFormats() const { return m_conditionalFormats.formats(); }

    private:
        void startElement(std::string_view name, const char** attributes, int depth) override
        {
            // Page setup elements are spread over several children of <worksheet>, so it sees
            // every element at depths 1 and 2, whatever the section.
            if (depth <= 2)
                m_pageSetup.start(name, attributes, depth);
            if (depth == 1) {
                // Each child of <worksheet> starts a section that lasts until its end tag. The
                // unlisted children, such as sheetFormatPr and sheetProtection, get Section::Other
                // and are read from their own attributes here.
                m_section = name == "sheetData"    ? Section::SheetData
                            : name == "sheetViews" ? Section::SheetViews
                            : name == "cols"       ? Section::Columns
                            : name == "mergeCells" ? Section::MergeCells
                            : name == "hyperlinks" ? Section::Hyperlinks
                            : name == "conditionalFormatting" ? Section::ConditionalFormatting
                                                   : Section::Other;
                // The <conditionalFormatting> element is itself at depth 1, so it is passed on
                // here; its children go through the last branch below.
                if (m_section == Section::ConditionalFormatting)
                    m_conditionalFormats.start(name, attributes, depth);
                if (name == "sheetFormatPr")
                    readFormat(attributes);
                else if (name == "sheetProtection")
                    m_sheet.m_protection = {ToBool(Value(attributes, "sheet"), false),
                                            ReadPasswordHash([&](const char* n) { return Value(attributes, n); }, "")};
            } else if (m_section == Section::SheetData) {
                if (depth == 2 && name == "row")
                    startRow(attributes);
                else if (depth == 3 && name == "c" && m_inRow)
                    startCell(attributes);
                else if (depth >= 4 && m_inCell)
                    startInCell(name, attributes, depth);
            } else if (depth == 2 && m_section == Section::SheetViews && name == "sheetView") {
                // Only the first <sheetView> counts: m_viewRead is set when it ends, so later
                // views neither set grid lines nor read panes.
                m_inFirstView = !m_viewRead;
                if (m_inFirstView)
                    m_sheet.m_showGridLines = ToBool(Value(attributes, "showGridLines"), true);
            } else if (depth == 3 && m_inFirstView && name == "pane") {
                readPane(attributes);
            } else if (depth == 2 && m_section == Section::Columns && name == "col") {
                readColumns(attributes);
            } else if (depth == 2 && m_section == Section::MergeCells && name == "mergeCell") {
                CellRange range;
                if (ParseRangeReference(ToQString(Value(attributes, "ref")), range))
                    m_sheet.m_merges.push_back(range);
            } else if (depth == 2 && m_section == Section::Hyperlinks && name == "hyperlink") {
                readHyperlink(attributes);
            } else if (m_section == Section::ConditionalFormatting && m_conditionalFormats.start(name, attributes, depth)) {
                // The reader decides which conditional formatting elements carry text, such as
                // formulas, and their text is captured.
                captureText();
            }
        }

        void endElement(std::string_view name, int depth) override
        {
            // Every end in the section, including that of <conditionalFormatting> itself, goes to
            // the reader. This works because m_section is reset only after this line.
            if (m_section == Section::ConditionalFormatting)
                m_conditionalFormats.end(name, depth, text());
            if (depth == 1) {
                m_section = Section::Other;
            } else if (m_section == Section::SheetData) {
                if (depth == 2 && m_inRow)
                    endRow();
                else if (depth == 3 && m_inCell)
                    endCell();
                else if (depth >= 4 && m_inCell)
                    endInCell(name, depth);
            } else if (depth == 2 && m_inFirstView) {
                m_inFirstView = false;
                m_viewRead = true;
            }
        }

        void readFormat(const char** attributes)
        {
            // defaultColWidth wins when both are present. Otherwise baseColWidth plus 0.71 is
            // used: baseColWidth="8" gives 8.71. Both are clamped to 0..255.
            if (const char* width = Value(attributes, "defaultColWidth"))
                m_sheet.m_defaultColumnWidth = std::clamp(ToDouble(width), 0.0, 255.0);
            else if (const char* base = Value(attributes, "baseColWidth"))
                m_sheet.m_defaultColumnWidth = std::clamp(ToDouble(base), 0.0, 255.0) + 0.71;
            if (const char* height = Value(attributes, "defaultRowHeight"))
                m_sheet.m_defaultRowHeight = std::clamp(ToDouble(height), 0.0, 409.0);
        }

        // A row's or column's outline level, 0-7. (The sheet's deepest levels, which
        // sheetFormatPr repeats, follow from them.)
        static int readOutlineLevel(const char** attributes)
        {
            return std::clamp(ToInt(Value(attributes, "outlineLevel"), 0), 0, 7);
        }

        void readPane(const char** attributes)
        {
            const char* state = Value(attributes, "state");
            // strncmp over 6 characters matches both "frozen" and "frozenSplit". Split panes that
            // are not frozen are ignored.
            if (state && std::strncmp(state, "frozen", 6) == 0) {
                m_sheet.m_frozenColumns = ToBoundedCount(Value(attributes, "xSplit"), MaxColumns);
                m_sheet.m_frozenRows = ToBoundedCount(Value(attributes, "ySplit"), MaxRows);
            }
        }

        // min and max are 1-based and inclusive. A missing or bad min gives -1 after the shift, as
        // does min="0", so the read fails; so does max < min or a column past the sheet.
        void readColumns(const char** attributes)
        {
            const char* min = Value(attributes, "min");
            const char* max = Value(attributes, "max");
            ColumnSpan span;
            span.first = ToInt(min, 0) - 1;
            span.last = ToInt(max, 0) - 1;
            if (span.first < 0 || span.last < span.first || span.last >= MaxColumns)
                throw m_parser.badPart(m_sheet, QObject::tr("a column range %1-%2 outside the sheet")
                                                    .arg(ToQString(min), ToQString(max)));
            if (const char* width = Value(attributes, "width"))
                span.width = std::clamp(ToDouble(width), 0.0, 255.0);
            span.hidden = ToBool(Value(attributes, "hidden"), false);
            // The column's style goes through cellFormatIndex, so an unknown style becomes format
            // 0.
            span.format = m_parser.cellFormatIndex(Value(attributes, "style"));
            span.outlineLevel = readOutlineLevel(attributes);
            span.collapsed = ToBool(Value(attributes, "collapsed"), false);
            m_sheet.m_columns.push_back(span);
        }

        void readHyperlink(const char** attributes)
        {
            Hyperlink link;
            // A hyperlink whose ref is not a valid range is dropped altogether.
            if (!ParseRangeReference(ToQString(Value(attributes, "ref")), link.range))
                return;
            const QString id = ToQString(Value(attributes, "id"));
            // The external target comes from the sheet's relationships, and with duplicate ids the
            // last match wins. A link with only a "location" keeps an empty target.
            for (const Relationship& relationship : m_relationships) {
                if (!id.isEmpty() && relationship.id == id)
                    link.target = relationship.target;
            }
            link.location = ToQString(Value(attributes, "location"));
            link.tooltip = ToQString(Value(attributes, "tooltip"));
            link.display = ToQString(Value(attributes, "display"));
            m_sheet.m_hyperlinks.push_back(link);
        }

        // ---- Rows and cells ----

        void startRow(const char** attributes)
        {
            std::vector<Row>& rows = m_sheet.m_rows;
            const char* r = Value(attributes, "r");
            // A row without "r" follows the previous one; the first such row is 0, since
            // m_rowIndex starts at -1. r="0", a missing r after the last row, or garbage all fall
            // outside the sheet and fail the read.
            m_rowIndex = r ? ToInt(r, 0) - 1 : m_rowIndex + 1;
            if (m_rowIndex < 0 || m_rowIndex >= MaxRows)
                throw m_parser.badPart(m_sheet, QObject::tr("a row number %1 outside the sheet").arg(ToQString(r)));
            // The flag stays false from the first row that is not strictly after the one before,
            // duplicates included. readWorksheet then calls sortRows.
            m_sorted = m_sorted && (rows.empty() || rows.back().index < m_rowIndex);
            // The row is appended at its start so that attributes land on it. Its cells are
            // gathered in m_cells and copied in by endRow.
            Row& row = rows.emplace_back();
            row.index = m_rowIndex;
            if (const char* height = Value(attributes, "ht"))
                row.height = std::clamp(ToDouble(height), 0.0, 409.0);
            row.hidden = ToBool(Value(attributes, "hidden"), false);
            row.customHeight = ToBool(Value(attributes, "customHeight"), false);
            row.outlineLevel = readOutlineLevel(attributes);
            row.collapsed = ToBool(Value(attributes, "collapsed"), false);
            m_inRow = true;
            // This resets the column so that a first cell without "r" is column 0.
            m_column = -1;
            m_cells.clear();
        }

        void endRow()
        {
            // Copied at its final size: a row's cells are not known before its end.
            m_sheet.m_rows.back().cells.assign(m_cells.begin(), m_cells.end());
            m_inRow = false;
        }

        void startCell(const char** attributes)
        {
            const char* reference = Value(attributes, "r");
            int cellRow = m_rowIndex;
            // A cell without "r" takes the column after the previous cell. One with "r" must name
            // this row: "C5" inside row 5 sets the column to 2, and "C6" there fails.
            if (!reference) {
                ++m_column;
            } else if (!ParseReference(reference, cellRow, m_column) || cellRow != m_rowIndex) {
                throw m_parser.badPart(m_sheet, QObject::tr("a cell reference \"%1\" outside its row or the sheet")
                                                    .arg(ToQString(reference)));
            }
            // This catches cells without "r" that run past the last column, which ParseReference
            // would have rejected.
            if (m_column >= MaxColumns)
                throw m_parser.badPart(m_sheet, QObject::tr("more columns than a sheet has"));
            m_sorted = m_sorted && (m_cells.empty() || m_cells.back().column < m_column);
            m_inCell = true;
            m_cell = {};
            m_cell.column = std::uint16_t(m_column);
            // An unknown or out-of-range style index gives format 0.
            m_cell.format = std::uint32_t(m_parser.cellFormatIndex(Value(attributes, "s")));
            const char* type = Value(attributes, "t");
            m_type = type ? type : "";
            m_value.clear();
            m_formula.reset();
            m_inlineString.reset();
        }

        void startInCell(std::string_view name, const char** attributes, int depth)
        {
            if (depth == 4 && name == "v") {
                captureText();
            } else if (depth == 4 && name == "f") {
                // For shared formulas, the group id ("si") is kept only when it is not negative;
                // for any other type it is -1.
                const std::string_view type = Value(attributes, "t") ? Value(attributes, "t") : "";
                const int group = ToInt(Value(attributes, "si"), -1);
                m_formula = FormulaElement{{}, type == "shared" && group >= 0 ? group : -1, {}, type == "dataTable"};
                // An array formula or a data table, over the cells of `ref`, each holding its
                // value; the cell of an array formula must be its first.
                if (CellRange range; (type == "array" || type == "dataTable")
                                     && ParseRangeReference(ToQString(Value(attributes, "ref")), range)
                                     && range.firstRow == m_rowIndex && range.firstColumn == m_column)
                    m_formula->range = range;
                // A data table has no formula text of its own; it is built now from the element's
                // attributes, and the text of <f> is not captured.
                if (m_formula->dataTable)
                    m_formula->text = DataTableText(attributes).toStdString();
                else
                    captureText();
            } else if (depth == 4 && name == "is") {
                m_inInlineString = true;
            } else if (depth > 4 && m_inInlineString && m_inlineText.start(name, attributes, depth - 5)) {
                captureText();
            }
        }

        void endInCell(std::string_view name, int depth)
        {
            if (depth > 4 && m_inInlineString) {
                m_inlineText.end(name, depth - 5, text());
            } else if (depth == 4 && name == "v") {
                m_value = text();
            } else if (depth == 4 && name == "f" && !m_formula->dataTable) {
                m_formula->text = text();
            } else if (depth == 4 && m_inInlineString) {
                m_inlineString = m_inlineText.take();
                m_inInlineString = false;
            }
        }

        void endCell()
        {
            m_inCell = false;
            Cell& cell = m_cell;
            const int row = m_rowIndex, column = m_column;
            const char* value = m_value.c_str();
            // An inline string is text even when <is> is missing or empty, in which case the text
            // is empty.
            if (m_type == "inlineStr") {
                cell.type = CellType::Text;
                cell.text = m_parser.addString(m_inlineString ? std::move(*m_inlineString) : RichText{});
            } else if (m_value.empty() && !(m_formula && m_type == "str")) {
                // A formula without a value is calculated on load (see Calculator); one
                // of type "str" has an empty text.
                cell.type = CellType::Empty;
            } else if (m_type == "s") {
                const int index = ToInt(value, -1);
                // Only the file's strings can be referred to. An index at or past fileStringCount,
                // or one that is not a number, fails the whole read.
                if (index < 0 || std::uint32_t(index) >= m_parser.m_content.fileStringCount)
                    throw m_parser.badPart(m_sheet, QObject::tr("a cell %1 with a shared string %2 that does not exist")
                                                        .arg(CellReference(row, column), ToQString(value)));
                cell.type = CellType::Text;
                cell.text = std::uint32_t(index);
            } else if (m_type == "str") {
                cell.type = CellType::Text;
                cell.text = m_parser.addString(RichText{DecodeEscapedText(ToQString(value)), {}});
            } else if (m_type == "b") {
                cell.type = CellType::Boolean;
                // Any value other than "0" or "false" counts as true, so "1" and "yes" are both
                // true.
                cell.number = std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
            } else if (m_type == "e") {
                // The error starts as #VALUE!; ParseErrorCode is given the file's code to set it
                // from.
                CellError error = CellError::Value;
                ParseErrorCode(ToQString(value), error);
                cell.type = CellType::Error;
                cell.error = error;
            } else if (m_type == "d") {
                cell.type = CellType::Number;
                cell.number = m_parser.dateSerial(ToQString(value));
            } else {
                bool ok = false;
                cell.number = ToDouble(value, &ok);
                // A general cell whose value does not parse as a number is left empty rather than
                // failing the read.
                cell.type = ok ? CellType::Number : CellType::Empty;
            }

            if (m_formula) {
                auto& formulas = m_parser.m_content.formulas;
                // A data table counts only with a range anchored at this cell.
                const bool dataTable = m_formula->dataTable && !m_formula->range.isEmpty();
                if (!m_formula->text.empty() && (!m_formula->dataTable || dataTable)) {
                    formulas.push_back({QString::fromStdString(m_formula->text), row, column, m_formula->range, dataTable,
                                        m_formula->group});
                    // Formula ids are 1-based, the pool size just after the push, so 0 can mean no
                    // formula. fillFormulaRanges reads them back through id - 1.
                    cell.formula = std::uint32_t(formulas.size());
                    if (m_formula->group >= 0)
                        m_sharedFormulas.insert(m_formula->group, cell.formula);
                    if (!m_formula->range.isEmpty())
                        m_rangeFormulas.push_back(cell.formula);
                } else if (m_formula->group >= 0) {
                    // A follower of a shared formula has only "si" and takes the master's id. A
                    // group whose master has not been read gives 0, that is no formula.
                    cell.formula = m_sharedFormulas.value(m_formula->group, 0);
                }
            }
            m_cells.push_back(cell);
        }

        Parser& m_parser;
        Sheet& m_sheet;
        const std::vector<Relationship>& m_relationships;
        PageSetupReader m_pageSetup{m_sheet.m_pageSetup};
        enum class Section { Other, SheetViews, Columns, SheetData, MergeCells, Hyperlinks, ConditionalFormatting };
        // Section::Other also covers the gaps between sections, which is why every depth-1 end
        // resets to it.
        Section m_section = Section::Other;  // the child of <worksheet> being read
        bool m_inFirstView = false;
        bool m_viewRead = false;

        // It is set to false by the first row or cell that appears out of order or twice.
        bool m_sorted = true;
        bool m_inRow = false;
        // This is the 0-based index of the current row. It also serves a following row that omits
        // "r".
        int m_rowIndex = -1;
        int m_column = -1;
        // This buffer is reused from row to row and copied into each row at its end.
        std::vector<Cell> m_cells;  // the row's

        // The cell being read.
        bool m_inCell = false;
        Cell m_cell;
        std::string m_type;
        std::string m_value;
        struct FormulaElement {
            std::string text;
            int group = -1;  // of a shared formula
            CellRange range; // of an array formula or a data table
            bool dataTable = false;
        };
        // The <f> of the current cell; it is empty when the cell has no formula.
        std::optional<FormulaElement> m_formula;
        bool m_inInlineString = false;
        RichTextReader m_inlineText;
        ConditionalFormatReader m_conditionalFormats;
        // The finished text of the cell's <is>, set when </is> ends.
        std::optional<RichText> m_inlineString;
        // Shared formulas: group id ("si") to the formula pool entry of its first cell.
        QHash<int, std::uint32_t> m_sharedFormulas;
        // It lists the ids of every array formula and data table with an anchored range, in the
        // order they were read, for fillFormulaRanges.
        std::vector<std::uint32_t> m_rangeFormulas;   // of array formulas and data tables
    };

    void readWorksheet(Sheet& sheet)
    {
        // The sheet's relationships serve the reader's hyperlinks, as well as the comments and
        // drawing parts read below.
        const std::vector<Relationship> relationships = ReadRelationships(m_zip, sheet.m_partName);
        WorksheetReader reader(*this, sheet, relationships);
        reader.read(m_zip, sheet.m_partName);
        // Column spans are ordered by their first column; overlapping spans are kept as the file
        // gives them.
        std::sort(sheet.m_columns.begin(), sheet.m_columns.end(),
                  [](const ColumnSpan& a, const ColumnSpan& b) { return a.first < b.first; });
        if (!reader.sorted())
            sortRows(sheet.m_rows);
        // Cells covered by array formulas are filled in only after the rows are in order, because
        // fillFormulaRanges ends by sorting the rows again when it adds any.
        fillFormulaRanges(sheet, reader.rangeFormulas());
        sheet.m_conditionalFormats = reader.conditionalFormats();
        for (const Relationship& relationship : relationships) {
            // Every internal comments part that exists is read, and each appends to the sheet's
            // comments. The same goes for drawings and their pictures.
            if (relationship.type == u"comments" && !relationship.external && m_zip.contains(relationship.target))
                readComments(sheet, relationship.target);
            if (relationship.type == u"drawing" && !relationship.external && m_zip.contains(relationship.target))
                readPictures(sheet, relationship.target);
        }
    }

    // Gives the other cells of each array formula and data table its formula (the file
    // writes it in the first cell alone), but for cells with formulas of their own.
    void fillFormulaRanges(Sheet& sheet, const std::vector<std::uint32_t>& formulas)
    {
        // An array over a million cells is more than any sheet of data needs.
        constexpr qint64 kMaxCells = 1 << 20;
        qint64 cells = 0;
        std::map<int, Row> added;   // cells the file leaves out, by row
        for (const std::uint32_t id : formulas) {
            const CellRange& range = m_content.formulas[id - 1].range;
            // The count adds up across the ranges. An array over A1:J100 adds 100 * 10 = 1000, and
            // the read fails once the running total passes the limit.
            cells += qint64(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1);
            if (cells > kMaxCells)
                throw badPart(sheet, QObject::tr("array formulas over more than a million cells"));
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                    if (Cell* cell = sheet.mutableCell(row, column, false)) {
                        // A cell that already has a formula keeps it. The anchor cell already
                        // holds this id, and a cell with a formula of its own is not overwritten.
                        if (cell->formula == 0)
                            cell->formula = id;
                        continue;
                    }
                    // Cells the file leaves out are gathered by row. The std::map keeps them in
                    // row order until they are appended.
                    Row& cellsOfRow = added[row];
                    cellsOfRow.index = row;
                    Cell& cell = cellsOfRow.cells.emplace_back();
                    cell.column = std::uint16_t(column);
                    cell.formula = id;
                }
            }
        }
        if (added.empty())
            return;
        for (auto& [index, row] : added)
            sheet.m_rows.push_back(std::move(row));
        // The rows just appended may repeat indexes of existing rows. sortRows merges them,
        // keeping the later cell where two share a column.
        sortRows(sheet.m_rows);
    }

    SpreadsheetError badPart(const Sheet& sheet, const QString& what) const
    {
        // It builds, but does not throw, the error naming the sheet and its part; callers throw
        // it.
        return SpreadsheetError(QObject::tr("The sheet \"%1\" (%2) has %3.").arg(sheet.m_name, sheet.m_partName, what));
    }

    int cellFormatIndex(const char* value) const
    {
        const int index = ToInt(value, 0);
        // A missing style ("s" or "style") reads as 0, as does an index past the list: s="12" with
        // 10 formats gives 0.
        return index >= 0 && std::size_t(index) < m_content.cellFormats.size() ? index : 0;
    }

    std::uint32_t addString(RichText&& text)
    {
        // The string goes after all the others. Its index, the size minus 1, is at or above
        // fileStringCount for every string added after the file's.
        m_content.strings.push_back(std::move(text));
        return std::uint32_t(m_content.strings.size() - 1);
    }

    // An ISO 8601 date-time of a "d" cell as a date serial number.
    double dateSerial(const QString& text) const
    {
        // Three forms are tried in turn: a full date-time, a date alone at midnight, and a time
        // alone on 1899-12-30, which gives a fraction of a day. Text matching none of them gives
        // 0.
        QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dateTime.isValid())
            dateTime = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        if (!dateTime.isValid())
            dateTime = QDateTime(QDate(1899, 12, 30), QTime::fromString(text, Qt::ISODateWithMs));
        if (!dateTime.isValid())
            return 0;
        // The base is the day before serial 1: 1904-01-01 for the 1904 system, else 1899-12-30.
        const QDate base = m_content.date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        const double days = double(base.daysTo(dateTime.date()));
        // In the 1900 system, days 1..60 are shifted down one. So 1900-01-01 (2 days after the
        // base) gives 1, while 1900-03-01 (61 days) stays 61, leaving serial 60 to 29 February
        // 1900. The time adds its share of a day: 12:00 gives 0.5.
        return days + dateTime.time().msecsSinceStartOfDay() / 86400000.0 + (!m_content.date1904 && days < 61 && days > 0 ? -1 : 0);
    }

    // Rows and cells the file lists out of order: sorted, the later of two at the
    // same place winning.
    static void sortRows(std::vector<Row>& rows)
    {
        // Stable sorting keeps rows of the same index in file order, which lets later ones win.
        // Rows [3, 1, 3'] become [1, 3, 3'].
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
        std::vector<Row> merged;
        for (Row& row : rows) {
            if (!merged.empty() && merged.back().index == row.index) {
                auto& cells = merged.back().cells;
                // Rows with the same index are merged into one, cells of the later row after those
                // of the earlier.
                cells.insert(cells.end(), row.cells.begin(), row.cells.end());
            } else {
                merged.push_back(std::move(row));
            }
        }
        for (Row& row : merged) {
            auto& cells = row.cells;
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
            std::vector<Cell> unique;
            for (const Cell& cell : cells) {
                // After the stable sort by column, a later cell at a column already seen replaces
                // the earlier one, so each row ends with one cell per column, in order.
                if (!unique.empty() && unique.back().column == cell.column)
                    unique.back() = cell;
                else
                    unique.push_back(cell);
            }
            cells = std::move(unique);
        }
        rows = std::move(merged);
    }

    // <comments><authors><author/></authors><commentList><comment><text/></comment></commentList></comments>
    class CommentsReader final : public XmlStream {
    public:
        // m_first is the number of comments the sheet already had, so authors are resolved for
        // this part's comments only, even when a sheet has several comments parts.
        CommentsReader(const Parser& parser, Sheet& sheet) : m_sheet(sheet), m_first(sheet.m_comments.size()), m_text(parser) {}

    private:
        void startElement(std::string_view name, const char** attributes, int depth) override
        {
            if (depth == 1) {
                // It records which list is open, <authors> or <commentList>, to tell apart the
                // depth-2 elements below it.
                m_section = name;
            } else if (depth == 2 && m_section == "authors") {
                if (name == "author")
                    captureText();
            } else if (depth == 2 && m_section == "commentList") {
                Comment comment;
                // A comment whose ref is not a single valid cell is skipped, along with its text.
                // Otherwise it is appended now with an empty text, which </text> fills in.
                m_inComment = name == "comment"
                              && ParseCellReference(ToQString(Value(attributes, "ref")), comment.row, comment.column);
                if (m_inComment) {
                    m_sheet.m_comments.push_back(comment);
                    // A missing authorId gives -1, which leaves the comment without an author.
                    m_authorIds.push_back(ToInt(Value(attributes, "authorId"), -1));
                }
            } else if (depth == 3 && m_inComment) {
                // Only the <text> child of a comment is read; the depth reduction by 4 below makes
                // its children arrive at 0.
                m_inText = name == "text";
            } else if (depth > 3 && m_inText && m_text.start(name, attributes, depth - 4)) {
                captureText();
            }
        }

        void endElement(std::string_view name, int depth) override
        {
            if (depth > 3 && m_inText) {
                m_text.end(name, depth - 4, text());
            } else if (depth == 3 && m_inText) {
                m_sheet.m_comments.back().text = m_text.take();
                m_inText = false;
            } else if (depth == 2 && m_section == "authors" && name == "author") {
                m_authors.push_back(DecodeEscapedText(QString::fromStdString(text())));
            } else if (depth == 2) {
                m_inComment = false;
            } else if (depth == 1) {
                m_section.clear();
            } else if (depth == 0) {
                // Authors are named by their index in the list, whichever comes first.
                for (std::size_t i = 0; i < m_authorIds.size(); ++i) {
                    const int author = m_authorIds[i];
                    if (author >= 0 && std::size_t(author) < m_authors.size())
                        m_sheet.m_comments[m_first + i].author = m_authors[std::size_t(author)];
                }
            }
        }

        Sheet& m_sheet;
        const std::size_t m_first;  // the first of the sheet's comments this part adds
        std::string m_section;
        std::vector<QString> m_authors;
        std::vector<int> m_authorIds;  // of the comments read
        bool m_inComment = false;
        bool m_inText = false;
        RichTextReader m_text;
    };

    void readComments(Sheet& sheet, const QString& part)
    {
        CommentsReader(*this, sheet).read(m_zip, part);
    }

    // The pictures of a drawing part (<xdr:wsDr> of cell anchors); its charts and shapes
    // stay in the container.
    void readPictures(Sheet& sheet, const QString& part)
    {
        // Only the anchors of the drawing's root that have both <from> and <pic> are considered;
        // charts and shapes have no <pic> and are skipped.
        const XmlPart drawing(m_zip, part);
        const std::vector<Relationship> relationships = ReadRelationships(m_zip, part);
        for (pugi::xml_node anchor : drawing.root().children()) {
            const pugi::xml_node from = Child(anchor, "from");
            const pugi::xml_node picture = Child(anchor, "pic");
            if (!picture || !from)
                continue;
            const QString id = ToQString(Attribute(Child(Child(picture, "blipFill"), "blip"), "embed").value());
            const auto image = std::find_if(relationships.begin(), relationships.end(),
                                            [&](const Relationship& r) { return r.id == id && !r.external; });
            // The picture's blip must name an internal relationship whose target exists in the
            // zip; otherwise it is skipped.
            if (image == relationships.end() || !m_zip.contains(image->target))
                continue;
            // A oneCellAnchor gives its size in its own <ext>. Other anchors are sized from the
            // picture's <a:xfrm><a:ext>.
            const pugi::xml_node extent = Is(anchor, "oneCellAnchor") ? Child(anchor, "ext")
                                                                       : Child(Child(Child(picture, "spPr"), "xfrm"), "ext");
            const auto length = [](const pugi::xml_node& node, const char* name) {
                return qint64(std::clamp(ToDouble(node.attribute(name).value()), 0.0, 1e12));
            };
            const auto number = [](const pugi::xml_node& node, int limit) {
                // The cell position is clamped into the sheet: a <col> of 20000 becomes the last
                // column.
                return std::clamp(ToInt(node.child_value(), 0), 0, limit - 1);
            };
            Picture item;
            item.column = number(Child(from, "col"), MaxColumns);
            item.row = number(Child(from, "row"), MaxRows);
            // Offsets and sizes are clamped to 0..1e12 before the conversion to qint64, so the
            // conversion never overflows.
            item.x = qint64(std::clamp(ToDouble(Child(from, "colOff").child_value()), 0.0, 1e12));
            item.y = qint64(std::clamp(ToDouble(Child(from, "rowOff").child_value()), 0.0, 1e12));
            item.width = length(extent, "cx");
            item.height = length(extent, "cy");
            item.name = ToQString(Attribute(Child(Child(picture, "nvPicPr"), "cNvPr"), "name").value());
            item.mediaPart = image->target;
            item.image = m_zip.read(image->target);
            const QString suffix = image->target.mid(image->target.lastIndexOf(u'.') + 1).toLower();
            // The format is the target's lowercase extension, with "jpg" spelled "jpeg":
            // "media/image1.JPG" gives "jpeg".
            item.format = suffix == u"jpg" ? QStringLiteral("jpeg") : suffix;
            // A picture with no size, for example an anchor whose picture lacks an xfrm extent, is
            // dropped.
            if (item.width > 0 && item.height > 0)
                sheet.m_pictures.push_back(std::move(item));
        }
    }

    // The container being read. readStyles may instead be handed a ZipReader over BlankXlsx.
    ZipReader m_zip;
    Workbook::Content m_content;
    // The theme's 12 colours in theme index order, or none without a theme part.
    std::vector<QColor> m_themeColors;
};

Workbook::Content XlsxReader::read(const QByteArray& data, const QString& name)
{
    // Every failure is reported as "Cannot open the workbook" with the given name and the reason.
    const auto error = [&](const QString& reason) {
        return SpreadsheetError(QObject::tr("Cannot open the workbook \"%1\". %2").arg(name, reason));
    };
    try {
        return Parser(data).read();
    } catch (const SpreadsheetError& e) {
        throw error(e.message());
    } catch (const std::bad_alloc&) {
        // A std::bad_alloc, which a huge or hostile file can cause, becomes a SpreadsheetError;
        // other exceptions pass unchanged.
        throw error(QObject::tr("There is not enough memory to read it."));
    }
}

QByteArray BlankXlsx()
{
    // Built on the first call and kept; the static initializer runs only once, even across
    // threads. The container has one sheet, and styles with one font, two fills, one border and
    // one cell format.
    static const QByteArray blank = [] {
        const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
        const QByteArray relationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const QByteArray contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml";
        // ReplaceZipParts is given no base container, only these six parts: the content types, the
        // package and workbook relationships, the workbook, its sheet and the styles.
        return ReplaceZipParts({}, {
            {QStringLiteral("[Content_Types].xml"), declaration +
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                R"(<Default Extension="xml" ContentType="application/xml"/>)"
                R"(<Override PartName="/xl/workbook.xml" ContentType=")" + contentType + R"(.sheet.main+xml"/>)"
                R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + contentType + R"(.worksheet+xml"/>)"
                R"(<Override PartName="/xl/styles.xml" ContentType=")" + contentType + R"(.styles+xml"/>)"
                R"(</Types>)"},
            {QStringLiteral("_rels/.rels"), declaration +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type=")" + relationship + R"(/officeDocument" Target="xl/workbook.xml"/>)"
                R"(</Relationships>)"},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), declaration +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type=")" + relationship + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
                R"(<Relationship Id="rId2" Type=")" + relationship + R"(/styles" Target="styles.xml"/>)"
                R"(</Relationships>)"},
            {QStringLiteral("xl/workbook.xml"), declaration +
                R"(<workbook xmlns=")" + main + R"(" xmlns:r=")" + relationship + R"(">)"
                R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
            {QStringLiteral("xl/worksheets/sheet1.xml"), declaration +
                R"(<worksheet xmlns=")" + main + R"(" xmlns:r=")" + relationship + R"(">)"
                R"(<dimension ref="A1"/><sheetData/></worksheet>)"},
            {QStringLiteral("xl/styles.xml"), declaration +
                R"(<styleSheet xmlns=")" + main + R"(">)"
                R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
                R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
                R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
                R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
                R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
                R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
                R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
                R"(</styleSheet>)"},
        });
    }();
    // Each call returns the same bytes that the first call built.
    return blank;
}

} // namespace spreadsheet
