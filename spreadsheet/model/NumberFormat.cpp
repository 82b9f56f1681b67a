/*
 * Turns a cell's value and a number format code into the text the cell shows. FormatCellValue
 * splits the code into its sections (positive;negative;zero;text) with Sections, picks one by the
 * value, and breaks it into literal text and format characters with Tokenize. Date and time tokens
 * send the number to FormatDate, which reads it as a date serial through DateOfSerial. Digit
 * placeholders send it to FormatNumber for scientific, fraction or fixed notation. "General" and
 * codes with none of these use General. BuiltinNumberFormatCode gives the codes behind the
 * built-in format ids.
 */
#include "spreadsheet/model/NumberFormat.h"

#include "spreadsheet/model/DateSerial.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace spreadsheet {

QString BuiltinNumberFormatCode(int id)
{
    // Ids not listed, 0 among them, give "General".
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("m/d/yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yyyy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

namespace {

// Up to 10 significant digits, as a spreadsheet's General format shows them in a cell.
QString General(double number)
{
    // Whole numbers below 1e11 in size are written without decimals. Others get up to ten
    // significant digits, with an upper-case exponent where one is used: 1e20 gives "1E+20".
    if (number == std::floor(number) && std::fabs(number) < 1e11)
        return QString::number(number, 'f', 0);
    return QString::number(number, 'g', 10).toUpper();
}

// Splits a code into its sections at ";" outside quotes, brackets and escapes.
QStringList Sections(const QString& code)
{
    // Starts with one empty section, so an empty code gives one empty section and never an empty
    // list.
    QStringList sections{QString()};
    bool quoted = false, bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // An escaped character is copied with its backslash, so "\;" does not split.
        if (!quoted && !bracketed && c == u'\\' && i + 1 < code.size()) {
            sections.last() += code.mid(i, 2);
            ++i;
            continue;
        }
        // Quotes toggle only outside brackets, and brackets only outside quotes:
        // "0;[Red]-0;\"a;b\"" splits into three sections, the last keeping its ";".
        if (c == u'"' && !bracketed)
            quoted = !quoted;
        else if (!quoted && (c == u'[' || c == u']'))
            bracketed = c == u'[';
        else if (c == u';' && !quoted && !bracketed) {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// A section broken into literal text and format characters: brackets other than elapsed
// time ([h], [mm], [ss]) are dropped, quotes and escapes become literals, "_x" a space
// and "*x" nothing.
struct Token {
    // For a format token: one format character, a run of one date letter, an elapsed bracket with
    // its brackets, or "AM/PM" or "A/P".
    QString text;
    // Literal tokens are written as they are; the others are interpreted.
    bool literal = false;
};

std::vector<Token> Tokenize(const QString& section)
{
    std::vector<Token> tokens;
    // Adjacent literals merge into one token, but format tokens never merge, so each "0" of "000"
    // is a token of its own.
    const auto add = [&](const QString& text, bool literal) {
        if (!tokens.empty() && tokens.back().literal && literal)
            tokens.back().text += text;
        else
            tokens.push_back({text, literal});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            add(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1), true);
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after "\", "_" or "*" is consumed: "\x" is x, "_x" a space, and "*x"
            // nothing. One of these as the last character of the section adds nothing.
            if (i + 1 < section.size())
                add(c == u'\\' ? QString(section[i + 1]) : c == u'_' ? QStringLiteral(" ") : QString(), true);
            ++i;
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i);
            const QString inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1).toLower();
            // A bracket is kept only when it holds one of h, m or s repeated, lower-cased: "[H]"
            // becomes "[h]" and "[mm]" stays, while "[Red]" is dropped.
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() && QStringLiteral("hms").contains(inside[0]))
                add(u'[' + inside + u']', false);
            i = end < 0 ? section.size() : end;
        } else if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            // AM/PM and A/P match in any case and are stored in upper case.
            add(QStringLiteral("AM/PM"), false);
            i += 4;
        } else if (section.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            add(QStringLiteral("A/P"), false);
            i += 2;
        } else if (QStringLiteral("yYmMdDhHsS").contains(c)) {
            // A run of the same letter is one token ("yyyy", "mm").
            qsizetype end = i;
            while (end < section.size() && section[end].toLower() == c.toLower())
                ++end;
            // "YYYY" and "yyyy" both give "yyyy".
            add(section.mid(i, end - i).toLower(), false);
            i = end - 1;
        } else if (QStringLiteral("0#?.,%Ee+-/@").contains(c)) {
            // Placeholders, ".", ",", "%", exponent letters and the other listed signs are format
            // characters. The "e" of "General" is one as well, which is why FormatCellValue looks
            // for "General" in the section's text.
            add(QString(c), false);
        } else {
            // Any other character, such as a space, "(" or ":", is literal.
            add(QString(c), true);
        }
    }
    return tokens;
}

