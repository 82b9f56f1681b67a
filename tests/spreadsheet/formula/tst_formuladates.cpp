// Date serials of the 1900 and 1904 systems around the 29 February 1900 that the 1900
// system keeps, the date functions on them, and dates and times read from text.
#include "spreadsheet/formula/Functions.h"
#include "spreadsheet/model/DateSerial.h"
#include "spreadsheet/model/NumberFormat.h"
#include "spreadsheet/model/Workbook.h"

#include <QTest>

using namespace spreadsheet;
using namespace spreadsheet::formula;

namespace {

// What a function gives for arguments (numbers or text), an error as itself.
CellValue Evaluated(const Workbook& book, const char* name, const std::vector<CellValue>& arguments)
{
    // Looks the function up by its Latin-1 name; an unknown name comes back as a Name error value
    // instead of failing the test, so a misspelled row still shows up as a mismatch.
    const Function* function = FindFunction(QString::fromLatin1(name));
    if (!function)
        return Error(CellError::Name);
    const EvaluationContext context{.workbook = book, .random = {}};
    // Any FormulaError that evaluate throws is turned into an error cell value, so the test
    // compares thrown errors and returned errors the same way.
    try {
        return function->evaluate(Arguments(context, std::vector<Value>(arguments.begin(), arguments.end())));
    } catch (const FormulaError& error) {
        return Error(error.error);
    }
}

} // namespace

class TestFormulaDates : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every row of every test, so all rows evaluate against the same new
    // workbook.
    void initTestCase() { m_book.newWorkbook(); }

    void serialDays_data();
    void serialDays();
    void dateFunctions_data();
    void dateFunctions();
    void parsedDateTimes_data();
    void parsedDateTimes();

private:
    Workbook m_book;
};

void TestFormulaDates::serialDays_data()
{
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("date");        // as "yyyy-mm-dd" shows it
    QTest::addColumn<QString>("weekday");
    // False only for serial 60 of the 1900 system: QDate rejects 1900-02-29, so that day cannot be
    // turned back into a serial.
    QTest::addColumn<bool>("calendarDay");    // a day SerialOfDate gives the serial of

    // Serial 0 of the 1900 system still shows as a date, the last day of 1899.
    QTest::newRow("1900: day before the first") << false << qint64(0) << "1899-12-31" << "Saturday" << true;
    QTest::newRow("1900: first day, a Sunday") << false << qint64(1) << "1900-01-01" << "Sunday" << true;
    QTest::newRow("1900: 28 February") << false << qint64(59) << "1900-02-28" << "Tuesday" << true;
    // The weekday keeps counting from Tuesday the 28th, so serial 1 falls on a Sunday, while 1
    // January 1900 was really a Monday. From 1 March on, the weekdays match the real calendar
    // again.
    QTest::newRow("1900: 29 February that was not") << false << qint64(60) << "1900-02-29" << "Wednesday" << false;
    QTest::newRow("1900: 1 March, on the calendar again") << false << qint64(61) << "1900-03-01" << "Thursday" << true;
    QTest::newRow("1900: 2024") << false << qint64(45306) << "2024-01-15" << "Monday" << true;
    QTest::newRow("1904: first day") << true << qint64(0) << "1904-01-01" << "Friday" << true;
    QTest::newRow("1904: 28 February") << true << qint64(58) << "1904-02-28" << "Sunday" << true;
    QTest::newRow("1904: a real 29 February") << true << qint64(59) << "1904-02-29" << "Monday" << true;
    QTest::newRow("1904: 1 March") << true << qint64(60) << "1904-03-01" << "Tuesday" << true;
    // 1462 is the 1900 serial of 1904-01-01: 1900 counts 366 days here because of its extra day,
    // and 1901 to 1903 add 3 × 365 = 1095 more. So 1 + 366 + 1095 = 1462.
    QTest::newRow("1904: 2024") << true << qint64(45306 - 1462) << "2024-01-15" << "Monday" << true;
}

