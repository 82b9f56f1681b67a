// Inserting and deleting rows and columns: references in formulas follow the cells they
// name, on every sheet and in defined names; the sheet's merges, links, conditional
// formats and validations move along, in the model, in the saved file and as LibreOffice
// reads that file back.
#include "LibreOffice.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/FormulaText.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XmlPart.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <pugixml.hpp>

#include <cstring>
#include <map>

using namespace spreadsheet;

namespace {

const QString kFixture = QStringLiteral(SPREADSHEET_DATA "/other-programs/xlsxwriter-moves.xlsx");

// Builds a row change; the expectations below show that `at` is the zero-based index of the first
// row affected and that a negative count deletes. For example, Rows(3, 2) inserts two rows before
// row 4, so B5 becomes B7 and B3 stays.
RowColumnChange Rows(int at, int count) { return {true, at, count}; }
RowColumnChange Columns(int at, int count) { return {false, at, count}; }

// What LibreOffice reads from a workbook: each cell's formula (as LibreOffice writes it,
// "of:=SUM([.B2:.B8])"), text and columns spanned, by sheet and cell; the named ranges
// and the ranges of conditional formats.
struct OfficeDocument {
    // Each map is keyed by sheet name, then by cell name such as "B2".
    std::map<QString, std::map<QString, QString>> formulas, texts, spans, links;
    QStringList errors;   // "Sheet!A1" of the cells whose value is an error
    std::map<QString, QString> names;
    QStringList conditionalRanges;
};

// Converts the saved workbook to flat ODS in `folder`, with a profile kept inside that folder, and
// walks the XML. If the converted file is missing or unreadable, it returns an empty document, so
// the comparisons that follow fail instead of crashing.
OfficeDocument ReadWithLibreOffice(const QString& xlsx, const QString& folder)
{
    OfficeDocument document;
    ConvertWithLibreOffice({xlsx}, QStringLiteral("fods"), folder, folder + QStringLiteral("/profile"));
    pugi::xml_document xml;
    // The converter names its output after the input's base name, so "moved.xlsx" becomes
    // "moved.fods".
    if (!xml.load_file((folder + QStringLiteral("/") + QFileInfo(xlsx).completeBaseName() + QStringLiteral(".fods")).toUtf8().constData()))
        return document;
    for (const pugi::xpath_node& range : xml.select_nodes("//table:named-range"))
        document.names[range.node().attribute("table:name").value()] = range.node().attribute("table:cell-range-address").value();
    for (const pugi::xpath_node& format : xml.select_nodes("//calcext:conditional-format"))
        document.conditionalRanges << format.node().attribute("calcext:target-range-address").value();
    for (const pugi::xpath_node& table : xml.select_nodes("//table:table")) {
        const QString sheet = table.node().attribute("table:name").value();
        // Flat ODS compresses runs of equal rows and cells with repeat attributes, so row and
        // column are counted from those attributes rather than from elements. Without this, every
        // cell after a run would get the wrong name.
        int row = 0;
        // Header rows are counted as well, so that row numbers match the sheet.
        for (const pugi::xpath_node& rowNode : table.node().select_nodes("table:table-row|table:table-header-rows/table:table-row")) {
            int column = 0;
            // Every child element takes up columns, including those without a formula or text, so
            // column counting stays aligned past them.
            for (pugi::xml_node cell : rowNode.node().children()) {
                const QString name = CellReference(row, column);
                if (const char* formula = cell.attribute("table:formula").value(); *formula)
                    document.formulas[sheet][name] = formula;
                if (std::strcmp(cell.attribute("calcext:value-type").value(), "error") == 0)
                    document.errors << sheet + u'!' + name;
                // A paragraph that holds only a link has no text of its own; text() returns its
                // first text child. That is why the link's text replaces it below.
                if (pugi::xml_node paragraph = cell.child("text:p")) {
                    document.texts[sheet][name] = paragraph.text().get();
                    if (pugi::xml_node link = paragraph.child("text:a")) {
                        document.texts[sheet][name] = link.text().get();
                        document.links[sheet][name] = link.attribute("xlink:href").value();
                    }
                }
                // Recorded as "columns x rows"; for example, a merge A8:B8 gives "2x1", with rows
                // defaulting to 1 when the attribute is absent.
                if (const int spanned = cell.attribute("table:number-columns-spanned").as_int(); spanned > 1)
                    document.spans[sheet][name] = QStringLiteral("%1x%2").arg(spanned).arg(cell.attribute("table:number-rows-spanned").as_int(1));
                // A cell repeated three times at column A makes the next cell D.
                column += cell.attribute("table:number-columns-repeated").as_int(1);
            }
            row += rowNode.node().attribute("table:number-rows-repeated").as_int(1);
        }
    }
    return document;
}

// The first element named `name` in a part of the container, or an empty node.
QString AttributeInPart(const QByteArray& xlsx, const QString& part, const char* element, const char* attribute)
{
    // The container is read from bytes in memory, so the saved XML can be checked without touching
    // disk.
    const ZipReader zip(xlsx);
    const XmlPart xml(zip, part);
    // find_node searches depth-first and returns the first match; if nothing matches, the
    // attribute read from the empty node gives an empty string.
    const pugi::xml_node found = xml.root().find_node([&](const pugi::xml_node& node) { return Is(node, element); });
    return ToQString(found.attribute(attribute).value());
}

} // namespace

