// The spreadsheet window's Formulas tab: AutoSum, the function galleries and defined
// names, with the names saved and read back by our reader and by LibreOffice.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/formula/FunctionLibrary.h"
#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/FormulaBar.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/NameFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QtTest>

using spreadsheet::CellRange;
using spreadsheet::DefinedName;
using spreadsheet::FunctionCategory;
using spreadsheet::Workbook;

namespace {

// Parses a reference such as "A4" or "A1:B2" into a CellRange; a single cell gives a range whose
// first row and column are that cell. A malformed reference ends the whole test run through
// qFatal, not just the current test.
CellRange Range(const QString& reference)
{
    CellRange range;
    if (!spreadsheet::ParseRangeReference(reference, range))
        qFatal("not a range: %s", qPrintable(reference));
    return range;
}

// Pairs each gallery's object name with the category whose evaluated functions it must list.
// Gallery() appends "Menu" to find the ribbon menu, so "MathFunctions" looks up
// "MathFunctionsMenu".
const QList<std::pair<QString, FunctionCategory>> Galleries{
    {"FinancialFunctions", FunctionCategory::Financial}, {"LogicalFunctions", FunctionCategory::Logical},
    {"TextFunctions", FunctionCategory::Text}, {"DateTimeFunctions", FunctionCategory::DateTime},
    {"LookupFunctions", FunctionCategory::Lookup}, {"MathFunctions", FunctionCategory::MathTrig},
    {"StatisticalFunctions", FunctionCategory::Statistical}, {"InformationFunctions", FunctionCategory::Information},
    {"CompatibilityFunctions", FunctionCategory::Compatibility},
};

// The named ranges of a flat ODF: name -> the cells they cover.
QHash<QString, QString> NamedRanges(const QString& fods)
{
    // If a name appears twice, insert keeps the last address read.
    QHash<QString, QString> ranges;
    QXmlStreamReader xml(fods);
    while (!xml.atEnd()) {
        // Only start elements count, and qualifiedName compares the prefix exactly as written, so
        // the elements must use the "table" prefix to be found.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.qualifiedName() == u"table:named-range")
            ranges.insert(xml.attributes().value("table:name").toString(),
                          xml.attributes().value("table:cell-range-address").toString());
    }
    return ranges;
}

} // namespace

// Drives a real window through the ribbon, the grid and the name dialogs, and checks the workbook
// model behind it. Each window gets m_boxes, and the tests read m_boxes.shown to see which message
// boxes were raised.
class ExcelFrmFormulasTest : public QObject {
    Q_OBJECT

    // A window on a new workbook whose cells hold `cells` ("A1=1|B2=text").
    std::unique_ptr<TExcelFrm> OpenWindow(const QString& cells = {})
    {
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        // Each "ref=input" entry is split at its first '=' only, so "A2==A1*2" puts the formula
        // "=A1*2" into A2. Cells are always written to sheet 0.
        for (const QString& cell : cells.split(u'|', Qt::SkipEmptyParts)) {
            const CellRange at = Range(cell.section(u'=', 0, 0));
            window->sheet()->workbook().setCellInput(0, at.firstRow, at.firstColumn, cell.section(u'=', 1));
        }
        window->show();
        return window;
    }

    // Returns the line edit open on the grid's current cell, or null when no editor is open there.
    static QLineEdit* CellEditor(const TExcelFrm& window)
    {
        spreadsheet::SheetGrid* grid = window.sheet()->grid();
        return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    }

