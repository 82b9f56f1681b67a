// Calculation: formulas are recalculated after an edit, dependents included; what the
// engine cannot evaluate keeps its cached value, marked stale; ranges are read by their
// used cells; circular references show 0 and are reported; formulas a file leaves to
// calculate are calculated on load.
#include "GeneratedWorkbook.h"
#include "LibreOffice.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <array>
#include <map>
#include <memory>
#include <vector>

using namespace spreadsheet;

namespace {

// A cell of a fixture: where, what the user typed, and for a formula the value the
// file caches for it.
struct FixtureCell {
    int sheet;
    const char* reference;
    QString input;
    QString cached;
};
using Fixture = std::vector<FixtureCell>;
// Values as a sheet shows them: "12.5", "TRUE", "text", "#DIV/0!", "" for empty, of
// cells of Sheet1 or, written "1:B2", of 'Other Sheet'.
using Shown = std::vector<std::pair<const char*, QString>>;   // cell -> value shown

void Locate(const char* reference, int& row, int& column)
{
    QVERIFY2(ParseCellReference(QString::fromLatin1(reference), row, column), reference);
}

// A cell of a worksheet part: the value, with the formula when there is one.
QByteArray CellXml(const char* reference, const CellValue& value, const QString& formula)
{
    const auto escaped = [](const QString& text) { return text.toHtmlEscaped().toUtf8(); };
    const QByteArray f = formula.isEmpty() ? QByteArray() : "<f>" + escaped(formula) + "</f>";
    const QByteArray r = QByteArray("<c r=\"") + reference + '"';
    switch (value.type) {
    case CellType::Empty: return r + '>' + f + "</c>";
    case CellType::Number: return r + '>' + f + "<v>" + QByteArray::number(value.number, 'g', 17) + "</v></c>";
    case CellType::Boolean: return r + " t=\"b\">" + f + "<v>" + (value.number != 0 ? "1" : "0") + "</v></c>";
    case CellType::Error: return r + " t=\"e\">" + f + "<v>" + escaped(ErrorCode(value.error)) + "</v></c>";
    case CellType::Text:
        return formula.isEmpty() ? r + " t=\"inlineStr\"><is><t>" + escaped(value.text) + "</t></is></c>"
                                 : r + " t=\"str\">" + f + "<v>" + escaped(value.text) + "</v></c>";
    }
    return {};
}

// The fixture as an xlsx file of the sheets "Sheet1" and "Other Sheet", with the
// workbook-wide name "Rate" for Sheet1!$A$1.
QByteArray FixtureXlsx(const Fixture& fixture)
{
    std::array<std::map<int, std::map<int, QByteArray>>, 2> sheets;   // row -> column -> <c>
    for (const FixtureCell& cell : fixture) {
        int row = 0, column = 0;
        Locate(cell.reference, row, column);
        CellValue value;
        QString formula;
        ParseCellInput(cell.input, value, formula);
        if (!formula.isEmpty()) {
            QString none;
            ParseCellInput(cell.cached, value, none);
        }
        sheets.at(std::size_t(cell.sheet))[row][column] = CellXml(cell.reference, value, formula);
    }
    const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml";
    std::map<QString, QByteArray> parts{
        {QStringLiteral("[Content_Types].xml"), declaration +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType=")" + contentType + R"(.sheet.main+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + contentType + R"(.worksheet+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" + contentType + R"(.worksheet+xml"/>)"
            R"(<Override PartName="/xl/styles.xml" ContentType=")" + contentType + R"(.styles+xml"/>)"
            R"(</Types>)"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), declaration +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type=")" + relationships + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId2" Type=")" + relationships + R"(/styles" Target="styles.xml"/>)"
            R"(<Relationship Id="rId3" Type=")" + relationships + R"(/worksheet" Target="worksheets/sheet2.xml"/>)"
            R"(</Relationships>)"},
        {QStringLiteral("xl/workbook.xml"), declaration +
            R"(<workbook xmlns=")" + main + R"(" xmlns:r=")" + relationships + R"(">)"
            R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>)"
            R"(<sheet name="Other Sheet" sheetId="2" r:id="rId3"/></sheets>)"
            R"(<definedNames><definedName name="Rate">Sheet1!$A$1</definedName></definedNames></workbook>)"},
    };
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        QByteArray xml = declaration + R"(<worksheet xmlns=")" + main + R"("><sheetData>)";
        for (const auto& [row, cells] : sheets[i]) {
            xml += "<row r=\"" + QByteArray::number(row + 1) + "\">";
            for (const auto& [column, cell] : cells)
                xml += cell;
            xml += "</row>";
        }
        parts[QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)] = xml + "</sheetData></worksheet>";
    }
    return ReplaceZipParts(BlankXlsx(), parts);
}

QString ShownValue(const CellValue& value)
{
    switch (value.type) {
    case CellType::Empty: return {};
    case CellType::Number: return QString::number(value.number, 'g', 15);
    case CellType::Boolean: return value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Text: return value.text;
    case CellType::Error: return ErrorCode(value.error);
    }
    return {};
}

// An xlsx file as the user opens it: into a workbook with a Calculator.
std::unique_ptr<Workbook> OpenXlsx(const QByteArray& xlsx)
{
    auto workbook = std::make_unique<Workbook>();
    new Calculator(workbook.get());
    LoadFromXlsxData(*workbook, xlsx, QStringLiteral("fixture.xlsx"));
    return workbook;
}

std::unique_ptr<Workbook> Open(const Fixture& fixture)
{
    return OpenXlsx(FixtureXlsx(fixture));
}