using Cells = std::map<QString, QString>;
// Registered so that QTest data columns can carry these types.
Q_DECLARE_METATYPE(RowColumnChange)
Q_DECLARE_METATYPE(Cells)

class TestRowColumnChanges : public QObject {
    Q_OBJECT

private slots:
    void movesFormulaReferences_data();
    void movesFormulaReferences();
    void movesEverythingThatFollows_data();
    void movesEverythingThatFollows();
    void undoAndRedoRestoreEverySheet();
    void refusesToPushCellsOffTheSheet();
    void keepsSizesHiddenRowsAndFrozenPanes();
    void splitsColumnSpans();
};

// Each row gives a formula as it is stored in `ownSheet`, a change made to the sheet "Data", and
// the text expected afterwards.
void TestRowColumnChanges::movesFormulaReferences_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("ownSheet");
    QTest::addColumn<RowColumnChange>("change");
    QTest::addColumn<QString>("moved");
    // Changes are to the sheet "Data".
    QTest::newRow("below the insertion") << "B5*2" << "Data" << Rows(3, 2) << "B7*2";
    QTest::newRow("above the insertion") << "B3*2" << "Data" << Rows(3, 2) << "B3*2";
    QTest::newRow("absolute parts move too") << "$B$4+B$4" << "Data" << Rows(3, 1) << "$B$5+B$5";
    QTest::newRow("range grows inside") << "SUM(B2:B6)" << "Data" << Rows(3, 2) << "SUM(B2:B8)";
    // Inserting at index 6, i.e. before row 7, lands just past B6, so the range does not grow.
    QTest::newRow("range right after its end") << "SUM(B2:B6)" << "Data" << Rows(6, 2) << "SUM(B2:B6)";
    QTest::newRow("range shrinks") << "SUM(B2:B6)" << "Data" << Rows(3, -2) << "SUM(B2:B4)";
    // Deleting rows 1 to 7 removes every cell of B2:B6, so the whole range becomes #REF!.
    QTest::newRow("range deleted whole") << "SUM(B2:B6)" << "Data" << Rows(0, -7) << "SUM(#REF!)";
    // A range written backwards comes out in order: B6:B2 is read as B2:B6, and after one row is
    // inserted above it becomes B3:B7.
    QTest::newRow("reversed range") << "SUM(B6:B2)" << "Data" << Rows(0, 1) << "SUM(B3:B7)";
    QTest::newRow("deleted cell") << "B4+1" << "Data" << Rows(3, -1) << "#REF!+1";
    QTest::newRow("from another sheet") << "Data!B4+'Data'!B5" << "Report" << Rows(0, 1) << "Data!B5+'Data'!B6";
    // The sheet prefix stays when the cell it names is deleted.
    QTest::newRow("deleted from another sheet") << "Data!B4" << "Report" << Rows(3, -1) << "Data!#REF!";
    QTest::newRow("sheet names without case") << "data!B4" << "Report" << Rows(0, 1) << "data!B5";
    QTest::newRow("other sheets stay") << "Report!B4+B4" << "Report" << Rows(0, 1) << "Report!B4+B4";
    // A whole-column reference has no rows to shift.
    QTest::newRow("whole columns stay with rows") << "SUM(A:A)" << "Data" << Rows(0, 3) << "SUM(A:A)";
    QTest::newRow("whole rows") << "SUM(2:5)" << "Data" << Rows(0, 1) << "SUM(3:6)";
    QTest::newRow("whole columns") << "SUM(B:D)" << "Data" << Columns(2, -1) << "SUM(B:C)";
    QTest::newRow("column insertion") << "C3+A3" << "Data" << Columns(1, 2) << "E3+A3";
    // Quoted text, a function name that looks like a cell name, and a name such as B4x are not
    // references.
    QTest::newRow("text, functions and names stay") << "\"B4\"&LOG10(B4)&B4x" << "Data" << Rows(0, 1) << "\"B4\"&LOG10(B5)&B4x";
    QTest::newRow("other workbooks stay") << "[1]Data!B4" << "Report" << Rows(0, 1) << "[1]Data!B4";
    QTest::newRow("several sheets stay") << "SUM(Data:Report!B4)" << "Report" << Rows(0, 1) << "SUM(Data:Report!B4)";
    // B1048576 is the last row, so moving it down leaves the sheet.
    QTest::newRow("pushed off the sheet") << "B1048576" << "Data" << Rows(0, 1) << "#REF!";
    // The end of a range already at the last row stays there while its start moves.
    QTest::newRow("range up to the last row") << "A1:A1048576" << "Data" << Rows(0, 1) << "A2:A1048576";
}

