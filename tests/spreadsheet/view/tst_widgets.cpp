// The spreadsheet widgets: editing in the grid and the formula bar, selection, clipboard,
// sheet tabs, and how a real workbook is laid out and painted.
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/FormulaBar.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>

#include <map>

using namespace spreadsheet;

namespace {

// Keys as a user types them: to the widget with the focus (the grid, then its editor).
void Type(const QString& text)
{
    // Each character becomes one key click on whatever widget has the focus at that moment, so the
    // first key can open the cell editor and the rest land in it; QChar::toLatin1 gives 0 for
    // characters outside Latin-1, so typed text should stay plain ASCII.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Sends one key, with optional modifiers such as Ctrl for Ctrl+Z, to the focused widget, the same
// route Type uses.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after each one and each
// data row, so every test starts with a fresh window holding a new SpreadSheet control.
class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    // Builds the window, shows and activates it, and gives the grid the keyboard focus, which Type
    // and Press rely on.
    void init();
    // Destroying the window also deletes the control and grid it parents, so m_control and m_grid
    // must not be used until init sets them again.
    void cleanup();

    void newControlHasOneEmptySheet();
    // Each row is one in-place edit: how it starts, what is typed, the key that ends it, and the
    // cell input, current cell and edit count expected afterwards.
    void editsInPlace_data();
    void editsInPlace();
    void editUpdatesDependents();
    void deleteClearsSelectionAsOneUndoStep();
    void formulaBarShowsAndEditsTheActiveCell();
    void unboundFormulaBarStaysEmpty();
    void copiesAndPastesTabSeparatedText();
    void sheetTabsSwitchSheetsAndHide();
    void laysOutTheSheet();
    void paintsFillsAndKeepsFrozenRowsInView();
    void marksResultsNotRecalculated();
    void refusesFilesItCannotRead_data();
    void refusesFilesItCannotRead();

private:
    // Zips the fixture folder into an .xlsx in m_folder and returns its path; the tests call it
    // anew each time they load it.
    QString handmadeWorkbook();
    // Raw input, such as "=A1*3", of a cell on the control's current sheet, not the value the grid
    // displays.
    QString input(int row, int column) const
    {
        return m_control->workbook().cellInput(m_control->currentSheet(), row, column);
    }

    // Lives as long as the test object, so files written here survive from one test to the next
    // and are removed when the object is destroyed.
    QTemporaryDir m_folder;
    // Owns the whole widget tree; the two pointers below point into it and are not owners.
    std::unique_ptr<QWidget> m_window;
    SpreadSheet* m_control = nullptr;
    SheetGrid* m_grid = nullptr;
};

// The hand-made workbook of data/ (two sheets, styles, a merge, a hidden row and column,
// a frozen first row), zipped into the temporary folder.
QString TestWidgets::handmadeWorkbook()
{
    // The trailing slash matters: mid(folder.size()) below then leaves names relative to this
    // folder without a leading separator.
    const QString folder = QStringLiteral(SPREADSHEET_DATA "/handmade/");
    // Keyed by relative path, so the parts are iterated in sorted name order.
    std::map<QString, QByteArray> parts;
    // Recurses into subfolders, and QDir::Hidden also takes files whose names start with a dot.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        // A file that cannot be opened is skipped without a message.
        if (file.open(QIODevice::ReadOnly))
            parts[file.fileName().mid(folder.size())] = file.readAll();
    }
    const QString path = m_folder.filePath(QStringLiteral("handmade.xlsx"));
    QFile file(path);
    // Writing fails when open fails or write returns a negative count; qFatal then aborts the
    // whole run, because the tests that load this workbook cannot go on without it.
    if (!file.open(QIODevice::WriteOnly) || file.write(ReplaceZipParts({}, parts)) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestWidgets::init()
{
    // The fixed size gives the paint tests a viewport of known size to sample pixels and scroll
    // in.
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 400);
    auto* layout = new QVBoxLayout(m_window.get());
    m_control = new SpreadSheet(m_window.get());
    layout->addWidget(m_control);
    m_grid = m_control->grid();
    m_window->show();
    // Key clicks reach only an active window, so the test waits for activation and fails in init
    // when it never comes.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Type and Press send to the focus widget, so the grid has to hold the focus from the start.
    m_grid->setFocus();
}

void TestWidgets::cleanup()
{
    // Runs after every test, even a failed one, so a window left in an edit cannot leak into the
    // next test.
    m_window.reset();
}

void TestWidgets::newControlHasOneEmptySheet()
{
    // A new control starts with one sheet named "Sheet1", and the tab bar mirrors it.
    QCOMPARE(m_control->workbook().sheetCount(), 1);
    QCOMPARE(m_control->workbook().sheet(0).name(), QStringLiteral("Sheet1"));
    const auto* tabs = m_control->findChild<QTabBar*>(QStringLiteral("SheetTabs"));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Sheet1"));
    // Column headers are letters from index 0: A..Z are 0..25, AA is 26, so index 27 is "AB".
    QCOMPARE(m_grid->model()->headerData(27, Qt::Horizontal), QVariant(QStringLiteral("AB")));
    // Row headers count from 1: row index 9 is labelled "10".
    QCOMPARE(m_grid->model()->headerData(9, Qt::Vertical), QVariant(QStringLiteral("10")));
}

void TestWidgets::editsInPlace_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("f2");        // start with F2 rather than by typing
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Qt::Key>("end");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("current"); // column, row afterwards
    // The number of cellEdited signals the edit must emit.
    QTest::addColumn<int>("edits");