bool IsDateToken(const Token& token)
{
    // Date tokens are date and time letters, elapsed brackets, and "AM/PM" or "A/P"; a lone "/" is
    // a fraction's slash, not a date token.
    return !token.literal && (QStringLiteral("ymdhs[").contains(token.text[0]) || (token.text.contains(u'/') && token.text.size() > 1));
}

QString FormatDate(double serial, const std::vector<Token>& tokens, bool date1904)
{
    // Negative serials and serials above the upper bound are written in General.
    if (serial < 0 || serial > 2958465.99999)
        return General(serial);
    // "AM/PM" or "A/P" anywhere in the section puts the hours on a 12-hour clock.
    const bool twelveHours = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        return !t.literal && t.text.contains(u'/') && t.text.size() > 1;
    });
    // Shown to the second (rounded), or to the millisecond with fractions of a second.
    const bool fractions = std::any_of(tokens.begin(), tokens.end(),
                                       [](const Token& t) { return !t.literal && t.text == u"."; });
    // Rounding comes before the split into days, so a time within half a second of midnight
    // carries into the next day: 0.999999 shows as day 1 at 0:00:00.
    const double totalSeconds = fractions ? std::round(serial * 86400 * 1000) / 1000 : std::round(serial * 86400);
    const auto days = qint64(std::floor(totalSeconds / 86400));
    const double secondsOfDay = totalSeconds - double(days) * 86400;
    const SerialDate date = DateOfSerial(days, date1904);
    const int wholeSeconds = int(secondsOfDay);
    const int hour = wholeSeconds / 3600, minute = wholeSeconds / 60 % 60, second = wholeSeconds % 60;
    // Month and day names are English whatever the system locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);

    QString out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens[i].text;
        if (tokens[i].literal) {
            out += t;
            continue;
        }
        // "m" is minutes right after an hour or right before a second.
        const auto previousDate = [&] {
            for (std::size_t j = i; j-- > 0;)
                if (IsDateToken(tokens[j])) return tokens[j].text[0];
            return QChar();
        };
        const auto nextDate = [&] {
            for (std::size_t j = i + 1; j < tokens.size(); ++j)
                if (IsDateToken(tokens[j])) return tokens[j].text[0];
            return QChar();
        };
        const auto twoDigits = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
        switch (t[0].unicode()) {
        case u'y':
            // One or two "y" give the year's last two digits; more give the whole year.
            out += t.size() <= 2 ? twoDigits(date.year % 100) : QString::number(date.year);
            break;
        case u'm':
            // "h:mm", "[h]:mm" and "mm:ss" give minutes, while "m/d/yyyy" gives the month. "mmm"
            // is a short month name, "mmmm" a long one, and five or more letters a narrow one.
            if (t.size() <= 2 && (previousDate() == u'h' || previousDate() == u'[' || nextDate() == u's'))
                out += t.size() == 2 ? twoDigits(minute) : QString::number(minute);
            else if (t.size() <= 2)
                out += t.size() == 2 ? twoDigits(date.month) : QString::number(date.month);
            else if (t.size() == 3)
                out += english.monthName(date.month, QLocale::ShortFormat);
            else
                out += english.monthName(date.month, t.size() == 4 ? QLocale::LongFormat : QLocale::NarrowFormat);
            break;
        case u'd':
            // "d" and "dd" are the day of the month, "ddd" a short weekday name, and four or more
            // letters a long one.
            if (t.size() <= 2)
                out += t.size() == 2 ? twoDigits(date.day) : QString::number(date.day);
            else
                out += english.dayName(date.dayOfWeek, t.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'h': {
            // On a 12-hour clock, hour 0 shows as 12 and hour 13 as 1.
            const int h = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += t.size() == 2 ? twoDigits(h) : QString::number(h);
            break;
        }
        case u's':
            out += t.size() == 2 ? twoDigits(second) : QString::number(second);
            break;
        case u'[': {
            // Elapsed time counts from serial 0 and is padded to the bracket's letter count: 1.5
            // days shows as 36 under "[h]" and as 2160 under "[mm]".
            const double elapsed = t[1] == u'h' ? std::floor(totalSeconds / 3600)
                                   : t[1] == u'm' ? std::floor(totalSeconds / 60) : std::floor(totalSeconds);
            out += QString::number(qint64(elapsed)).rightJustified(t.size() - 2, u'0');
            break;
        }
        case u'.': {
            // Fractions of a second: ".0", ".00", ".000" after seconds.
            std::size_t digits = 0;
            // The "0" tokens right after "." give the number of fraction digits and are consumed
            // here; a "." with none after it is written as it is.
            while (i + 1 < tokens.size() && tokens[i + 1].text == u"0") {
                ++digits;
                ++i;
            }
            if (digits == 0) {
                out += t;
                break;
            }
            // The fraction comes from the seconds already rounded to the millisecond.
            const double fraction = secondsOfDay - wholeSeconds;
            out += u'.' + QString::number(qint64(std::round(fraction * std::pow(10, digits)))).rightJustified(qsizetype(digits), u'0').left(qsizetype(digits));
            break;
        }
        default:
            // Other format characters, such as "/" and "-" between date parts, are written as they
            // are.
            if (t == u"AM/PM")
                out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            else if (t == u"A/P")
                out += hour < 12 ? QStringLiteral("A") : QStringLiteral("P");
            else
                out += t;
        }
    }
    return out;
}

