// What saving keeps of what the model holds without knowing all of it: array formulas
// and their dynamic-array metadata, the attributes of formulas (shared ones, "aca", "ca",
// data tables), macros; what it adds when the file lacks it (a styles part); the format
// that the extension names. Array formulas and data tables change only as a whole.
#include "GeneratedWorkbook.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/CellClipboard.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XlsxPackage.h"
#include "spreadsheet/xlsx/ZipContainer.h"
#include "tools/demo-package/generator/Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <sstream>

using namespace spreadsheet;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray HandmadeFormulas()
{
    return ZippedFolder(QStringLiteral(SPREADSHEET_DATA "/handmade-formulas"));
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
    LoadFromXlsxData(*workbook, xlsx, QStringLiteral("fixture.xlsx"));
    return workbook;
}

std::pair<int, int> At(const QString& reference)
{
    int row = -1, column = -1;
    ParseCellReference(reference, row, column);
    return {row, column};
}

// The <c> element of a cell in the first sheet's part, as written; "" when there is none.
QByteArray CellElement(const QByteArray& xlsx, const QString& reference, const char* child = nullptr)
{
    pugi::xml_document document;
    const QByteArray sheet = ZipReader(xlsx).read(QStringLiteral("xl/worksheets/sheet1.xml"));
    document.load_buffer(sheet.constData(), std::size_t(sheet.size()));
    pugi::xml_node c = document.document_element().child("sheetData").find_child([&](pugi::xml_node row) {
        return row.find_child_by_attribute("c", "r", qPrintable(reference));
    });
    c = c.find_child_by_attribute("c", "r", qPrintable(reference));
    const pugi::xml_node node = child ? c.child(child) : c;
    if (!node)
        return {};
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// The parts whose bytes differ between two containers.
QStringList ChangedParts(const QByteArray& before, const QByteArray& after, const QStringList& names)
{
    const ZipReader a(before), b(after);
    QStringList changed;
    for (const QString& name : names) {
        if (a.contains(name) != b.contains(name) || (a.contains(name) && a.read(name) != b.read(name)))
            changed << name;
    }
    return changed;
}

using Edit = std::function<void(Workbook&)>;

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(FileFormat)

class TestXlsxSaving : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void keepsArrayFormulas_data();
    void keepsArrayFormulas();
    void keepsWhatFormulasHoldBeyondTheModel();
    void movesFormulasOfSeveralCellsWhole();
    void changesArrayFormulasOnlyWhole();
    void savesAWorkbookWithoutStyles_data();
    void savesAWorkbookWithoutStyles();
    void savesInTheFormatOfTheExtension_data();
    void savesInTheFormatOfTheExtension();

private:
    QTemporaryDir m_folder;
};

void TestXlsxSaving::keepsArrayFormulas_data()
{
    QTest::addColumn<QByteArray>("xlsx");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("made by hand") << HandmadeFormulas() << "A1" << "2" << "E7:E9" << "A1:A3*10" << QStringList{"20", "20", "30"};
    QTest::newRow("XlsxWriter") << OtherProgram("xlsxwriter-arrays.xlsx") << "A14" << "5" << "B10:B12" << "A14:A16*2"
                                << QStringList{"10", "4", "6"};
    QTest::newRow("XlsxWriter, lengths of texts") << OtherProgram("xlsxwriter-arrays.xlsx") << "A17" << "x" << "D10:D12"
                                                  << "LEN(A17:A19)" << QStringList{"1", "2", "3"};
    QTest::newRow("XlsxWriter, a dynamic array") << OtherProgram("xlsxwriter-arrays.xlsx") << "A14" << "5" << "F10:F12"
                                                 << "A14:A16*3" << QStringList{"15", "6", "9"};
}

// An edit of an input recalculates the array over all its cells; saved, the array stays
// one (its first cell's formula element as it was, with the cell's dynamic-array "cm"),
// its other cells have values only, and nothing but the sheet's part changes.
void TestXlsxSaving::keepsArrayFormulas()
{
    QFETCH(QByteArray, xlsx);
    QFETCH(QString, cell);
    QFETCH(QString, input);
    QFETCH(QString, range);
    QFETCH(QString, formula);
    QFETCH(QStringList, shown);

    CellRange cells;
    QVERIFY(ParseRangeReference(range, cells));
    const auto workbook = Open(xlsx);
    workbook->setCellInput(0, At(cell).first, At(cell).second, input);
    const QByteArray saved = SaveToXlsxData(*workbook);
    const auto reread = Open(saved);
    QStringList values;
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
        for (int column = cells.firstColumn; column <= cells.lastColumn; ++column) {
            QCOMPARE(reread->formulaRange(0, row, column), cells);
            QCOMPARE(reread->cellInput(0, row, column), u'=' + formula);
            values << reread->displayText(0, row, column);
            if (row > cells.firstRow)
                QCOMPARE(CellElement(saved, CellReference(row, column), "f"), QByteArray());
        }
    }
    QCOMPARE(values, shown);
    const QString first = CellReference(cells.firstRow, cells.firstColumn);
    QCOMPARE(CellElement(saved, first, "f"), CellElement(xlsx, first, "f"));
    QCOMPARE(ZipReader(saved).read(QStringLiteral("xl/worksheets/sheet1.xml")).contains("cm=\"1\""),
             ZipReader(xlsx).read(QStringLiteral("xl/worksheets/sheet1.xml")).contains("cm=\"1\""));
    QCOMPARE(ChangedParts(xlsx, saved, {"[Content_Types].xml", "xl/_rels/workbook.xml.rels", "xl/workbook.xml", "xl/metadata.xml"}),
             QStringList{});
}