    // Types `input` into the cell as its user does: the first key opens the cell's
    // editor, Enter commits.
    static void TypeInto(TExcelFrm& window, const QString& cell, const QString& input)
    {
        Select(window, cell);
        // Only the first character goes to the viewport, as a Latin-1 key, because that keystroke
        // is what opens the editor. The remaining characters then go into the editor itself.
        QTest::keyClick(Grid(window).viewport(), input.front().toLatin1());
        QLineEdit* editor = CellEditor(window);
        QVERIFY(editor);
        QTest::keyClicks(editor, input.mid(1));
        // Enter commits the edit, so the workbook holds the input once this returns.
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // The entries of a gallery of the ribbon as it opens.
    static QMenu* Gallery(const TExcelFrm& window, const QString& name)
    {
        // Returns null when the ribbon has no menu of that name. Emitting aboutToShow fills the
        // menu as if the user had opened it, so its actions can be read.
        auto* menu = window.ribbon()->findChild<QMenu*>(name + QStringLiteral("Menu"));
        if (menu)
            emit menu->aboutToShow();
        return menu;
    }

    // A single temporary directory for the whole test object; it holds the saved workbook and the
    // LibreOffice output and profile.
    QTemporaryDir m_dir;
    RecordingMessageBoxes m_boxes;

private slots:
    // Runs before every test function and every data row, so each count of m_boxes.shown starts
    // from zero.
    void init() { m_boxes = {}; }

    void autoSum_data()
    {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("function");
        // Each result "A4 =SUM(A1:A3) 6": the cell, its formula and its value when the
        // calculation evaluates it.
        QTest::addColumn<QStringList>("results");
        using F = spreadsheet::AutoSumFunction;
        // A1:A3 holds 1, 2 and 3, which sum to 6.
        QTest::newRow("column above") << "A1=1|A2=2|A3=3" << "A4" << int(F::Sum) << QStringList{"A4 =SUM(A1:A3) 6"};
        // The text in A1 ends the run upward, so only A2:A3 is summed: 2 + 5 = 7.
        QTest::newRow("stops at text") << "A1=x|A2=2|A3=5" << "A4" << int(F::Sum) << QStringList{"A4 =SUM(A2:A3) 7"};
        // The empty A2 ends the run after A3, so the range is the single cell A3 and MIN gives 3.
        QTest::newRow("stops at an empty cell") << "A1=9|A3=3" << "A4" << int(F::Min) << QStringList{"A4 =MIN(A3) 3"};
        // A1 above D2 is empty, so AutoSum looks left along row 2 instead: 1 + 2 + 4 = 7.
        QTest::newRow("row left when none above") << "A2=1|B2=2|C2=4" << "D2" << int(F::Sum) << QStringList{"D2 =SUM(A2:C2) 7"};
        // A2 is a formula giving 4, so the sum over A1:A2 is 2 + 4 = 6.
        QTest::newRow("formula results count") << "A1=2|A2==A1*2" << "A3" << int(F::Sum) << QStringList{"A3 =SUM(A1:A2) 6"};
        // A two-column selection puts a sum under each column, both as part of one step.
        QTest::newRow("below each column") << "A1=1|B1=2|A2=3|B2=4" << "A1:B2" << int(F::Sum)
                                           << QStringList{"A3 =SUM(A1:A2) 4", "B3 =SUM(B1:B2) 6"};
        // Column B has no number, only the text "x", so no formula is written under it.
        QTest::newRow("columns without numbers skipped") << "A1=1|B1=x|A2=2" << "A1:B2" << int(F::Sum)
                                                         << QStringList{"A3 =SUM(A1:A2) 3"};
        // A selection that is a single row gets its sum to the right, in C1.
        QTest::newRow("right of a row") << "A1=1|B1=2" << "A1:B1" << int(F::Sum) << QStringList{"C1 =SUM(A1:B1) 3"};
        // The calculation reads no ranges given to these: the formula only.
        QTest::newRow("max formula") << "A1=1|A2=2" << "A3" << int(F::Max) << QStringList{"A3 =MAX(A1:A2)"};
        QTest::newRow("min formula") << "A1=1|A2=2" << "A3" << int(F::Min) << QStringList{"A3 =MIN(A1:A2)"};
        QTest::newRow("average formula") << "A1=1|A2=2" << "A3" << int(F::Average) << QStringList{"A3 =AVERAGE(A1:A2)"};
        QTest::newRow("count formula") << "A1=1|A2=2" << "A3" << int(F::CountNumbers) << QStringList{"A3 =COUNT(A1:A2)"};
    }

    // Formulas land as one undoable step and are calculated at once.
    void autoSum()
    {
        // The function column is the integer value of an AutoSumFunction.
        QFETCH(QString, cells);
        QFETCH(QString, selection);
        QFETCH(int, function);
        QFETCH(QStringList, results);
        const auto window = OpenWindow(cells);
        Workbook& book = Book(*window);
        Select(*window, selection);
        const int steps = book.undoStack()->count();
        // The enum value is used directly as an index into the AutoSumMenu actions, so the menu's
        // order must follow the enum's values.
        window->ribbon()->findChild<QMenu*>(QStringLiteral("AutoSumMenu"))->actions().at(function)->trigger();
        // If a box was shown, its text becomes the failure message; value(0) gives an empty box
        // when none was shown.
        QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
        // All the formulas of a single AutoSum must form exactly one undo step.
        QCOMPARE(book.undoStack()->count(), steps + 1);
        for (const QString& result : results) {
            const QStringList parts = result.split(u' ');
            const CellRange at = Range(parts[0]);
            QCOMPARE(book.cellInput(0, at.firstRow, at.firstColumn), parts[1]);
            // Only rows that give a third part check the value; the MAX, MIN, AVERAGE and COUNT
            // rows give the formula alone.
            if (parts.size() > 2) {
                QVERIFY(!book.hasStaleResult(0, at.firstRow, at.firstColumn));
                QCOMPARE(book.displayText(0, at.firstRow, at.firstColumn), parts[2]);
            }
        }
        // One undo must clear every formula written, for example both A3 and B3 in the "below each
        // column" row.
        book.undoStack()->undo();
        for (const QString& result : results) {
            const CellRange at = Range(result.section(u' ', 0, 0));
            QCOMPARE(book.cellInput(0, at.firstRow, at.firstColumn), QString());
        }
    }

    // With nothing next to the cell it opens the editor on the function; a selection
    // without numbers is refused with a reason.
    void autoSumWithNothingToAdd()
    {
        // The only cell with content holds text and is far from C3, so there is nothing next to C3
        // to add.
        const auto window = OpenWindow(QStringLiteral("A1=x"));
        Select(*window, QStringLiteral("C3"));
        // Calls the window's method directly rather than going through the menu action.
        window->AutoSum(spreadsheet::AutoSumFunction::Sum);
        QVERIFY(CellEditor(*window));
        QCOMPARE(CellEditor(*window)->text(), QStringLiteral("=SUM("));
        // Only the editor has been opened; the asserted count of 1 shows that no AutoSum formula
        // was committed.
        QCOMPARE(Book(*window).undoStack()->count(), 1);

        // A second window whose selection holds only text; here AutoSum must refuse with a message
        // box.
        const auto other = OpenWindow(QStringLiteral("A1=x|A2=y"));
        Select(*other, QStringLiteral("A1:A2"));
        other->ribbon()->findChild<QMenu*>(QStringLiteral("AutoSumMenu"))->actions().at(0)->trigger();
        // Exactly one box is raised, and its text must give the reason.
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY(m_boxes.shown.front().text.contains(QStringLiteral("no numbers")));
    }

    // The galleries list the functions the calculation evaluates, by category.
    void galleriesListFunctionsThatEvaluate()
    {
        const auto window = OpenWindow();
        for (const auto& [name, category] : Galleries) {
            QMenu* menu = Gallery(*window, name);
            QVERIFY2(menu, qPrintable(name));
            QStringList listed;
            // Separators are skipped, so the order of the entries is compared on the function
            // names alone.
            for (QAction* entry : menu->actions()) {
                if (!entry->isSeparator())
                    listed.append(entry->text());
            }
            // The gallery must match EvaluatedFunctions for its category in content and in order.
            QCOMPARE(listed, spreadsheet::EvaluatedFunctions(category));
            QVERIFY2(!listed.isEmpty(), qPrintable(name));
            QVERIFY(window->ribbon()->action(name)->isEnabled());
            for (const QString& function : listed) {
                FunctionCategory found;
                // CategoryOfFunction returns false for an unknown name; otherwise it fills found,
                // which must be this gallery's category.
                QVERIFY(spreadsheet::CategoryOfFunction(function, found) && found == category);
                QVERIFY2(spreadsheet::Calculator::Evaluates(function), qPrintable(function));
            }
        }
        // The same distribution is listed under its current name among the statistical functions
        // and under its older name among the compatibility ones.
        QVERIFY(spreadsheet::EvaluatedFunctions(FunctionCategory::Statistical).contains(QStringLiteral("NORM.DIST")));
        QVERIFY(spreadsheet::EvaluatedFunctions(FunctionCategory::Compatibility).contains(QStringLiteral("NORMDIST")));
    }

    // Formulas typed into the grid follow the edits of what they read: names of the
    // workbook and of a sheet, another sheet and a range across sheets, a volatile
    // function. A circular reference is reported; a function not calculated here keeps
    // the value its file saved, and the formula bar says why.
    void calculationFollowsEditsInTheGrid()
    {
        const auto window = OpenWindow(QStringLiteral("A1=2"));
        Workbook& book = Book(*window);
        // insertSheet returns the index of the new sheet, which the formulas below call Sheet2.
        const int other = book.insertSheet(1);
        book.setCellInput(other, 0, 0, QStringLiteral("10"));
        // A workbook-scope name. Declaring it with no sheet index gives it no sheet, and it refers
        // to Sheet1!A1, which holds 2.
        book.setDefinedName({QStringLiteral("Rate"), QStringLiteral("Sheet1!$A$1")});
        // The same name scoped to Sheet2, where it refers to Sheet2!A1, which holds 10. Formulas
        // on Sheet2 must prefer this one.
        book.setDefinedName({QStringLiteral("Rate"), QStringLiteral("Sheet2!$A$1"), other});
        book.setCellInput(other, 0, 1, QStringLiteral("=Rate*3"));
        // As a file saves a function we do not calculate: with its value.
        book.setCell(0, 5, 0, spreadsheet::CellValue::fromNumber(42), QStringLiteral("FROBNICATE(A1)"));

        // On Sheet1 only the workbook-scope Rate applies, so the result is 2 * 3 = 6.
        TypeInto(*window, QStringLiteral("B1"), QStringLiteral("=Rate*3"));
        // Sheet2!A1 is 10, and the 3D SUM adds Sheet1!A1 and Sheet2!A1: 2 + 10 = 12, so C1 shows
        // 22.
        TypeInto(*window, QStringLiteral("C1"), QStringLiteral("=Sheet2!A1+SUM(Sheet1:Sheet2!A1)"));
        TypeInto(*window, QStringLiteral("D1"), QStringLiteral("=RAND()"));
        // A6 holds the saved value 42, so A7 shows 43.
        TypeInto(*window, QStringLiteral("A7"), QStringLiteral("=A6+1"));
        QCOMPARE(book.displayText(0, 0, 1), QStringLiteral("6"));
        QCOMPARE(book.displayText(0, 0, 2), QStringLiteral("22"));
        QCOMPARE(book.displayText(other, 0, 1), QStringLiteral("30"));
        QCOMPARE(book.displayText(0, 6, 0), QStringLiteral("43"));
        // Kept to show that the volatile RAND changes when an unrelated cell is edited.
        const double random = book.value(0, 0, 3).number;

        // Changing A1 to 5 must recalculate everything that reads it: B1 becomes 15 and C1 becomes
        // 10 + (5 + 10) = 25.
        TypeInto(*window, QStringLiteral("A1"), QStringLiteral("5"));
        QCOMPARE(book.displayText(0, 0, 1), QStringLiteral("15"));
        QCOMPARE(book.displayText(0, 0, 2), QStringLiteral("25"));
        QCOMPARE(book.displayText(other, 0, 1), QStringLiteral("30"));   // Sheet2's own Rate
        QVERIFY(book.value(0, 0, 3).number != random);
        // The unknown function's cell keeps 42 and is marked, and so is what reads it.
        QCOMPARE(book.displayText(0, 5, 0), QStringLiteral("42"));
        // A7 is marked as well, because it reads the marked A6, even though its own formula is
        // calculated.
        QVERIFY(book.hasStaleResult(0, 5, 0) && book.hasStaleResult(0, 6, 0));
        auto* bar = window->findChild<spreadsheet::FormulaBar*>();
        QVERIFY(bar);
        Select(*window, QStringLiteral("A6"));
        // The notice names the function that is not calculated only on the cell that calls it; A7,
        // which merely depends on it, gets the short notice.
        QCOMPARE(bar->notice(), QStringLiteral("Not recalculated: FROBNICATE is not calculated here"));
        Select(*window, QStringLiteral("A7"));
        QCOMPARE(bar->notice(), QStringLiteral("Not recalculated"));
        Select(*window, QStringLiteral("B1"));
        // A cell whose result is current shows no notice.
        QCOMPARE(bar->notice(), QString());

        // A1 reads itself through E1: both 0, reported once.
        TypeInto(*window, QStringLiteral("E1"), QStringLiteral("=A1*2"));
        // With E1 = A1*2 already in place, A1 = E1+1 closes a loop between the two cells.
        TypeInto(*window, QStringLiteral("A1"), QStringLiteral("=E1+1"));
        // Polls until the report arrives, so a box raised after further event processing still
        // counts.
        QTRY_COMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.front().caption, QStringLiteral("Circular reference"));
        QVERIFY(m_boxes.shown.front().text.contains(QStringLiteral("Sheet1!A1")));
        // Both cells in the circle show 0, as the comment above states.
        QCOMPARE(book.displayText(0, 0, 0), QStringLiteral("0"));
        QCOMPARE(book.displayText(0, 0, 4), QStringLiteral("0"));
        // Undo takes the circle away again.
        book.undoStack()->undo();
        // Undoing the A1 edit brings back 5 in A1, and 10 in E1 through E1 = A1*2.
        QCOMPARE(book.displayText(0, 0, 0), QStringLiteral("5"));
        QCOMPARE(book.displayText(0, 0, 4), QStringLiteral("10"));
    }