// The most digits a fraction's denominator is given: the search below is linear, and a
// longer denominator shows nothing a reader could use.
constexpr int kMaxDenominatorDigits = 4;

// The closest fraction with a denominator of at most maxDenominator.
void Fraction(double value, int maxDenominator, qint64& numerator, qint64& denominator)
{
    // Starts from the nearest whole number, then tries each denominator up to maxDenominator. A
    // later one wins only when it is better by more than 1e-12, so ties keep the smaller
    // denominator: 0.5 stays 1/2 rather than 2/4, and 0.333 with a limit of 9 gives 1/3.
    numerator = qint64(std::round(value));
    denominator = 1;
    double bestError = std::fabs(value - double(numerator));
    for (int d = 2; d <= maxDenominator; ++d) {
        const auto n = qint64(std::round(value * d));
        const double error = std::fabs(value - double(n) / d);
        if (error < bestError - 1e-12) {
            bestError = error;
            numerator = n;
            denominator = d;
        }
    }
}

// Digits with "," every three places.
QString Grouped(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts places from the right: "1234567" gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString FormatNumber(double number, const std::vector<Token>& tokens)
{
    // The placeholders from the first to the last digit placeholder form the number;
    // everything else is literal text around it.
    std::size_t first = tokens.size(), last = 0;
    // With no placeholder, first stays past the end and every token goes into the prefix.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].literal && QStringLiteral("0#?").contains(tokens[i].text[0])) {
            first = std::min(first, i);
            last = i;
        }
    }
    QString prefix, suffix, pattern;
    // Trailing commas are checked after this loop: "0.0,," shows 1234567 as "1.2".
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens[i].text;
        // Each "%" multiplies by 100 wherever it stands, so "0%%" scales by 10000.
        if (!tokens[i].literal && t == u"%")
            number *= 100;
        if (first < tokens.size() && i >= first && i <= last)
            pattern += t;
        else if (!tokens[i].literal && (t == u"," || t == u"@"))
            continue;
        else
            (i < first ? prefix : suffix) += t;
    }
    // Commas right after the last placeholder divide by a thousand each.
    for (std::size_t i = last + 1; i < tokens.size() && tokens[i].text == u","; ++i)
        number /= 1000;
    // Without a placeholder, only the text around the number is shown.
    if (pattern.isEmpty())
        return prefix + suffix;
    if (!std::isfinite(number)) // "%" signs scaled it beyond any double
        return ErrorCode(CellError::Num);

    // The sign goes between the prefix and the body, and the body is built from the magnitude.
    const bool negative = number < 0;
    number = std::fabs(number);
    QString body;
    const qsizetype exponentAt = pattern.indexOf(u'E', 0, Qt::CaseInsensitive);
    const qsizetype slashAt = pattern.indexOf(u'/');
    // "0.00E+00" with 12345: exponent 4, mantissa 1.2345, body "1.23E+04".
    if (exponentAt >= 0) {
        const QString mantissaPattern = pattern.left(exponentAt);
        const qsizetype point = mantissaPattern.indexOf(u'.');
        const int decimals = point < 0 ? 0 : int(mantissaPattern.size() - point - 1);
        // What follows "E" and its sign is the least number of digits the exponent gets.
        const int exponentDigits = int(pattern.size() - exponentAt - 2);
        // "##0.0E+0" puts the exponent in steps of the integer placeholders' count.
        const int step = point < 0 ? int(mantissaPattern.size()) : int(point);
        int exponent = number == 0 ? 0 : int(std::floor(std::log10(number)));
        // "##0.0E+0" with 12345 has a step of 3, so exponent 4 drops to 3 and the body is
        // "12.3E+3".
        if (step > 1)
            exponent = int(std::floor(double(exponent) / step)) * step;
        const double mantissa = number == 0 ? 0 : number / std::pow(10, exponent);
        body = QString::number(mantissa, 'f', decimals) + u'E' + (exponent < 0 ? u'-' : u'+')
               + QString::number(std::abs(exponent)).rightJustified(std::max(1, exponentDigits), u'0');
    } else if (slashAt >= 0) {
        const int denominatorDigits = int(std::count_if(pattern.begin() + slashAt, pattern.end(),
                                                        [](QChar c) { return c == u'?' || c == u'#' || c == u'0'; }));
        // The placeholders after "/" set the largest denominator: one gives 9, two give 99, and
        // more than four are held to 9999.
        const int maxDenominator =
            int(std::pow(10, std::clamp(denominatorDigits, 1, kMaxDenominatorDigits))) - 1;
        // A space before "/" means a whole number is shown, as in "# ?/?".
        const bool withWhole = pattern.left(slashAt).contains(u' ');
        // Only the part below 1 is approximated, so that any number fits; without a whole
        // number in the pattern, the integer part moves into the numerator.
        const double integerPart = std::floor(number);
        qint64 partNumerator, denominator;
        Fraction(number - integerPart, maxDenominator, partNumerator, denominator);
        const double whole = withWhole ? integerPart : 0;
        // 2.75 gives a fraction of 3/4: "# ?/?" shows "2 3/4", and "?/?" shows "11/4".
        const double numerator = partNumerator + (withWhole ? 0 : integerPart * double(denominator));
        // A fraction that rounds to 1 adds one to the whole number: 2.98 under "# ?/?" gives 1/1
        // and shows "3".
        if (numerator == double(denominator)) {
            body = QString::number(whole + 1, 'f', 0);
        } else {
            // The whole number is written when above 0 or when there is no fraction: 0.25 shows
            // "1/4", 3 shows "3", and 0 shows "0".
            body = whole > 0 || numerator == 0 ? QString::number(whole, 'f', 0) : QString();
            if (numerator != 0)
                body += (body.isEmpty() ? QString() : QStringLiteral(" ")) + QString::number(numerator, 'f', 0)
                        + u'/' + QString::number(denominator);
        }
    } else {
        const qsizetype point = pattern.indexOf(u'.');
        const QString integerPattern = point < 0 ? pattern : pattern.left(point);
        const QString decimalPattern = point < 0 ? QString() : pattern.mid(point + 1);
        // Every placeholder after "." is a decimal place, so the number is rounded to that many
        // digits.
        const int decimals = int(decimalPattern.count(u'0') + decimalPattern.count(u'#') + decimalPattern.count(u'?'));
        const QString fixed = QString::number(number, 'f', decimals);
        QString integerDigits = decimals > 0 ? fixed.left(fixed.indexOf(u'.')) : fixed;
        QString decimalDigits = decimals > 0 ? fixed.mid(fixed.indexOf(u'.') + 1) : QString();
        // Optional decimals ("#") drop trailing zeros, down to the required ("0") ones.
        const qsizetype required = decimalPattern.lastIndexOf(u'0') + 1;
        while (decimalDigits.size() > required && decimalDigits.endsWith(u'0'))
            decimalDigits.chop(1);
        const qsizetype minimumIntegers = integerPattern.count(u'0');
        // With no "0" before the point, a lone zero is dropped: "#.##" shows 0.5 as ".5".
        if (integerDigits == u"0" && minimumIntegers == 0)
            integerDigits.clear();
        // The "0"s of the integer part set its least number of digits: "000" shows 7 as "007".
        integerDigits = integerDigits.rightJustified(minimumIntegers, u'0');
        // A "," anywhere in the integer part turns on grouping: "#,##0" shows 1234567 as
        // "1,234,567".
        if (integerPattern.contains(u','))
            integerDigits = Grouped(integerDigits);
        body = integerDigits + (point >= 0 ? u'.' + decimalDigits : QString());
    }
    return prefix + (negative ? QStringLiteral("-") : QString()) + body + suffix;
}

} // namespace