// A workbook of data/other-programs.
QByteArray OtherProgramsXlsx(const QString& name)
{
    QFile file(QStringLiteral(SPREADSHEET_DATA "/other-programs/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ShownAt(const Workbook& workbook, int sheet, const char* reference)
{
    int row = 0, column = 0;
    Locate(reference, row, column);
    return ShownValue(workbook.value(sheet, row, column));
}

void Edit(Workbook& workbook, int sheet, const char* reference, const QString& input)
{
    int row = 0, column = 0;
    Locate(reference, row, column);
    workbook.setCellInput(sheet, row, column, input);
}

// The values shown in the cells of `expected`, in its order.
QStringList ShownIn(const Workbook& workbook, const Shown& expected)
{
    QStringList shown;
    for (const auto& [reference, value] : expected) {
        const bool other = QByteArray(reference).startsWith("1:");
        shown.append(ShownAt(workbook, other ? 1 : 0, other ? reference + 2 : reference));
    }
    return shown;
}

QStringList Values(const Shown& expected)
{
    QStringList values;
    for (const auto& entry : expected)
        values.append(entry.second);
    return values;
}

// The cells with stale results, named as in Shown, by sheet, row and column.
QStringList StaleCells(const Workbook& workbook)
{
    QStringList cells;
    for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
        for (const Row& row : workbook.sheet(sheet).rows()) {
            for (const Cell& cell : row.cells) {
                if (workbook.hasStaleResult(sheet, row.index, cell.column))
                    cells.append((sheet == 1 ? QStringLiteral("1:") : QString()) + CellReference(row.index, cell.column));
            }
        }
    }
    return cells;
}

// Every fixture cell shows its cached (or constant) value.
void VerifyCachedValues(const Workbook& workbook, const Fixture& fixture)
{
    for (const FixtureCell& cell : fixture) {
        const QString expected = cell.input.startsWith(u'=') ? cell.cached : cell.input;
        QCOMPARE(ShownAt(workbook, cell.sheet, cell.reference), expected);
    }
}

// A row of a table of edits: a fixture, the cell edited and the input, the values shown
// then.
struct EditRow {
    Fixture fixture;
    int sheet;
    QString cell;
    QString input;
    Shown expected;
};

void AddEditColumns()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("input");
    QTest::addColumn<Shown>("expected");
}

EditRow FetchEdit()
{
    QFETCH(Fixture, fixture);
    QFETCH(int, sheet);
    QFETCH(QString, cell);
    QFETCH(QString, input);
    QFETCH(Shown, expected);
    return {fixture, sheet, cell, input, expected};
}

// Opens the fixture, edits the cell and compares the values shown; undo then brings the
// dependents back with the edit, and redo brings the edit's values back.
void VerifyEdit(const EditRow& edit)
{
    const auto workbook = Open(edit.fixture);
    Edit(*workbook, edit.sheet, edit.cell.toLatin1().constData(), edit.input);
    QCOMPARE(ShownIn(*workbook, edit.expected), Values(edit.expected));
    workbook->undoStack()->undo();
    VerifyCachedValues(*workbook, edit.fixture);
    workbook->undoStack()->redo();
    QCOMPARE(ShownIn(*workbook, edit.expected), Values(edit.expected));
}

// A1 -> B1 -> C1 on Sheet1.
const Fixture Chain{
    {0, "A1", "1", {}},
    {0, "B1", "=A1*2", "2"},
    {0, "C1", "=B1+1", "3"},
};

// A1 -> B1, a function the engine lacks -> C1; A1 -> D1.
const Fixture Lacking{
    {0, "A1", "1", {}},
    {0, "B1", "=FROBNICATE(A1)", "42"},
    {0, "C1", "=B1*2", "84"},
    {0, "D1", "=A1+1", "2"},
};

// Edits of Sheet1's cells, one undo step each: cell -> input.
using Edits = Shown;

} // namespace

Q_DECLARE_METATYPE(Fixture)
Q_DECLARE_METATYPE(Shown)

class TestCalculation : public QObject {
    Q_OBJECT

private slots:
    void recalculatesAfterAnEdit_data();
    void recalculatesAfterAnEdit();
    void readsRangesByTheirUsedCells_data();
    void readsRangesByTheirUsedCells();
    void reportsCircularReferences_data();
    void reportsCircularReferences();
    void reportsOncePerEdit();
    void findsCirclesThroughIndirect();
    void showsCachedValuesUntilAnEdit();
    void undoAndRedoRecalculate();
    void recalculatesALargeWorkbook();
    void marksResultsItCannotRecalculate_data();
    void marksResultsItCannotRecalculate();
    void calculatesWhatTheFileLeavesOnLoad_data();
    void calculatesWhatTheFileLeavesOnLoad();
    void evaluatesArrayFormulas();
    void fillsTheCellsOfArrayFormulas_data();
    void fillsTheCellsOfArrayFormulas();
    void marksDataTablesStaleWhenTheirCellsChange_data();
    void marksDataTablesStaleWhenTheirCellsChange();
    void evaluatesLongChainsOfOperators_data();
    void evaluatesLongChainsOfOperators();
    void savedFileAsksToRecalculateStaleResults_data();
    void savedFileAsksToRecalculateStaleResults();
    void staleResultsSurviveSavingAndOpening();
};

