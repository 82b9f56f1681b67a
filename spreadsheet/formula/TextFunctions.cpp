#include "spreadsheet/formula/Functions.h"

#include "spreadsheet/model/NumberFormat.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace spreadsheet::formula {

namespace {

// Text is counted in characters (code points): a character outside the Basic
// Multilingual Plane, an emoji, is one although QString holds it as two code units.

qsizetype CharacterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

// The code unit where character `characters` (from 0) starts; the size past the end.
qsizetype UnitOffset(QStringView text, qsizetype characters)
{
    qsizetype unit = 0;
    for (; unit < text.size() && characters > 0; --characters)
        unit += text[unit].isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate() ? 2 : 1;
    return unit;
}

// Argument i as a count of characters, taken towards zero: #VALUE! below `minimum`.
qsizetype CountArgument(const Arguments& a, int i, double whenMissing, double minimum)
{
    const double count = std::trunc(a.number(i, whenMissing));
    if (count < minimum)
        throw FormulaError{CellError::Value};
    return qsizetype(std::min(count, double(MaxTextLength) + 1));
}

// Characters `start` (from 1) onwards, up to `count` of them.
QString Characters(const QString& text, qsizetype start, qsizetype count)
{
    const qsizetype from = UnitOffset(text, start - 1);
    return text.mid(from, UnitOffset(QStringView(text).mid(from), count));
}

// The CHAR codes 128..159 of Windows-1252, the character set CHAR and CODE use; the five
// codes it leaves free stand for the control characters of the same number.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

CellValue Char(const Arguments& a)
{
    const double code = std::trunc(a.number(0));
    if (code < 1 || code > 255)
        throw FormulaError{CellError::Value};
    const auto byte = int(code);
    return Text(QString(QChar(byte >= 128 && byte < 160 ? kWindows1252[byte - 128] : char16_t(byte))));
}

CellValue Code(const Arguments& a)
{
    const QString text = a.text(0);
    if (text.isEmpty())
        throw FormulaError{CellError::Value};
    const char16_t first = text[0].unicode();
    if (first < 128 || (first >= 160 && first < 256))
        return Number(first);
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252[i] == first)
            return Number(128 + i);
    }
    return Number(u'?');   // no character of the set
}

CellValue Clean(const Arguments& a)
{
    QString text = a.text(0);
    text.removeIf([](QChar c) { return c.unicode() < 32; });
    return Text(text);
}

CellValue Concatenate(const Arguments& a)
{
    QString text;
    for (int i = 0; i < a.count(); ++i)
        text += a.text(i);
    return Text(text);
}

// A number rounded to `decimals` places (left of the point when negative), halves away
// from zero as the decimal number written rounds (2.675 to 2.68, not to the 2.67 its
// binary neighbour would give).
double Rounded(double number, int decimals)
{
    const double scale = std::pow(10.0, std::abs(decimals));
    const double scaled = decimals >= 0 ? number * scale : number / scale;
    if (!std::isfinite(scaled))
        return number;   // more places than a double has
    const double rounded = std::round(scaled * (1 + 4 * std::numeric_limits<double>::epsilon()));
    return decimals >= 0 ? rounded / scale : rounded * scale;
}

// The number of argument 0 rounded to the places of argument i (2 when missing) and
// written by the format `code` makes of the decimals (".00", or "" for none).
CellValue FormattedNumber(const Arguments& a, int i, QString (*code)(const QString& decimals))
{
    const double number = a.number(0);
    const double decimals = std::trunc(a.number(i, 2));
    if (decimals > 127)
        throw FormulaError{CellError::Value};
    const int places = int(std::max(decimals, -308.0));
    const QString zeros = places > 0 ? u'.' + QString(places, u'0') : QString();
    return Text(FormatCellValue(Number(Rounded(number, places)), code(zeros), a.date1904()));
}

CellValue Dollar(const Arguments& a)
{
    return FormattedNumber(a, 1, [](const QString& decimals) {
        // Negative amounts in parentheses, as the en-US currency format writes them.
        return QStringLiteral("$#,##0%1;($#,##0%1)").arg(decimals);
    });
}

CellValue Fixed(const Arguments& a)
{
    if (a.boolean(2, false))
        return FormattedNumber(a, 1, [](const QString& decimals) { return u'0' + decimals; });
    return FormattedNumber(a, 1, [](const QString& decimals) { return QStringLiteral("#,##0") + decimals; });
}

CellValue Exact(const Arguments& a) { return Boolean(a.text(0) == a.text(1)); }