void TestFormulaDates::serialDays()
{
    QFETCH(bool, date1904);
    QFETCH(qint64, serial);
    QFETCH(QString, date);
    QFETCH(QString, weekday);
    QFETCH(bool, calendarDay);

    const SerialDate day = DateOfSerial(serial, date1904);
    QCOMPARE(QStringLiteral("%1-%2-%3").arg(day.year).arg(day.month, 2, 10, QChar(u'0')).arg(day.day, 2, 10, QChar(u'0')),
             date);
    // The number formatter must agree with DateOfSerial on the same serial, weekday included, for
    // both date systems.
    QCOMPARE(FormatCellValue(Number(double(serial)), QStringLiteral("yyyy-mm-dd dddd"), date1904),
             date + u' ' + weekday);
    // The round trip is checked only for days QDate can hold.
    if (calendarDay)
        QCOMPARE(SerialOfDate(QDate::fromString(date, Qt::ISODate), date1904), serial);
}

void TestFormulaDates::dateFunctions_data()
{
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<std::vector<CellValue>>("arguments");
    QTest::addColumn<CellValue>("expected");

    const auto row = [](const char* name, const char* function, std::vector<CellValue> arguments, CellValue expected) {
        QTest::newRow(name) << QByteArray(function) << arguments << expected;
    };
    row("DAY of 28 February 1900", "DAY", {Number(59)}, Number(28));
    row("DAY of 29 February 1900", "DAY", {Number(60)}, Number(29));
    row("MONTH of 29 February 1900", "MONTH", {Number(60)}, Number(2));
    // The fraction .75 is a time of day and does not move the date: 61.75 is still 1 March.
    row("DAY of 1 March 1900", "DAY", {Number(61.75)}, Number(1));
    row("DAY of a negative serial", "DAY", {Number(-1)}, Error(CellError::Num));
    row("YEAR after 9999", "YEAR", {Number(2958466)}, Error(CellError::Num));
    row("DATE of 28 February 1900", "DATE", {Number(1900), Number(2), Number(28)}, Number(59));
    row("DATE of 1 March 1900", "DATE", {Number(1900), Number(3), Number(1)}, Number(61));
    // Month 14 of 2023 becomes February 2024: 1 February is 17 days after 2024-01-15 (serial
    // 45306), so 45306 + 17 = 45323.
    row("DATE, months running into the next year", "DATE", {Number(2023), Number(14), Number(1)}, Number(45323));
    // Month 0 becomes December 2023: 1 December is 31 + 14 = 45 days before 15 January, so 45306 −
    // 45 = 45261.
    row("DATE, month 0 is December before", "DATE", {Number(2024), Number(0), Number(1)}, Number(45261));
    // Serial 61 is a Thursday, which is 5 when Sunday counts as 1.
    row("WEEKDAY across 29 February 1900", "WEEKDAY", {Number(61)}, Number(5));
    // 45322 is 31 January 2024. February 2024 has no 31st, so the date is clipped to 29 February:
    // 45322 + 29 = 45351.
    row("EDATE to the end of a shorter month", "EDATE", {Number(45322), Number(1)}, Number(45351));
    // Thirteen months back from January 2024 is December 2022, whose last day is 380 days before
    // 2024-01-15: 45306 − 380 = 44926.
    row("EOMONTH back a year", "EOMONTH", {Number(45306), Number(-13)}, Number(44926));
    row("DATEVALUE of a day that is none", "DATEVALUE", {Text(QStringLiteral("2023-02-29"))}, Error(CellError::Value));
    row("DATEVALUE drops the time", "DATEVALUE", {Text(QStringLiteral("2024-01-15 18:00"))}, Number(45306));
    row("TIMEVALUE keeps the time", "TIMEVALUE", {Text(QStringLiteral("2024-01-15 18:00"))}, Number(0.75));
    row("HOUR of a date written as text", "HOUR", {Text(QStringLiteral("1/15/2024 6:45 PM"))}, Number(18));
    // 45310 is Friday 19 January 2024. One workday later skips the weekend and lands on Monday the
    // 22nd, serial 45313.
    row("WORKDAY over a weekend", "WORKDAY", {Number(45310), Number(1)}, Number(45313));
    // The start comes after the end, so the count is negative. Monday the 15th to Monday the 22nd,
    // both included, holds 6 weekdays.
    row("NETWORKDAYS backwards", "NETWORKDAYS", {Number(45313), Number(45306)}, Number(-6));
}