void TestCalculation::recalculatesAfterAnEdit_data()
{
    AddEditColumns();

    QTest::newRow("chain") << Chain << 0 << "A1" << "5" << Shown{{"B1", "10"}, {"C1", "11"}};
    QTest::newRow("edited formula") << Chain << 0 << "B1" << "=A1*3" << Shown{{"B1", "3"}, {"C1", "4"}};
    QTest::newRow("formula becomes a constant") << Chain << 0 << "B1" << "7" << Shown{{"C1", "8"}};
    QTest::newRow("cleared precedent") << Chain << 0 << "A1" << "" << Shown{{"B1", "0"}, {"C1", "1"}};
    QTest::newRow("sum over a range")
        << Fixture{{0, "A1", "1", {}}, {0, "A2", "2", {}}, {0, "A3", "3", {}}, {0, "A4", "=SUM(A1:A3)", "6"},
                   {0, "B1", "=SUM(A:A)", "12"}}
        << 0 << "A2" << "20" << Shown{{"A4", "24"}, {"B1", "48"}};
    QTest::newRow("dependent on another sheet")
        << Fixture{{0, "A1", "1", {}}, {1, "B2", "=Sheet1!A1*100", "100"}, {0, "B1", "='Other Sheet'!B2+1", "101"}}
        << 0 << "A1" << "2" << Shown{{"1:B2", "200"}, {"B1", "201"}};
    QTest::newRow("division by zero")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=10/A1", "10"}, {0, "C1", "=B1+1", "11"}, {0, "D1", "=SUM(B1,1)", "11"}}
        << 0 << "A1" << "0" << Shown{{"B1", "#DIV/0!"}, {"C1", "#DIV/0!"}, {"D1", "#DIV/0!"}};
    QTest::newRow("error the engine has no code for")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=A1+1", "2"}}
        << 0 << "A1" << "#N/A" << Shown{{"B1", "#N/A"}};
    QTest::newRow("defined name")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=Rate*2", "2"}, {1, "A1", "=SUM(Rate,Sheet1!B1)", "3"}}
        << 0 << "A1" << "3" << Shown{{"B1", "6"}, {"1:A1", "9"}};
    QTest::newRow("unknown name") << Chain << 0 << "B1" << "=Nonesuch+1" << Shown{{"B1", "#NAME?"}, {"C1", "#NAME?"}};
    QTest::newRow("unknown function keeps its cached value")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=FROBNICATE(A1)", "42"}, {0, "C1", "=B1+A1", "43"}}
        << 0 << "A1" << "2" << Shown{{"B1", "42"}, {"C1", "44"}};
    QTest::newRow("rounding")
        << Fixture{{0, "A1", "1.4", {}}, {0, "B1", "=ROUND(A1,0)", "1"}, {0, "C1", "=B1*10", "10"}}
        << 0 << "A1" << "2.6" << Shown{{"B1", "3"}, {"C1", "30"}};
    QTest::newRow("average skips text")
        << Fixture{{0, "A1", "1", {}}, {0, "A2", "text", {}}, {0, "B1", "=AVERAGE(A1:A3)", "1"}}
        << 0 << "A1" << "3" << Shown{{"B1", "3"}};
    QTest::newRow("newer function")
        << Fixture{{0, "A1", "a", {}}, {0, "B1", "=_xlfn.IFNA(A1,\"b\")", "a"}}
        << 0 << "A1" << "c" << Shown{{"B1", "c"}};
    QTest::newRow("percent and array constants")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=A1%", "0.01"}, {0, "C1", "=SUM({1,2})+A1", "4"}}
        << 0 << "A1" << "2" << Shown{{"B1", "0.02"}, {"C1", "5"}};
    QTest::newRow("lookup")
        << Fixture{{0, "A1", "2", {}}, {0, "B1", "one", {}}, {0, "B2", "two", {}},
                   {0, "C1", "=INDEX(B:B,A1)&\"!\"", "two!"}, {0, "D1", "=MATCH(\"o*\",B1:B2,0)+A1", "3"}}
        << 0 << "A1" << "1" << Shown{{"C1", "one!"}, {"D1", "2"}};
    QTest::newRow("text")
        << Fixture{{0, "A1", "Plum", {}}, {0, "B1", "=A1&\"s\"", "Plums"}, {0, "C1", "=LEN(B1)", "5"},
                   {0, "D1", "=IF(C1>5,\"long\",\"short\")", "short"}}
        << 0 << "A1" << "Apricot" << Shown{{"B1", "Apricots"}, {"C1", "8"}, {"D1", "long"}};
    QTest::newRow("booleans")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=A1>1", "FALSE"}, {0, "C1", "=B1", "FALSE"},
                   {0, "D1", "=(A1>1)", "FALSE"}}
        << 0 << "A1" << "2" << Shown{{"B1", "TRUE"}, {"C1", "TRUE"}, {"D1", "TRUE"}};
    QTest::newRow("boolean constant")
        << Fixture{{0, "A1", "TRUE", {}}, {0, "B1", "=A1", "TRUE"}, {0, "C1", "=A1+1", "2"}}
        << 0 << "A1" << "FALSE" << Shown{{"B1", "FALSE"}, {"C1", "1"}};
}

void TestCalculation::recalculatesAfterAnEdit()
{
    VerifyEdit(FetchEdit());
}

// Whole rows, columns and sheets cost what their used cells cost (a 60 s freeze or a
// hang would show as the test not ending) and give the answers of the whole ranges.
void TestCalculation::readsRangesByTheirUsedCells_data()
{
    AddEditColumns();

    const Fixture column{{0, "A1", "1", {}}, {0, "A2", "2", {}}, {0, "A3", "three", {}},
                         {0, "B1", "=SUM(A:A)", "3"}, {0, "C1", "=COUNTA(A:A)", "3"},
                         {0, "D1", "=SUBTOTAL(109,A:A)", "3"}};
    QTest::newRow("whole column") << column << 0 << "A2" << "20" << Shown{{"B1", "21"}, {"C1", "3"}, {"D1", "21"}};
    QTest::newRow("whole column grown by an edit")
        << column << 0 << "A1000" << "10" << Shown{{"B1", "13"}, {"C1", "4"}, {"D1", "13"}};
    // Its undo replaces it again, and E1 follows.
    Fixture replaced = column;
    replaced.push_back({0, "E1", "=B1*2", "6"});
    QTest::newRow("formula over a whole column replaced")
        << replaced << 0 << "B1" << "=COUNTA(A:A)+SUM(2:3)" << Shown{{"B1", "5"}, {"E1", "10"}};
    QTest::newRow("range written last to first")
        << Fixture{{0, "A1", "1", {}}, {0, "A2", "2", {}}, {0, "B1", "=SUM(A3:A1)", "3"}, {0, "C1", "=B1*2", "6"}}
        << 0 << "B1" << "=SUM(A2:A1)*10" << Shown{{"B1", "30"}, {"C1", "60"}};
    const Fixture row{{0, "A1", "1", {}}, {0, "B1", "2", {}}, {0, "A2", "=SUM(1:1)", "3"}, {0, "B2", "=COUNTA(1:1)", "2"}};
    QTest::newRow("whole row") << row << 0 << "B1" << "20" << Shown{{"A2", "21"}, {"B2", "2"}};
    QTest::newRow("whole row grown by an edit") << row << 0 << "XFD1" << "4" << Shown{{"A2", "7"}, {"B2", "3"}};
    const Fixture sheet{{0, "A1", "=SUM(A2:XFD1048576)", "6"}, {0, "A2", "1", {}}, {0, "B3", "2", {}}, {0, "C4", "3", {}}};
    QTest::newRow("A2:XFD1048576") << sheet << 0 << "B3" << "5" << Shown{{"A1", "9"}};
    QTest::newRow("A2:XFD1048576 grown to its corner") << sheet << 0 << "XFD1048576" << "4" << Shown{{"A1", "10"}};
    QTest::newRow("used cells in far corners")
        << Fixture{{0, "A1", "1", {}}, {0, "XFD1048576", "2", {}}, {1, "A1", "=SUM(Sheet1!A1:XFD1048576)", "3"}}
        << 0 << "XFD1" << "4" << Shown{{"1:A1", "7"}};
    QTest::newRow("ranges on another sheet")
        << Fixture{{1, "A1", "5", {}}, {1, "A2", "6", {}}, {0, "A1", "=SUM('Other Sheet'!A:A)", "11"},
                   {0, "B1", "=COUNTA('Other Sheet'!2:2)", "1"}}
        << 1 << "A2" << "" << Shown{{"A1", "5"}, {"B1", "0"}};
    QTest::newRow("range beyond the used area")
        << Fixture{{0, "A1", "1", {}}, {0, "A2", "2", {}}, {0, "B1", "=SUM(A100:A200)", "0"},
                   {0, "C1", "=COUNTA(A100:B200)", "0"}, {0, "D1", "=SUBTOTAL(109,A100:A200)", "0"}}
        << 0 << "A150" << "7" << Shown{{"B1", "7"}, {"C1", "1"}, {"D1", "7"}};
    // SUM stops at the first error of its range's cells, row by row, whatever their layout.
    QTest::newRow("first error in the range's order")
        << Fixture{{0, "A1", "1", {}}, {0, "XFD1", "#NAME?", {}}, {0, "A2", "#DIV/0!", {}},
                   {0, "B2", "2", {}}, {0, "A3", "3", {}}, {0, "C5", "=SUM(1:3)", "#NAME?"}}
        << 0 << "A1" << "2" << Shown{{"C5", "#NAME?"}};
    // Functions that count empty cells or positions, or take ranges as a whole; a whole
    // column given where one value is wanted is the cell in the formula's row.
    QTest::newRow("ranges read whole")
        << Fixture{{0, "A1", "1", {}}, {0, "A2", "2", {}}, {0, "A3", "3", {}},
                   {0, "B1", "=ROWS(A:A)", "1048576"}, {0, "B2", "=COUNTBLANK(A1:A10)", "7"},
                   {0, "B3", "=INDEX(A:A,500)", "0"}, {0, "B4", "=MATCH(3,A:A,0)", "3"},
                   {0, "B5", "=SUM(MMULT(A1:A3,TRANSPOSE(A1:A3)))", "36"}, {0, "B6", "=MAX(A:A)", "3"},
                   {0, "C1", "=A:A", "1"}, {0, "B8", "=SUM(IF(A1>0,A:A,0))", "6"},
                   {0, "B9", "=COUNTIF(A:A,\">1\")", "2"}}
        << 0 << "A1" << "4" << Shown{{"B1", "1048576"}, {"B2", "7"}, {"B3", "0"}, {"B4", "3"}, {"B5", "81"},
                                     {"B6", "4"}, {"C1", "4"}, {"B8", "9"}, {"B9", "3"}};
}