// Unqualified references belong to `ownSheet`, so they move only when `ownSheet` is the changed
// sheet "Data"; "other sheets stay" relies on this.
void TestRowColumnChanges::movesFormulaReferences()
{
    QFETCH(QString, formula);
    QFETCH(QString, ownSheet);
    QFETCH(RowColumnChange, change);
    QFETCH(QString, moved);
    QCOMPARE(MoveFormulaReferences(formula, ownSheet, QStringLiteral("Data"), change), moved);
}

// Each row is one change made to the fixture's sheet "Data", followed by what the model, the saved
// XML and LibreOffice must show afterwards.
void TestRowColumnChanges::movesEverythingThatFollows_data()
{
    QTest::addColumn<RowColumnChange>("change");
    // Cell -> what the model holds after the change, "Report!A1" for the other sheet.
    QTest::addColumn<Cells>("inputs");
    QTest::addColumn<Cells>("values");
    QTest::addColumn<QString>("total");          // the defined names
    QTest::addColumn<QString>("amounts");
    QTest::addColumn<QString>("merge");
    QTest::addColumn<QString>("linkCell");
    QTest::addColumn<QString>("ranges");         // of the conditional format and the validation
    // What LibreOffice reads: the formulas of B's sum and of Report!A2.
    QTest::addColumn<QString>("officeSum");
    QTest::addColumn<QString>("officeReport");
    QTest::addColumn<QStringList>("officeErrors");

    // The sum moves from B7 to B9 and its range grows; the inserted rows 4 and 5 are empty, and
    // the merge and the link move down two rows.
    QTest::newRow("two rows inserted")
        << Rows(3, 2)
        << Cells{{"B9", "=SUM(B2:B8)"}, {"C6", "=B6*2"}, {"D2", "=$B$6"}, {"B6", "30"}, {"B4", ""},
                 {"Report!A1", "=Data!B9"}, {"Report!A2", "=SUM(Data!B2:B8)"}, {"Report!A5", "=Data!B6"}}
        << Cells{{"B9", "150"}, {"Report!A1", "150"}, {"Report!A5", "30"}}
        << "Data!$B$9" << "Data!$B$2:$B$8" << "A10:B10" << "A12" << "B2:B8"
        << "of:=SUM([.B2:.B8])" << "of:=SUM([$Data.B2:.B8])" << QStringList();
    // Deleting row 4 drops its amount of 30 from the total of 150, leaving 120. The old B5 value
    // of 40 moves up to B4, and the absolute reference to it in D2 becomes #REF!.
    QTest::newRow("a row deleted")
        << Rows(3, -1)
        << Cells{{"B6", "=SUM(B2:B5)"}, {"C4", "=B4*2"}, {"D2", "=#REF!"}, {"B4", "40"},
                 {"Report!A2", "=SUM(Data!B2:B5)"}, {"Report!A5", "=Data!#REF!"}}
        << Cells{{"B6", "120"}, {"C4", "80"}, {"D2", "#REF!"}, {"Report!A2", "120"}, {"Report!A5", "#REF!"}}
        << "Data!$B$6" << "Data!$B$2:$B$5" << "A7:B7" << "A9" << "B2:B5"
        << "of:=SUM([.B2:.B5])" << "of:=SUM([$Data.B2:.B5])" << QStringList{"Data!D2", "Report!A5"};
    // Inserting before column B pushes the amounts into C; the link in column A stays at A10.
    QTest::newRow("a column inserted")
        << Columns(1, 1)
        << Cells{{"C7", "=SUM(C2:C6)"}, {"D2", "=C2*2"}, {"E2", "=$C$4"}, {"B2", ""}, {"Report!A5", "=Data!C4"}}
        << Cells{{"C7", "150"}, {"D2", "20"}, {"Report!A1", "150"}}
        << "Data!$C$7" << "Data!$C$2:$C$6" << "A8:C8" << "A10" << "C2:C6"
        << "of:=SUM([.C2:.C6])" << "of:=SUM([$Data.C2:.C6])" << QStringList();
    // Deleting column B removes all the amounts, so every reference to them becomes #REF!. The
    // merge narrows to one cell and none remains, and the ranges of the conditional format and the
    // validation disappear.
    QTest::newRow("the amounts deleted")
        << Columns(1, -1)
        << Cells{{"A7", ""}, {"B2", "=#REF!*2"}, {"C2", "=#REF!"}, {"Report!A1", "=Data!#REF!"}}
        << Cells{{"B2", "#REF!"}, {"Report!A2", "#REF!"}}
        << "Data!#REF!" << "Data!#REF!" << "" << "A10" << ""
        << "" << "" << QStringList{"Data!B2", "Data!C2", "Report!A1", "Report!A2"};
}

