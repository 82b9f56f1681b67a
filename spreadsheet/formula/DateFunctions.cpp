#include "spreadsheet/formula/Functions.h"

#include "spreadsheet/model/DateSerial.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace spreadsheet::formula {

namespace {

constexpr double kSecondsPerDay = 86400;

// Argument i as the serial of a day (its whole part): #NUM! outside the dates a serial
// can be.
qint64 DaySerial(const Arguments& a, int i)
{
    const double serial = a.number(i);
    if (serial < 0 || serial >= kLastDateSerial + 1)
        throw FormulaError{CellError::Num};
    return qint64(std::floor(serial));
}

SerialDate DateArgument(const Arguments& a, int i)
{
    return DateOfSerial(DaySerial(a, i), a.date1904());
}

// Argument i as a calendar day; the 1900 system's 29 February 1900 is taken as the 28th.
QDate CalendarDate(const Arguments& a, int i)
{
    const SerialDate date = DateArgument(a, i);
    const QDate first(date.year, date.month, 1);
    return first.addDays(std::min(date.day, first.daysInMonth()) - 1);
}

// A calendar day as the function's result: #NUM! outside the serials of the date system.
CellValue DateResult(const QDate& date, bool date1904)
{
    const qint64 serial = date.isValid() ? SerialOfDate(date, date1904) : -1;
    if (serial < 0 || serial > kLastDateSerial)
        throw FormulaError{CellError::Num};
    return Number(double(serial));
}

// The second of the day a serial is at, rounded to the nearest second.
int SecondOfDay(double serial)
{
    return int(std::llround((serial - std::floor(serial)) * kSecondsPerDay) % qint64(kSecondsPerDay));
}

CellValue Date(const Arguments& a)
{
    double year = std::trunc(a.number(0));
    const double month = std::trunc(a.number(1));
    const double day = std::trunc(a.number(2));
    if (year < 0 || year >= 10000 || std::fabs(month) > 120000 || std::fabs(day) > 4e6)
        throw FormulaError{CellError::Num};
    if (year < 1900)
        year += 1900;
    // Months and days beyond their ranges run on into the next years and months.
    const auto months = qint64(year) * 12 + qint64(month) - 1;
    const qint64 wholeYears = months >= 0 ? months / 12 : (months - 11) / 12;
    const QDate first(int(wholeYears), int(months - wholeYears * 12) + 1, 1);
    return DateResult(first.addDays(qint64(day) - 1), a.date1904());
}

// The serial of a date or time written as text (not of a number).
double SerialOfText(const Arguments& a)
{
    double serial = 0;
    if (!ParseDateTime(a.text(0), a.date1904(), serial))
        throw FormulaError{CellError::Value};
    return serial;
}

CellValue DateValue(const Arguments& a) { return Number(std::floor(SerialOfText(a))); }

CellValue TimeValue(const Arguments& a)
{
    const double serial = SerialOfText(a);
    return Number(serial - std::floor(serial));
}

CellValue Day(const Arguments& a) { return Number(DateArgument(a, 0).day); }
CellValue Month(const Arguments& a) { return Number(DateArgument(a, 0).month); }
CellValue Year(const Arguments& a) { return Number(DateArgument(a, 0).year); }

CellValue Days(const Arguments& a) { return Number(double(DaySerial(a, 0) - DaySerial(a, 1))); }

// Days between two dates in a year of twelve 30-day months: the US (NASD) method, or the
// European one that only moves the 31st to the 30th.
int Days360(const QDate& start, const QDate& end, bool european)
{
    int startDay = start.day(), endDay = end.day();
    if (european) {
        startDay = std::min(startDay, 30);
        endDay = std::min(endDay, 30);
    } else {
        const auto lastOfFebruary = [](const QDate& date) { return date.month() == 2 && date.day() == date.daysInMonth(); };
        if (lastOfFebruary(start)) {
            if (lastOfFebruary(end))
                endDay = 30;
            startDay = 30;
        }
        if (endDay == 31 && startDay >= 30)
            endDay = 30;
        startDay = std::min(startDay, 30);
    }
    return (end.year() - start.year()) * 360 + (end.month() - start.month()) * 30 + endDay - startDay;
}

CellValue Days360Function(const Arguments& a)
{
    return Number(Days360(CalendarDate(a, 0), CalendarDate(a, 1), a.boolean(2, false)));
}

// Argument i as a count of months, taken towards zero; #NUM! beyond any date.
int Months(const Arguments& a, int i)
{
    const double months = std::trunc(a.number(i));
    if (std::fabs(months) > 120000)
        throw FormulaError{CellError::Num};
    return int(months);
}

CellValue EDate(const Arguments& a)
{
    return DateResult(CalendarDate(a, 0).addMonths(Months(a, 1)), a.date1904());
}

CellValue EoMonth(const Arguments& a)
{
    const QDate date = CalendarDate(a, 0).addMonths(Months(a, 1));
    return DateResult(QDate(date.year(), date.month(), date.daysInMonth()), a.date1904());
}

CellValue Hour(const Arguments& a) { return Number(SecondOfDay(a.number(0)) / 3600); }
CellValue Minute(const Arguments& a) { return Number(SecondOfDay(a.number(0)) / 60 % 60); }
CellValue Second(const Arguments& a) { return Number(SecondOfDay(a.number(0)) % 60); }

CellValue IsoWeekNum(const Arguments& a) { return Number(CalendarDate(a, 0).weekNumber()); }

CellValue Now(const Arguments& a) { return Number(a.context().now); }
CellValue Today(const Arguments& a) { return Number(std::floor(a.context().now)); }

CellValue Time(const Arguments& a)
{
    const double hours = std::trunc(a.number(0));
    const double minutes = std::trunc(a.number(1));
    const double seconds = std::trunc(a.number(2));
    const double total = hours * 3600 + minutes * 60 + seconds;
    if (total < 0 || hours > 32767)
        throw FormulaError{CellError::Num};
    return Number(std::fmod(total, kSecondsPerDay) / kSecondsPerDay);
}

// The kind of result WEEKDAY and WEEKNUM give (argument i, 1 when missing); 0 for one
// beyond any kind.
int ReturnType(const Arguments& a, int i)
{
    const double type = std::trunc(a.number(i, 1));
    return type >= 1 && type <= 100 ? int(type) : 0;
}

CellValue Weekday(const Arguments& a)
{
    const int dayOfWeek = DayOfWeekOfSerial(DaySerial(a, 0), a.date1904());   // Monday 1
    const int type = ReturnType(a, 1);
    if (type == 1)
        return Number(dayOfWeek % 7 + 1);
    if (type == 2)
        return Number(dayOfWeek);
    if (type == 3)
        return Number(dayOfWeek - 1);
    if (type >= 11 && type <= 17)
        return Number((dayOfWeek - (type - 10) + 7) % 7 + 1);
    throw FormulaError{CellError::Num};
}

CellValue WeekNum(const Arguments& a)
{
    const QDate date = CalendarDate(a, 0);
    const int type = ReturnType(a, 1);
    if (type == 21)
        return Number(date.weekNumber());
    // Week 1 is the week of 1 January; weeks start on Sunday (1), Monday (2) or the day
    // that 11..17 name, Monday to Sunday.
    int firstDayOfWeek = 0;
    if (type == 1)
        firstDayOfWeek = 7;
    else if (type == 2)
        firstDayOfWeek = 1;
    else if (type >= 11 && type <= 17)
        firstDayOfWeek = type - 10;
    else
        throw FormulaError{CellError::Value};
    const int januaryFirstOffset = (QDate(date.year(), 1, 1).dayOfWeek() - firstDayOfWeek + 7) % 7;
    return Number((date.dayOfYear() - 1 + januaryFirstOffset) / 7 + 1);
}

// Which days of the week (Monday first) are the weekend.
using Weekend = std::array<bool, 7>;

// The weekend of argument i: a number (1 Saturday and Sunday ... 7 Friday and Saturday,
// 11 Sunday only ... 17 Saturday only) or seven 0s and 1s from Monday to Sunday.
Weekend WeekendArgument(const Arguments& a, int i)
{
    Weekend weekend{};
    if (a.isMissing(i)) {
        weekend[5] = weekend[6] = true;
        return weekend;
    }
    if (a.scalar(i).type == CellType::Text) {
        const QString days = a.text(i);
        if (days.size() != 7 || days.count(u'0') + days.count(u'1') != 7)
            throw FormulaError{CellError::Value};
        for (int day = 0; day < 7; ++day)
            weekend[std::size_t(day)] = days[day] == u'1';
        return weekend;
    }
    const double code = a.number(i);
    if (code >= 1 && code <= 7 && code == std::floor(code)) {
        weekend[std::size_t(int(code) + 4) % 7] = weekend[std::size_t(int(code) + 5) % 7] = true;
    } else if (code >= 11 && code <= 17 && code == std::floor(code)) {
        weekend[std::size_t(int(code) - 11 + 6) % 7] = true;
    } else {
        throw FormulaError{CellError::Num};
    }
    return weekend;
}

// The calendar of working days: a weekend and holidays (argument i, dates in a range, an
// array or one value).
struct WorkingDays {
    Weekend weekend{};
    std::set<qint64> holidays;
    bool date1904 = false;