void TestCalculation::readsRangesByTheirUsedCells()
{
    VerifyEdit(FetchEdit());
}

void TestCalculation::reportsCircularReferences_data()
{
    AddEditColumns();
    QTest::addColumn<QString>("circle");   // the cell reported, "" for none

    const Fixture pair{{0, "A1", "=B1", "0"}, {0, "B1", "=A1", "0"}};
    QTest::newRow("two cells") << pair << 0 << "A1" << "=B1+1" << Shown{{"A1", "0"}, {"B1", "0"}} << "Sheet1!A1";
    QTest::newRow("broken") << pair << 0 << "A1" << "5" << Shown{{"A1", "5"}, {"B1", "5"}} << "";
    QTest::newRow("itself")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=A1*2", "2"}}
        << 0 << "A1" << "=A1+1" << Shown{{"A1", "0"}, {"B1", "0"}} << "Sheet1!A1";
    QTest::newRow("through a range")
        << Fixture{{0, "A1", "1", {}}, {0, "A2", "2", {}}, {0, "B1", "=A3*2+1", "1"}}
        << 0 << "A3" << "=SUM(A:A)" << Shown{{"A3", "0"}, {"B1", "1"}} << "Sheet1!A3";
    QTest::newRow("across sheets")
        << Fixture{{0, "A1", "1", {}}, {1, "A1", "=Sheet1!A1+1", "2"}, {0, "B1", "=A1*10", "10"}}
        << 0 << "A1" << "='Other Sheet'!A1" << Shown{{"A1", "0"}, {"1:A1", "0"}, {"B1", "0"}} << "Sheet1!A1";
    QTest::newRow("kept by an edit of its input")
        << Fixture{{0, "A1", "=B1+C1", "0"}, {0, "B1", "=A1", "0"}, {0, "C1", "0", {}}, {0, "D1", "=A1+1", "1"}}
        << 0 << "C1" << "1" << Shown{{"A1", "0"}, {"B1", "0"}, {"D1", "1"}} << "Sheet1!A1";
    QTest::newRow("on a sheet whose name needs quotes")
        << Fixture{{1, "B1", "=A1+Sheet1!C1", "0"}, {1, "A1", "=B1", "0"}, {0, "C1", "0", {}}}
        << 0 << "C1" << "1" << Shown{{"1:A1", "0"}, {"1:B1", "0"}} << "'Other Sheet'!A1";
    QTest::newRow("two circles, one report")
        << Fixture{{0, "A2", "=B2+C1", "0"}, {0, "B2", "=A2", "0"}, {0, "A1", "=B1+C1", "0"}, {0, "B1", "=A1", "0"},
                   {0, "C1", "0", {}}}
        << 0 << "C1" << "1" << Shown{{"A1", "0"}, {"A2", "0"}} << "Sheet1!A1";
    // Formulas in column C that a total in column A reads; sorted by position, the total
    // comes before them.
    const Fixture fan{{0, "C1", "=$E$1", "1"}, {0, "C2", "=$E$1", "1"}, {0, "C3", "=$E$1", "1"},
                      {0, "C4", "=$E$1*2+1", "3"}, {0, "E1", "1", {}}, {0, "A1", "=SUM(C1:C4)", "6"},
                      {0, "B1", "=SUM(C:C)+A1", "12"}};
    QTest::newRow("ranges over many of the formulas")
        << fan << 0 << "E1" << "3" << Shown{{"C4", "7"}, {"A1", "16"}, {"B1", "32"}} << "";
    QTest::newRow("through many cells of a range")
        << fan << 0 << "E1" << "=A1" << Shown{{"C1", "0"}, {"C4", "0"}, {"A1", "0"}, {"E1", "0"}, {"B1", "0"}}
        << "Sheet1!E1";
    QTest::newRow("ranges beside their formulas")
        << Fixture{{0, "A1", "=SUM(B:B)", "3"}, {0, "B1", "1", {}}, {0, "B2", "2", {}}, {0, "A5", "=SUM(A1:A4)", "3"}}
        << 0 << "B2" << "5" << Shown{{"A1", "6"}, {"A5", "6"}} << "";
}

void TestCalculation::reportsCircularReferences()
{
    const EditRow edit = FetchEdit();
    QFETCH(QString, circle);

    const auto workbook = Open(edit.fixture);
    auto* calculator = workbook->findChild<Calculator*>();
    QSignalSpy reports(calculator, &Calculator::circularReference);
    // The report comes after the results are shown.
    QStringList shownWhenReported;
    connect(calculator, &Calculator::circularReference, this,
            [&] { shownWhenReported = ShownIn(*workbook, edit.expected); });
    Edit(*workbook, edit.sheet, edit.cell.toLatin1().constData(), edit.input);
    QCOMPARE(ShownIn(*workbook, edit.expected), Values(edit.expected));
    QCOMPARE(reports.count(), circle.isEmpty() ? 0 : 1);
    if (!circle.isEmpty()) {
        QCOMPARE(reports[0][0].toString(), circle);
        QCOMPARE(shownWhenReported, Values(edit.expected));
    }
}

