// Copy, cut and paste of cells in the grid: the program's own cells with their formulas,
// formats, merges and comments, within a sheet, across sheets and workbooks, undone and
// redone; what other programs get; the saved result, read back by LibreOffice.
#include "LibreOffice.h"

#include "spreadsheet/view/CellClipboard.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>

using namespace spreadsheet;

namespace {

// A cell or range as the lines below write it: "B3", "Sheet2!A1:B2".
struct Place {
    // Index of the sheet in the workbook; it stays 0, the first sheet, when the text names no
    // sheet before a '!'.
    int sheet = 0;
    // Cell facts read only firstRow and firstColumn of this range; lastRow and lastColumn matter
    // for merges, arrays and pastes over a selection.
    CellRange range;
};

// Splits the text at '!' into a sheet name and a range reference; a name the workbook lacks makes
// it append sheets one at a time until sheetIndex finds it, so the sheet exists before anything is
// given to it or checked on it.
Place ParsePlace(Workbook& workbook, const QString& text)
{
    Place place;
    // With no '!', indexOf gives -1, so mid(bang + 1) below is mid(0) and the whole text is read
    // as the range.
    const qsizetype bang = text.indexOf(u'!');
    if (bang >= 0) {
        const QString name = text.left(bang);
        while (workbook.sheetIndex(name) < 0)
            workbook.insertSheet(workbook.sheetCount());
        place.sheet = workbook.sheetIndex(name);
    }
    // A text that is not a reference ends the whole run with qFatal, since the test data itself is
    // broken.
    if (!ParseRangeReference(QStringView(text).mid(bang + 1), place.range))
        qFatal("not a place: %s", qPrintable(text));
    return place;
}

// Everything a paste may change, one line a cell, merge and comment: what undo and redo
// must bring back exactly.
QStringList Dump(const Workbook& workbook)
{
    // Only rows and cells the sheets store are listed, so a cell that was never given anything and
    // stays untouched adds no line.
    QStringList lines;
    for (int index = 0; index < workbook.sheetCount(); ++index) {
        const Sheet& sheet = workbook.sheet(index);
        const QString prefix = sheet.name() + u'!';
        for (const Row& row : sheet.rows()) {
            for (const Cell& cell : row.cells) {
                // Each field below is one kind of change a paste, cut or undo can make: input,
                // shown text, font, fill, bottom border, alignment, number format and lock.
                const CellData data = workbook.cellData(index, row.index, cell.column);
                const FormatParts& f = data.format;
                // Each arg call fills the lowest-numbered placeholders still left: the three
                // strings take %1 to %3, size %4, bold %5, the four strings %6 to %9, then
                // alignment, number format and locked take %10 to %12, so the order of the calls
                // must follow the template.
                lines << prefix + CellReference(row.index, cell.column)
                             + QStringLiteral(" %1 | %2 | %3 %4 %5 %6 | %7 %8 | %9 %10 | %11 %12")
                                   .arg(workbook.cellInput(index, row.index, cell.column),
                                        workbook.displayText(index, row.index, cell.column), f.font.name)
                                   .arg(f.font.size)
                                   .arg(f.font.bold)
                                   .arg(f.font.color.name(), f.fill.pattern, f.fill.foreground.name(),
                                        f.border.bottom.style)
                                   .arg(int(f.format.alignment.horizontal))
                                   .arg(data.numberFormat)
                                   .arg(f.format.locked);
            }
        }
        // Merges and comments get lines of their own, so undo must also restore merges and
        // comments a paste removed or added.
        for (const CellRange& merge : sheet.mergedRanges())
            lines << prefix + RangeReference(merge) + QStringLiteral(" merged");
        for (const Comment& comment : sheet.comments())
            lines << prefix + CellReference(comment.row, comment.column) + QStringLiteral(" comment ") + comment.text.text;
    }
    // Sorting makes the comparison ignore the order in which sheets store rows, cells, merges and
    // comments, which an undo may change.
    lines.sort();
    return lines;
}

// A control on the screen, as a window shows it.
struct ShownSheet {
    // Declared before control, so the window exists when control's initializer makes it the
    // parent; Qt then deletes the control with the window.
    QWidget window;
    SpreadSheet* control = new SpreadSheet(&window);
    ShownSheet()
    {
        window.resize(800, 500);
        control->resize(800, 500);
        // The window is shown so the grid is on screen, which the painted-pixel checks and key
        // clicks act on.
        window.show();
    }
    // The control's own workbook: Give and Check act on it directly, not through the grid, so
    // their changes bypass the key presses a step sends.
    Workbook& workbook() { return control->workbook(); }
    SheetGrid& grid() { return *control->grid(); }
    // Shows the sheet of `text` and selects its range.
    void select(const QString& text)
    {
        // The sheet is shown before the range is selected, because the grid selects cells on the
        // sheet it shows; the top-left cell of the range becomes the current cell.
        const Place place = ParsePlace(workbook(), text);
        control->showSheet(place.sheet);
        grid().selectRange(place.range, place.range.firstRow, place.range.firstColumn);
    }
};

// Gives the workbook what a line says:
//   "A1=text"            the cell's input as typed ("=B1*2", "12", "'quoted text")
//   "B1:B3={=A1:A3*2}"   an array formula over the cells
//   "A1 bold", "A1 center", "A1 fill #ffff00", "A1 border thin" (at the bottom),
//   "A1 format 0.00"     a look (number format by its code)
//   "A1 unlocked"        a cell a protected sheet lets edit
//   "A1:B1 merged", "A1 comment Text"
//   "protected"          the first sheet is protected
// Any cell may be on another sheet: "Sheet2!A1=1" (the sheet is made when named).
void Give(Workbook& workbook, const QString& line)
{
    // Tested first: the line has neither '=' nor a space, and the code below would take all of it
    // as a place, which ParsePlace rejects.
    if (line == u"protected") {
        workbook.protectSheet(0, {});
        return;
    }
    // Whichever of '=' and ' ' comes first decides the kind of line: "A1=two words" is an input,
    // "A1 comment a=b" a fact, and "B1==A1*2" an input with its own '='.
    const qsizetype equals = line.indexOf(u'=');
    const qsizetype space = line.indexOf(u' ');
    if (equals >= 0 && (space < 0 || equals < space)) {
        const Place place = ParsePlace(workbook, line.left(equals));
        const QString input = line.mid(equals + 1);
        // "{=A1:A3*2}" gives mid(2) "A1:A3*2}" and chopped(1) "A1:A3*2": the array formula is
        // handed over without its braces or its '='.
        if (input.startsWith(u"{="))
            workbook.setArrayFormula(place.sheet, place.range, input.mid(2).chopped(1));
        else
            workbook.setCellInput(place.sheet, place.range.firstRow, place.range.firstColumn, input);
        return;
    }
    // For a fact, the place is the first word: "A1:B1 merged" gives "A1:B1".
    const Place place = ParsePlace(workbook, line.left(space));
    const QString fact = line.mid(space + 1);
    // Everything after the fact's first word, spaces kept: "format 0.000 \"kg\"" gives "0.000
    // \"kg\"", "comment Old note" gives "Old note".
    const QString argument = fact.section(u' ', 1);
    if (fact == u"merged") {
        workbook.mergeCells(place.sheet, place.range);
    } else if (fact.startsWith(u"comment ")) {
        // The author is fixed; Check compares only the comment's text.
        workbook.setComment(place.sheet, place.range.firstRow, place.range.firstColumn, QStringLiteral("Tester"), {argument, {}});
    } else {
        // The id is looked up before changeFormat runs, so the callback below only writes it; for
        // any fact but "format" it is 0 and unused.
        const int numberFormat = fact.startsWith(u"format ") ? workbook.numberFormatId(argument) : 0;
        // The callback gets the parts of the cells in the range, and RangeEdges is ignored, so
        // every fact applies alike to each cell.
        workbook.changeFormat(place.sheet, place.range, QStringLiteral("Look"), [&](FormatParts& parts, const RangeEdges&) {
            if (fact == u"bold")
                parts.font.bold = true;
            else if (fact == u"center")
                parts.format.alignment.horizontal = Alignment::Horizontal::Center;
            else if (fact == u"unlocked")
                parts.format.locked = false;
            else if (fact.startsWith(u"fill "))
                parts.fill = {QStringLiteral("solid"), QColor(argument), {}};
            else if (fact.startsWith(u"border "))
                parts.border.bottom = {argument, {}};
            else if (fact.startsWith(u"format "))
                parts.format.numberFormat = numberFormat;
            else
                qFatal("no such look: %s", qPrintable(fact));
        });
    }
}

// Checks what a line says of the workbook, as Give writes it, and also:
//   "A1 shows 1,827.75"  the text the cell shows
//   "A1 plain"           the default look; "A1 not bold"
//   "A1 unmerged", "A1 no comment"
//   "B1:B3 array"        each cell holds the one array formula over the cells
void Check(Workbook& workbook, const QString& line)
{
    // The same split as Give: an '=' line compares the exact input, so "D3=" checks that D3's
    // input is empty.
    const qsizetype equals = line.indexOf(u'=');
    const qsizetype space = line.indexOf(u' ');
    if (equals >= 0 && (space < 0 || equals < space)) {
        const Place place = ParsePlace(workbook, line.left(equals));
        QCOMPARE(workbook.cellInput(place.sheet, place.range.firstRow, place.range.firstColumn), line.mid(equals + 1));
        return;
    }
    const Place place = ParsePlace(workbook, line.left(space));
    const int sheet = place.sheet, row = place.range.firstRow, column = place.range.firstColumn;
    const QString fact = line.mid(space + 1);
    const QString argument = fact.section(u' ', 1);
    // The look and comment of the range's first cell are read once; the facts below look at
    // nothing else but arrays and merges.
    const FormatParts parts = workbook.formatParts(sheet, row, column);
    // Null when the cell has no comment; "comment" facts need it present and "no comment" needs it
    // null.
    const Comment* comment = workbook.sheet(sheet).commentAt(row, column);
    if (fact == u"array") {
        // Every cell of the range must report the same formula range, so a paste that made
        // separate formulas, or an array of another size, fails.
        for (int r = place.range.firstRow; r <= place.range.lastRow; ++r) {
            for (int c = place.range.firstColumn; c <= place.range.lastColumn; ++c)
                QVERIFY2(workbook.formulaRange(sheet, r, c) == place.range, qPrintable(line));
        }
    } else if (fact == u"merged")
        QVERIFY2(std::ranges::count(workbook.sheet(sheet).mergedRanges(), place.range) == 1, qPrintable(line));
    else if (fact == u"unmerged")
        QVERIFY2(!workbook.sheet(sheet).mergedRangeAt(row, column), qPrintable(line));
    else if (fact.startsWith(u"comment "))
        QVERIFY2(comment && comment->text.text == argument, qPrintable(line));
    else if (fact == u"no comment")
        QVERIFY2(!comment, qPrintable(line));
    else if (fact.startsWith(u"shows "))
        QCOMPARE(workbook.displayText(sheet, row, column), argument);
    else if (fact == u"plain")
        QVERIFY2(parts == workbook.defaultFormat(), qPrintable(line));
    else if (fact == u"bold" || fact == u"not bold")
        QVERIFY2(parts.font.bold == (fact == u"bold"), qPrintable(line));
    else if (fact == u"center")
        QVERIFY2(parts.format.alignment.horizontal == Alignment::Horizontal::Center, qPrintable(line));
    else if (fact.startsWith(u"fill "))
        QVERIFY2(parts.fill.pattern == u"solid" && parts.fill.foreground == QColor(argument), qPrintable(line));
    else if (fact.startsWith(u"border "))
        QVERIFY2(parts.border.bottom.style == argument, qPrintable(line));
    else if (fact.startsWith(u"format "))
        QCOMPARE(workbook.numberFormatCode(parts.format.numberFormat), argument);
    else
        QFAIL(qPrintable(QStringLiteral("no such fact: ") + line));
}

// Does what a step says, as the user does it in the grid:
//   "copy A1:B2", "cut A1", "paste C3" (Ctrl+C, Ctrl+X, Ctrl+V on the selected cells),
//   "paste values C3", "paste formatting C3" (the Paste button's menu),
//   "escape", "edit B5=1" (typed into the cell), "other program x<tab>y" (its copy).
void Do(ShownSheet& shown, const QString& step)
{
    // The step's last word: "paste values C3" gives "C3", "edit B5=1" gives "B5=1"; "escape" and
    // "other program" lines do not use it.
    const QString place = step.section(u' ', -1);
    const auto key = [&](Qt::Key pressed) {
        shown.select(place);
        // Ctrl with C, X or V is pressed on the grid itself, the way a user's shortcut reaches it.
        QTest::keyClick(&shown.grid(), pressed, Qt::ControlModifier);
    };
    // Plain "paste " is tested after the two longer paste steps that share its prefix, so "paste
    // values C3" never reaches the Ctrl+V branch.
    if (step.startsWith(u"copy "))
        key(Qt::Key_C);
    else if (step.startsWith(u"cut "))
        key(Qt::Key_X);
    else if (step.startsWith(u"paste values ") || step.startsWith(u"paste formatting ")) {
        // Values and formatting pastes have no shortcut here; they call the grid's paste with the
        // kind the Paste button's menu would give.
        shown.select(place);
        shown.grid().paste(step.startsWith(u"paste values ") ? PasteKind::Values : PasteKind::Formatting);
    } else if (step.startsWith(u"paste "))
        key(Qt::Key_V);
    else if (step == u"escape")
        QTest::keyClick(&shown.grid(), Qt::Key_Escape);
    else if (step.startsWith(u"edit ")) {
        // "B5=1" splits into "B5" and "1"; section(u'=', 1) keeps every field from the second on,
        // so "B5==A1" gives the input "=A1".
        const Place cell = ParsePlace(shown.workbook(), place.section(u'=', 0, 0));
        // Typing goes through the grid rather than the workbook, since the test asks the edit to
        // cancel a pending cut.
        shown.grid().setCellInput(cell.range.firstRow, cell.range.firstColumn, place.section(u'=', 1));
    } else if (step.startsWith(u"other program "))
        QApplication::clipboard()->setText(step.mid(14).replace(QStringLiteral("<tab>"), QStringLiteral("\t")));
    else
        QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
}

} // namespace