    // Enter commits and moves down: the current cell goes from (column 0, row 0) to (0, 1).
    QTest::newRow("typing, Enter") << "" << false << "42" << Qt::Key_Return << "42" << QPoint(0, 1) << 1;
    // Typing over a cell without F2 replaces its old input; Tab commits and moves right to (1, 0).
    QTest::newRow("typing replaces, Tab") << "old" << false << "new" << Qt::Key_Tab << "new" << QPoint(1, 0) << 1;
    // Escape drops the typed text, keeps the old input and the current cell, and emits nothing.
    QTest::newRow("typing, Escape") << "old" << false << "new" << Qt::Key_Escape << "old" << QPoint(0, 0) << 0;
    // F2 keeps the existing input and appends to it: "12" plus "3" gives "123".
    QTest::newRow("F2 appends") << "12" << true << "3" << Qt::Key_Return << "123" << QPoint(0, 1) << 1;
    QTest::newRow("F2, Escape") << "12" << true << "3" << Qt::Key_Escape << "12" << QPoint(0, 0) << 0;
    // Opening the editor and committing unchanged text still moves down, but emits no cellEdited.
    QTest::newRow("unchanged") << "12" << true << "" << Qt::Key_Return << "12" << QPoint(0, 1) << 0;
    QTest::newRow("formula") << "" << false << "=6*7" << Qt::Key_Return << "=6*7" << QPoint(0, 1) << 1;
}

void TestWidgets::editsInPlace()
{
    QFETCH(QString, before);
    QFETCH(bool, f2);
    QFETCH(QString, typed);
    QFETCH(Qt::Key, end);
    // Set through the workbook before the spy exists, so only the keyboard edit is counted.
    m_control->workbook().setCellInput(0, 0, 0, before);
    m_grid->setCurrentCell(0, 0);
    QSignalSpy edited(m_control, &SpreadSheet::cellEdited);

    // F2 opens the editor on the current cell; otherwise the first typed key opens it.
    if (f2)
        Press(Qt::Key_F2);
    Type(typed);
    // Every row has either F2 or a non-empty text, so an editor must have the focus before the
    // ending key.
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    Press(end);

    // QTEST compares with the "after" column of the current data row.
    QTEST(input(0, 0), "after");
    QFETCH(QPoint, current);
    // The "current" column stores a point as (column, row), so it is rebuilt in that order here.
    QCOMPARE(QPoint(m_grid->currentColumn(), m_grid->currentRow()), current);
    QTEST(int(edited.count()), "edits");
    // Whether committed or cancelled, the focus returns to the grid, ready for the next key.
    QCOMPARE(QApplication::focusWidget(), m_grid);
}

void TestWidgets::editUpdatesDependents()
{
    Workbook& workbook = m_control->workbook();
    workbook.setCellInput(0, 0, 0, QStringLiteral("2"));
    // B1 is =A1*10: A1 going from 2 to 5 must turn B1's displayed value from 20 into 50.
    workbook.setCellInput(0, 0, 1, QStringLiteral("=A1*10"));
    m_grid->setCurrentCell(0, 0);
    Type(QStringLiteral("5"));
    Press(Qt::Key_Return);
    // The model reports the computed value, not the formula input.
    QCOMPARE(m_grid->model()->index(0, 1).data().toString(), QStringLiteral("50"));
}

