// Find and replace, and sorting, in the spreadsheet window: the finder and the sort in the
// workbook model, the dialog and the sort commands driven from the ribbon, and sorted
// workbooks read back by our reader and by LibreOffice.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/FindReplace.h"
#include "spreadsheet/model/Sorting.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/FindReplaceFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

using namespace spreadsheet;

using Table = QList<QStringList>;

namespace {

// A workbook of the sheets "Sheet1", "Sheet2" and the hidden "Sheet3", with no cells.
// (Attributes in single quotes: moc does not read raw string literals.)
QByteArray ThreeSheetXlsx()
{
    // The namespace and content-type prefixes are spliced into every part below, so each sheet's
    // content-type override, relationship and workbook entry share one spelling.
    const QByteArray relationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml";
    // Left open on purpose: the loop appends one override per worksheet, and the closing tag is
    // added only after the loop.
    QByteArray types = "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
                       "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
                       "<Default Extension='xml' ContentType='application/xml'/>"
                       "<Override PartName='/xl/workbook.xml' ContentType='" + contentType + ".sheet.main+xml'/>"
                       "<Override PartName='/xl/styles.xml' ContentType='" + contentType + ".styles+xml'/>";
    // The styles relationship takes rId9 so that it cannot collide with rId1 to rId3, which the
    // loop gives to the three worksheets.
    QByteArray relationships = "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
                               "<Relationship Id='rId9' Type='" + relationship + "/styles' Target='styles.xml'/>";
    QByteArray sheets;
    std::map<QString, QByteArray> parts;
    // Each pass writes the four pieces of one sheet: its content-type override, its relationship,
    // its entry in workbook.xml and its worksheet part. Only sheet "3" gets state='hidden'.
    for (const QByteArray n : {"1", "2", "3"}) {
        types += "<Override PartName='/xl/worksheets/sheet" + n + ".xml' ContentType='" + contentType + ".worksheet+xml'/>";
        relationships += "<Relationship Id='rId" + n + "' Type='" + relationship + "/worksheet' Target='worksheets/sheet" + n + ".xml'/>";
        sheets += "<sheet name='Sheet" + n + "' sheetId='" + n + "' r:id='rId" + n + "'" + (n == "3" ? " state='hidden'" : "") + "/>";
        // Every worksheet part has an empty sheetData, so the three sheets start with no cells.
        // The map is keyed by the path inside the zip.
        parts[QStringLiteral("xl/worksheets/sheet%1.xml").arg(QString::fromLatin1(n))] =
            "<worksheet xmlns='" + main + "'><sheetData/></worksheet>";
    }
    // The lists opened above are closed here, after all three sheets have been added to them.
    parts[QStringLiteral("[Content_Types].xml")] = types + "</Types>";
    parts[QStringLiteral("xl/_rels/workbook.xml.rels")] = relationships + "</Relationships>";
    parts[QStringLiteral("xl/workbook.xml")] = "<workbook xmlns='" + main + "' xmlns:r='" + relationship + "'><sheets>" + sheets
                                               + "</sheets></workbook>";
    // The parts built here are put into the archive of BlankXlsx() under the paths used as keys.
    return ReplaceZipParts(BlankXlsx(), parts);
}

// Sets the cells from `at` on from a table of what is typed into them.
void TypeInto(Workbook& workbook, int sheet, const QString& at, const Table& table)
{
    // ParseCellReference yields zero-based row and column. "A1" gives 0,0 and "B2" gives 1,1,
    // which is why cellInput(1, 1, 1) later reads what was typed at Sheet2!B2. QVERIFY returns
    // from this void function on a bad reference.
    int top = 0, left = 0;
    QVERIFY(ParseCellReference(at, top, left));
    for (int row = 0; row < table.size(); ++row) {
        for (int column = 0; column < table[row].size(); ++column) {
            // An empty string leaves its cell untouched instead of typing an empty input, so
            // tables can use "" for gaps and rows can differ in length.
            if (!table[row][column].isEmpty())
                workbook.setCellInput(sheet, top + row, left + column, table[row][column]);
        }
    }
}

// What the cells of `range` hold, row by row, as they are typed.
Table Inputs(const Workbook& workbook, int sheet, const QString& range)
{
    // An unparsable range gives an empty table, so the caller's QCOMPARE fails instead of reading
    // garbage.
    CellRange cells;
    if (!ParseRangeReference(range, cells))
        return {};
    Table table;
    // Both bounds are inclusive: "A1:E4" yields 4 rows of 5 inputs each.
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
        QStringList inputs;
        for (int column = cells.firstColumn; column <= cells.lastColumn; ++column)
            inputs << workbook.cellInput(sheet, row, column);
        table << inputs;
    }
    return table;
}

// Turns found positions into "Sheet!Cell" text for comparison. The position {0, 0, 2} (sheet, row,
// column) becomes "Sheet1!C1".
QStringList Names(const Workbook& workbook, const std::vector<CellPosition>& cells)
{
    QStringList names;
    for (const CellPosition& cell : cells)
        names << workbook.sheet(cell.sheet).name() + u'!' + CellReference(cell.row, cell.column);
    return names;
}

// The format is changed through changeFormat with the label "Bold", as a user's edit would be. The
// lambda only sets bold and ignores the range edges.
void MakeBold(Workbook& workbook, int sheet, const QString& range)
{
    CellRange cells;
    QVERIFY(ParseRangeReference(range, cells));
    workbook.changeFormat(sheet, cells, QStringLiteral("Bold"), [](FormatParts& parts, const RangeEdges&) {
        parts.font.bold = true;
    });
}

} // namespace