// The position (from 1, in characters) where `match` finds its text in argument 1 from
// the character argument 2 gives; #VALUE! when it does not.
CellValue Position(const Arguments& a, const std::function<qsizetype(const QString& within, qsizetype from)>& match)
{
    const QString within = a.text(1);
    const qsizetype start = CountArgument(a, 2, 1, 1);
    if (start > CharacterCount(within) + 1)
        throw FormulaError{CellError::Value};
    const qsizetype found = match(within, UnitOffset(within, start - 1));
    if (found < 0)
        throw FormulaError{CellError::Value};
    return Number(double(CharacterCount(QStringView(within).left(found)) + 1));
}

CellValue Find(const Arguments& a)
{
    const QString text = a.text(0);
    return Position(a, [&](const QString& within, qsizetype from) { return within.indexOf(text, from); });
}

// SEARCH's pattern: "?" is any character, "*" any run of them, "~" takes the next
// character as it is.
QRegularExpression WildcardExpression(const QString& pattern)
{
    QString expression;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'~' && i + 1 < pattern.size())
            expression += QRegularExpression::escape(pattern.mid(++i, 1));
        else if (pattern[i] == u'?')
            expression += u'.';
        else if (pattern[i] == u'*')
            expression += QStringLiteral(".*?");
        else
            expression += QRegularExpression::escape(pattern.mid(i, 1));
    }
    return QRegularExpression(expression, QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
}

CellValue Search(const Arguments& a)
{
    const QRegularExpression expression = WildcardExpression(a.text(0));
    return Position(a, [&](const QString& within, qsizetype from) { return within.indexOf(expression, from); });
}

CellValue Left(const Arguments& a)
{
    const QString text = a.text(0);
    return Text(text.left(UnitOffset(text, CountArgument(a, 1, 1, 0))));
}

CellValue Right(const Arguments& a)
{
    const QString text = a.text(0);
    const qsizetype count = CountArgument(a, 1, 1, 0);
    return Text(text.mid(UnitOffset(text, std::max<qsizetype>(0, CharacterCount(text) - count))));
}

CellValue Mid(const Arguments& a)
{
    return Text(Characters(a.text(0), CountArgument(a, 1, 1, 1), CountArgument(a, 2, 0, 0)));
}

CellValue Len(const Arguments& a) { return Number(double(CharacterCount(a.text(0)))); }
CellValue Lower(const Arguments& a) { return Text(a.text(0).toLower()); }
CellValue Upper(const Arguments& a) { return Text(a.text(0).toUpper()); }

// Every letter after one that is no letter upper case, the others lower case.
CellValue Proper(const Arguments& a)
{
    QList<uint> characters = a.text(0).toUcs4();
    bool afterLetter = false;
    for (uint& c : characters) {
        c = afterLetter ? QChar::toLower(c) : QChar::toUpper(c);
        afterLetter = QChar::isLetter(c);
    }
    return Text(QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size()));
}

CellValue Replace(const Arguments& a)
{
    const QString text = a.text(0);
    const qsizetype start = CountArgument(a, 1, 1, 1);
    const qsizetype count = CountArgument(a, 2, 0, 0);
    const qsizetype from = UnitOffset(text, start - 1);
    const qsizetype to = from + UnitOffset(QStringView(text).mid(from), count);
    return Text(text.left(from) + a.text(3) + text.mid(to));
}

CellValue Rept(const Arguments& a)
{
    const QString text = a.text(0);
    const qsizetype times = CountArgument(a, 1, 0, 0);
    // Told before the text is made: it may be far longer than a cell holds.
    if (!text.isEmpty() && times > MaxTextLength / text.size())
        throw FormulaError{CellError::Value};
    return Text(text.repeated(times));
}

CellValue Substitute(const Arguments& a)
{
    QString text = a.text(0);
    const QString old = a.text(1);
    const QString replacement = a.text(2);
    const qsizetype instance = a.isMissing(3) ? 0 : CountArgument(a, 3, 1, 1);
    if (old.isEmpty())
        return Text(text);
    if (instance == 0) {
        // Told before the text is made, as for REPT.
        qsizetype length = text.size();
        for (qsizetype at = text.indexOf(old); at >= 0; at = text.indexOf(old, at + old.size()))
            length += replacement.size() - old.size();
        if (length > MaxTextLength)
            throw FormulaError{CellError::Value};
        text.replace(old, replacement);
    } else {
        qsizetype at = text.indexOf(old);
        for (qsizetype seen = 1; at >= 0 && seen < instance; ++seen)
            at = text.indexOf(old, at + old.size());
        if (at >= 0)
            text.replace(at, old.size(), replacement);
    }
    return Text(text);
}

