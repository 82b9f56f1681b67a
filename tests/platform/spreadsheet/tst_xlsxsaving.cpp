// What saving adds when the file lacks it (a styles part), and the format that the
// extension names, with or without the macros.
#include "platform/spreadsheet/Calculator.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/XlsxPackage.h"
#include "platform/spreadsheet/ZipContainer.h"
#include "tools/demo-package/generator/Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace spreadsheet;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray OtherProgram(const char* name)
{
    return ReadAll(QStringLiteral(SPREADSHEET_DATA "/other-programs/") + name);
}

// The demo package's workbook, as its generator writes it: without a styles part.
QByteArray Budget(const QString& folder)
{
    const QString path = folder + QStringLiteral("/Budget.xlsx");
    WriteWorkbook(path, "Item", "Monthly cost",
                  {{"Hosting", 12.00}, {"Domain names", 2.50}, {"Proxies", 20.00}, {"Mail service", 6.00}});
    return ReadAll(path);
}

std::unique_ptr<Workbook> Open(const QByteArray& xlsx)
{
    auto workbook = std::make_unique<Workbook>();
    new Calculator(workbook.get());
    workbook->loadFromXlsxData(xlsx, QStringLiteral("fixture.xlsx"));
    return workbook;
}

using Edit = std::function<void(Workbook&)>;

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(FileFormat)

class TestXlsxSaving : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void savesAWorkbookWithoutStyles_data();
    void savesAWorkbookWithoutStyles();
    void savesInTheFormatOfTheExtension_data();
    void savesInTheFormatOfTheExtension();

private:
    QTemporaryDir m_folder;
};

void TestXlsxSaving::savesAWorkbookWithoutStyles_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("stylesAdded");

    const Edit format = [](Workbook& workbook) {
        workbook.changeFormat(0, {0, 0, 0, 1}, QStringLiteral("Bold"), [](FormatParts& parts, const RangeEdges&) {
            parts.font.bold = true;
            parts.fill = {QStringLiteral("solid"), Qt::yellow, {}};
        });
    };
    const Edit conditionalFormat = [](Workbook& workbook) {
        ConditionalFormat format;
        format.ranges = {{1, 1, 4, 1}};
        format.rule.op = QStringLiteral("greaterThan");
        format.rule.formulas = {QStringLiteral("10")};
        format.rule.format = DifferentialFormat{Qt::red, true, false, {}};
        workbook.setConditionalFormats(0, {format}, QStringLiteral("Highlight"));
    };
    QTest::newRow("a value") << Edit([](Workbook& workbook) {
        workbook.setCellInput(0, 1, 1, QStringLiteral("15"));
    }) << false;
    QTest::newRow("a format") << format << true;
    QTest::newRow("a conditional format") << conditionalFormat << true;
    QTest::newRow("both, in one styles part") << Edit([=](Workbook& workbook) {
        format(workbook);
        conditionalFormat(workbook);
    }) << true;
}

// A workbook without a styles part gets one (with its content type and relationship)
// when a save needs it, and only then.
void TestXlsxSaving::savesAWorkbookWithoutStyles()
{
    QFETCH(Edit, edit);
    QFETCH(bool, stylesAdded);

    const QByteArray budget = Budget(m_folder.path());
    QVERIFY(!ZipReader(budget).contains(QStringLiteral("xl/styles.xml")));
    const auto workbook = Open(budget);
    edit(*workbook);
    const QString path = m_folder.filePath(QStringLiteral("saved.xlsx"));
    workbook->saveToFile(path);
    const QByteArray saved = ReadAll(path);
    const ZipReader zip(saved);
    QCOMPARE(zip.contains(QStringLiteral("xl/styles.xml")), stylesAdded);
    QVERIFY(!zip.contains(QStringLiteral("xl/styles1.xml")));
    QCOMPARE(zip.read(QStringLiteral("[Content_Types].xml")).contains("/xl/styles.xml\" ContentType=\"" + QByteArray(kStylesContentType)),
             stylesAdded);
    QCOMPARE(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("relationships/styles\" Target=\"styles.xml\""),
             stylesAdded);
    const auto reread = Open(saved);
    QCOMPARE(reread->formatParts(0, 0, 1).font.bold, workbook->formatParts(0, 0, 1).font.bold);
    QCOMPARE(reread->formatParts(0, 0, 1).fill, workbook->formatParts(0, 0, 1).fill);
    QCOMPARE(reread->sheet(0).conditionalFormats().size(), workbook->sheet(0).conditionalFormats().size());
    if (stylesAdded && !reread->sheet(0).conditionalFormats().empty())
        QCOMPARE(reread->sheet(0).conditionalFormats().front().rule.format, workbook->sheet(0).conditionalFormats().front().rule.format);
    QCOMPARE(reread->displayText(0, 5, 1), workbook->displayText(0, 5, 1));
}

void TestXlsxSaving::savesInTheFormatOfTheExtension_data()
{
    QTest::addColumn<QByteArray>("xlsx");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<bool>("macrosKept");

    const QByteArray macros = OtherProgram("xlsxwriter-macros.xlsm");
    const QByteArray workbook = OtherProgram("xlsxwriter-formulas.xlsx");
    QTest::newRow("macros kept") << macros << "xlsm" << FileFormat::MacroWorkbook << true;
    QTest::newRow("macros left out of a workbook") << macros << "xlsx" << FileFormat::Workbook << false;
    QTest::newRow("macros left out of a template") << macros << "XLTX" << FileFormat::Template << false;
    QTest::newRow("a template saved as a workbook") << OtherProgram("openpyxl-template.xltx") << "xlsx" << FileFormat::Workbook << false;
    QTest::newRow("a workbook saved as a template") << workbook << "xltx" << FileFormat::Template << false;
    QTest::newRow("a workbook saved as one with macros") << workbook << "xltm" << FileFormat::MacroTemplate << false;
}

// The main part gets the content type of the extension's format; a format without macros
// leaves the macro project out (with its relationship and content type), one with them
// keeps it byte for byte.
void TestXlsxSaving::savesInTheFormatOfTheExtension()
{
    QFETCH(QByteArray, xlsx);
    QFETCH(QString, extension);
    QFETCH(FileFormat, format);
    QFETCH(bool, macrosKept);

    const QString project = QStringLiteral("xl/vbaProject.bin");
    Workbook workbook;
    workbook.loadFromXlsxData(xlsx, QStringLiteral("fixture"));
    const QString path = m_folder.filePath(QStringLiteral("saved.") + extension);
    workbook.saveToFile(path);
    const QByteArray saved = ReadAll(path);
    const ZipReader zip(saved);
    const QByteArray types = zip.read(QStringLiteral("[Content_Types].xml"));
    QVERIFY2(types.contains("PartName=\"/xl/workbook.xml\" ContentType=\"" + MainPartContentType(format).toUtf8() + '"'),
             types.constData());
    QCOMPARE(zip.contains(project), macrosKept);
    if (macrosKept)
        QCOMPARE(zip.read(project), ZipReader(xlsx).read(project));
    QCOMPARE(types.contains(kMacroProjectContentType), macrosKept);
    QCOMPARE(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("vbaProject"), macrosKept);
    Workbook reread;
    reread.loadFromFile(path);
    QCOMPARE(reread.fileFormat(), format);
    QCOMPARE(reread.hasMacros(), macrosKept);
    // Saved again in the same format without edits, it is the same file.
    QCOMPARE(reread.saveToXlsxData(), saved);
}

QTEST_GUILESS_MAIN(TestXlsxSaving)
#include "tst_xlsxsaving.moc"