void TestWidgets::deleteClearsSelectionAsOneUndoStep()
{
    Workbook& workbook = m_control->workbook();
    // Fills A1:C3 with row*10+column, so B2 holds "11" and C3 "22".
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            workbook.setCellInput(0, row, column, QString::number(row * 10 + column));
    }
    // Starting at B2, Shift+Down and Shift+Right extend the selection to B2:C3.
    m_grid->setCurrentCell(1, 1);
    QTest::keyClick(m_grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_grid, Qt::Key_Right, Qt::ShiftModifier);
    QSignalSpy edited(m_control, &SpreadSheet::cellEdited);

    // Delete clears all four selected cells.
    Press(Qt::Key_Delete);
    // The nine inputs in row order joined by spaces; an empty cell adds an empty string, so B2:C3
    // cleared reads "0 1 2 10   20  ".
    const auto contents = [&] {
        QStringList cells;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                cells << input(row, column);
        }
        return cells.join(u' ');
    };
    QCOMPARE(contents(), QStringLiteral("0 1 2 10   20  "));
    // One signal for all four cleared cells, matching the single undo step.
    QCOMPARE(edited.count(), 1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(contents(), QStringLiteral("0 1 2 10 11 12 20 21 22"));
    Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(contents(), QStringLiteral("0 1 2 10   20  "));
    // Delete, undo and redo each emit one cellEdited: three in all.
    QCOMPARE(edited.count(), 3);
}

void TestWidgets::formulaBarShowsAndEditsTheActiveCell()
{
    // A bar outside the control window, bound to the grid only through setGrid.
    FormulaBar bar;
    bar.setGrid(m_grid);
    m_control->workbook().setCellInput(0, 0, 0, QStringLiteral("4"));
    m_control->workbook().setCellInput(0, 0, 1, QStringLiteral("=A1+1"));
    m_grid->setCurrentCell(0, 1);
    // Row 0, column 1 is shown as the reference "B1".
    QCOMPARE(bar.cellReference(), QStringLiteral("B1"));
    // The bar shows the cell's input, the formula, not its value 5.
    QCOMPARE(bar.text(), QStringLiteral("=A1+1"));

    auto* edit = bar.findChild<QLineEdit*>();
    QSignalSpy edited(m_control, &SpreadSheet::cellEdited);
    edit->setText(QStringLiteral("=A1*3"));
    // Return in the bar's line edit commits the text to the current cell.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(input(0, 1), QStringLiteral("=A1*3"));
    // With A1 at 4, =A1*3 gives 12.
    QCOMPARE(m_grid->model()->index(0, 1).data().toString(), QStringLiteral("12"));
    QCOMPARE(edited.count(), 1);

    edit->setText(QStringLiteral("dropped"));
    // Escape throws away the typed text and puts back the cell's input.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(bar.text(), QStringLiteral("=A1*3"));
    QCOMPARE(input(0, 1), QStringLiteral("=A1*3"));

    // It follows edits made elsewhere, and unbinding empties it.
    m_control->workbook().undoStack()->undo();
    // An undo made through the workbook's stack reaches the bar without any action on it.
    QCOMPARE(bar.text(), QStringLiteral("=A1+1"));
    // Unbinding clears the text at once.
    bar.setGrid(nullptr);
    QCOMPARE(bar.text(), QString());
}

void TestWidgets::unboundFormulaBarStaysEmpty()
{
    FormulaBar bar;
    auto* edit = bar.findChild<QLineEdit*>();
    // Without a grid the line edit cannot be typed into.
    QVERIFY(edit->isReadOnly());
    m_grid->setCurrentCell(2, 2);
    m_control->workbook().setCellInput(0, 2, 2, QStringLiteral("x"));
    // Moving the grid and editing the workbook do not reach a bar that was never bound.
    QCOMPARE(bar.text(), QString());
    QCOMPARE(bar.cellReference(), QString());
}