// An edit of several cells (one undo step) recalculates after each cell and reports once
// when it ends; so do its undo and redo when they keep a circle.
void TestCalculation::reportsOncePerEdit()
{
    const auto workbook = Open({{0, "D1", "1", {}}});
    auto* calculator = workbook->findChild<Calculator*>();
    QSignalSpy reports(calculator, &Calculator::circularReference);
    QUndoStack& undo = *workbook->undoStack();
    undo.beginMacro(QStringLiteral("paste"));
    Edit(*workbook, 0, "A1", "=B1+D1");
    Edit(*workbook, 0, "B1", "=A1");
    Edit(*workbook, 0, "C1", "=C1*2");
    QCOMPARE(reports.count(), 0);
    undo.endMacro();
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports[0][0].toString(), QStringLiteral("Sheet1!B1"));

    Edit(*workbook, 0, "D1", "2");   // keeps the circle of A1 and B1
    QCOMPARE(reports.count(), 2);
    QCOMPARE(reports[1][0].toString(), QStringLiteral("Sheet1!A1"));
    undo.undo();
    QCOMPARE(reports.count(), 3);
    undo.undo();                     // the paste: no circle left
    QCOMPARE(reports.count(), 3);
    QCOMPARE(ShownAt(*workbook, 0, "A1"), QString());
    undo.redo();
    QCOMPARE(reports.count(), 4);
    QCOMPARE(ShownIn(*workbook, {{"A1", "0"}, {"B1", "0"}, {"C1", "0"}}), QStringList({"0", "0", "0"}));
}

// A circle that only INDIRECT closes is found as it is evaluated: its cells show 0 and it
// is reported at every edit, instead of values that grow at each; once INDIRECT leads
// elsewhere, they are calculated again.
void TestCalculation::findsCirclesThroughIndirect()
{
    const auto workbook = Open({{0, "A1", "=INDIRECT(C1)+1", "0"}, {0, "B1", "=A1+1", "0"}, {0, "C1", "B1", {}},
                                {0, "D1", "5", {}}});
    auto* calculator = workbook->findChild<Calculator*>();
    QSignalSpy reports(calculator, &Calculator::circularReference);
    const Shown circle{{"A1", "0"}, {"B1", "0"}};
    for (int edit = 1; edit <= 2; ++edit) {
        Edit(*workbook, 0, "E1", QString::number(edit));
        QCOMPARE(ShownIn(*workbook, circle), Values(circle));
        QCOMPARE(reports.count(), edit);
        QCOMPARE(reports.back()[0].toString(), QStringLiteral("Sheet1!A1"));
    }
    Edit(*workbook, 0, "C1", "D1");
    const Shown broken{{"A1", "6"}, {"B1", "7"}};
    QCOMPARE(ShownIn(*workbook, broken), Values(broken));
    QCOMPARE(reports.count(), 2);
}

void TestCalculation::showsCachedValuesUntilAnEdit()
{
    // The file's values are shown even when they are not what calculation would give.
    const Fixture stale{{0, "A1", "1", {}}, {0, "B1", "=A1*2", "99"}, {0, "C1", "=B1+1", "7"}};
    const auto workbook = Open(stale);
    VerifyCachedValues(*workbook, stale);
    // An edit elsewhere recalculates only what depends on it.
    Edit(*workbook, 0, "Z9", "5");
    VerifyCachedValues(*workbook, stale);
    Edit(*workbook, 0, "A1", "2");
    QCOMPARE(ShownAt(*workbook, 0, "B1"), QStringLiteral("4"));
    QCOMPARE(ShownAt(*workbook, 0, "C1"), QStringLiteral("5"));
}

void TestCalculation::undoAndRedoRecalculate()
{
    const auto workbook = Open(Chain);
    Edit(*workbook, 0, "A1", "5");
    Edit(*workbook, 0, "B1", "=A1*3");
    QCOMPARE(ShownAt(*workbook, 0, "C1"), QStringLiteral("16"));
    // Results add no undo steps.
    QCOMPARE(workbook->undoStack()->count(), 2);
    workbook->undoStack()->undo();
    QCOMPARE(ShownAt(*workbook, 0, "C1"), QStringLiteral("11"));
    workbook->undoStack()->undo();
    VerifyCachedValues(*workbook, Chain);
    workbook->undoStack()->redo();
    workbook->undoStack()->redo();
    QCOMPARE(ShownAt(*workbook, 0, "B1"), QStringLiteral("15"));
    QCOMPARE(ShownAt(*workbook, 0, "C1"), QStringLiteral("16"));
}

void TestCalculation::recalculatesALargeWorkbook()
{
    // Rows of text, a number in B and =B*2+1 in C; a formula below sums column C.
    Workbook workbook;
    new Calculator(&workbook);
    LoadFromXlsxData(workbook, GeneratedXlsx(30000), QStringLiteral("generated.xlsx"));
    workbook.setCellInput(0, 30000, 2, QStringLiteral("=SUM(C1:C30000)"));
    workbook.setCellInput(0, 30001, 2, QStringLiteral("=SUM(B:B)+SUM(A2:XFD30000)"));
    const double sum = workbook.value(0, 30000, 2).number;
    const double sums = workbook.value(0, 30001, 2).number;
    workbook.setCellInput(0, 99, 1, QStringLiteral("1000"));
    const double change = 1000 - 100 * 1.25;   // in B100, twice that in C100
    QCOMPARE(workbook.value(0, 99, 2), CellValue::fromNumber(2001));
    QCOMPARE(workbook.value(0, 30000, 2).number, sum + 2 * change);
    QCOMPARE(workbook.value(0, 30001, 2).number, sums + change + 3 * change);
    QCOMPARE(workbook.value(0, 100, 2), CellValue::fromNumber(101 * 1.25 * 2 + 1));
}