// The fields are shared by every test. OpenWindow rewrites m_path each time, and every window
// reports its message boxes to m_boxes, which init empties before each test function.
class FindSortTest : public QObject {
    Q_OBJECT

    // The finder's workbook: Sheet1 with text, numbers, a formula and wildcard characters,
    // "apple" once more on Sheet2 and on the hidden Sheet3.
    std::unique_ptr<Workbook> FinderWorkbook()
    {
        // The Calculator is created with the workbook and is not kept here. Without it B1 (=A2*2)
        // would have no value 42 and C4 no value "apples" for the "Values" searches.
        auto workbook = std::make_unique<Workbook>();
        LoadFromXlsxData(*workbook, ThreeSheetXlsx(), QStringLiteral("three sheets"));
        new Calculator(workbook.get());
        // Sheet1 becomes: A1 "Apple pie", B1 =A2*2 (21*2 = 42), C1 "apple"; A2 21, B2 0.5, C2
        // "Pineapple"; A3 "a*b", B3 "axb", C3 "why?"; A4 "x~y", B4 empty, C4 a formula showing
        // "apples".
        TypeInto(*workbook, 0, QStringLiteral("A1"), {{"Apple pie", "=A2*2", "apple"},
                                                   {"21", "0.5", "Pineapple"},
                                                   {"a*b", "axb", "why?"},
                                                   {"x~y", "", "=\"apple\"&\"s\""}});
        // Sheet2!B2 shows that a workbook search crosses sheets. The same text on the hidden
        // Sheet3 shows that hidden sheets are skipped.
        TypeInto(*workbook, 1, QStringLiteral("B2"), {{"apple"}});
        TypeInto(*workbook, 2, QStringLiteral("A1"), {{"apple"}});
        return workbook;
    }

    // A window on a workbook of its own whose first sheet holds `table` from A1.
    std::unique_ptr<TExcelFrm> OpenWindow(const QByteArray& xlsx, const Table& table)
    {
        // The fixture is typed into a throwaway workbook and saved, and the window then loads that
        // file. The window therefore holds its own workbook, read back from disk, with an empty
        // undo stack.
        Workbook workbook;
        LoadFromXlsxData(workbook, xlsx, QStringLiteral("fixture"));
        TypeInto(workbook, 0, QStringLiteral("A1"), table);
        SaveToFile(workbook, m_path);
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        window->show();
        return window;
    }

    // Reads the window's current sheet and the grid's current cell, for example "Sheet2!D4" after
    // a Find Next that switched sheets.
    static QString CurrentCell(const TExcelFrm& window)
    {
        const SpreadSheet& sheet = *window.sheet();
        return sheet.workbook().sheet(sheet.currentSheet()).name() + u'!'
               + CellReference(sheet.grid()->currentRow(), sheet.grid()->currentColumn());
    }

    // Widgets are looked up by object name. qFatal stops the whole run with the missing name,
    // rather than letting a renamed widget become a null dereference.
    template <typename Widget>
    static Widget* Find(TFindReplaceFrm& dialog, const char* name)
    {
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("The dialog has no %s", name);
        return widget;
    }

    // QPushButton::click() emits the button's signals at once, so the effects are visible on the
    // next line without an event loop.
    static void Click(TFindReplaceFrm& dialog, const char* button)
    {
        Find<QPushButton>(dialog, button)->click();
    }

    // m_path is initialised from m_dir, so m_dir must stay declared above it: members are
    // constructed in declaration order.
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("Data.xlsx"));
    // Records the message boxes instead of showing them. Each test checks how many were shown and
    // with what text.
    RecordingMessageBoxes m_boxes;

