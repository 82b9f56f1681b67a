// The round trip of workbooks that other programs wrote: each is opened (with the
// calculation, as a user opens it), one cell is edited, and it is saved; then our reader,
// LibreOffice headless and Gnumeric's ssconvert read the original and the saved file, and
// in each only the edited cell and the cells that depend on it differ, showing their new
// values. The workbooks hold what the model keeps without knowing it (array formulas,
// dynamic arrays, shared formulas, data tables, macros) or lack what it needs (a styles
// part), and some are saved in another format.
#include "GeneratedWorkbook.h"
#include "LibreOffice.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"
#include "tools/demo-package/generator/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <vector>

using namespace spreadsheet;

namespace {

// The text each cell shows ("B3" -> "12.5"), of cells that show something.
using Shown = std::map<QString, QString>;

struct RoundTrip {
    const char* name;
    const char* fixture;    // a file of data/other-programs, or one made below
    const char* savedAs;    // the extension saved to
    const char* cell;       // edited on the first sheet
    const char* input;
    Shown changed;          // what the edited cell and its dependents show then
    int numberFormat = 0;   // a built-in number format given to the edited cell (0: none)
};

const std::vector<RoundTrip>& RoundTrips()
{
    static const std::vector<RoundTrip> trips{
        {"array formulas of XlsxWriter, an input", "xlsxwriter-arrays.xlsx", "xlsx", "A14", "5",
         {{"A14", "5"}, {"B10", "10"}, {"F10", "15"}, {"H10", "20"}}},
        {"array formulas of XlsxWriter, a text", "xlsxwriter-arrays.xlsx", "xlsx", "A18", "abcd",
         {{"A18", "abcd"}, {"D11", "4"}}},
        {"array formulas of XlsxWriter, elsewhere", "xlsxwriter-arrays.xlsx", "xlsx", "J1", "7", {{"J1", "7"}}},
        {"formulas made by hand", "handmade-formulas.xlsx", "xlsx", "A1", "5",
         {{"A1", "5"}, {"C1", "10"}, {"D1", "10"}, {"D2", "7"}, {"D3", "8"}, {"E7", "50"}, {"G2", "20"}}},
        {"a workbook without styles", "Budget.xlsx", "xlsx", "B2", "15", {{"B2", "15"}, {"B6", "43.5"}}},
        {"a workbook without styles, a format added", "Budget.xlsx", "xlsx", "B2", "15", {{"B2", "15.00"}, {"B6", "43.5"}}, 2},
        {"macros kept", "xlsxwriter-macros.xlsm", "xlsm", "A2", "20", {{"A2", "20"}, {"A3", "40"}}},
        {"macros left out", "xlsxwriter-macros.xlsm", "xlsx", "A2", "20", {{"A2", "20"}, {"A3", "40"}}},
        {"a template saved as a workbook", "openpyxl-template.xltx", "xlsx", "A2", "5", {{"A2", "5"}, {"A3", "20"}}},
    };
    return trips;
}

Shown FromCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Shown shown;
    const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(file.readAll()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (qsizetype column = 0; column < rows[row].size(); ++column) {
            if (!rows[row][column].isEmpty())
                shown[CellReference(int(row), int(column))] = rows[row][column];
        }
    }
    return shown;
}

// The first sheet of an OpenDocument spreadsheet, which Gnumeric writes from A1 (its CSV
// leaves out the empty rows and columns before the first cell with content).
Shown FromOds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(ZipReader(file.readAll()).read(QStringLiteral("content.xml")));
    Shown shown;
    int tables = 0, row = 0, rowsRepeated = 1, column = 0;
    while (!xml.atEnd() && tables < 2) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (token == QXmlStreamReader::EndElement && name == u"table:table-row") {
            row += rowsRepeated;
        } else if (token != QXmlStreamReader::StartElement) {
            continue;
        } else if (name == u"table:table") {
            ++tables;
        } else if (name == u"table:table-row") {
            rowsRepeated = std::max(1, xml.attributes().value(QStringLiteral("table:number-rows-repeated")).toInt());
            column = 0;
        } else if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
            const int repeated = std::max(1, xml.attributes().value(QStringLiteral("table:number-columns-repeated")).toInt());
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            for (int i = 0; i < repeated && !text.isEmpty(); ++i)
                shown[CellReference(row, column + i)] = text;
            column += repeated;
        }
    }
    return shown;
}

Shown FromOurReader(const QString& path)
{
    Workbook workbook;
    new Calculator(&workbook);
    LoadFromFile(workbook, path);
    Shown shown;
    for (const Row& row : workbook.sheet(0).rows()) {
        for (const Cell& cell : row.cells) {
            if (const QString text = workbook.displayText(0, row.index, cell.column); !text.isEmpty())
                shown[CellReference(row.index, cell.column)] = text;
        }
    }
    return shown;
}

// The cells whose text differs, with their text in `after`.
Shown Differences(const Shown& before, const Shown& after)
{
    Shown differing;
    for (const auto& [cell, text] : after) {
        if (!before.count(cell) || before.at(cell) != text)
            differing[cell] = text;
    }
    for (const auto& [cell, text] : before) {
        if (!after.count(cell))
            differing[cell] = QString();
    }
    return differing;
}

} // namespace