    // Choosing a function types its call into the cell's editor; Enter commits it.
    void galleryEntryOpensTheEditor()
    {
        const auto window = OpenWindow(QStringLiteral("A1=4|A2=5"));
        Select(*window, QStringLiteral("B1"));
        QMenu* math = Gallery(*window, QStringLiteral("MathFunctions"));
        const QList<QAction*> entries = math->actions();
        // Finds the SUM entry by its text, so the test does not depend on its position in the
        // gallery.
        const auto sum = std::find_if(entries.begin(), entries.end(), [](QAction* a) { return a->text() == u"SUM"; });
        QVERIFY(sum != entries.end());
        (*sum)->trigger();
        QLineEdit* editor = CellEditor(*window);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("=SUM("));
        // The typed text completes the call that the gallery started in the editor.
        QTest::keyClicks(editor, QStringLiteral("A1:A2)"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(Book(*window).cellInput(0, 0, 1), QStringLiteral("=SUM(A1:A2)"));
        // A1:A2 holds 4 and 5, so the sum is 9.
        QCOMPARE(Book(*window).displayText(0, 0, 1), QStringLiteral("9"));
    }

    void nameValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("word") << "Prices" << true;
        QTest::newRow("underscore first") << "_total" << true;
        QTest::newRow("backslash first") << "\\x" << true;
        QTest::newRow("dot inside") << "tax.rate" << true;
        // XFE lies past XFD, the last column of a sheet, so "XFE1" is not a cell and may be a
        // name.
        QTest::newRow("letters beyond the last column") << "XFE1" << true;
        QTest::newRow("word starting with R") << "Rate" << true;
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("Größe") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("digit first") << "1st" << false;
        QTest::newRow("dot first") << ".x" << false;
        QTest::newRow("space") << "unit price" << false;
        QTest::newRow("dash") << "a-b" << false;
        QTest::newRow("cell") << "B3" << false;
        // Lower case still reads as a cell reference, here the last cell of the sheet, so the name
        // is refused.
        QTest::newRow("cell lower case") << "xfd1048576" << false;
        // "R", "c", "R1C1", "rc" and "R2C" read as R1C1-style references in either case, so each
        // is refused.
        QTest::newRow("R") << "R" << false;
        QTest::newRow("c") << "c" << false;
        QTest::newRow("R1C1") << "R1C1" << false;
        QTest::newRow("RC") << "rc" << false;
        QTest::newRow("R2C") << "R2C" << false;
        QTest::newRow("too long") << QString(256, u'a') << false;
        // 255 characters is the longest name accepted; the row above shows 256 is refused.
        QTest::newRow("longest") << QString(255, u'a') << true;
    }