// Changes the loaded fixture, saves it, rereads it, and checks both workbooks. It then checks the
// XML written from the reread copy and what LibreOffice reads from the first save.
void TestRowColumnChanges::movesEverythingThatFollows()
{
    QFETCH(RowColumnChange, change);
    QFETCH(Cells, inputs);
    QFETCH(Cells, values);
    QFETCH(QString, total);
    QFETCH(QString, amounts);
    QFETCH(QString, merge);
    QFETCH(QString, linkCell);
    QFETCH(QString, ranges);
    QFETCH(QString, officeSum);
    QFETCH(QString, officeReport);
    QFETCH(QStringList, officeErrors);

    Workbook workbook;
    new Calculator(&workbook);
    LoadFromFile(workbook, kFixture);
    // Sheet 0 is "Data", the sheet every expectation assumes was changed.
    workbook.insertOrDelete(0, change);
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("moved.xlsx"));
    SaveToFile(workbook, saved);

    Workbook reread;
    LoadFromFile(reread, saved);
    for (const Workbook* book : {&workbook, &reread}) {
        const auto at = [&](const QString& name, int& sheet, int& row, int& column) {
            // Only two sheets are involved: a "Report!" prefix selects sheet 1, and anything else
            // selects sheet 0.
            sheet = name.startsWith(u"Report!") ? 1 : 0;
            QVERIFY(ParseCellReference(name.section(u'!', -1), row, column));
        };
        for (const auto& [name, input] : inputs) {
            int sheet, row, column;
            at(name, sheet, row, column);
            QCOMPARE(book->cellInput(sheet, row, column), input);
        }
        // (Results the calculation could not confirm are saved for readers to calculate.)
        for (const auto& [name, shown] : book == &workbook ? values : Cells{}) {
            int sheet, row, column;
            at(name, sheet, row, column);
            QCOMPARE(book->displayText(sheet, row, column), shown);
        }
        std::map<QString, QString> names;
        for (const DefinedName& name : book->definedNames())
            names[name.name] = name.formula;
        QCOMPARE(names[QStringLiteral("Total")], total);
        QCOMPARE(names[QStringLiteral("Amounts")], amounts);
        const std::vector<CellRange>& merges = book->sheet(0).mergedRanges();
        QCOMPARE(merges.empty() ? QString() : RangeReference(merges.front()), merge);
        // Exactly one hyperlink must survive every change, including the deletion of column B.
        QCOMPARE(book->sheet(0).hyperlinks().size(), std::size_t(1));
        QCOMPARE(RangeReference(book->sheet(0).hyperlinks().front().range), linkCell);
    }
    // Saving the reread copy checks that a second load and save still keeps the moved ranges.
    const QByteArray bytes = SaveToXlsxData(reread);
    const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
    // The conditional format and the validation share one expected sqref; when both are dropped,
    // the missing element yields the empty string the data expects.
    QCOMPARE(AttributeInPart(bytes, part, "conditionalFormatting", "sqref"), ranges);
    QCOMPARE(AttributeInPart(bytes, part, "dataValidation", "sqref"), ranges);

    const OfficeDocument office = ReadWithLibreOffice(saved, folder.path());
    const auto officeCell = [](const std::map<QString, std::map<QString, QString>>& cells, const char* sheet, const QString& cell) {
        const auto found = cells.find(QString::fromLatin1(sheet));
        // Returns an empty string when the sheet or the cell is absent, so a missing formula
        // compares unequal instead of throwing.
        return found == cells.end() || !found->second.count(cell) ? QString() : found->second.at(cell);
    };
    // Finds the Data-sheet cell whose input is a SUM; the row that deletes the amounts has none,
    // and then the LibreOffice sum check is skipped.
    QString sumAt;
    for (const auto& [name, input] : inputs) {
        if (input.startsWith(u"=SUM(") && !name.contains(u'!'))
            sumAt = name;
    }
    if (!sumAt.isEmpty())
        QCOMPARE(officeCell(office.formulas, "Data", sumAt), officeSum);
    if (!officeReport.isEmpty())
        QCOMPARE(officeCell(office.formulas, "Report", QStringLiteral("A2")), officeReport);
    for (const QString& cell : officeErrors)
        QVERIFY2(office.errors.contains(cell), qPrintable(cell));
    if (!merge.isEmpty())
        QVERIFY(!officeCell(office.spans, "Data", merge.section(u':', 0, 0)).isEmpty());
    QCOMPARE(officeCell(office.links, "Data", linkCell), QStringLiteral("https://example.com/"));
    QCOMPARE(office.conditionalRanges.size(), ranges.isEmpty() ? 0 : 1);
}