class TestClipboard : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test and each data row, so an earlier copy or cut never
    // reaches the next paste.
    void init();

    void copiesCutsAndPastes_data();
    void copiesCutsAndPastes();
    void givesOtherProgramsTextAndHtml();
    void pastesIntoAnotherWorkbook();
    void marksTheCutUntilEscape();
    void pastedCellsAreSavedAndReadByLibreOffice();
};

void TestClipboard::init()
{
    QApplication::clipboard()->clear();
}

// Each row gives the workbook its lines, does the steps, checks the expected facts, and says
// whether the grid must report a refused edit.
void TestClipboard::copiesCutsAndPastes_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("refused");

    // B1 pasted at C2 moves one row down and one column right: A1 becomes B2, $A$1 stays, A$1
    // becomes B$1 and $A1 becomes $A2.
    QTest::newRow("relative references move, absolute parts stay")
        << QStringList{"A1=1", "A2=2", "B1==A1*$A$1+A$1+$A1"} << QStringList{"copy B1", "paste C2"}
        << QStringList{"C2==B2*$A$1+B$1+$A2", "B1==A1*$A$1+A$1+$A1"} << false;
    // C5 sums 1 + 2 + 3 = 6 and keeps B5's format #,##0.00, so it shows 6.00, while B5 still shows
    // 1000 + 800 + 27.75 as 1,827.75.
    QTest::newRow("a sum pastes as a sum, calculated, in its number format")
        << QStringList{"B2=1000", "B3=800", "B4=27.75", "B5==SUM(B2:B4)", "B5 format #,##0.00", "C2=1", "C3=2", "C4=3"}
        << QStringList{"copy B5", "paste C5"}
        << QStringList{"C5==SUM(C2:C4)", "C5 shows 6.00", "B5 shows 1,827.75"} << false;
    // On Sheet2 the plain A2 names Sheet2's own A2 and Sheet2!A1 moves to Sheet2!A2, so B2 is 5 +
    // 5 = 10.
    QTest::newRow("to another sheet, relative to it")
        << QStringList{"A1=1", "Sheet2!A2=5", "B1==A1+Sheet2!A1"} << QStringList{"copy B1", "paste Sheet2!B2"}
        << QStringList{"Sheet2!B2==A2+Sheet2!A2", "Sheet2!B2 shows 10"} << false;
    // B2 to A2 moves one column left, and A1 has no column to its left, so that reference becomes
    // #REF!.
    QTest::newRow("a reference moved off the sheet is #REF!")
        << QStringList{"B2==A1+1"} << QStringList{"copy B2", "paste A2"} << QStringList{"A2==#REF!+1"} << false;
    QTest::newRow("number format and alignment travel")
        << QStringList{"A1=0.5", "A1 format 0.00%", "A1 center"} << QStringList{"copy A1", "paste C3"}
        << QStringList{"C3=0.5", "C3 shows 50.00%", "C3 format 0.00%", "C3 center"} << false;
    // B1 had no value, so D3 is empty but still gets B1's green fill.
    QTest::newRow("fonts, fills and borders travel")
        << QStringList{"A1=x", "A1 bold", "A1 fill #ffff00", "A1 border thin", "B1 fill #00ff00"}
        << QStringList{"copy A1:B1", "paste C3"}
        << QStringList{"C3=x", "C3 bold", "C3 fill #ffff00", "C3 border thin", "D3=", "D3 fill #00ff00"} << false;
    // The pasted A1 brings its merge as C4:D4; D4's "under" is cleared, and the C4:C5 merge the
    // paste covers is removed.
    QTest::newRow("merges travel; what the paste covers is replaced")
        << QStringList{"A1=wide", "A1:B1 merged", "C4=old", "D4=under", "C4:C5 merged"}
        << QStringList{"copy A1", "paste C4"}
        << QStringList{"C4=wide", "C4:D4 merged", "D4=", "C5 unmerged", "A1:B1 merged"} << false;
    // The copied A2 has no comment, so pasting it over C2 takes away C2's "Old".
    QTest::newRow("comments travel and replace those covered")
        << QStringList{"A1=1", "A1 comment Note", "C2 comment Old"} << QStringList{"copy A1:A2", "paste C1"}
        << QStringList{"C1 comment Note", "C2 no comment", "A1 comment Note"} << false;
    // D1 gets B1's result 4 and keeps its own 0.00, showing 4.00, without B1's bold.
    QTest::newRow("paste values: the results in the cells' own formats")
        << QStringList{"A1=2", "B1==A1*2", "B1 bold", "D1=text", "D1 format 0.00"}
        << QStringList{"copy B1", "paste values D1"}
        << QStringList{"D1=4", "D1 format 0.00", "D1 shows 4.00", "D1 not bold"} << false;
    // D1 keeps its 7 and takes B1's bold, 0.0 and merge, so it shows 7.0 and is merged over D1:E1.
    QTest::newRow("paste formatting: the looks around the cells' own values")
        << QStringList{"A1=2", "B1==A1*2", "B1 bold", "B1 format 0.0", "B1:C1 merged", "D1=7", "D2 fill #ff0000"}
        << QStringList{"copy B1", "paste formatting D1"}
        << QStringList{"D1=7", "D1 bold", "D1 shows 7.0", "D1:E1 merged"} << false;
    // Each cell of C1:C3 gets the formula moved to its own row: D1, D2 and D3.
    QTest::newRow("one cell fills the selection")
        << QStringList{"A1==B1*2", "B1=1", "B2=2", "B3=3"} << QStringList{"copy A1", "paste C1:C3"}
        << QStringList{"C1==D1*2", "C2==D2*2", "C3==D3*2"} << false;
    // Two rows by one column fit C1:D4 twice each way, so the block repeats four times; C3 is a
    // copy of A1, which had no look.
    QTest::newRow("a block repeats over a selection it fits a whole number of times")
        << QStringList{"A1=1", "A2=2", "A2 bold"} << QStringList{"copy A1:A2", "paste C1:D4"}
        << QStringList{"C1=1", "C2=2", "C3=1", "C4=2", "D4=2", "D4 bold", "C3 plain"} << false;
    // Two rows do not divide three, so the block is pasted once and C3 stays empty.
    QTest::newRow("a block that does not fit the selection pastes once")
        << QStringList{"A1=1", "A2=2"} << QStringList{"copy A1:A2", "paste C1:C3"}
        << QStringList{"C1=1", "C2=2", "C3="} << false;
    // D1 is locked, so the whole paste is refused and the unlocked C1 stays empty too.
    QTest::newRow("over locked cells of a protected sheet: refused")
        << QStringList{"A1=1", "C1 unlocked", "protected"} << QStringList{"copy A1", "paste C1:D1"}
        << QStringList{"C1=", "D1="} << true;
    // Cells that read the moved cells follow them, even from Sheet2, while B3's A1:A3 is not all
    // moved and stays.
    QTest::newRow("cut and paste moves the cells; references follow them")
        << QStringList{"A1=5", "A2=7", "A1 bold", "A1 comment Note", "B1==A1+A2", "B2==SUM($A$1:$A$2)", "B3==A1:A3",
                       "Sheet2!A1==Sheet1!A1*2"}
        << QStringList{"cut A1:A2", "paste C5"}
        << QStringList{"C5=5", "C6=7", "C5 bold", "C5 comment Note", "A1=", "A1 plain", "A1 no comment", "A2=",
                       "B1==C5+C6", "B2==SUM($C$5:$C$6)", "B3==A1:A3", "Sheet2!A1==Sheet1!C5*2", "Sheet2!A1 shows 10"}
        << false;
    // Inside the moved block B1's A1 becomes E4 to D4 with no sheet name, while C1 on the first
    // sheet now names Sheet2!E4.
    QTest::newRow("cut to another sheet: references name it")
        << QStringList{"A1=5", "B1==A1", "C1==B1", "Sheet2!A1=other"} << QStringList{"cut A1:B1", "paste Sheet2!D4"}
        << QStringList{"Sheet2!D4=5", "Sheet2!E4==D4", "C1==Sheet2!E4", "A1=", "C1 shows 5"} << false;
    // Unlike a copy, a cut formula keeps pointing at A1, so D5 still shows 3 * 2 = 6.
    QTest::newRow("a cut formula keeps naming the cells it read")
        << QStringList{"A1=3", "B1==A1*2"} << QStringList{"cut B1", "paste D5"}
        << QStringList{"D5==A1*2", "D5 shows 6", "B1="} << false;
    QTest::newRow("a cut merge moves")
        << QStringList{"A1=wide", "A1:B1 merged"} << QStringList{"cut A1:B1", "paste A3"}
        << QStringList{"A3=wide", "A3:B3 merged", "A1 unmerged", "A1="} << false;
    // C1's old 9 is overwritten by the cut, so D1, which read it, becomes #REF!.
    QTest::newRow("references to cells a cut overwrote are #REF!")
        << QStringList{"A1=1", "C1=9", "D1==C1"} << QStringList{"cut A1", "paste C1"}
        << QStringList{"C1=1", "D1==#REF!", "A1="} << false;
    QTest::newRow("a cut pastes once")
        << QStringList{"A1=1"} << QStringList{"cut A1", "paste C1", "paste E1"} << QStringList{"C1=1", "E1=", "A1="}
        << false;
    // A1 may be cut, but the locked C1 refuses the paste, so A1 keeps its 1.
    QTest::newRow("a cut onto locked cells of a protected sheet: refused")
        << QStringList{"A1=1", "A1 unlocked", "protected"} << QStringList{"cut A1", "paste C1"}
        << QStringList{"A1=1", "C1="} << true;
    QTest::newRow("cut, Escape: everything stays and nothing is pasted")
        << QStringList{"A1=1", "B1==A1"} << QStringList{"cut A1", "escape", "paste C1"}
        << QStringList{"A1=1", "B1==A1", "C1="} << false;
    QTest::newRow("a cut never pasted keeps everything")
        << QStringList{"A1=1", "B1=2"} << QStringList{"cut A1", "copy B1", "paste C1"}
        << QStringList{"A1=1", "B1=2", "C1=2"} << false;
    QTest::newRow("an edit cancels a cut")
        << QStringList{"A1=1"} << QStringList{"cut A1", "edit B5=1", "paste C1"} << QStringList{"A1=1", "C1="} << false;
    // B1:B3 holds A1:A3*2, that is 2, 4 and 6; the rows below reuse this workbook.
    const QStringList array{"A1=1", "A2=2", "A3=3", "C1=10", "C2=20", "C3=30", "B1:B3={=A1:A3*2}"};
    // Pasting at D1 moves the references one column: D1:D3 reads C1:C3, and D2 shows 20 * 2 = 40.
    QTest::newRow("an array formula copied whole pastes as one, its references moved")
        << array << QStringList{"copy B1:B3", "paste D1"}
        << QStringList{"D1:D3 array", "D1==C1:C3*2", "D3==C1:C3*2", "D2 shows 40", "B1:B3 array"} << false;
    // B2:B3 is only part of the array, so D5 and D6 get its values 4 and 6 and no formula.
    QTest::newRow("part of an array formula pastes as its values")
        << array << QStringList{"copy B2:B3", "paste D5"} << QStringList{"D5=4", "D6=6", "B1:B3 array"} << false;
    QTest::newRow("a paste over all of an array formula replaces it")
        << array + QStringList{"A5=7"} << QStringList{"copy A5", "paste B1:B3"} << QStringList{"B1=7", "B3=7"} << false;
    // Covering only B2:B3 of the array is refused, and the array still shows 2 * 2 = 4 in B2.
    QTest::newRow("a paste over part of an array formula: refused")
        << array + QStringList{"A5=7"} << QStringList{"copy A5", "paste B2:B3"} << QStringList{"B1:B3 array", "B2 shows 4"}
        << true;
    QTest::newRow("paste formatting keeps an array formula")
        << array + QStringList{"A5 bold"} << QStringList{"copy A5", "paste formatting B1:B3"}
        << QStringList{"B1:B3 array", "B2 bold", "B2 shows 4"} << false;
    // The whole array moves to E2:E4 but keeps reading A1:A3, so E3 shows 4.
    QTest::newRow("a cut array formula moves whole")
        << array << QStringList{"cut B1:B3", "paste E2"}
        << QStringList{"E2:E4 array", "E3==A1:A3*2", "E3 shows 4", "B1="} << false;
    QTest::newRow("a cut of part of an array formula: refused")
        << array << QStringList{"cut B1:B2", "paste E2"} << QStringList{"B1:B3 array", "E2="} << true;
    QTest::newRow("a cut onto part of an array formula: refused")
        << array + QStringList{"A5=7"} << QStringList{"cut A5", "paste B3"} << QStringList{"B1:B3 array", "A5=7"} << true;
    // Text from the system clipboard is pasted instead of the copied formula; its tab puts "y" in
    // D1.
    QTest::newRow("another program's copy wins over the program's own")
        << QStringList{"A1==B1*2"} << QStringList{"copy A1", "other program x<tab>y", "paste C1"}
        << QStringList{"C1=x", "D1=y"} << false;
}