void TestWidgets::copiesAndPastesTabSeparatedText()
{
    Workbook& workbook = m_control->workbook();
    workbook.setCellInput(0, 0, 0, QStringLiteral("1.5"));
    workbook.setCellInput(0, 0, 1, QStringLiteral("text"));
    // A tab and quotes inside cells test the quoting of the copied text.
    workbook.setCellInput(0, 1, 0, QStringLiteral("a\tb"));
    workbook.setCellInput(0, 1, 1, QStringLiteral("say \"hi\""));
    m_grid->setCurrentCell(0, 0);
    QTest::keyClick(m_grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_grid, Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    // Cells are separated by tabs and each row ends in a newline; a cell holding a tab or a quote
    // is wrapped in quotes and its quotes doubled, so say "hi" becomes "say ""hi""".
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1.5\ttext\n\"a\tb\"\t\"say \"\"hi\"\"\"\n"));

    // Row 4, column 3 is D5, the top-left cell of the paste.
    m_grid->setCurrentCell(4, 3);
    QSignalSpy edited(m_control, &SpreadSheet::cellEdited);
    Press(Qt::Key_V, Qt::ControlModifier);
    // D5:E6 must hold the same inputs as A1:B2, so the quoting is undone on paste.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            QCOMPARE(input(4 + row, 3 + column), input(row, column));
    }
    // Pasted text is read as input, so "1.5" becomes the number 1.5, not text.
    QCOMPARE(workbook.value(0, 4, 3), CellValue::fromNumber(1.5));
    // The whole paste is one edit and one signal.
    QCOMPARE(edited.count(), 1);
    // One undo removes the whole paste; its opposite corners D5 and E6 are checked.
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(input(4, 3), QString());
    QCOMPARE(input(5, 4), QString());
}

void TestWidgets::sheetTabsSwitchSheetsAndHide()
{
    // Created before loading, so it also proves that loading and switching sheets emit no
    // cellEdited.
    QSignalSpy edited(m_control, &SpreadSheet::cellEdited);
    m_control->loadFromFile(handmadeWorkbook());
    auto* tabs = m_control->findChild<QTabBar*>(QStringLiteral("SheetTabs"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Data"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Dates"));
    QCOMPARE(m_control->currentSheet(), 0);

    // A tab click sets both the control's current sheet and the sheet the grid shows.
    tabs->setCurrentIndex(1);
    QCOMPARE(m_control->currentSheet(), 1);
    QCOMPARE(m_grid->sheet(), 1);
    // showSheet works the other way round and moves the tab bar to match.
    m_control->showSheet(0);
    QCOMPARE(tabs->currentIndex(), 0);

    QVERIFY(tabs->isVisible());
    // Hiding the tabs is visible on the widget and reported back by sheetTabsVisible.
    m_control->setSheetTabsVisible(false);
    QVERIFY(!tabs->isVisible());
    QVERIFY(!m_control->sheetTabsVisible());
    m_control->setSheetTabsVisible(true);
    QVERIFY(tabs->isVisible());
    QCOMPARE(edited.count(), 0);
}

void TestWidgets::laysOutTheSheet()
{
    m_control->loadFromFile(handmadeWorkbook());
    // A6:C6 merged; row 5 and column E hidden; row 1 20 points high; "0.00%" format.
    QCOMPARE(m_grid->rowSpan(5, 0), 1);
    QCOMPARE(m_grid->columnSpan(5, 0), 3);
    // Row index 4 is row 5: hidden, its header section is 0 pixels high.
    QVERIFY(m_grid->isRowHidden(4));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(4), 0);
    // Column index 4 is E.
    QVERIFY(m_grid->isColumnHidden(4));
    // Heights are in pixels; row 1, set in the file, is taller than row 2 at the default height.
    QCOMPARE(m_grid->rowHeight(0), 27);
    QCOMPARE(m_grid->rowHeight(1), 20);
    // The widths of columns A and D come from the file.
    QVERIFY(m_grid->columnWidth(0) > m_grid->columnWidth(3));
    // C5 is shown with the file's percent format even though its row is hidden.
    QCOMPARE(m_grid->model()->index(4, 2).data().toString(), QStringLiteral("12.50%"));
}