// Deleting rows 2 and 3 removes amounts totalling 30, so the sum drops from 150 to 120. The change
// also rewrites Report!A5 on the other sheet, and undo must restore it together with the defined
// name and the merge.
void TestRowColumnChanges::undoAndRedoRestoreEverySheet()
{
    Workbook workbook;
    new Calculator(&workbook);
    LoadFromFile(workbook, kFixture);
    workbook.insertOrDelete(0, Rows(1, -2));
    // Sheet 1, row 5, column A is Report!A5, which originally reads Data!B4; that cell's amount of
    // 30 moves to B2.
    QCOMPARE(workbook.cellInput(1, 4, 0), QStringLiteral("=Data!B2"));
    QCOMPARE(workbook.displayText(1, 4, 0), QStringLiteral("30"));
    workbook.undoStack()->undo();
    QCOMPARE(workbook.cellInput(1, 4, 0), QStringLiteral("=Data!B4"));
    QCOMPARE(workbook.cellInput(0, 6, 1), QStringLiteral("=SUM(B2:B6)"));
    QCOMPARE(workbook.displayText(0, 6, 1), QStringLiteral("150"));
    QCOMPARE(workbook.definedNames().front().formula, QStringLiteral("Data!$B$2:$B$6"));
    QCOMPARE(RangeReference(workbook.sheet(0).mergedRanges().front()), QStringLiteral("A8:B8"));
    workbook.undoStack()->redo();
    QCOMPARE(workbook.cellInput(0, 4, 1), QStringLiteral("=SUM(B2:B4)"));
    QCOMPARE(workbook.displayText(0, 4, 1), QStringLiteral("120"));
}