// Pastes, undoes and redoes one row of data, comparing whole dumps before and after.
void TestClipboard::copiesCutsAndPastes()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(bool, refused);
    ShownSheet shown;
    Workbook& workbook = shown.workbook();
    for (const QString& line : given)
        Give(workbook, line);
    const QStringList before = Dump(workbook);
    QUndoStack& undo = *workbook.undoStack();
    // Taken after the given lines, so undoing to here undoes only the steps and keeps what Give
    // set up.
    const int start = undo.index();
    // Every refused edit emits editRefused, so the spy tells whether any step was refused.
    QSignalSpy refusals(&shown.grid().sheetModel(), &SheetModel::editRefused);

    for (const QString& step : steps)
        Do(shown, step);
    for (const QString& line : expected)
        Check(workbook, line);
    QCOMPARE(refusals.isEmpty(), !refused);

    // Undo brings back exactly what was there, redo what the steps made.
    const QStringList after = Dump(workbook);
    const int end = undo.index();
    // Undoing everything the steps pushed must give back the dump taken before them, line for
    // line.
    undo.setIndex(start);
    QCOMPARE(Dump(workbook), before);
    // Redoing to the end must rebuild what the steps made, merges and comments included.
    undo.setIndex(end);
    QCOMPARE(Dump(workbook), after);
}