    WorkingDays(const Arguments& a, const Weekend& weekend, int holidaysArgument)
        : weekend(weekend), date1904(a.date1904())
    {
        if (a.isMissing(holidaysArgument))
            return;
        for (const double holiday : a.numbersOf(holidaysArgument)) {
            if (holiday < 0 || holiday >= kLastDateSerial + 1)
                throw FormulaError{CellError::Num};
            holidays.insert(qint64(std::floor(holiday)));
        }
    }
    bool noneInAWeek() const { return std::all_of(weekend.begin(), weekend.end(), [](bool day) { return day; }); }
    bool isWorkingDay(qint64 serial) const
    {
        return !weekend[std::size_t(DayOfWeekOfSerial(serial, date1904) - 1)] && !holidays.contains(serial);
    }
};

// The working days from one date to another, both counted; negative backwards.
CellValue NetworkDays(const Arguments& a, const WorkingDays& calendar)
{
    const qint64 start = DaySerial(a, 0), end = DaySerial(a, 1);
    const qint64 step = start <= end ? 1 : -1;
    qint64 count = 0;
    for (qint64 serial = start;; serial += step) {
        count += calendar.isWorkingDay(serial) ? 1 : 0;
        if (serial == end)
            break;
    }
    return Number(double(count * step));
}

CellValue NetworkDaysFunction(const Arguments& a) { return NetworkDays(a, WorkingDays(a, WeekendArgument(a, -1), 2)); }
CellValue NetworkDaysIntl(const Arguments& a) { return NetworkDays(a, WorkingDays(a, WeekendArgument(a, 2), 3)); }

// The date that many working days after (or before) a start date.
CellValue Workday(const Arguments& a, const WorkingDays& calendar)
{
    qint64 serial = DaySerial(a, 0);
    const double days = std::trunc(a.number(1));
    if (days != 0 && calendar.noneInAWeek())
        throw FormulaError{CellError::Value};
    if (std::fabs(days) > kLastDateSerial)
        throw FormulaError{CellError::Num};
    const qint64 step = days < 0 ? -1 : 1;
    for (auto left = qint64(std::fabs(days)); left > 0;) {
        serial += step;
        if (serial < 0 || serial > kLastDateSerial)
            throw FormulaError{CellError::Num};
        left -= calendar.isWorkingDay(serial) ? 1 : 0;
    }
    return Number(double(serial));
}

CellValue WorkdayFunction(const Arguments& a) { return Workday(a, WorkingDays(a, WeekendArgument(a, -1), 2)); }
CellValue WorkdayIntl(const Arguments& a) { return Workday(a, WorkingDays(a, WeekendArgument(a, 2), 3)); }

// The fraction of a year between two dates, by the day count of `basis`: 0 US 30/360,
// 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360.
CellValue YearFrac(const Arguments& a)
{
    QDate start = CalendarDate(a, 0), end = CalendarDate(a, 1);
    const double basis = std::trunc(a.number(2, 0));
    if (basis < 0 || basis > 4)
        throw FormulaError{CellError::Num};
    if (start > end)
        std::swap(start, end);
    const auto days = double(start.daysTo(end));
    switch (int(basis)) {
    case 0: return Number(Days360(start, end, false) / 360.0);
    case 2: return Number(days / 360);
    case 3: return Number(days / 365);
    case 4: return Number(Days360(start, end, true) / 360.0);
    default: break;
    }
    // Actual/actual: within a year, the length of that year (366 when a 29 February lies
    // between them); over longer spans, the average length of the years they touch.
    const bool withinAYear = start.year() == end.year() || start.addYears(1) >= end;
    if (withinAYear) {
        const auto containsLeapDay = [&](int year) {
            const QDate leapDay(year, 2, 29);
            return QDate::isLeapYear(year) && start <= leapDay && leapDay <= end;
        };
        const bool leap = start.year() == end.year() ? QDate::isLeapYear(start.year())
                                                      : containsLeapDay(start.year()) || containsLeapDay(end.year());
        return Number(days / (leap ? 366 : 365));
    }
    const auto yearDays = double(QDate(start.year(), 1, 1).daysTo(QDate(end.year() + 1, 1, 1)));
    return Number(days / (yearDays / (end.year() - start.year() + 1)));
}

constexpr Function Table[] = {
    {"DATE", FunctionCategory::DateTime, 3, 3, Date, Function::Lifted},
    {"DATEVALUE", FunctionCategory::DateTime, 1, 1, DateValue, Function::Lifted},
    {"DAY", FunctionCategory::DateTime, 1, 1, Day, Function::Lifted},
    {"DAYS", FunctionCategory::DateTime, 2, 2, Days, Function::Lifted},
    {"DAYS360", FunctionCategory::DateTime, 2, 3, Days360Function, Function::Lifted},
    {"EDATE", FunctionCategory::DateTime, 2, 2, EDate, Function::Lifted},
    {"EOMONTH", FunctionCategory::DateTime, 2, 2, EoMonth, Function::Lifted},
    {"HOUR", FunctionCategory::DateTime, 1, 1, Hour, Function::Lifted},
    {"ISOWEEKNUM", FunctionCategory::DateTime, 1, 1, IsoWeekNum, Function::Lifted},
    {"MINUTE", FunctionCategory::DateTime, 1, 1, Minute, Function::Lifted},
    {"MONTH", FunctionCategory::DateTime, 1, 1, Month, Function::Lifted},
    {"NETWORKDAYS", FunctionCategory::DateTime, 2, 3, NetworkDaysFunction},
    {"NETWORKDAYS.INTL", FunctionCategory::DateTime, 2, 4, NetworkDaysIntl},
    {"NOW", FunctionCategory::DateTime, 0, 0, Now, Function::Volatile},
    {"SECOND", FunctionCategory::DateTime, 1, 1, Second, Function::Lifted},
    {"TIME", FunctionCategory::DateTime, 3, 3, Time, Function::Lifted},
    {"TIMEVALUE", FunctionCategory::DateTime, 1, 1, TimeValue, Function::Lifted},
    {"TODAY", FunctionCategory::DateTime, 0, 0, Today, Function::Volatile},
    {"WEEKDAY", FunctionCategory::DateTime, 1, 2, Weekday, Function::Lifted},
    {"WEEKNUM", FunctionCategory::DateTime, 1, 2, WeekNum, Function::Lifted},
    {"WORKDAY", FunctionCategory::DateTime, 2, 3, WorkdayFunction},
    {"WORKDAY.INTL", FunctionCategory::DateTime, 2, 4, WorkdayIntl},
    {"YEAR", FunctionCategory::DateTime, 1, 1, Year, Function::Lifted},
    {"YEARFRAC", FunctionCategory::DateTime, 2, 3, YearFrac, Function::Lifted},
};

// ---- Dates and times written as text ----------------------------------------------

// A month by its English name or abbreviation ("Jan", "january"); 0 for none.
int MonthOfName(const QString& name)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int month = 1; month <= 12; ++month) {
        if (name.compare(english.monthName(month, QLocale::LongFormat), Qt::CaseInsensitive) == 0
            || name.compare(english.monthName(month, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
            return month;
    }
    return 0;
}

// A year of two digits is 1930..2029.
int FullYear(const QString& digits)
{
    const int year = digits.toInt();
    return digits.size() > 2 ? year : year < 30 ? 2000 + year : 1900 + year;
}

// The date at the start of `text`, `rest` what follows it; false also for a date that
// is none, such as 29 February 2023.
bool ParseDate(const QString& text, QDate& date, QString& rest)
{
    // Patterns with their groups of year, month (a number or a name) and day.
    struct DatePattern {
        QRegularExpression expression;
        int year, month, day;
    };
    constexpr auto options = QRegularExpression::CaseInsensitiveOption;
    static const DatePattern patterns[] = {
        {QRegularExpression(QStringLiteral(R"(^(\d{4})([-/])(\d{1,2})\2(\d{1,2}))"), options), 1, 3, 4},   // 2024-01-15
        {QRegularExpression(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})\b)"), options), 3, 1, 2},  // 1/15/2024
        {QRegularExpression(QStringLiteral(R"(^(\d{1,2})([- ])([a-z]+)\.?\2(\d{4}|\d{2})\b)"), options), 4, 3, 1}, // 15-Jan-2024
        {QRegularExpression(QStringLiteral(R"(^([a-z]+)\.? (\d{1,2}),? (\d{4}|\d{2})\b)"), options), 3, 1, 2},  // January 15, 2024
    };
    for (const DatePattern& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.expression.match(text);
        if (!match.hasMatch())
            continue;
        const QString month = match.captured(pattern.month);
        const int monthNumber = month[0].isDigit() ? month.toInt() : MonthOfName(month);
        date = QDate(FullYear(match.captured(pattern.year)), monthNumber, match.captured(pattern.day).toInt());
        rest = text.mid(match.capturedEnd());
        return date.isValid();
    }
    return false;
}

// A time of day ("15:30", "15:30:45.5", "3:30 PM", "3 PM") as a fraction of a day; without
// a date, hours may run past 24 ("25:00" is a day and an hour).
bool ParseTime(const QString& text, bool withDate, double& time)
{
    static const QRegularExpression expression(
        QStringLiteral(R"(^(\d{1,4})(?::(\d{1,2})(?::(\d{1,2}(?:\.\d+)?))?)?\s*(am|pm)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(text);
    const bool twelveHours = match.hasCaptured(4);
    if (!match.hasMatch() || (!match.hasCaptured(2) && !twelveHours))
        return false;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const double second = match.captured(3).toDouble();
    if (minute >= 60 || second >= 60 || (twelveHours && hour > 12) || (withDate && hour >= 24))
        return false;
    if (twelveHours)
        hour = hour % 12 + (match.captured(4).compare(u"pm", Qt::CaseInsensitive) == 0 ? 12 : 0);
    time = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
    return true;
}

} // namespace

std::span<const Function> DateTimeFunctions()
{
    return Table;
}

bool ParseDateTime(const QString& text, bool date1904, double& serial)
{
    const QString written = text.trimmed();
    QDate date;
    QString rest;
    if (!ParseDate(written, date, rest))
        return ParseTime(written, false, serial);
    const qint64 day = SerialOfDate(date, date1904);
    if (day < (date1904 ? 0 : 1) || day > kLastDateSerial)
        return false;
    double time = 0;
    if (rest.startsWith(u'T') || rest.startsWith(u't'))
        rest.remove(0, 1);
    rest = rest.trimmed();
    if (!rest.isEmpty() && !ParseTime(rest, true, time))
        return false;
    serial = double(day) + time;
    return true;
}

} // namespace spreadsheet::formula