void TestFormulaDates::dateFunctions()
{
    QFETCH(QByteArray, function);
    QFETCH(std::vector<CellValue>, arguments);
    QFETCH(CellValue, expected);

    const CellValue result = Evaluated(m_book, function.constData(), arguments);
    // The types must match first; only then is the error code or the number compared.
    QCOMPARE(result.type, expected.type);
    if (expected.type == CellType::Error)
        QCOMPARE(ErrorCode(result.error), ErrorCode(expected.error));
    else
        QCOMPARE(result.number, expected.number);
}

void TestFormulaDates::parsedDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("serial");

    // 15.5 hours as a fraction of a day, about 0.645833.
    const double halfPastThree = 15.5 / 24;
    QTest::newRow("ISO") << "2024-01-15" << false << true << 45306.0;
    QTest::newRow("ISO, 1904") << "2024-01-15" << true << true << 45306.0 - 1462;
    QTest::newRow("ISO with a time") << "2024-01-15 15:30:00" << false << true << 45306 + halfPastThree;
    QTest::newRow("US") << "1/15/2024" << false << true << 45306.0;
    // The two-digit year 24 is read as 2024.
    QTest::newRow("US, two-digit year") << "1/15/24" << false << true << 45306.0;
    QTest::newRow("day-month name-year") << "15-Jan-2024" << false << true << 45306.0;
    QTest::newRow("month name day, year") << "January 15, 2024" << false << true << 45306.0;
    QTest::newRow("1 March 1900") << "1900-03-01" << false << true << 61.0;
    QTest::newRow("28 February 1900") << "1900-02-28" << false << true << 59.0;
    // The formatter shows serial 60 as 1900-02-29, but text is checked against the real calendar
    // and fails.
    QTest::newRow("29 February 1900 is no day") << "1900-02-29" << false << false << 0.0;
    QTest::newRow("1904: its first day") << "1904-01-01" << true << true << 0.0;
    QTest::newRow("1904: before its first day") << "1903-12-31" << true << false << 0.0;
    // Serial 0 shows as 1899-12-31, yet that text is not accepted in the 1900 system.
    QTest::newRow("1900: before its first day") << "1899-12-31" << false << false << 0.0;
    QTest::newRow("29 February of no leap year") << "2023-02-29" << false << false << 0.0;
    QTest::newRow("time") << "15:30" << false << true << halfPastThree;
    // Seconds add their own fraction of a day: 45 / 86400.
    QTest::newRow("time with seconds") << "15:30:45" << false << true << halfPastThree + 45.0 / 86400;
    QTest::newRow("time, 12 hours") << "3:30 PM" << false << true << halfPastThree;
    // In 12-hour text, 12 am is midnight, which is 0.
    QTest::newRow("midnight, 12 hours") << "12:00 am" << false << true << 0.0;
    // Hours may pass 24: 25:00 is 25/24 ≈ 1.0417 days.
    QTest::newRow("time past a day") << "25:00" << false << true << 25.0 / 24;
    QTest::newRow("60 minutes") << "10:60" << false << false << 0.0;
    QTest::newRow("13 PM") << "13:00 PM" << false << false << 0.0;
    // A first field of 13 is rejected as a month rather than read as a day.
    QTest::newRow("month 13") << "13/1/2024" << false << false << 0.0;
    QTest::newRow("a date with words after it") << "2024-01-15 soon" << false << false << 0.0;
    // A bare number is not taken as a date or a time.
    QTest::newRow("a number") << "12" << false << false << 0.0;
    QTest::newRow("a word") << "soon" << false << false << 0.0;
}

void TestFormulaDates::parsedDateTimes()
{
    QFETCH(QString, text);
    QFETCH(bool, date1904);
    QFETCH(bool, valid);
    QFETCH(double, serial);

    // The parsed value is checked only when parsing succeeds.
    double parsed = -1;
    QCOMPARE(ParseDateTime(text, date1904, parsed), valid);
    // The tolerance is absolute, 1e-9 of a day. On failure, the value is printed with 17
    // significant digits so that small errors can be seen.
    if (valid)
        QVERIFY2(std::fabs(parsed - serial) < 1e-9, qPrintable(QString::number(parsed, 'g', 17)));
}

// Runs the tests with a non-GUI application. The moc include below is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFormulaDates)
#include "tst_formuladates.moc"