// The system clipboard must carry what other programs read: the shown texts and an HTML table.
void TestClipboard::givesOtherProgramsTextAndHtml()
{
    ShownSheet shown;
    for (const char* line : {"A1=Total", "B1=1827.75", "B1 format #,##0.00", "B1 bold", "A2==B1*2"})
        Give(shown.workbook(), line);
    Do(shown, QStringLiteral("copy A1:B2"));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Tab-separated shown texts, one line a row ending in a newline: A2's formula gives 1827.75 *
    // 2 shown as 3655.5, and the empty B2 is an empty field.
    QCOMPARE(data->text(), QStringLiteral("Total\t1,827.75\n3655.5\t\n"));
    // The HTML carries B1's bold as a style and its number as formatted, not the stored 1827.75.
    QVERIFY(data->html().contains(QStringLiteral("font-weight:bold")));
    QVERIFY(data->html().contains(QStringLiteral(">1,827.75</td>")));
}

void TestClipboard::pastesIntoAnotherWorkbook()
{
    // Two controls in one process share the clipboard, so a copy in the first can be pasted in the
    // second.
    ShownSheet first, second;
    for (const char* line : {"A1==B1*2", "B1=3", "A1 format 0.000 \"kg\"", "A1 bold", "A1 comment Weight", "C1=cut me"})
        Give(first.workbook(), line);
    Do(first, QStringLiteral("copy A1"));
    Do(second, QStringLiteral("paste C3"));
    Workbook& pasted = second.workbook();
    // In the second workbook the formula is moved as within one sheet, and the look, number format
    // and comment travel.
    for (const char* line : {"C3==D3*2", "C3 bold", "C3 format 0.000 \"kg\"", "C3 comment Weight"})
        Check(pasted, line);
    Give(pasted, QStringLiteral("D3=1.5"));
    // With D3 at 1.5, C3 is 3 shown in the pasted format as 3.000 kg.
    Check(pasted, QStringLiteral("C3 shows 3.000 kg"));

    // A cut pasted into another workbook is a copy there: its own cells stay.
    Do(first, QStringLiteral("cut C1"));
    Do(second, QStringLiteral("paste A5"));
    Check(pasted, QStringLiteral("A5=cut me"));
    Check(first.workbook(), QStringLiteral("C1=cut me"));
    // Once pasted in the other workbook, the cut is no longer pending.
    QVERIFY(!CellClipboard::instance().cut());

    // The number format the paste added is in the saved file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pasted.xlsx"));
    // Saving and reading back checks that the format added by the paste is stored in the file's
    // styles.
    second.control->saveToFile(path);
    Workbook saved;
    LoadFromFile(saved, path);
    Check(saved, QStringLiteral("C3 format 0.000 \"kg\""));
    Check(saved, QStringLiteral("C3 shows 3.000 kg"));
}