    // The rule, in the dialog (OK disabled with the reason) and in the command.
    void nameValidation()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        // The rule itself: DefinedNameError returns an empty string exactly when the name is
        // valid.
        QCOMPARE(spreadsheet::DefinedNameError(name).isEmpty(), valid);

        const auto window = OpenWindow();
        TDefineNameFrm dialog(Book(*window), {name, QStringLiteral("Sheet1!$A$1")}, window.get());
        // The dialog is built with the candidate name already filled in, so its OK button and
        // error label must show the same verdict without any typing.
        QCOMPARE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), valid);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Error"))->text().isEmpty(), valid);

        // Replaces the dialog the command would open, so the command receives this name directly.
        window->askForDefinedName = [&](const DefinedName&) { return DefinedName{name, QStringLiteral("Sheet1!$A$1")}; };
        window->ribbon()->action(QStringLiteral("DefineName"))->trigger();
        QCOMPARE(Book(*window).definedNames().size(), std::size_t(valid ? 1 : 0));
        // A refused name is reported in one box and nothing is added to the workbook.
        QCOMPARE(m_boxes.shown.size(), valid ? 0 : 1);
    }

    // Names defined through the dialogs are saved, and read back by our reader and by
    // LibreOffice; the dialog starts from the selection as an absolute reference.
    void definedNamesAreSaved()
    {
        const auto window = OpenWindow(QStringLiteral("A1=Unit Price|B1=Qty|A2=3|B2=4|A3=5|B3=6"));
        Select(*window, QStringLiteral("A2:B3"));
        DefinedName asked;
        // Records what the dialog was started with, and returns the same definition renamed to
        // Prices.
        window->askForDefinedName = [&](const DefinedName& start) {
            asked = start;
            DefinedName name = start;
            name.name = QStringLiteral("Prices");
            return std::optional(name);
        };
        window->ribbon()->action(QStringLiteral("DefineName"))->trigger();
        // The selection A2:B3 arrives as an absolute reference on its sheet.
        QCOMPARE(asked.formula, QStringLiteral("Sheet1!$A$2:$B$3"));
        // Sheet -1 is the workbook scope, the same scope that definedName(..., -1) looks up below.
        QCOMPARE(asked.sheet, -1);
        // A second name of the same scope is refused; another scope may have it.
        window->ribbon()->action(QStringLiteral("DefineName"))->trigger();
        // The hook still returns Prices at workbook scope, so this second definition is refused,
        // raising the one box counted here.
        QCOMPARE(m_boxes.shown.size(), 1);
        window->askForDefinedName = [](const DefinedName& start) {
            // The same name scoped to sheet 0 is a different name, so it is accepted without a
            // box.
            return std::optional(DefinedName{QStringLiteral("Prices"), start.formula, 0});
        };
        window->ribbon()->action(QStringLiteral("DefineName"))->trigger();
        // Names from the labels of the top row.
        Select(*window, QStringLiteral("A1:B3"));
        window->askForNameLabels = [] { return std::optional(spreadsheet::NameLabels{.topRow = true}); };
        window->ribbon()->action(QStringLiteral("CreateFromSelection"))->trigger();
        // The count is still 1, so creating names from the labels raised no new box.
        QCOMPARE(m_boxes.shown.size(), 1);

        const Workbook& book = Book(*window);
        // The four names are Prices at workbook scope, Prices on sheet 0, Unit_Price and Qty.
        QCOMPARE(book.definedNames().size(), std::size_t(4));
        // The space in the label "Unit Price" becomes an underscore, and the names cover the cells
        // below the labels, rows 2 and 3.
        QCOMPARE(book.definedName(QStringLiteral("Unit_Price"), -1)->formula, QStringLiteral("Sheet1!$A$2:$A$3"));
        QCOMPARE(book.definedName(QStringLiteral("Qty"), -1)->formula, QStringLiteral("Sheet1!$B$2:$B$3"));

        const QString path = m_dir.filePath(QStringLiteral("Names.xlsx"));
        window->sheet()->saveToFile(path);
        Workbook read;
        LoadFromFile(read, path);
        // The lists are sorted by name and then by scope before comparing, so they are compared
        // only on content, whatever order the reader returns.
        std::vector<DefinedName> expected = book.definedNames(), actual = read.definedNames();
        const auto byName = [](const DefinedName& a, const DefinedName& b) {
            return std::tie(a.name, a.sheet) < std::tie(b.name, b.sheet);
        };
        std::sort(expected.begin(), expected.end(), byName);
        std::sort(actual.begin(), actual.end(), byName);
        QCOMPARE(actual, expected);

        // Reads the file as converted by LibreOffice into a flat ODF. LibreOffice writes
        // references as $Sheet.$Col$Row, with the sheet left out after the colon.
        const QHash<QString, QString> ranges = NamedRanges(LibreOfficeFods(path, m_dir.filePath(QStringLiteral("lo")), m_dir.filePath(QStringLiteral("profile"))));
        QCOMPARE(ranges.value(QStringLiteral("Unit_Price")), QStringLiteral("$Sheet1.$A$2:.$A$3"));
        QCOMPARE(ranges.value(QStringLiteral("Qty")), QStringLiteral("$Sheet1.$B$2:.$B$3"));
        // Only the presence of Prices is checked here, since that name exists in two scopes.
        QVERIFY(ranges.contains(QStringLiteral("Prices")));
    }

    void createNamesFromLabels_data()
    {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("topRow");
        QTest::addColumn<bool>("leftColumn");
        QTest::addColumn<QStringList>("names");   // "name=refers to"
        QTest::newRow("top row") << "A1=Unit Price|B1=Qty" << "A1:B3" << true << false
                                 << QStringList{"Unit_Price=Sheet1!$A$2:$A$3", "Qty=Sheet1!$B$2:$B$3"};
        QTest::newRow("left column") << "A2=North|A3=South" << "A2:C3" << false << true
                                     << QStringList{"North=Sheet1!$B$2:$C$2", "South=Sheet1!$B$3:$C$3"};
        // The corner cell A1 labels nothing. Jan heads column B and Rent heads row 2, so both
        // names cover B2.
        QTest::newRow("both, corner skipped") << "A1=x|B1=Jan|A2=Rent" << "A1:B2" << true << true
                                              << QStringList{"Jan=Sheet1!$B$2", "Rent=Sheet1!$B$2"};
        // Labels that cannot be names are made valid: a leading digit and a cell-like "A1" get an
        // underscore in front, and the dash becomes an underscore.
        QTest::newRow("labels made names") << "A1=2024|B1=A1|C1=a-b" << "A1:C2" << true << false
                                           << QStringList{"_2024=Sheet1!$A$2", "_A1=Sheet1!$B$2", "a_b=Sheet1!$C$2"};
    }

    void createNamesFromLabels()
    {
        QFETCH(QString, cells);
        QFETCH(QString, selection);
        QFETCH(bool, topRow);
        QFETCH(bool, leftColumn);
        QFETCH(QStringList, names);
        const auto window = OpenWindow(cells);
        QStringList made;
        // The braces fill NameLabels in declaration order, with topRow first and then leftColumn.
        for (const DefinedName& name : spreadsheet::NamesFromLabels(Book(*window), 0, Range(selection), {topRow, leftColumn}))
            made.append(name.name + u'=' + name.formula);
        QCOMPARE(made, names);
    }

    // The name manager lists the names, edits one (renaming it) and deletes one, each an
    // undoable step; Use in Formula lists them and types one into the formula.
    void nameManagerAndUseInFormula()
    {
        const auto window = OpenWindow(QStringLiteral("A1=2|A2=3"));
        Workbook& book = Book(*window);
        book.setDefinedName({QStringLiteral("Rate"), QStringLiteral("Sheet1!$A$1")});
        book.setDefinedName({QStringLiteral("Count"), QStringLiteral("Sheet1!$A$2"), 0});
        TNameManagerFrm manager(*window);
        QTreeWidget* list = manager.list();
        // The list is ordered by name, so Count at row 0 comes before Rate at row 1. The columns
        // are name, scope and formula.
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Count"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Sheet1"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Workbook"));
        // The formula column shows the reference with a leading '='; the stored formula has none.
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("=Sheet1!$A$1"));

        // Stands in for the edit dialog: it keeps the definition and only changes the name.
        window->askForDefinedName = [](const DefinedName& start) {
            DefinedName name = start;
            name.name = QStringLiteral("TaxRate");
            return std::optional(name);
        };
        list->setCurrentItem(list->topLevelItem(1));
        manager.findChild<QPushButton*>(QStringLiteral("Edit"))->click();
        // The rename replaces the entry in place, so Rate no longer exists and TaxRate keeps its
        // formula.
        QVERIFY(!book.definedName(QStringLiteral("Rate"), -1));
        QCOMPARE(book.definedName(QStringLiteral("TaxRate"), -1)->formula, QStringLiteral("Sheet1!$A$1"));
        // The list is refreshed after the edit; TaxRate still sorts after Count, so it stays at
        // row 1.
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("TaxRate"));
        book.undoStack()->undo();
        // One undo reverses the whole rename.
        QVERIFY(book.definedName(QStringLiteral("Rate"), -1));
        QVERIFY(!book.definedName(QStringLiteral("TaxRate"), -1));

        list->setCurrentItem(list->topLevelItem(0));
        // Deletes Count, the name at row 0, leaving only Rate.
        manager.findChild<QPushButton*>(QStringLiteral("Delete"))->click();
        QCOMPARE(book.definedNames().size(), std::size_t(1));
        QCOMPARE(list->topLevelItemCount(), 1);

        QStringList listed;
        for (QAction* entry : Gallery(*window, QStringLiteral("UseInFormula"))->actions())
            listed.append(entry->text());
        QCOMPARE(listed, QStringList{QStringLiteral("Rate")});
        Select(*window, QStringLiteral("B1"));
        // With no editor open, the entry opens one on B1 and starts it with "=Rate".
        Gallery(*window, QStringLiteral("UseInFormula"))->actions().front()->trigger();
        QCOMPARE(CellEditor(*window)->text(), QStringLiteral("=Rate"));
        // Typed at the caret of an editor already open.
        QTest::keyClicks(CellEditor(*window), QStringLiteral("*"));
        // The editor is already open, so the first math entry is inserted at the caret after "*"
        // rather than starting a new formula.
        Gallery(*window, QStringLiteral("MathFunctions"))->actions().front()->trigger();
        QCOMPARE(CellEditor(*window)->text(), QStringLiteral("=Rate*ABS("));
    }
};

QTEST_MAIN(ExcelFrmFormulasTest)
#include "tst_excelfrm_formulas.moc"