QString FormatCellValue(const CellValue& value, const QString& formatCode, bool date1904)
{
    switch (value.type) {
    case CellType::Empty: return {};
    // A boolean keeps its value in the number, any nonzero one being TRUE.
    case CellType::Boolean: return value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error: return ErrorCode(value.error);
    case CellType::Text: {
        const QStringList sections = Sections(formatCode);
        // Text is shaped only by a fourth section that holds "@"; otherwise it is shown as it is.
        if (sections.size() < 4 || !sections[3].contains(u'@'))
            return value.text;
        QString out;
        // In that section literal text stays, each "@" becomes the text, and other format
        // characters give nothing: "\"Name: \"@" shows "abc" as "Name: abc".
        for (const Token& token : Tokenize(sections[3]))
            out += token.literal ? token.text : token.text == u"@" ? value.text : QString();
        return out;
    }
    case CellType::Number: break;
    }
    const double number = value.number;
    // Infinities and NaN skip the code and go to General.
    if (!std::isfinite(number))
        return General(number);
    const QStringList sections = Sections(formatCode);
    // Positive;negative;zero. A negative section shows the number without its sign.
    QString section = sections[0];
    bool absolute = false;
    // With one section, a negative number keeps its sign, which FormatNumber writes. With two or
    // more, the second section shows the magnitude, so "0;(0)" shows -5 as "(5)".
    if (number < 0 && sections.size() > 1) {
        section = sections[1];
        absolute = true;
    } else if (number == 0 && sections.size() > 2) {
        section = sections[2];
    }
    const std::vector<Token> tokens = Tokenize(section);
    const double shown = absolute ? -number : number;
    // Any date token makes the whole section a date format.
    if (std::any_of(tokens.begin(), tokens.end(), IsDateToken))
        return FormatDate(shown, tokens, date1904);
    const bool placeholders = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        return !t.literal && QStringLiteral("0#?").contains(t.text[0]);
    });
    if (placeholders)
        return FormatNumber(shown, tokens);
    // "General" (also with text around it), a section of text only, or a code we do
    // not understand.
    const qsizetype general = section.indexOf(u"General", 0, Qt::CaseInsensitive);
    // The text around "General" is formatted without a number, so only its literals show:
    // "\"Total: \"General" with 5 gives "Total: 5", and "General;(General)" shows -3 as "(3)".
    if (general >= 0)
        return FormatNumber(0, Tokenize(section.left(general))) + General(shown)
               + FormatNumber(0, Tokenize(section.mid(general + 7)));
    // A section of literal text alone shows that text in place of the number, as "\"none\"" would
    // for zero.
    if (std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.literal; }))
        return FormatNumber(shown, tokens);
    // An empty code, or one with no placeholder, date token or literal, shows the number in
    // General, sign included.
    return General(number);
}

} // namespace spreadsheet