private slots:
    void initTestCase()
    {
        // Text sorts in the order of a language, which the tests fix.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Clears the boxes recorded by the previous test, so each test's counts start from zero.
    void init() { m_boxes = {}; }

    // ---- Finding ----

    void finderFindsAsAsked_data()
    {
        // The columns follow the order of the option braces in finderFindsAsAsked: text, whole
        // workbook, look in formulas, match case, match whole cell.
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("wholeWorkbook");
        QTest::addColumn<bool>("inFormulas");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("matchWholeCell");
        QTest::addColumn<QStringList>("found");
        // Any case, any part, in formulas: A1 "Apple pie", C1, C2 "Pineapple" and C4's formula
        // text ="apple"&"s" match. Results come row by row, left to right within a row. With match
        // case on, A1 drops out.
        QTest::newRow("any case, any part") << "apple" << false << true << false << false
            << QStringList{"Sheet1!A1", "Sheet1!C1", "Sheet1!C2", "Sheet1!C4"};
        QTest::newRow("match case") << "apple" << false << true << true << false
            << QStringList{"Sheet1!C1", "Sheet1!C2", "Sheet1!C4"};
        // As a whole cell, ignoring case, only C1 holds exactly "apple". Sheet2 is not searched
        // because wholeWorkbook is false.
        QTest::newRow("whole cell") << "APPLE" << false << true << false << true << QStringList{"Sheet1!C1"};
        // In values, C4 is found by its result "apples"; its formula text would not match this
        // whole word.
        QTest::newRow("values as shown") << "apples" << false << false << false << false << QStringList{"Sheet1!C4"};
        // B1's value is 21*2 = 42, found as a value. Its formula text =A2*2 contains no "42", as
        // the next row checks.
        QTest::newRow("a formula's value") << "42" << false << false << false << true << QStringList{"Sheet1!B1"};
        QTest::newRow("not in its formula") << "42" << false << true << false << false << QStringList{};
        QTest::newRow("a formula's text") << "A2" << false << true << false << false << QStringList{"Sheet1!B1"};
        QTest::newRow("not in its value") << "A2" << false << false << false << false << QStringList{};
        // B2 is found by its shown text "0.5".
        QTest::newRow("number as shown") << "0.5" << false << false << false << true << QStringList{"Sheet1!B2"};
        // "?" stands for exactly one character: "a*b" and "axb" both fit as whole cells, while
        // "x~y" does not.
        QTest::newRow("? is one character") << "a?b" << false << true << false << true << QStringList{"Sheet1!A3", "Sheet1!B3"};
        // As a whole cell, "p*e" fits only "Pineapple" (case ignored). "Apple pie" starts with "A"
        // and "apple" with "a".
        QTest::newRow("* is any characters") << "p*e" << false << true << false << true << QStringList{"Sheet1!C2"};
        // Inside the text, "a*e" spans from an "a" to a later "e". That fits the same four cells
        // as a plain "apple" search, and not "a*b" or "axb", which have no "e".
        QTest::newRow("* inside the text") << "a*e" << false << true << false << false
            << QStringList{"Sheet1!A1", "Sheet1!C1", "Sheet1!C2", "Sheet1!C4"};
        // "~" makes the next wildcard literal, so "a~*b" matches "a*b" but not "axb". "~?" matches
        // only C3's question mark, and "~~" matches one tilde.
        QTest::newRow("~* is a star") << "a~*b" << false << true << false << false << QStringList{"Sheet1!A3"};
        QTest::newRow("~? is a question mark") << "~?" << false << true << false << false << QStringList{"Sheet1!C3"};
        QTest::newRow("~~ is a tilde") << "x~~y" << false << true << false << true << QStringList{"Sheet1!A4"};
        // A dot is plain text, not "any character": only B2's "0.5" contains one.
        QTest::newRow("no regular expression") << "." << false << true << false << false << QStringList{"Sheet1!B2"};
        // Whole workbook, whole cell: Sheet1!C1 and Sheet2!B2. The "apple" on the hidden Sheet3 is
        // not listed.
        QTest::newRow("workbook, hidden sheets left out") << "apple" << true << true << false << true
            << QStringList{"Sheet1!C1", "Sheet2!B2"};
        QTest::newRow("no match") << "pear" << true << true << false << false << QStringList{};
        // Empty search text finds nothing, even on the whole workbook.
        QTest::newRow("nothing to find") << "" << true << true << false << false << QStringList{};
    }

    void finderFindsAsAsked()
    {
        QFETCH(QString, what);
        QFETCH(bool, wholeWorkbook);
        QFETCH(bool, inFormulas);
        QFETCH(bool, matchCase);
        QFETCH(bool, matchWholeCell);
        QFETCH(QStringList, found);
        const auto workbook = FinderWorkbook();
        // The braces fill the options in the order what, wholeWorkbook, inFormulas, matchCase,
        // matchWholeCell. findAll is given sheet 0, Sheet1, where every sheet-only match lies.
        const CellFinder finder(*workbook, {what, wholeWorkbook, inFormulas, matchCase, matchWholeCell});
        QCOMPARE(Names(*workbook, finder.findAll(0)), found);
        // Find Next from the last cell found meets them all in the same order, round again.
        QStringList next;
        // Starting from the last match makes the first findNext wrap around to the first match.
        // For "match case" the order from C4 is C1, C2, C4, the same list as findAll.
        CellPosition from = found.isEmpty() ? CellPosition{} : finder.findAll(0).back();
        for (qsizetype i = 0; i < found.size(); ++i) {
            const std::optional<CellPosition> cell = finder.findNext(from);
            QVERIFY(cell);
            next << Names(*workbook, {*cell});
            from = *cell;
        }
        QCOMPARE(next, found);
        // With no matches, findNext from an arbitrary cell (Sheet1 row 5, column 5) must return an
        // empty optional.
        if (found.isEmpty())
            QVERIFY(!finder.findNext({0, 5, 5}));
    }

    // Find Next goes on from the current cell, wherever it is, on its own sheet first.
    void findNextStartsAfterTheCurrentCell()
    {
        const auto workbook = FinderWorkbook();
        // Fields not named keep their defaults, so this search is limited to one sheet. From B1
        // the next "apple" is C1. From C1 itself the search wraps and returns C1, the only match
        // on that sheet. From Sheet2 it stays on Sheet2 and finds B2.
        const CellFinder sheet(*workbook, {.what = QStringLiteral("apple"), .matchWholeCell = true});
        QCOMPARE(Names(*workbook, {*sheet.findNext({0, 0, 1})}), QStringList{"Sheet1!C1"});
        QCOMPARE(Names(*workbook, {*sheet.findNext({0, 0, 2})}), QStringList{"Sheet1!C1"});  // only itself
        QCOMPARE(Names(*workbook, {*sheet.findNext({1, 0, 0})}), QStringList{"Sheet2!B2"});
        const CellFinder workbookWide(*workbook, {.what = QStringLiteral("apple"), .wholeWorkbook = true,
                                                  .matchWholeCell = true});
        // Workbook-wide from Sheet2 row 5, past B2, the search wraps to Sheet1!C1 and skips the
        // hidden Sheet3. From Sheet1 row 3, past C1, it goes on to Sheet2!B2.
        QCOMPARE(Names(*workbook, {*workbookWide.findNext({1, 5, 0})}), QStringList{"Sheet1!C1"});
        QCOMPARE(Names(*workbook, {*workbookWide.findNext({0, 3, 0})}), QStringList{"Sheet2!B2"});
    }

    void patternReplacesEachMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("every match") << "banana" << "an" << false << "AN" << "bANANa";
        QTest::newRow("any case") << "Banana" << "b" << false << "c" << "canana";
        QTest::newRow("match case") << "Banana" << "b" << true << "c" << "Banana";
        // "*" takes as much as it can: "a*c" spans all of "abcabc", so one "X" remains instead of
        // two.
        QTest::newRow("* takes the most") << "abcabc" << "a*c" << false << "X" << "X";
        // A lone "*" covers the whole text once; no extra empty match at the end adds a second
        // "X".
        QTest::newRow("* alone, once") << "abc" << "*" << false << "X" << "X";
        QTest::newRow("escaped wildcard") << "why? why?" << "~?" << false << "!" << "why! why!";
        // Both sides are literal text: "(a.b)" is not a group, and "$1" and "\0" in the
        // replacement are not back-references.
        QTest::newRow("replacement as it is") << "x(a.b)" << "(a.b)" << false << "$1\\0" << "x$1\\0";
    }

    void patternReplacesEachMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(bool, matchCase);
        QFETCH(QString, with);
        QFETCH(QString, replaced);
        // The third argument stays false in every row.
        QCOMPARE(SearchPattern(what, matchCase, false).replaced(text, with), replaced);
    }

    // Replace All changes the input of every cell that matches, formulas staying
    // formulas, as one step that one undo takes back.
    void replaceAllIsOneUndoableStep()
    {
        // E1 = 7 gives B1's formula a new target later. The snapshot covers A1:E4, so E1 is also
        // checked after the undo.
        const auto workbook = FinderWorkbook();
        TypeInto(*workbook, 0, QStringLiteral("E1"), {{"7"}});
        const Table before = Inputs(*workbook, 0, QStringLiteral("A1:E4"));
        CellFinder apples(*workbook, {.what = QStringLiteral("apple"), .wholeWorkbook = true});
        // Five cells change: Sheet1 A1, C1, C2 and C4 (the formula text), plus Sheet2!B2. The
        // hidden Sheet3 is left alone. The case of the replacement is not adapted, so "Apple pie"
        // becomes "pear pie".
        QCOMPARE(apples.replaceAll(0, QStringLiteral("pear")), 5);
        QCOMPARE(workbook->cellInput(0, 0, 0), QStringLiteral("pear pie"));
        QCOMPARE(workbook->cellInput(0, 1, 2), QStringLiteral("Pinepear"));
        QCOMPARE(workbook->cellInput(0, 3, 2), QStringLiteral("=\"pear\"&\"s\""));
        QCOMPARE(workbook->displayText(0, 3, 2), QStringLiteral("pears"));
        QCOMPARE(workbook->cellInput(1, 1, 1), QStringLiteral("pear"));
        QCOMPARE(workbook->cellInput(2, 0, 0), QStringLiteral("apple"));   // hidden
        // A single undo restores both sheets and C4's result, which shows the five changes were
        // one undo step.
        workbook->undoStack()->undo();
        QCOMPARE(Inputs(*workbook, 0, QStringLiteral("A1:E4")), before);
        QCOMPARE(workbook->cellInput(1, 1, 1), QStringLiteral("apple"));
        QCOMPARE(workbook->displayText(0, 3, 2), QStringLiteral("apples"));

        // "a2" matches B1's formula text "=A2*2" in any case; A2's own input "21" does not match.
        // After the replacement B1 reads E1: 7*2 = 14. The undo brings back 21*2 = 42.
        CellFinder finder(*workbook, {.what = QStringLiteral("a2")});
        QCOMPARE(finder.replaceAll(0, QStringLiteral("E1")), 1);
        QCOMPARE(workbook->cellInput(0, 0, 1), QStringLiteral("=E1*2"));
        QCOMPARE(workbook->value(0, 0, 1), CellValue::fromNumber(14));   // recalculated
        workbook->undoStack()->undo();
        QCOMPARE(workbook->value(0, 0, 1), CellValue::fromNumber(42));
    }

    // A locked cell of a protected sheet among the matches: nothing is replaced.
    void replaceAllRefusesProtectedCells()
    {
        // Sheet2 is protected with default options, and its B2 is one of the five matches. The
        // whole replacement must fail with an error naming that cell and sheet, leaving Sheet1
        // unchanged and no "Replace" step on the undo stack.
        const auto workbook = FinderWorkbook();
        workbook->protectSheet(1, {});
        const Table before = Inputs(*workbook, 0, QStringLiteral("A1:C4"));
        CellFinder apples(*workbook, {.what = QStringLiteral("apple"), .wholeWorkbook = true});
        try {
            apples.replaceAll(0, QStringLiteral("pear"));
            QFAIL("a protected cell was replaced");
        } catch (const SpreadsheetError& error) {
            QVERIFY2(error.message().contains(u"B2") && error.message().contains(u"Sheet2"), qPrintable(error.message()));
        }
        QCOMPARE(Inputs(*workbook, 0, QStringLiteral("A1:C4")), before);
        QVERIFY(!workbook->undoStack()->undoText().contains(u"Replace"));
    }

    // ---- The dialog ----

    // The ribbon's command shows the dialog beside the window; what it finds becomes the
    // current cell, on another sheet too; Find All lists the cells, a click on one makes
    // it current; Replace goes through the matches one by one; Replace All tells how many
    // cells it changed, and nothing found is told.
    void dialogFindsAndReplacesFromTheRibbon()
    {
        // Sheet1: A1 "Apple", B1 "pear", C1 "apple pie"; A2 "plum", B2 ="apple", C2 7. Sheet2!D4
        // is set to "apple" afterwards. The first Find Next goes from A1 to C1, the next to B2.
        // Once the scope is the workbook, it reaches Sheet2!D4 and switches the sheet, then wraps
        // to Sheet1!A1, since "Apple" matches when case is ignored.
        const auto window = OpenWindow(ThreeSheetXlsx(), {{"Apple", "pear", "apple pie"}, {"plum", "=\"apple\"", "7"}});
        window->sheet()->workbook().setCellInput(1, 3, 3, QStringLiteral("apple"));
        window->ribbon()->action(QStringLiteral("FindReplace"))->trigger();
        TFindReplaceFrm* dialog = window->findReplace();
        QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
        // The dialog starts on its Find page: Find Next stays disabled until there is text, and
        // the Replace button is hidden.
        QVERIFY(!Find<QPushButton>(*dialog, "Button_FindNext")->isEnabled());   // nothing typed yet
        QVERIFY(!Find<QPushButton>(*dialog, "Button_Replace")->isVisible());
        Find<QLineEdit>(*dialog, "Edit_FindWhat")->setText(QStringLiteral("apple"));

        Click(*dialog, "Button_FindNext");
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet1!C1"));
        Click(*dialog, "Button_FindNext");
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet1!B2"));
        Find<QComboBox>(*dialog, "ComboBox_Within")->setCurrentText(QStringLiteral("Workbook"));
        Click(*dialog, "Button_FindNext");
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet2!D4"));
        QCOMPARE(window->sheet()->currentSheet(), 1);
        Click(*dialog, "Button_FindNext");
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet1!A1"));

        // With match case on and values searched, "Apple" drops out. Find All lists C1, B2 (value
        // "apple") and Sheet2!D4. Its columns are sheet, cell and shown value.
        Find<QCheckBox>(*dialog, "CheckBox_MatchCase")->setChecked(true);
        Find<QComboBox>(*dialog, "ComboBox_LookIn")->setCurrentText(QStringLiteral("Values"));
        Click(*dialog, "Button_FindAll");
        auto* list = Find<QTreeWidget>(*dialog, "TreeWidget_Found");
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Sheet1"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("B2"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("apple"));
        QTreeWidgetItem* onSecond = list->topLevelItem(2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(onSecond).center());
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet2!D4"));
        QVERIFY(m_boxes.shown.isEmpty());

        // A failed search shows one message and leaves the current cell where it was.
        Find<QLineEdit>(*dialog, "Edit_FindWhat")->setText(QStringLiteral("cherry"));
        Click(*dialog, "Button_FindNext");
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Nothing matches \"cherry\"."));
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet2!D4"));

        // The Replace page looks in the cells' input.
        Find<QTabBar>(*dialog, "TabBar_Pages")->setCurrentIndex(1);
        // Switching to the Replace page sets "Look in" to Formulas, because replacing edits the
        // cells' input.
        QVERIFY(Find<QPushButton>(*dialog, "Button_Replace")->isVisible());
        QCOMPARE(Find<QComboBox>(*dialog, "ComboBox_LookIn")->currentText(), QStringLiteral("Formulas"));
        Find<QLineEdit>(*dialog, "Edit_FindWhat")->setText(QStringLiteral("apple"));
        Find<QLineEdit>(*dialog, "Edit_ReplaceWith")->setText(QStringLiteral("fig"));
        const Workbook& workbook = window->sheet()->workbook();
        // The current cell Sheet2!D4 matches, so it is replaced and the search moves on, wrapping
        // to Sheet1!C1. The second Replace turns C1 into "fig pie" and stops at B2.
        Click(*dialog, "Button_Replace");   // the current cell matches: replaced, then on
        QCOMPARE(workbook.cellInput(1, 3, 3), QStringLiteral("fig"));
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet1!C1"));
        Click(*dialog, "Button_Replace");
        QCOMPARE(workbook.cellInput(0, 0, 2), QStringLiteral("fig pie"));
        QCOMPARE(CurrentCell(*window), QStringLiteral("Sheet1!B2"));

        // With case ignored, only A1 "Apple" and B2's formula still hold "apple", hence "2 cells".
        // Undo reverts only this Replace All: C1 keeps "fig pie" from the separate Replace before
        // it.
        Find<QCheckBox>(*dialog, "CheckBox_MatchCase")->setChecked(false);
        m_boxes = {};
        Click(*dialog, "Button_ReplaceAll");
        QCOMPARE(workbook.cellInput(0, 0, 0), QStringLiteral("fig"));
        QCOMPARE(workbook.cellInput(0, 1, 1), QStringLiteral("=\"fig\""));
        QCOMPARE(workbook.displayText(0, 1, 1), QStringLiteral("fig"));
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("2 cells were replaced."));
        window->ribbon()->action(QStringLiteral("Undo"))->trigger();
        QCOMPARE(workbook.cellInput(0, 0, 0), QStringLiteral("Apple"));
        QCOMPARE(workbook.cellInput(0, 1, 1), QStringLiteral("=\"apple\""));
        QCOMPARE(workbook.cellInput(0, 0, 2), QStringLiteral("fig pie"));

        // Close only hides the dialog: the ribbon command shows the same object again.
        Click(*dialog, "Button_Close");
        QVERIFY(!dialog->isVisible());
        window->ribbon()->action(QStringLiteral("FindReplace"))->trigger();
        QCOMPARE(window->findReplace(), dialog);
        QVERIFY(dialog->isVisible());
    }

    // ---- Sorting ----

    // A table from A1 sorted from a selection ("" for the current region of the current
    // cell) by the current cell's column.
    void sortsAsSpreadsheetPrograms_data()
    {
        // "command" names the ribbon action triggered. An empty selection selects just the current
        // cell, so the sort works on its current region.
        QTest::addColumn<Table>("table");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("boldFirstRow");
        QTest::addColumn<QString>("command");
        QTest::addColumn<Table>("sorted");
        // "Name"/"Age" is text over numbers, so the first row is taken as a header and stays put.
        // The other rows sort by column B, the current cell's column: 25, 30, 41.
        QTest::newRow("header over numbers")
            << Table{{"Name", "Age"}, {"Bob", "30"}, {"al", "25"}, {"Cy", "41"}} << "" << "B3" << false << "SortAscending"
            << Table{{"Name", "Age"}, {"al", "25"}, {"Bob", "30"}, {"Cy", "41"}};
        // Case does not order the two a's: "A" stays ahead of "a" as it was in the table.
        QTest::newRow("text without a header, any case")
            << Table{{"b"}, {"A"}, {"c"}, {"a"}} << "" << "A1" << false << "SortAscending"
            << Table{{"A"}, {"a"}, {"b"}, {"c"}};
        // "Fruit" over "pear" is text over text, which the header test alone rejects. Bolding the
        // first row is what keeps "Fruit" on top.
        QTest::newRow("a bold header")
            << Table{{"Fruit"}, {"pear"}, {"apple"}} << "" << "A2" << true << "SortAscending"
            << Table{{"Fruit"}, {"apple"}, {"pear"}};
        // In the en-US order set in initTestCase, the accented word sorts right after "ete" and
        // before "f", not after "z".
        QTest::newRow("in the language's order")
            << Table{{"f"}, {"\u00e9t\u00e9"}, {"ete"}, {"z"}, {"e"}} << "" << "A1" << false << "SortAscending"
            << Table{{"e"}, {"ete"}, {"\u00e9t\u00e9"}, {"f"}, {"z"}};
        // Ascending order puts numbers first (numerically, so 2 before 10), then text ignoring
        // case, then FALSE before TRUE, then errors.
        QTest::newRow("numbers, text, booleans, errors")
            << Table{{"TRUE"}, {"#N/A"}, {"pear"}, {"10"}, {"2"}, {"Apple"}, {"FALSE"}, {"-1.5"}} << "" << "A1" << false
            << "SortAscending"
            << Table{{"-1.5"}, {"2"}, {"10"}, {"Apple"}, {"pear"}, {"FALSE"}, {"TRUE"}, {"#N/A"}};
        // Descending reverses the classes and the order within each: errors, booleans, text Z to
        // A, numbers from large to small.
        QTest::newRow("descending")
            << Table{{"TRUE"}, {"#N/A"}, {"pear"}, {"10"}, {"2"}, {"Apple"}} << "" << "A1" << false << "SortDescending"
            << Table{{"#N/A"}, {"TRUE"}, {"pear"}, {"Apple"}, {"10"}, {"2"}};
        // Rows with an empty key stay at the bottom in both directions, in their original order.
        QTest::newRow("empty keys last, ascending")
            << Table{{"x", "3"}, {"y", ""}, {"z", "1"}, {"w", ""}} << "A1:B4" << "B1" << false << "SortAscending"
            << Table{{"z", "1"}, {"x", "3"}, {"y", ""}, {"w", ""}};
        QTest::newRow("empty keys last, descending")
            << Table{{"x", "3"}, {"y", ""}, {"z", "1"}, {"w", ""}} << "A1:B4" << "B1" << false << "SortDescending"
            << Table{{"x", "3"}, {"z", "1"}, {"y", ""}, {"w", ""}};
        // Equal keys keep their relative order: y before w and x before z, in both descending
        // groups.
        QTest::newRow("stable")
            << Table{{"x", "1"}, {"y", "2"}, {"z", "1"}, {"w", "2"}} << "A1:B4" << "B4" << false << "SortDescending"
            << Table{{"y", "2"}, {"w", "2"}, {"x", "1"}, {"z", "1"}};
        // Only the selected column A is reordered; column B's cells stay where they were.
        QTest::newRow("the selection's columns only")
            << Table{{"3", "c"}, {"1", "a"}, {"2", "b"}} << "A1:A3" << "A1" << false << "SortAscending"
            << Table{{"1", "c"}, {"2", "a"}, {"3", "b"}};
        // A selection reaching row 60 is cut to the rows in use, so the three rows are not sorted
        // among 57 empty ones.
        QTest::newRow("beyond the table: its used rows")
            << Table{{"3", "c"}, {"1", "a"}, {"2", "b"}} << "A1:B60" << "A1" << false << "SortAscending"
            << Table{{"1", "a"}, {"2", "b"}, {"3", "c"}};
        // From B2 the region stops at the empty row 3 and the empty column C. Rows 1 and 2 sort by
        // column B, while column D and row 4 keep their places.
        QTest::newRow("the current region ends at an empty row and column")
            << Table{{"2", "b", "", "9"}, {"1", "a", "", "8"}, {"", "", "", ""}, {"0", "z", "", ""}} << "" << "B2" << false
            << "SortAscending"
            << Table{{"1", "a", "", "9"}, {"2", "b", "", "8"}, {"", "", "", ""}, {"0", "z", "", ""}};
        // The empty current cell C1 still finds the table beside it, and its rows come out in the
        // order of column A.
        QTest::newRow("an empty cell beside a table")
            << Table{{"2", "b", ""}, {"1", "a", ""}} << "" << "C1" << false << "SortAscending"
            << Table{{"1", "a", ""}, {"2", "b", ""}};
        // B2 touches A1 and A3 only at the corners, yet the region still takes in A1:B3. The empty
        // key of B2's row sorts last, and "5" moves with its row.
        QTest::newRow("a diagonal neighbour belongs to the region")
            << Table{{"2", ""}, {"", "5"}, {"1", ""}} << "" << "A1" << false << "SortAscending"
            << Table{{"1", ""}, {"2", ""}, {"", "5"}};
    }

    void sortsAsSpreadsheetPrograms()
    {
        QFETCH(Table, table);
        QFETCH(QString, selection);
        QFETCH(QString, current);
        QFETCH(bool, boldFirstRow);
        QFETCH(QString, command);
        QFETCH(Table, sorted);
        // Each data row opens its own window on a blank workbook, so no state carries over between
        // rows.
        const auto window = OpenWindow(BlankXlsx(), table);
        Workbook& workbook = window->sheet()->workbook();
        // For a two-column table the bolded range is "A1:B1". For one column it is "A1:A1".
        if (boldFirstRow)
            MakeBold(workbook, 0, CellReference(0, 0) + u':' + CellReference(0, int(table[0].size()) - 1));
        Select(*window, selection.isEmpty() ? current : selection, current);
        window->ribbon()->action(command)->trigger();
        // A message box means the sort was refused. Its text, or an empty one, is printed with the
        // failure.
        QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
        // The compared range covers the whole table: 4 rows of 2 give "A1:B4".
        const QString range = QStringLiteral("A1:") + CellReference(int(table.size()) - 1, int(table[0].size()) - 1);
        QCOMPARE(Inputs(workbook, 0, range), sorted);
        // A1 must be bold exactly when the header was bolded: the header and its format stay, and
        // no bold cell from another row lands on A1.
        QCOMPARE(workbook.formatParts(0, 0, 0).font.bold, boldFirstRow);   // the header stays, with its format
        // One step, which one undo takes back.
        window->ribbon()->action(QStringLiteral("Undo"))->trigger();
        QCOMPARE(Inputs(workbook, 0, range), table);
    }

    // Formulas in moved rows are written for their new rows, as copies; cells move with
    // their formats; the results are recalculated, and our reader and LibreOffice read
    // the saved file as the window shows it.
    void sortedRowsKeepTheirFormulasAndFormats()
    {
        // F1 = 10 is set after the window opens. Selecting B3 sorts the region A1:D4, which ends
        // at the empty row 5. The first row is kept as a header because text stands over numbers
        // in column B. By price the rows become apple 1, fig 2, pear 3. Each moved formula is
        // written for its new row, so apple's "Next" becomes =A3 and now shows "fig".
        const auto window = OpenWindow(BlankXlsx(), {{"Item", "Price", "Total", "Next"},
                                                     {"pear", "3", "=B2*$F$1", "=A3"},
                                                     {"apple", "1", "=B3*$F$1", "=A4"},
                                                     {"fig", "2", "=B4*$F$1", "=A5"},
                                                     {"", "", "", ""},
                                                     {"", "=SUM(B2:B4)", "=B2", ""}});
        Workbook& workbook = window->sheet()->workbook();
        workbook.setCellInput(0, 0, 5, QStringLiteral("10"));
        MakeBold(workbook, 0, QStringLiteral("A3"));   // apple
        Select(*window, QStringLiteral("B3"));
        window->ribbon()->action(QStringLiteral("SortAscending"))->trigger();
        QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
        const Table sorted{{"Item", "Price", "Total", "Next"},
                           {"apple", "1", "=B2*$F$1", "=A3"},
                           {"fig", "2", "=B3*$F$1", "=A4"},
                           {"pear", "3", "=B4*$F$1", "=A5"},
                           {"", "", "", ""},
                           {"", "=SUM(B2:B4)", "=B2", ""}};
        QCOMPARE(Inputs(workbook, 0, QStringLiteral("A1:D6")), sorted);
        // The bold "apple" cell moves from row 3 to row 2, and row 3 is no longer bold.
        QVERIFY(workbook.formatParts(0, 1, 0).font.bold);
        QVERIFY(!workbook.formatParts(0, 2, 0).font.bold);
        // The totals are 1*10, 2*10 and 3*10. "Next" shows fig, pear, and 0 for the empty A5. Row
        // 6 is outside the sorted region and keeps =SUM(B2:B4), which is 6, and =B2, which now
        // reads apple's 1.
        const QStringList shown{"10", "20", "30", "fig", "pear", "0", "6", "1"};
        const auto shownIn = [](const Workbook& book) {
            return QStringList{book.displayText(0, 1, 2), book.displayText(0, 2, 2), book.displayText(0, 3, 2),
                               book.displayText(0, 1, 3), book.displayText(0, 2, 3), book.displayText(0, 3, 3),
                               book.displayText(0, 5, 1), book.displayText(0, 5, 2)};
        };
        QCOMPARE(shownIn(workbook), shown);

        // The saved file is read back by the workbook reader, which must give the same inputs,
        // results and bold cell.
        const QString saved = m_dir.filePath(QStringLiteral("Sorted.xlsx"));
        window->sheet()->saveToFile(saved);
        Workbook reread;
        LoadFromFile(reread, saved);
        QCOMPARE(Inputs(reread, 0, QStringLiteral("A1:D6")), sorted);
        QCOMPARE(shownIn(reread), shown);
        QVERIFY(reread.formatParts(0, 1, 0).font.bold);

        // LibreOffice converts the file to CSV in the "lo" directory, using a profile directory of
        // its own under the test's temporary directory.
        ConvertWithLibreOffice({saved}, QStringLiteral("csv"), m_dir.filePath(QStringLiteral("lo")),
                               m_dir.filePath(QStringLiteral("profile")));
        QFile csv(m_dir.filePath(QStringLiteral("lo/Sorted.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(csv.readAll()));
        QCOMPARE(rows.size(), std::size_t(6));
        // F1's 10 is the sixth field of the first row. The empty row 5 (rows[4]) is not checked.
        QCOMPARE(rows[0], (QStringList{"Item", "Price", "Total", "Next", "", "10"}));
        QCOMPARE(rows[1], (QStringList{"apple", "1", "10", "fig", "", ""}));
        QCOMPARE(rows[2], (QStringList{"fig", "2", "20", "pear", "", ""}));
        QCOMPARE(rows[3], (QStringList{"pear", "3", "30", "0", "", ""}));
        QCOMPARE(rows[5], (QStringList{"", "6", "1", "", "", ""}));
    }

    // A merge within one sorted row moves with it; one across sorted rows, or across the
    // table's edge, refuses the sort and changes nothing.
    void mergedCellsAcrossRowsRefuseTheSort_data()
    {
        // The table's rows are 3/c/x, 2/b/y and 1/a/z, and A1:C3 is sorted. B3:C3 lies in the row
        // that moves to the top, so the merge becomes B1:C1. C2:C3 spans two sorted rows. C3:D3
        // reaches past column C, the edge of the selection.
        QTest::addColumn<QString>("merge");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("moved");
        QTest::newRow("within a row") << "B3:C3" << "" << "B1:C1";
        QTest::newRow("across rows") << "C2:C3" << "C2:C3" << "";
        QTest::newRow("across the edge") << "C3:D3" << "C3:D3" << "";
    }

    void mergedCellsAcrossRowsRefuseTheSort()
    {
        QFETCH(QString, merge);
        QFETCH(QString, error);
        QFETCH(QString, moved);
        const Table table{{"3", "c", "x"}, {"2", "b", "y"}, {"1", "a", "z"}};
        const auto window = OpenWindow(BlankXlsx(), table);
        Workbook& workbook = window->sheet()->workbook();
        CellRange merged;
        QVERIFY(ParseRangeReference(merge, merged));
        // The merge is the last undo step before the sort, so an unchanged "Merge Cells" undo text
        // proves the refused sort added no step.
        workbook.mergeCells(0, merged);
        Select(*window, QStringLiteral("A1:C3"));
        window->ribbon()->action(QStringLiteral("SortAscending"))->trigger();
        if (error.isEmpty()) {
            QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
            QCOMPARE(Inputs(workbook, 0, QStringLiteral("A1:C3")), (Table{{"1", "a", "z"}, {"2", "b", "y"}, {"3", "c", "x"}}));
            CellRange expected;
            QVERIFY(ParseRangeReference(moved, expected));
            QCOMPARE(workbook.sheet(0).mergedRanges(), std::vector<CellRange>{expected});
            // The grid, not only the model, must show the moved merge spanning two columns.
            QCOMPARE(window->sheet()->grid()->columnSpan(expected.firstRow, expected.firstColumn), 2);
            window->ribbon()->action(QStringLiteral("Undo"))->trigger();
            QCOMPARE(workbook.sheet(0).mergedRanges(), std::vector<CellRange>{merged});
        } else {
            QCOMPARE(m_boxes.shown.size(), 1);
            QCOMPARE(m_boxes.shown[0].icon, MessageIcon::Error);
            QVERIFY2(m_boxes.shown[0].text.contains(QStringLiteral("merged cells ") + error), qPrintable(m_boxes.shown[0].text));
            QCOMPARE(Inputs(workbook, 0, QStringLiteral("A1:C3")), table);
            QCOMPARE(workbook.undoStack()->undoText(), QStringLiteral("Merge Cells"));
        }
    }

    // Nothing to sort around an empty cell: told, nothing changed.
    void sortingNothingIsTold()
    {
        // A1 is far from D5, so the empty current cell has no region. The window's workbook was
        // freshly loaded, so canUndo must stay false after the refusal.
        const auto window = OpenWindow(BlankXlsx(), {{"1"}});
        Select(*window, QStringLiteral("D5"));
        window->ribbon()->action(QStringLiteral("SortDescending"))->trigger();
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown[0].text.contains(u"nothing to sort"), qPrintable(m_boxes.shown[0].text));
        QVERIFY(!window->sheet()->workbook().undoStack()->canUndo());
    }

    // Header detection on its own: what makes a first row a header and what does not.
    void headerRowIsDetected_data()
    {
        QTest::addColumn<Table>("table");
        QTest::addColumn<bool>("header");
        QTest::newRow("text over numbers") << Table{{"Name", "Age"}, {"Bob", "30"}} << true;
        // A number under text counts even when the next column has text in both rows.
        QTest::newRow("text over numbers beside text") << Table{{"When", "Who"}, {"45293", "Bob"}} << true;
        QTest::newRow("text over text") << Table{{"Name", "City"}, {"Bob", "Oslo"}} << false;
        // A single number in the first row keeps it from being a header.
        QTest::newRow("a number in the first row") << Table{{"Name", "2024"}, {"Bob", "30"}} << false;
        QTest::newRow("one row") << Table{{"Name", "Age"}} << false;
        QTest::newRow("numbers only") << Table{{"1", "2"}, {"3", "4"}} << false;
    }

    void headerRowIsDetected()
    {
        QFETCH(Table, table);
        QFETCH(bool, header);
        Workbook workbook;
        TypeInto(workbook, 0, QStringLiteral("A1"), table);
        // No window or file here: a bare Workbook is typed into, and HasHeaderRow is asked
        // directly about the table's range on sheet 0.
        QCOMPARE(HasHeaderRow(workbook, 0, {0, 0, int(table.size()) - 1, 1}), header);
    }
};

// The test class is declared in this .cpp, so its moc output is included right after, to supply
// the Q_OBJECT code for the slots.
QTEST_MAIN(FindSortTest)
#include "tst_excelfrm_findsort.moc"