void TestClipboard::marksTheCutUntilEscape()
{
    ShownSheet shown;
    Give(shown.workbook(), QStringLiteral("B2=1"));
    SheetGrid& grid = shown.grid();
    // The dark pixels along the top edge of B2:C3.
    const auto darkOnTheEdge = [&] {
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cells = grid.visualRect(grid.model()->index(1, 1)).united(grid.visualRect(grid.model()->index(2, 2)));
        int dark = 0;
        for (int x = cells.left() + 2; x < cells.right() - 2; ++x)
            dark += qGray(image.pixel(x, cells.top() + 1)) < 60;
        return dark;
    };
    QCOMPARE(darkOnTheEdge(), 0);
    Do(shown, QStringLiteral("cut B2:C3"));
    // A pending cut draws a dark mark along the cut range's edge.
    QVERIFY(darkOnTheEdge() > 10);
    Do(shown, QStringLiteral("escape"));
    // Escape takes the mark away and leaves the cut cells as they were.
    QCOMPARE(darkOnTheEdge(), 0);
    Check(shown.workbook(), QStringLiteral("B2=1"));
}

void TestClipboard::pastedCellsAreSavedAndReadByLibreOffice()
{
    // A workbook as a file holds it: cells that had formats in the file are moved away.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pasted.xlsx"));
    ShownSheet shown;
    for (const char* line : {"A1=1000", "A2=800", "A3=27.75", "A4==SUM(A1:A3)", "A4 format #,##0.00", "A4 bold",
                             "A4 fill #ffff00", "A4 border thin", "A5=moved", "A5:B5 merged", "A5 fill #00ff00",
                             "A5 comment Note", "C1=2", "C2=3", "C3=4", "D1==A5"})
        Give(shown.workbook(), line);
    // Saved and read back first, so the cells come from a file with its own styles before anything
    // is pasted.
    shown.control->saveToFile(path);
    shown.control->loadFromFile(path);
    Do(shown, QStringLiteral("copy A4"));
    Do(shown, QStringLiteral("paste C4"));
    Do(shown, QStringLiteral("cut A5:B5"));
    Do(shown, QStringLiteral("paste E7"));
    const QStringList expected{"C4==SUM(C1:C3)", "C4 shows 9.00", "C4 bold", "C4 fill #ffff00", "C4 border thin",
                               "C4 format #,##0.00", "E7=moved", "E7:F7 merged", "E7 fill #00ff00", "D1==E7",
                               "A5=", "A5 unmerged", "A5 plain", "B5 plain"};
    for (const QString& line : expected)
        Check(shown.workbook(), line);

    // The saved result is read by this program's reader, comments included.
    shown.control->saveToFile(path);
    Workbook ours;
    LoadFromFile(ours, path);
    for (const QString& line : expected + QStringList{"E7 comment Note", "A5 no comment"})
        Check(ours, line);

    // LibreOffice reads the file and writes one of its own, which our reader reads back.
    ConvertWithLibreOffice({path}, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), folder.filePath(QStringLiteral("lo")),
                           folder.filePath(QStringLiteral("profile")));
    Workbook office;
    LoadFromFile(office, folder.filePath(QStringLiteral("lo/pasted.xlsx")));
    for (const QString& line : expected)
        Check(office, line);
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