// A change that would move a filled cell past the last row throws. The undo stack keeps only the
// command that set the cell, so the refused change leaves no command behind.
void TestRowColumnChanges::refusesToPushCellsOffTheSheet()
{
    Workbook workbook;
    workbook.setCellInput(0, MaxRows - 1, 0, QStringLiteral("last"));
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, workbook.insertOrDelete(0, Rows(5, 1)));
    QCOMPARE(workbook.undoStack()->count(), 1);
    // Columns can still go in, and rows below the last cell hold nothing to push.
    workbook.insertOrDelete(0, Columns(0, 1));
    QCOMPARE(workbook.cellInput(0, MaxRows - 1, 1), QStringLiteral("last"));
    // An insertion index past the last row is refused too.
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, workbook.insertOrDelete(0, Rows(MaxRows, 1)));
}

// Row and column ranges are zero-based and inclusive: rows 2 to 3 get height 30, row 5 is hidden,
// the empty row 21 gets height 40, columns B to C get width 20, column D is hidden, and one row
// and one column are frozen.
void TestRowColumnChanges::keepsSizesHiddenRowsAndFrozenPanes()
{
    Workbook workbook;
    LoadFromFile(workbook, kFixture);
    workbook.setRowHeights(0, 1, 2, 30);
    workbook.setRowsHidden(0, 4, 4, true);
    workbook.setRowHeights(0, 20, 20, 40);        // a row without cells
    workbook.setColumnWidths(0, 1, 2, 20);
    workbook.setColumnsHidden(0, 3, 3, true);
    workbook.freezePanes(0, 1, 1);
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("layout.xlsx"));
    SaveToFile(workbook, saved);

    Workbook reread;
    LoadFromFile(reread, saved);
    for (const Workbook* book : {&workbook, &reread}) {
        const Sheet& sheet = book->sheet(0);
        QCOMPARE(sheet.rowHeight(1), 30.0);
        QCOMPARE(sheet.rowHeight(2), 30.0);
        QCOMPARE(sheet.rowHeight(20), 40.0);
        QVERIFY(sheet.isRowHidden(4) && !sheet.isRowHidden(3));
        QCOMPARE(sheet.columnWidth(2), 20.0);
        QVERIFY(sheet.isColumnHidden(3) && !sheet.isColumnHidden(2));
        QCOMPARE(sheet.frozenRows(), 1);
        QCOMPARE(sheet.frozenColumns(), 1);
        // Layout changes must not move any formula.
        QCOMPARE(book->cellInput(0, 6, 1), QStringLiteral("=SUM(B2:B6)"));
    }

    // LibreOffice: the hidden row and column, the row height (headless, it keeps no view
    // and so no frozen panes).
    ConvertWithLibreOffice({saved}, QStringLiteral("fods"), folder.path(), folder.filePath(QStringLiteral("profile")));
    pugi::xml_document fods;
    QVERIFY(fods.load_file(folder.filePath(QStringLiteral("layout.fods")).toUtf8().constData()));
    const pugi::xml_node data = fods.select_node("//table:table[@table:name='Data']").node();
    int column = 0;
    QString hiddenColumns;
    // Columns are stored with repeat counts, so the index advances by each run; a hidden column
    // has visibility "collapse".
    for (pugi::xml_node node : data.children("table:table-column")) {
        const int repeated = node.attribute("table:number-columns-repeated").as_int(1);
        if (std::strcmp(node.attribute("table:visibility").value(), "collapse") == 0)
            hiddenColumns += ColumnName(column);
        column += repeated;
    }
    QCOMPARE(hiddenColumns, QStringLiteral("D"));
    int row = 0;
    QString hiddenRows, tallRowStyle;
    // Row index 1 is the second row, the first with height 30; its style name is used below to
    // look up the height.
    for (const pugi::xpath_node& node : data.select_nodes("table:table-row")) {
        if (std::strcmp(node.node().attribute("table:visibility").value(), "collapse") == 0)
            hiddenRows += QString::number(row + 1);
        if (row == 1)
            tallRowStyle = node.node().attribute("table:style-name").value();
        row += node.node().attribute("table:number-rows-repeated").as_int(1);
    }
    QCOMPARE(hiddenRows, QStringLiteral("5"));
    const QString height = fods.select_node(QStringLiteral("//style:style[@style:name='%1']/style:table-row-properties")
                                                .arg(tallRowStyle).toUtf8().constData())
                               .node().attribute("style:row-height").value();
    // LibreOffice writes the height in inches, so 30 points divided by 72 is about 0.4167in,
    // within 0.01.
    QVERIFY2(height.endsWith(u"in") && qAbs(height.chopped(2).toDouble() - 30.0 / 72) < 0.01, qPrintable(height));

    // Undone, every change goes, also from what is saved.
    while (workbook.undoStack()->canUndo())
        workbook.undoStack()->undo();
    SaveToFile(workbook, saved);
    LoadFromFile(reread, saved);
    // Undoing every step must also remove the layout from the saved file, leaving the default
    // height.
    QCOMPARE(reread.sheet(0).rowHeight(1), reread.sheet(0).defaultRowHeight());
    QVERIFY(!reread.sheet(0).isRowHidden(4) && !reread.sheet(0).isColumnHidden(3));
    QCOMPARE(reread.sheet(0).frozenRows(), 0);
}