void TestCalculation::marksResultsItCannotRecalculate_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<Shown>("expected");
    QTest::addColumn<QStringList>("stale");

    QTest::newRow("function the engine lacks")
        << Lacking << Edits{{"A1", "2"}} << Shown{{"B1", "42"}, {"C1", "84"}, {"D1", "3"}} << QStringList{"B1", "C1"};
    QTest::newRow("edit of a cell it does not read") << Lacking << Edits{{"E1", "2"}} << Shown{{"B1", "42"}} << QStringList{};
    QTest::newRow("read through a range")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=FROBNICATE(A1)", "42"}, {0, "C1", "=SUM(B1:B9)", "42"}}
        << Edits{{"A1", "2"}} << Shown{{"C1", "42"}} << QStringList{"B1", "C1"};
    QTest::newRow("read from another sheet")
        << Fixture{{0, "A1", "1", {}}, {0, "B1", "=FROBNICATE(A1)", "42"}, {1, "A1", "=Sheet1!B1+1", "43"}}
        << Edits{{"A1", "2"}} << Shown{{"1:A1", "43"}} << QStringList{"B1", "1:A1"};
    QTest::newRow("made evaluable again")
        << Lacking << Edits{{"A1", "2"}, {"B1", "=A1*3"}} << Shown{{"B1", "6"}, {"C1", "12"}} << QStringList{};
    QTest::newRow("replaced by a constant")
        << Lacking << Edits{{"A1", "2"}, {"B1", "7"}} << Shown{{"C1", "14"}} << QStringList{};
    QTest::newRow("new formula the engine cannot evaluate")
        << Lacking << Edits{{"E1", "=FROBNICATE(A1,0)"}} << Shown{{"E1", ""}} << QStringList{"E1"};
    QTest::newRow("formula nested too deeply")
        << Lacking << Edits{{"E1", u'=' + QString(300, u'(') + u'1' + QString(300, u')')}} << Shown{{"E1", ""}}
        << QStringList{"E1"};
    QTest::newRow("new formula the engine cannot read")
        << Lacking << Edits{{"E1", "=[1]Sheet1!A1+A1"}} << Shown{{"E1", ""}} << QStringList{"E1"};
}

// Undo brings back the marks of the values it restores: none for the file's own.
void TestCalculation::marksResultsItCannotRecalculate()
{
    QFETCH(Fixture, fixture);
    QFETCH(Edits, edits);
    QFETCH(Shown, expected);
    QFETCH(QStringList, stale);

    const auto workbook = Open(fixture);
    std::vector<QStringList> marks{StaleCells(*workbook)};   // before each edit, and at the end
    for (const auto& [cell, input] : edits) {
        Edit(*workbook, 0, cell, input);
        marks.push_back(StaleCells(*workbook));
    }
    QCOMPARE(ShownIn(*workbook, expected), Values(expected));
    QCOMPARE(marks.back(), stale);
    QCOMPARE(marks.front(), QStringList());
    for (std::size_t i = edits.size(); i > 0; --i) {
        workbook->undoStack()->undo();
        QCOMPARE(StaleCells(*workbook), marks[i - 1]);
    }
    VerifyCachedValues(*workbook, fixture);
    for (std::size_t i = 1; i <= edits.size(); ++i) {
        workbook->undoStack()->redo();
        QCOMPARE(StaleCells(*workbook), marks[i]);
    }
    QCOMPARE(ShownIn(*workbook, expected), Values(expected));
}

void TestCalculation::calculatesWhatTheFileLeavesOnLoad_data()
{
    QTest::addColumn<QByteArray>("xlsx");
    QTest::addColumn<Shown>("expected");
    QTest::addColumn<QStringList>("stale");

    // Formulas with values keep them, right or not (B1).
    QTest::newRow("formulas without values")
        << FixtureXlsx({{0, "A1", "1000.5", {}}, {0, "A2", "460.34", {}}, {0, "A3", "=SUM(A1:A2)", ""},
                        {0, "A4", "=A3*2", ""}, {0, "B1", "=A1*2", "99"}})
        << Shown{{"A3", "1460.84"}, {"A4", "2921.68"}, {"B1", "99"}} << QStringList{};
    QTest::newRow("formulas without values reading another sheet")
        << FixtureXlsx({{1, "A1", "5", {}}, {1, "A2", "=A1*2", "10"}, {1, "B9", "1", {}},
                        {0, "A1", "=SUM('Other Sheet'!A1:A2)", ""}, {0, "B1", "=SUM('Other Sheet'!A:A)+A1", ""}})
        << Shown{{"A1", "15"}, {"B1", "30"}} << QStringList{};
    // An empty text (D1) is a value.
    QTest::newRow("formulas without values that the engine cannot evaluate")
        << FixtureXlsx({{0, "A1", "1", {}}, {0, "B1", "=FROBNICATE(A1)", ""}, {0, "C1", "=B1+1", ""},
                        {0, "D1", "=FROBNICATE(A1)&\"\"", "'"}, {0, "E1", "=B1+1", "5"}})
        << Shown{{"B1", ""}, {"C1", "1"}, {"D1", ""}, {"E1", "5"}} << QStringList{"B1", "C1"};
    // Both libraries ask for a full calculation on load; xlsxwriter gives 0 as the value of
    // formulas unless told otherwise (A3, B3, B4).
    QTest::newRow("openpyxl") << OtherProgramsXlsx("openpyxl-formulas.xlsx")
                              << Shown{{"A3", "1460.84"}, {"A4", "2921.68"}, {"B3", ""}, {"B4", "1"}}
                              << QStringList{"B3", "B4"};
    QTest::newRow("xlsxwriter") << OtherProgramsXlsx("xlsxwriter-formulas.xlsx")
                                << Shown{{"A3", "1460.84"}, {"A4", "2921.68"}, {"B3", "0"}, {"B4", "1"}}
                                << QStringList{"B3", "B4"};

    // Results that would grow without bound are errors: text beyond what a cell holds,
    // arrays beyond what the engine holds.
    static const QByteArrayList doubled = [] {
        QByteArrayList cells;
        for (int row = 2; row <= 25; ++row)
            cells.append('B' + QByteArray::number(row));
        return cells;
    }();
    Fixture doubling{{0, "B1", "ab", {}}, {0, "C1", "=LEN(B14)", ""}};
    for (qsizetype i = 0; i < doubled.size(); ++i)
        doubling.push_back({0, doubled[i].constData(), QStringLiteral("=B%1&B%1").arg(i + 1), ""});
    QTest::newRow("text doubled row by row")
        << FixtureXlsx(doubling) << Shown{{"C1", "16384"}, {"B15", "#VALUE!"}, {"B25", "#VALUE!"}} << QStringList{};
    QTest::newRow("text made by a format")
        << FixtureXlsx({{0, "A1", "=TEXT(REPT(\"ab\",100),\";;;\"&REPT(\"@\",200))", ""}})
        << Shown{{"A1", "#VALUE!"}} << QStringList{};
    QTest::newRow("a column times a row")
        << FixtureXlsx({{0, "A1", "=SUMPRODUCT($B$2:$B$1048576*$C$1:$XFD$1)", ""}, {0, "B2", "2", {}}, {0, "C1", "3", {}}})
        << Shown{{"A1", "#NUM!"}} << QStringList{};
    QTest::newRow("a column of long texts")
        << FixtureXlsx({{0, "A1", "=SUMPRODUCT(LEN(B:B&REPT(\"ab\",16000)))", ""}})
        << Shown{{"A1", "#NUM!"}} << QStringList{};
}

