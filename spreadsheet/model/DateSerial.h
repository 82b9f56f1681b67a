#pragma once

#include <QDate>

// Dates as spreadsheets count them, in days ("serials"). The 1900 system counts 1 January
// 1900 as 1 and keeps the 29 February 1900 of the first spreadsheet programs as serial 60,
// so that the serials from 61 (1 March 1900) on match the calendar; serial 0 is the day
// before 1 January 1900. The 1904 system counts 1 January 1904 as 0.
namespace spreadsheet {

// The latest day a serial can be: 31 December 9999 in the 1900 system.
constexpr double kLastDateSerial = 2958465;

struct SerialDate {
    int year = 1900;
    int month = 1;
    int day = 1;
    int dayOfWeek = 1;   // 1 Monday ... 7 Sunday, as QDate counts them
};

// The weekday of a serial >= 0, 1 Monday ... 7 Sunday. Weekdays run on from Sunday
// 1 January 1900 through the 29 February that was not, as the 1900 system has always
// counted them.
inline int DayOfWeekOfSerial(qint64 serial, bool date1904)
{
    const qint64 serialOf1900 = date1904 ? serial + 1462 : serial;
    return int((serialOf1900 + 5) % 7) + 1;
}

// The day of a serial >= 0 (its whole part).
inline SerialDate DateOfSerial(qint64 serial, bool date1904)
{
    const int dayOfWeek = DayOfWeekOfSerial(serial, date1904);
    if (!date1904 && serial == 60)
        return {1900, 2, 29, dayOfWeek};
    const QDate base = date1904 ? QDate(1904, 1, 1) : serial < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate date = base.addDays(serial);
    return {date.year(), date.month(), date.day(), dayOfWeek};
}

// The serial of a calendar day (negative before the first day of the system).
inline qint64 SerialOfDate(const QDate& date, bool date1904)
{
    if (date1904)
        return QDate(1904, 1, 1).daysTo(date);
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return days < 61 ? days - 1 : days;
}

} // namespace spreadsheet