// The width over B:F and the hiding over D:H overlap, so the columns split into three spans. B:C
// have width 12, D:F have width 12 and are hidden, and G:H keep the default width of -1 and are
// hidden.
void TestRowColumnChanges::splitsColumnSpans()
{
    Workbook workbook;
    workbook.setColumnWidths(0, 1, 5, 12);         // B:F
    workbook.setColumnsHidden(0, 3, 7, true);      // D:H
    const std::vector<ColumnSpan>& spans = workbook.sheet(0).columns();
    QCOMPARE(spans.size(), std::size_t(3));
    QCOMPARE(std::vector<ColumnSpan>(spans.begin(), spans.end()),
             (std::vector<ColumnSpan>{{1, 2, 12, false, 0}, {3, 5, 12, true, 0}, {6, 7, -1, true, 0}}));
    workbook.setColumnsHidden(0, 0, 10, false);
    // Resetting the hiding and the width over A:K leaves nothing different from the default, so no
    // span remains.
    workbook.setColumnWidths(0, 0, 10, -1);        // back to the default: no spans left
    QVERIFY(workbook.sheet(0).columns().empty());
    // A range whose first column comes after its last is refused.
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, workbook.setColumnWidths(0, 5, 2, 10));
}

QTEST_GUILESS_MAIN(TestRowColumnChanges)
#include "tst_rowcolumnchanges.moc"