void TestCalculation::calculatesWhatTheFileLeavesOnLoad()
{
    QFETCH(QByteArray, xlsx);
    QFETCH(Shown, expected);
    QFETCH(QStringList, stale);

    const auto workbook = OpenXlsx(xlsx);
    QCOMPARE(ShownIn(*workbook, expected), Values(expected));
    QCOMPARE(StaleCells(*workbook), stale);
    QVERIFY(workbook->undoStack()->isClean());
}

// An array formula is evaluated with its ranges as arrays, over all its cells.
void TestCalculation::evaluatesArrayFormulas()
{
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>4</v></c>)"
        R"(<c r="C1"><f t="array" ref="C1">SUM(A1:A2*B1:B2)</f><v>14</v></c>)"
        R"(<c r="D1"><f t="array" ref="D1:D2">A1:A2*10</f><v>10</v></c><c r="E1"><f>SUM(A1:A2*B1:B2)</f><v>4</v></c></row>)"
        R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><v>5</v></c><c r="D2"><v>20</v></c></row>)"
        R"(</sheetData></worksheet>)";
    const auto workbook = OpenXlsx(ReplaceZipParts(FixtureXlsx({}), {{QStringLiteral("xl/worksheets/sheet1.xml"), sheet}}));
    Edit(*workbook, 0, "A1", "3");
    // Not entered as an array formula, E1 multiplies the cells of its own row.
    const Shown shown{{"C1", "22"}, {"D1", "30"}, {"D2", "20"}, {"E1", "12"}};
    QCOMPARE(ShownIn(*workbook, shown), Values(shown));
    QCOMPARE(StaleCells(*workbook), QStringList{});
    // The other cell of the array follows its inputs too, and so do its dependents.
    Edit(*workbook, 0, "A2", "4");
    Edit(*workbook, 0, "F1", "=D2+1");
    const Shown after{{"D1", "30"}, {"D2", "40"}, {"F1", "41"}};
    QCOMPARE(ShownIn(*workbook, after), Values(after));
    workbook->undoStack()->undo();
    workbook->undoStack()->undo();
    QCOMPARE(ShownAt(*workbook, 0, "D2"), QStringLiteral("20"));
}

// The result of an array formula over its cells, as LibreOffice and Gnumeric show it: an
// element per cell, a single row repeated down, a single column across, a single value in
// every cell, #N/A beyond the result's size.
void TestCalculation::fillsTheCellsOfArrayFormulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("shown");   // row by row

    QTest::newRow("a row down three rows") << "{1,2,3}" << "A1:C3" << QStringList{"1", "2", "3", "1", "2", "3", "1", "2", "3"};
    QTest::newRow("a column across two") << "{1;2}" << "A1:B3" << QStringList{"1", "1", "2", "2", "#N/A", "#N/A"};
    QTest::newRow("a value") << "5" << "A1:B2" << QStringList{"5", "5", "5", "5"};
    QTest::newRow("a range larger than the result") << "H1:I2" << "A1:C3"
                                                    << QStringList{"7", "8", "#N/A", "9", "10", "#N/A", "#N/A", "#N/A", "#N/A"};
    QTest::newRow("a column into a row") << "H1:H2" << "A1:B1" << QStringList{"7", "7"};
    QTest::newRow("a matrix cut short") << "{1,2,3;4,5,6}" << "A1:B2" << QStringList{"1", "2", "4", "5"};
    QTest::newRow("an operation on ranges") << "H1:H2*I1:I2" << "A1:A2" << QStringList{"56", "90"};
    QTest::newRow("empty cells are 0") << "H3:H4" << "A1:A2" << QStringList{"0", "0"};
    QTest::newRow("an error") << "1/0" << "A1:A2" << QStringList{"#DIV/0!", "#DIV/0!"};
}

void TestCalculation::fillsTheCellsOfArrayFormulas()
{
    QFETCH(QString, formula);
    QFETCH(QString, range);
    QFETCH(QStringList, shown);

    const auto workbook = Open({{0, "H1", "7", {}}, {0, "I1", "8", {}}, {0, "H2", "9", {}}, {0, "I2", "10", {}}});
    CellRange cells;
    QVERIFY(ParseRangeReference(range, cells));
    workbook->setArrayFormula(0, cells, formula);
    QStringList values;
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
        for (int column = cells.firstColumn; column <= cells.lastColumn; ++column) {
            values << ShownValue(workbook->value(0, row, column));
            QCOMPARE(workbook->cellInput(0, row, column), u'=' + formula);
        }
    }
    QCOMPARE(values, shown);
    QCOMPARE(StaleCells(*workbook), QStringList{});
}

// A data table is not evaluated: its cells keep their values, marked stale when what it
// reads changes (its input cell, the formula above it, the values beside it).
void TestCalculation::marksDataTablesStaleWhenTheirCellsChange_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("stale");

    QTest::newRow("an input beside it") << "A13" << "7" << QStringList{"B13", "B14"};
    QTest::newRow("its input cell, read by the formula above it") << "A12" << "2" << QStringList{"B13", "B14"};
    QTest::newRow("a cell it does not read") << "A1" << "7" << QStringList{};
}

void TestCalculation::marksDataTablesStaleWhenTheirCellsChange()
{
    QFETCH(QString, cell);
    QFETCH(QString, input);
    QFETCH(const QStringList, stale);

    const auto workbook = OpenXlsx(ZippedFolder(QStringLiteral(SPREADSHEET_DATA "/handmade-formulas")));
    Edit(*workbook, 0, qPrintable(cell), input);
    QCOMPARE(ShownAt(*workbook, 0, "B13"), QStringLiteral("10"));
    QCOMPARE(ShownAt(*workbook, 0, "B14"), QStringLiteral("12"));
    QCOMPARE(StaleCells(*workbook), stale);
}

// `first`, then `count` times `next`: "1+1+1".
QString Repeated(const QString& first, const QString& next, int count)
{
    return first + next.repeated(count);
}

void TestCalculation::evaluatesLongChainsOfOperators_data()
{
    QTest::addColumn<QString>("formula");   // in B1, A1 holding 1
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stale");

    QTest::newRow("4 000 additions") << Repeated("=1", "+1", 3999) << "4000" << false;
    QTest::newRow("subtractions from the left") << Repeated("=9000", "-1", 2000) << "7000" << false;
    QTest::newRow("precedence along the chain") << Repeated("=2", "*3+1-2^2/4", 500) << "-992" << false;
    QTest::newRow("references") << Repeated("=A1", "+A1", 2000) << "2001" << false;
    QTest::newRow("joined text") << "=LEN(" + Repeated("\"ab\"", "&\"ab\"", 1000) + ')' << "2002" << false;
    QTest::newRow("ranges") << "=SUM(" + Repeated("A1", ":A1", 2000) + ')' << "1" << false;
    // Longer than a cell holds, or nested deeper than a formula may: kept rather than read.
    QTest::newRow("20 000 additions") << Repeated("=1", "+1", 19999) << "" << true;
    QTest::newRow("20 000 references") << Repeated("=A1", "+A1", 19999) << "" << true;
    QTest::newRow("percent signs") << Repeated("=A1", "%", 300) << "" << true;
}