CellValue T(const Arguments& a)
{
    const CellValue value = a.scalar(0);
    if (value.type == CellType::Error)
        throw FormulaError{value.error};
    return Text(value.type == CellType::Text ? value.text : QString());
}

// TEXT(value, format): numbers, and text that reads as one, by the workbook's number
// formatting; other text as it is.
CellValue TextFunction(const Arguments& a)
{
    CellValue value = a.scalar(0);
    const QString format = a.text(1);
    double number = 0;
    if (value.type == CellType::Error)
        throw FormulaError{value.error};
    if (value.type == CellType::Empty)
        value = Number(0);
    else if (value.type == CellType::Text && ParseNumber(value.text, a.date1904(), number))
        value = Number(number);
    // Each "@" of the format writes the text: told before the text is made, as for REPT.
    if (value.type == CellType::Text && format.count(u'@') > MaxTextLength / std::max<qsizetype>(1, value.text.size()))
        throw FormulaError{CellError::Value};
    return Text(FormatCellValue(value, format, a.date1904()));
}

// Spaces at either end taken off, runs of them inside made one.
CellValue Trim(const Arguments& a)
{
    const QString text = a.text(0);
    QString trimmed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u' ' && (trimmed.isEmpty() || trimmed.back() == u' '))
            continue;
        trimmed += text[i];
    }
    if (trimmed.endsWith(u' '))
        trimmed.chop(1);
    return Text(trimmed);
}

CellValue ValueFunction(const Arguments& a)
{
    const CellValue value = a.scalar(0);
    switch (value.type) {
    case CellType::Empty: return Number(0);
    case CellType::Number: return value;
    case CellType::Error: throw FormulaError{value.error};
    case CellType::Boolean: throw FormulaError{CellError::Value};
    case CellType::Text: break;
    }
    double number = 0;
    if (!ParseNumber(value.text, a.date1904(), number))
        throw FormulaError{CellError::Value};
    return Number(number);
}

constexpr Function Table[] = {
    {"CHAR", FunctionCategory::Text, 1, 1, Char, Function::Lifted},
    {"CLEAN", FunctionCategory::Text, 1, 1, Clean, Function::Lifted},
    {"CODE", FunctionCategory::Text, 1, 1, Code, Function::Lifted},
    {"CONCATENATE", FunctionCategory::Text, 1, Function::Many, Concatenate, Function::Lifted},
    {"DOLLAR", FunctionCategory::Text, 1, 2, Dollar, Function::Lifted},
    {"EXACT", FunctionCategory::Text, 2, 2, Exact, Function::Lifted},
    {"FIND", FunctionCategory::Text, 2, 3, Find, Function::Lifted},
    {"FIXED", FunctionCategory::Text, 1, 3, Fixed, Function::Lifted},
    {"LEFT", FunctionCategory::Text, 1, 2, Left, Function::Lifted},
    {"LEN", FunctionCategory::Text, 1, 1, Len, Function::Lifted},
    {"LOWER", FunctionCategory::Text, 1, 1, Lower, Function::Lifted},
    {"MID", FunctionCategory::Text, 3, 3, Mid, Function::Lifted},
    {"PROPER", FunctionCategory::Text, 1, 1, Proper, Function::Lifted},
    {"REPLACE", FunctionCategory::Text, 4, 4, Replace, Function::Lifted},
    {"REPT", FunctionCategory::Text, 2, 2, Rept, Function::Lifted},
    {"RIGHT", FunctionCategory::Text, 1, 2, Right, Function::Lifted},
    {"SEARCH", FunctionCategory::Text, 2, 3, Search, Function::Lifted},
    {"SUBSTITUTE", FunctionCategory::Text, 3, 4, Substitute, Function::Lifted},
    {"T", FunctionCategory::Text, 1, 1, T, Function::Lifted},
    {"TEXT", FunctionCategory::Text, 2, 2, TextFunction, Function::Lifted},
    {"TRIM", FunctionCategory::Text, 1, 1, Trim, Function::Lifted},
    {"UPPER", FunctionCategory::Text, 1, 1, Upper, Function::Lifted},
    {"VALUE", FunctionCategory::Text, 1, 1, ValueFunction, Function::Lifted},
};

} // namespace

std::span<const Function> TextFunctions()
{
    return Table;
}

} // namespace spreadsheet::formula