// Cells whose format changes are written anew, and cells whose value the calculation
// changes; their formulas stay as the file has them, with what the model does not know.
void TestXlsxSaving::keepsWhatFormulasHoldBeyondTheModel()
{
    const QByteArray xlsx = HandmadeFormulas();
    const auto workbook = Open(xlsx);
    workbook->changeFormat(0, {0, 0, 13, 6}, QStringLiteral("Bold"), [](FormatParts& parts, const RangeEdges&) {
        parts.font.bold = true;
    });
    workbook->setCellInput(0, 1, 0, QStringLiteral("4"));   // A2: C2, D2, E8, G2 change
    const QByteArray saved = SaveToXlsxData(*workbook);
    // A shared formula's first cell and another, an array with "aca", a volatile formula
    // with "ca", an array's first cell and a data table's.
    for (const QString cell : {"C1", "C2", "D3", "G2", "G3", "E7", "B13"}) {
        QVERIFY2(!CellElement(xlsx, cell, "f").isEmpty(), qPrintable(cell));
        QCOMPARE(CellElement(saved, cell, "f"), CellElement(xlsx, cell, "f"));
        QVERIFY(CellElement(saved, cell).contains(" s=\""));
    }
    const auto reread = Open(saved);
    QCOMPARE(reread->displayText(0, 1, 2), QStringLiteral("8"));      // C2 = A2*2
    QCOMPARE(reread->displayText(0, 1, 3), QStringLiteral("5"));      // D2 = $A$1+A2
    QCOMPARE(reread->displayText(0, 7, 4), QStringLiteral("40"));     // E8 of A1:A3*10
    QCOMPARE(reread->cellInput(0, 12, 1), QStringLiteral("=TABLE(,A12)"));
    QVERIFY(reread->isDataTable(0, 13, 1));
}

// Shared formulas are read for each of their cells, and rows inserted above move every
// formula: shared ones written out cell by cell, an array formula and a data table whole,
// with the data table's input cell. Cells moved and then calculated anew keep what their
// formulas hold beyond the model ("aca", "ca").
void TestXlsxSaving::movesFormulasOfSeveralCellsWhole()
{
    const auto workbook = Open(HandmadeFormulas());
    QCOMPARE(workbook->formula(0, 2, 2), QStringLiteral("A3*2"));
    QCOMPARE(workbook->formula(0, 2, 3), QStringLiteral("$A$1+A3"));
    workbook->insertOrDelete(0, {true, 0, 1});
    workbook->setCellInput(0, 3, 0, QStringLiteral("4"));   // A4, formerly A3: C4, D4, E10, G3, G4 change
    const QByteArray saved = SaveToXlsxData(*workbook);
    QCOMPARE(CellElement(saved, QStringLiteral("C4"), "f"), QByteArray("<f>A4*2</f>"));
    QCOMPARE(CellElement(saved, QStringLiteral("D4"), "f"), QByteArray("<f>$A$2+A4</f>"));
    QCOMPARE(CellElement(saved, QStringLiteral("E8"), "f"), QByteArray("<f t=\"array\" ref=\"E8:E10\">A2:A4*10</f>"));
    QCOMPARE(CellElement(saved, QStringLiteral("G3"), "f"), QByteArray("<f t=\"array\" ref=\"G3\" aca=\"1\">SUM(A2:A4*2)</f>"));
    QCOMPARE(CellElement(saved, QStringLiteral("G4"), "f"), QByteArray("<f ca=\"1\">A4+RAND()*0</f>"));
    QCOMPARE(CellElement(saved, QStringLiteral("B14"), "f"),
             QByteArray("<f t=\"dataTable\" ref=\"B14:B15\" dt2D=\"0\" dtr=\"0\" r1=\"A13\"/>"));
    const auto reread = Open(saved);
    QCOMPARE(reread->formulaRange(0, 9, 4), (CellRange{7, 4, 9, 4}));
    QCOMPARE(reread->displayText(0, 9, 4), QStringLiteral("40"));
    QCOMPARE(reread->displayText(0, 3, 2), QStringLiteral("8"));
    QCOMPARE(reread->cellInput(0, 14, 1), QStringLiteral("=TABLE(,A13)"));
}