void TestWidgets::paintsFillsAndKeepsFrozenRowsInView()
{
    m_control->loadFromFile(handmadeWorkbook());
    // Makes D3 current, so A1 is painted as a cell that is not current when its pixel is sampled.
    m_grid->setCurrentCell(2, 3);
    // A1 has a solid yellow fill; a point of it away from its text.
    const QRect a1 = m_grid->visualRect(m_grid->model()->index(0, 0));
    // visualRect is in viewport coordinates while grab renders the whole grid with its headers, so
    // the point is mapped into the grid; 5 pixels in from the right and 4 down keeps it off the
    // text.
    const QPoint inA1 = m_grid->viewport()->mapTo(m_grid, QPoint(a1.right() - 5, a1.top() + 4));
    // Pure yellow, the cell's solid fill.
    QCOMPARE(m_grid->grab().toImage().pixelColor(inA1), QColor(255, 255, 0));

    // Row 1 is frozen: scrolled down, it is still there, and a cell moved to is not
    // hidden under it.
    m_grid->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->maximum());
    // The grid must really have scrolled for the next checks to mean anything.
    QVERIFY(m_grid->verticalScrollBar()->value() > 0);
    // The same point is still yellow: the frozen row is painted at the top whatever the scroll
    // position.
    QCOMPARE(m_grid->grab().toImage().pixelColor(inA1), QColor(255, 255, 0));
    // Moving to A2 must scroll back to the top, else A2 would sit under the frozen row.
    m_grid->setCurrentCell(1, 0);
    QCOMPARE(m_grid->verticalScrollBar()->value(), 0);
}

// LibreOffice's DATEDIF from A1 to B1 in C1, B1-A1 in E1: after an edit of A1, C1 has
// a stale result, which its top left corner and its tooltip tell; E1 is recalculated.
void TestWidgets::marksResultsNotRecalculated()
{
    // A file from another program, holding results the program cannot recalculate itself.
    m_control->loadFromFile(QStringLiteral(SPREADSHEET_DATA "/other-programs/libreoffice-datedif.xlsx"));
    // Rectangle of a first-row cell, in viewport coordinates.
    const auto cell = [&](int column) { return m_grid->visualRect(m_grid->model()->index(0, column)); };
    // One pixel inside the top-left corner, where the stale mark is drawn.
    const auto corner = [&](int column) {
        return m_grid->grab().toImage().pixelColor(m_grid->viewport()->mapTo(m_grid, cell(column).topLeft() + QPoint(1, 1)));
    };
    // Sends the tooltip request the viewport gets when the mouse rests at a cell's centre, then
    // reads the tooltip text; it is empty when no tooltip is shown.
    const auto toolTip = [&](int column) {
        const QPoint at = cell(column).center();
        QHelpEvent help(QEvent::ToolTip, at, m_grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_grid->viewport(), &help);
        return QToolTip::text();
    };
    // C1's corner before any edit, the colour of an unmarked cell.
    const QColor unmarked = corner(2);
    QCOMPARE(toolTip(2), QString());

    // An undoable edit of A1 through the grid, as a user's edit would be.
    m_grid->setCellInput(0, 0, QStringLiteral("45295"));
    QVERIFY(corner(2) != unmarked);
    // E1's formula is recalculated, so its corner and tooltip stay plain.
    QCOMPARE(corner(4), unmarked);
    QCOMPARE(toolTip(4), QString());
    QCOMPARE(toolTip(2), QStringLiteral("The result was not recalculated."));
    // Undo brings back A1 and the result read from the file, so the mark goes away.
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(corner(2), unmarked);
}

void TestWidgets::refusesFilesItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A text the error message must contain, not its whole text.
    QTest::addColumn<QString>("message");
    // The extension in the message comes from the file name; no read is tried.
    QTest::newRow("other extension") << "book.xls" << QByteArray("x") << "Unsupported spreadsheet file format (.xls)";
    QTest::newRow("no extension") << "book" << QByteArray("x") << "Unsupported spreadsheet file format";
    // Right extension but not a zip; the message names the file.
    QTest::newRow("not a workbook") << "book.xlsx" << QByteArray("plain text") << "book.xlsx";
}

void TestWidgets::refusesFilesItCannotRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = m_folder.filePath(name);
    QFile file(path);
    // Written and closed so that loading sees all of the content.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // A1 is edited first so the end can show that a failed load leaves the current workbook as it
    // was.
    m_control->workbook().setCellInput(0, 0, 0, QStringLiteral("kept"));
    try {
        // loadFromFile reports failure by throwing SpreadsheetError; a return means the file was
        // accepted, which fails the row.
        m_control->loadFromFile(path);
        QFAIL("no error");
    } catch (const SpreadsheetError& error) {
        // QVERIFY2 prints the actual message when it lacks the expected text.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QCOMPARE(input(0, 0), QStringLiteral("kept"));
}

// Creates the QApplication these widget tests need and runs each slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