// A chain of operators is no deep recursion: it is evaluated, or kept when it is longer
// than a cell holds; its text follows inserted rows and is saved as it is.
void TestCalculation::evaluatesLongChainsOfOperators()
{
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    QFETCH(bool, stale);

    const auto workbook = Open({{0, "A1", "1", {}}});
    Edit(*workbook, 0, "B1", formula);
    QCOMPARE(ShownAt(*workbook, 0, "B1"), shown);
    QCOMPARE(StaleCells(*workbook), stale ? QStringList{"B1"} : QStringList{});

    workbook->insertOrDelete(0, {true, 0, 1});
    const QString moved = formula.mid(1).replace(QStringLiteral("A1"), QStringLiteral("A2"));
    QCOMPARE(workbook->formula(0, 1, 1), moved);
    const auto reopened = OpenXlsx(SaveToXlsxData(*workbook));
    QCOMPARE(reopened->formula(0, 1, 1), moved);
}

void TestCalculation::savedFileAsksToRecalculateStaleResults_data()
{
    QTest::addColumn<QByteArray>("part");    // the workbook part, from its root element
    QTest::addColumn<QString>("cell");       // edited in Lacking
    QTest::addColumn<QByteArray>("saved");   // the part saved, from its root element

    const QByteArray namespaces = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                                  R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray sheets = R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>)"
                              R"(<sheet name="Other Sheet" sheetId="2" r:id="rId3"/></sheets>)";
    const QByteArray start = "<workbook" + namespaces + '>' + sheets;
    const QByteArray names = R"(<definedNames><definedName name="Rate">Sheet1!$A$1</definedName></definedNames>)";
    QTest::newRow("added after the defined names")
        << start + names + "</workbook>" << "A1" << start + names + R"(<calcPr fullCalcOnLoad="1"/></workbook>)";
    QTest::newRow("added before what follows it")
        << start + R"(<fileRecoveryPr repairLoad="1"/><extLst/></workbook>)" << "A1"
        << start + R"(<calcPr fullCalcOnLoad="1"/><fileRecoveryPr repairLoad="1"/><extLst/></workbook>)";
    QTest::newRow("added to the calculation properties")
        << start + R"(<calcPr calcId="191029"/><extLst/></workbook>)" << "A1"
        << start + R"(<calcPr calcId="191029" fullCalcOnLoad="1"/><extLst/></workbook>)";
    QTest::newRow("updated in place")
        << start + R"(<calcPr fullCalcOnLoad="0" calcId="191029"/></workbook>)" << "A1"
        << start + R"(<calcPr fullCalcOnLoad="1" calcId="191029"/></workbook>)";
    QByteArray prefixed = start + "</workbook>";
    prefixed.replace("<", "<x:").replace("<x:/", "</x:").replace(" xmlns=", " xmlns:x=");
    QByteArray prefixedSaved = prefixed;
    prefixedSaved.replace("</x:workbook>", R"(<x:calcPr fullCalcOnLoad="1"/></x:workbook>)");
    QTest::newRow("with the prefix of the part") << prefixed << "A1" << prefixedSaved;
    const QByteArray asking = start + R"(<calcPr fullCalcOnLoad="true"/></workbook>)";
    QTest::newRow("asking already") << asking << "A1" << asking;
    QTest::newRow("no stale results") << start + "</workbook>" << "E1" << start + "</workbook>";
}

void TestCalculation::savedFileAsksToRecalculateStaleResults()
{
    QFETCH(QByteArray, part);
    QFETCH(QString, cell);
    QFETCH(QByteArray, saved);

    const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
    const QString name = QStringLiteral("xl/workbook.xml");
    const auto workbook = OpenXlsx(ReplaceZipParts(FixtureXlsx(Lacking), {{name, declaration + part}}));
    Edit(*workbook, 0, cell.toLatin1().constData(), QStringLiteral("2"));
    const QByteArray xml = ZipReader(SaveToXlsxData(*workbook)).read(name);
    QCOMPARE(xml.mid(xml.indexOf('<', 1)), saved);
}

// LibreOffice's DATEDIF from A1 to B1 in C1 (69 days), C1*2 in D1, B1-A1 in E1: after
// an edit of A1, our file and we after opening it again tell that C1 and D1 are stale.
void TestCalculation::staleResultsSurviveSavingAndOpening()
{
    const auto workbook = OpenXlsx(OtherProgramsXlsx("libreoffice-datedif.xlsx"));
    QCOMPARE(StaleCells(*workbook), QStringList());
    Edit(*workbook, 0, "A1", "45295");   // 2024-01-04, 66 days before B1
    const Shown edited{{"A1", "45295"}, {"C1", "69"}, {"D1", "138"}, {"E1", "66"}};
    QCOMPARE(ShownIn(*workbook, edited), Values(edited));
    QCOMPARE(StaleCells(*workbook), QStringList({"C1", "D1"}));
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("saved.xlsx"));
    SaveToFile(*workbook, saved);

    // The stale results are saved without their values: our reader cannot calculate C1
    // either, and D1 is calculated from the empty C1; both are marked again.
    Workbook reopened;
    new Calculator(&reopened);
    LoadFromFile(reopened, saved);
    const Shown reopenedShown{{"A1", "45295"}, {"C1", ""}, {"D1", "0"}, {"E1", "66"}};
    QCOMPARE(ShownIn(reopened, reopenedShown), Values(reopenedShown));
    QCOMPARE(StaleCells(reopened), QStringList({"C1", "D1"}));

    // LibreOffice, which recalculates nothing on load whatever the file asks, calculates
    // the formulas without values: the right answers.
    ConvertWithLibreOffice({saved}, QStringLiteral("csv"), folder.path(), folder.filePath(QStringLiteral("profile")));
    QFile csv(folder.filePath(QStringLiteral("saved.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(csv.readAll()));
    QVERIFY(!rows.empty() && rows[0].size() == 5);
    QCOMPARE(rows[0], QStringList({"2024-01-04", rows[0][1], "66", "132", "66"}));
}

QTEST_GUILESS_MAIN(TestCalculation)
#include "tst_calculation.moc"