namespace QTest {
template <>
char* toString(const Shown& shown)
{
    QStringList cells;
    for (const auto& [cell, text] : shown)
        cells << cell + u'=' + text;
    return qstrdup(qPrintable(cells.join(u", ")));
}
} // namespace QTest

class TestRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheEditedCellAndItsDependentsChange_data();
    void onlyTheEditedCellAndItsDependentsChange();

private:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString original(std::size_t trip) const;
    QString saved(std::size_t trip) const;

    QTemporaryDir m_folder;
    QString m_ssconvert;
    std::map<std::size_t, QString> m_errors;   // of the trips that could not be made, by trip
};

QString TestRoundTrip::original(std::size_t trip) const
{
    return path(QStringLiteral("original%1.").arg(trip) + QFileInfo(RoundTrips()[trip].fixture).suffix());
}

QString TestRoundTrip::saved(std::size_t trip) const
{
    return path(QStringLiteral("saved%1.").arg(trip) + RoundTrips()[trip].savedAs);
}

// Every file is saved first, so that LibreOffice reads them all in one run.
void TestRoundTrip::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QString others = QStringLiteral(SPREADSHEET_DATA "/other-programs/");
    // The demo package's workbook, as its generator writes it: without a styles part.
    WriteWorkbook(path("Budget.xlsx"), "Item", "Monthly cost",
                  {{"Hosting", 12.00}, {"Domain names", 2.50}, {"Proxies", 20.00}, {"Mail service", 6.00}});
    QFile handmade(path("handmade-formulas.xlsx"));
    QVERIFY(handmade.open(QIODevice::WriteOnly));
    handmade.write(ZippedFolder(QStringLiteral(SPREADSHEET_DATA "/handmade-formulas")));
    handmade.close();

    QStringList files;
    for (std::size_t i = 0; i < RoundTrips().size(); ++i) {
        const RoundTrip& trip = RoundTrips()[i];
        const QString fixture = QFile::exists(path(trip.fixture)) ? path(trip.fixture) : others + trip.fixture;
        QVERIFY2(QFile::copy(fixture, original(i)), trip.fixture);
        int row = 0, column = 0;
        QVERIFY(ParseCellReference(QString::fromLatin1(trip.cell), row, column));
        // A trip that fails fails its own rows.
        try {
            Workbook workbook;
            new Calculator(&workbook);
            LoadFromFile(workbook, original(i));
            workbook.setCellInput(0, row, column, QString::fromUtf8(trip.input));
            if (trip.numberFormat != 0) {
                workbook.changeFormat(0, {row, column, row, column}, QStringLiteral("Number Format"),
                                      [&](FormatParts& parts, const RangeEdges&) { parts.format.numberFormat = trip.numberFormat; });
            }
            SaveToFile(workbook, saved(i));
            files << original(i) << saved(i);
        } catch (const SpreadsheetError& error) {
            m_errors[i] = error.message();
        }
    }
    // As shown, first sheet (filter options: separator, quote, UTF-8, from line 1, no
    // column types, no language, quoted as text, detect special numbers, as shown).
    QDir().mkpath(path("libreoffice"));
    ConvertWithLibreOffice(files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
                           path("libreoffice"), path("profile"));
    m_ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (m_ssconvert.isEmpty())
        return;
    QDir().mkpath(path("gnumeric"));
    for (const QString& file : files) {
        // Gnumeric calculates everything again, so that it checks the formulas we write.
        QProcess ssconvert;
        ssconvert.start(m_ssconvert, {QStringLiteral("--recalc"), file,
                                      path("gnumeric/") + QFileInfo(file).completeBaseName() + QStringLiteral(".ods")});
        QVERIFY(ssconvert.waitForFinished(60000));
        QVERIFY2(ssconvert.exitCode() == 0, ssconvert.readAllStandardError().constData());
    }
}

void TestRoundTrip::onlyTheEditedCellAndItsDependentsChange_data()
{
    QTest::addColumn<std::size_t>("trip");
    QTest::addColumn<QString>("reader");
    for (std::size_t i = 0; i < RoundTrips().size(); ++i) {
        for (const QString reader : {"ours", "libreoffice", "gnumeric"})
            QTest::addRow("%s, read by %s", RoundTrips()[i].name, qPrintable(reader)) << i << reader;
    }
}

void TestRoundTrip::onlyTheEditedCellAndItsDependentsChange()
{
    QFETCH(std::size_t, trip);
    QFETCH(QString, reader);
    if (m_errors.count(trip))
        QFAIL(qPrintable(m_errors.at(trip)));
    const auto converted = [&](const QString& file, const char* extension) {
        return path(reader + u'/') + QFileInfo(file).completeBaseName() + u'.' + extension;
    };
    Shown before, after;
    if (reader == u"ours") {
        before = FromOurReader(original(trip));
        after = FromOurReader(saved(trip));
    } else if (reader == u"libreoffice") {
        before = FromCsv(converted(original(trip), "csv"));
        after = FromCsv(converted(saved(trip), "csv"));
    } else {
        if (m_ssconvert.isEmpty())
            QSKIP("Gnumeric's ssconvert is not installed (Debian package gnumeric)");
        before = FromOds(converted(original(trip), "ods"));
        after = FromOds(converted(saved(trip), "ods"));
    }
    QVERIFY(!before.empty());
    QCOMPARE(Differences(before, after), RoundTrips()[trip].changed);
}

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