// Editing part of an array formula or a data table is refused, as spreadsheet programs
// refuse it; all of its cells together are cleared or replaced, or it is entered anew.
void TestXlsxSaving::changesArrayFormulasOnlyWhole()
{
    const auto workbook = Open(HandmadeFormulas());
    QUndoStack& undo = *workbook->undoStack();
    const auto refused = [&](const std::function<void()>& edit, const QString& cells) {
        const int steps = undo.count();
        try {
            edit();
            QFAIL("not refused");
        } catch (const SpreadsheetError& error) {
            QVERIFY2(error.message().contains(cells), qPrintable(error.message()));
        }
        QCOMPARE(undo.count(), steps);
    };
    refused([&] { workbook->setCellInput(0, 7, 4, QStringLiteral("1")); }, QStringLiteral("array formula in E7:E9"));
    refused([&] { workbook->setCellInputs(0, {{6, 4, {}}, {7, 4, {}}}, QStringLiteral("Clear")); }, QStringLiteral("E7:E9"));
    refused([&] { workbook->setCellInput(0, 13, 1, QStringLiteral("1")); }, QStringLiteral("data table in B13:B14"));
    refused([&] { workbook->insertOrDelete(0, {true, 7, 1}); }, QStringLiteral("E7:E9"));
    refused([&] { workbook->insertOrDelete(0, {true, 13, -1}); }, QStringLiteral("B13:B14"));
    refused([&] { workbook->sortRows(0, {6, 4, 8, 4}, 4, SortOrder::Descending); }, QStringLiteral("E7:E9"));
    refused([&] { workbook->setArrayFormula(0, {7, 4, 8, 4}, QStringLiteral("1")); }, QStringLiteral("E7:E9"));
    refused([&] { workbook->moveCells(0, {6, 4, 7, 4}, 0, 20, 4); }, QStringLiteral("E7:E9"));
    refused([&] { workbook->moveCells(0, {12, 1, 13, 1}, 0, 20, 1); }, QStringLiteral("data table in B13:B14"));
    refused([&] { workbook->moveCells(0, {11, 0, 11, 0}, 0, 20, 0); }, QStringLiteral("the data table in B13:B14 reads them"));
    // A paste over part of the data table is refused; a copy of it pastes its values.
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, PasteCells(*workbook, 0, {13, 1, 13, 1}, CopyCells(*workbook, 0, {0, 0, 0, 0}), PasteKind::All));
    QCOMPARE(workbook->cellInput(0, 13, 1), QStringLiteral("=TABLE(,A12)"));
    PasteCells(*workbook, 0, {20, 1, 20, 1}, CopyCells(*workbook, 0, {12, 1, 13, 1}), PasteKind::All);
    QCOMPARE(workbook->cellInput(0, 20, 1), QStringLiteral("10"));
    QCOMPARE(workbook->cellInput(0, 21, 1), QStringLiteral("12"));

    // Cleared whole, and back with undo.
    workbook->setCellInputs(0, {{6, 4, {}}, {7, 4, {}}, {8, 4, {}}}, QStringLiteral("Clear"));
    QVERIFY(workbook->sheet(0).cell(7, 4) == nullptr);
    undo.undo();
    QCOMPARE(workbook->formulaRange(0, 8, 4), (CellRange{6, 4, 8, 4}));
    QCOMPARE(workbook->displayText(0, 8, 4), QStringLiteral("30"));
    // Replaced whole by cells of their own, and entered anew over a larger range.
    workbook->setCellInputs(0, {{6, 4, "1"}, {7, 4, "=A2"}, {8, 4, "x"}}, QStringLiteral("Paste"));
    QCOMPARE(workbook->formulaRange(0, 7, 4), CellRange{});
    QCOMPARE(workbook->displayText(0, 7, 4), QStringLiteral("2"));
    workbook->setArrayFormula(0, {6, 4, 9, 4}, QStringLiteral("A1:A3*100"));
    QCOMPARE(workbook->displayText(0, 8, 4), QStringLiteral("300"));
    QCOMPARE(workbook->displayText(0, 9, 4), QStringLiteral("#N/A"));
    const auto reread = Open(SaveToXlsxData(*workbook));
    QCOMPARE(reread->formulaRange(0, 9, 4), (CellRange{6, 4, 9, 4}));
    QCOMPARE(reread->displayText(0, 7, 4), QStringLiteral("200"));
}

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
    SaveToFile(*workbook, path);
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
    LoadFromXlsxData(workbook, xlsx, QStringLiteral("fixture"));
    const QString path = m_folder.filePath(QStringLiteral("saved.") + extension);
    SaveToFile(workbook, path);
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
    LoadFromFile(reread, path);
    QCOMPARE(reread.fileFormat(), format);
    QCOMPARE(reread.hasMacros(), macrosKept);
    // Saved again in the same format without edits, it is the same file.
    QCOMPARE(SaveToXlsxData(reread), saved);
}

QTEST_GUILESS_MAIN(TestXlsxSaving)
#include "tst_xlsxsaving.moc"
