// The spreadsheet window's keyboard as its user meets it: keys go to the widget that has
// the focus, from the moment the window opens, through editing, pointing at cells while
// a formula is typed, moving over the data and the window's own keys.
#include "ExcelFrmDriver.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/model/CellNavigation.h"
#include "spreadsheet/view/FormulaBar.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The cells of the workbook every case starts from: a block in A1:A3, a lone A5 below
// it and C1 right of it.
//      A   B   C
//  1   1       10
//  2   2
//  3   3
//  4
//  5   5
const QList<std::pair<QString, QString>> kCells{{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"A5", "5"}, {"C1", "10"}};

// Turns a reference such as "C1" into the row and column pair that setCellInput, setCurrentCell
// and CellReference use. qFatal stops the whole test run, not just the data row, when a table
// holds something that is not a cell.
std::pair<int, int> Cell(const QString& reference)
{
    int row = 0, column = 0;
    if (!spreadsheet::ParseCellReference(reference, row, column))
        qFatal("not a cell: %s", qPrintable(reference));
    return {row, column};
}

// A key as a script writes it: "Enter", "S+Tab", "C+S+Down", "C+Z" (C: Ctrl, S: Shift).
bool ParseKey(QString token, Qt::Key& key, Qt::KeyboardModifiers& modifiers)
{
    // Built once, on first use. A token that is not in this table can still be a key, but only as
    // a Ctrl+letter.
    static const QHash<QString, Qt::Key> named{
        {"Enter", Qt::Key_Return}, {"Tab", Qt::Key_Tab}, {"Esc", Qt::Key_Escape}, {"F2", Qt::Key_F2},
        {"Del", Qt::Key_Delete}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End}};
    // Cleared first so that no modifier left in the caller's variable survives into a plain key
    // such as "Enter".
    modifiers = {};
    // Peels one "C+" or "S+" prefix per pass, in any order: "C+S+Down" gives Ctrl, then Shift, and
    // leaves the name "Down". The size check keeps a bare "C+" or "S+" as a name, so it fails the
    // lookup and Play types it as text.
    for (;;) {
        if (token.startsWith(u"C+") && token.size() > 2)
            modifiers |= Qt::ControlModifier;
        else if (token.startsWith(u"S+") && token.size() > 2)
            modifiers |= Qt::ShiftModifier;
        else
            break;
        token.remove(0, 2);
    }
    if (named.contains(token))
        key = named.value(token);
    else if (modifiers & Qt::ControlModifier && token.size() == 1 && token[0].isLetter())
        key = Qt::Key(Qt::Key_A + (token[0].toUpper().unicode() - u'A'));
    else
        return false;
    // Shift+Tab comes from the window system as Backtab.
    if (key == Qt::Key_Tab && modifiers & Qt::ShiftModifier)
        key = Qt::Key_Backtab;
    // key is set only on this path; after false it holds nothing to use.
    return true;
}

} // namespace

// Each data row of keys opens its own window on a freshly written file, while the members below
// live across rows. init clears the recorder and the requests before every row.
class ExcelFrmKeyboardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so the directory exists when this path is made inside it. The opened
    // workbook, Ctrl+S and every "disk:" check all use this one file.
    QString m_path = m_dir.filePath(QStringLiteral("Data.xlsx"));
    // Passed to each window as it is made, and reset by init.
    RecordingMessageBoxes m_boxes;
    // What the window asked for outside itself: "open", "save as", "printer".
    QStringList m_asked;

    // The window as it opens on the workbook of kCells.
    std::unique_ptr<TExcelFrm> OpenWindow()
    {
        // The cells are written to m_path and loaded back, so the window opens on a saved file. A
        // "disk:" expectation then compares against what Ctrl+S later writes there.
        spreadsheet::Workbook workbook;
        for (const auto& [reference, input] : kCells) {
            const auto [row, column] = Cell(reference);
            workbook.setCellInput(0, row, column, input);
        }
        SaveToFile(workbook, m_path);
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        // Both hooks record the request and answer at once, with an empty QString here and false
        // for the printer.
        window->askForPath = [this](bool forSaving, const QString&) {
            m_asked << (forSaving ? "save as" : "open");
            return QString();
        };
        window->askForPrinter = [this](QPrinter&) {
            m_asked << "printer";
            return false;
        };
        ShowActive(*window);
        return window;
    }

    // Runs a script of keys, clicks and typed text, each sent to the widget with the focus:
    //   a key ("Enter", "C+S+Down", see ParseKey); "@C1" clicks cell C1, "@@C1"
    //   double-clicks it; "Ribbon:Bold" clicks the ribbon's button; "FontSize:14" types
    //   14 and Enter into the ribbon's font size box; anything else is typed.
    static void Play(TExcelFrm& window, const QString& script)
    {
        // Looked up once; every click below is aimed at its viewport.
        spreadsheet::SheetGrid& grid = Grid(window);
        // Tokens are split on spaces with empty ones skipped, so typed text never holds a space:
        // in "=1+ @C1" the space only separates the typing from the click. The checks run in a
        // fixed order: "@", then the ribbon and font size forms, then named keys, and only what is
        // left is typed.
        for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            if (token.startsWith(u'@')) {
                const bool twice = token.startsWith(u"@@");
                const auto [row, column] = Cell(token.mid(twice ? 2 : 1));
                // The centre of the cell's visual rectangle, in the viewport's coordinates, where
                // the mouse events are sent.
                const QPoint at = grid.visualRect(grid.model()->index(row, column)).center();
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
                if (twice) {
                    // The second press comes as the double click, then its release.
                    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
                }
            } else if (token.startsWith(u"Ribbon:")) {
                // The button is found by its object name: the text after "Ribbon:" (7 characters)
                // plus "Button", so "Ribbon:NewWorkbook" looks for "NewWorkbookButton". If none is
                // found, QVERIFY2 fails the row and returns from Play, so the rest of the script
                // is not played.
                auto* button = window.ribbon()->findChild<QToolButton*>(token.mid(7) + QStringLiteral("Button"));
                QVERIFY2(button, qPrintable(token));
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (token.startsWith(u"FontSize:")) {
                // "FontSize:" is 9 characters, so "FontSize:14" types "14". The click on the box's
                // line edit must give the box the focus, which the compare checks before typing.
                // selectAll makes the typed size replace the old text instead of joining it.
                auto* box = window.ribbon()->findChild<QComboBox*>(QStringLiteral("FontSize"));
                QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), box);
                box->lineEdit()->selectAll();
                QTest::keyClicks(QApplication::focusWidget(), token.mid(9));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (ParseKey(token, key, modifiers)) {
                // A key sent with no focused widget would have nowhere to go, so the row fails
                // here instead.
                QVERIFY2(QApplication::focusWidget(), qPrintable(token));
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            } else {
                // Each character is sent as its Latin-1 code to whichever widget has the focus at
                // that moment. A character that moves the focus therefore sends the ones after it
                // elsewhere.
                for (const QChar c : token) {
                    QVERIFY2(QApplication::focusWidget(), qPrintable(token));
                    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                }
            }
        }
    }

    // Where the keyboard is: "grid", "editor:<its text>" for the cell's editor, "formula
    // bar", or the class of the window that has it.
    static QString Focus(const TExcelFrm& window)
    {
        // The checks run from the most specific. First the grid itself, then a line edit inside
        // the grid, which is the cell's editor, returned with its text so a row can see an
        // unfinished formula. Then any widget inside a FormulaBar, and last the class of the
        // top-level window, such as "TFindReplaceFrm" after Ctrl+F.
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nowhere");
        if (focus == &Grid(window))
            return QStringLiteral("grid");
        if (auto* editor = qobject_cast<QLineEdit*>(focus); editor && Grid(window).isAncestorOf(editor))
            return QStringLiteral("editor:") + editor->text();
        for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
            if (qobject_cast<spreadsheet::FormulaBar*>(widget))
                return QStringLiteral("formula bar");
        }
        return QString::fromLatin1(focus->window()->metaObject()->className());
    }

private slots:
    // Runs before each data row, so the answers and requests of one row never reach the next.
    void init()
    {
        m_boxes = {};
        m_asked.clear();
    }

    void keys_data()
    {
        QTest::addColumn<QString>("start");     // the cell made current first; none: as opened
        QTest::addColumn<QString>("script");    // see Play
        QTest::addColumn<QString>("cells");     // "A1=9 B1=": inputs afterwards; "disk:A1=9" as saved
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("focus");     // see Focus
        QTest::addColumn<QString>("asked");     // m_asked, joined by ", "

        // Typing and committing.
        QTest::newRow("the first key goes into the cell") << "" << "7 Enter" << "A1=7" << "A2" << "A2" << "grid" << "";
        QTest::newRow("typing replaces, Tab commits right") << "A1" << "9 Tab" << "A1=9" << "B1" << "B1" << "grid" << "";
        QTest::newRow("Shift+Enter commits up") << "A2" << "9 S+Enter" << "A2=9" << "A1" << "A1" << "grid" << "";
        QTest::newRow("Shift+Tab commits left") << "B1" << "9 S+Tab" << "B1=9" << "A1" << "A1" << "grid" << "";
        QTest::newRow("Enter and Shift+Enter move") << "A1" << "Enter Enter S+Enter" << "A1=1" << "A2" << "A2" << "grid" << "";
        QTest::newRow("Tab and Shift+Tab move") << "A1" << "Tab Tab S+Tab" << "A1=1" << "B1" << "B1" << "grid" << "";
        // Traced: Down goes to A2, then 9 Enter commits A2 and moves to A3. S+Down then selects
        // A3:A4 with A4 current, so the extension starts where the edit left the cell, not at A1.
        QTest::newRow("Shift extends from the cell an edit moved to")
            << "A1" << "Down 9 Enter S+Down" << "A2=9" << "A4" << "A3:A4" << "grid" << "";
        QTest::newRow("an arrow commits what was typed") << "A4" << "9 Up" << "A4=9" << "A3" << "A3" << "grid" << "";
        // F2 keeps the "1" of A1 with the caret after it, so 4 makes "14". In the next row, Left
        // moves the caret before the 1, giving "41".
        QTest::newRow("F2 edits at the end") << "A1" << "F2 4 Enter" << "A1=14" << "A2" << "A2" << "grid" << "";
        QTest::newRow("F2, arrows move the caret") << "A1" << "F2 Left 4 Enter" << "A1=41" << "A2" << "A2" << "grid" << "";
        QTest::newRow("a double click edits") << "A1" << "@@A3 4 Enter" << "A3=34" << "A4" << "A4" << "grid" << "";
        QTest::newRow("Escape cancels") << "A1" << "9 Esc" << "A1=1" << "A1" << "A1" << "grid" << "";
        QTest::newRow("Escape cancels F2") << "A1" << "F2 9 Esc" << "A1=1" << "A1" << "A1" << "grid" << "";
        QTest::newRow("Escape on a cell leaves the window open") << "A1" << "9 Esc Esc" << "A1=1" << "A1" << "A1" << "grid" << "";
        // S+Down from A1 selects A1:A2 and makes A2 current. Del empties both cells, and A3 keeps
        // 3.
        QTest::newRow("Delete clears the selection") << "A1" << "S+Down Del" << "A1= A2= A3=3" << "A2" << "A1:A2" << "grid" << "";
        QTest::newRow("a click on a cell commits a value") << "A4" << "9 @C1" << "A4=9" << "C1" << "C1" << "grid" << "";

        // Undo and the clipboard.
        QTest::newRow("Ctrl+Z") << "A1" << "9 Enter C+Z" << "A1=1" << "A2" << "A2" << "grid" << "";
        QTest::newRow("Ctrl+Y") << "A1" << "9 Enter C+Z C+Y" << "A1=9" << "A2" << "A2" << "grid" << "";
        QTest::newRow("Ctrl+C, Ctrl+V") << "A1" << "C+C Right C+V" << "A1=1 B1=1" << "B1" << "B1" << "grid" << "";
        QTest::newRow("Ctrl+X, Ctrl+V") << "A2" << "C+X Right C+V" << "A2= B2=2" << "B2" << "B2" << "grid" << "";
        // The first Esc drops the 9 typed into B2, and the second ends the pending cut. C+V then
        // pastes nothing, so A2 keeps 2 and B2 stays empty.
        QTest::newRow("Escape cancels an edit, then the cut, and the window stays")
            << "A2" << "C+X Right 9 Esc Esc C+V" << "A2=2 B2=" << "B2" << "B2" << "grid" << "";

        // The window's keys.
        QTest::newRow("Ctrl+S saves") << "A1" << "9 Enter C+S" << "A1=9 disk:A1=9" << "A2" << "A2" << "grid" << "";
        // The 9 is committed and saved, but without Enter the cell does not move, so A1 stays
        // current.
        QTest::newRow("Ctrl+S saves what is being typed") << "A1" << "9 C+S" << "A1=9 disk:A1=9" << "A1" << "A1" << "grid" << "";
        // After Ctrl+N the new sheet starts at A1, whatever cell was current before. That is why 9
        // lands in A1 and the old A3 value is gone.
        QTest::newRow("Ctrl+N") << "A3" << "C+N 9 Enter" << "A1=9 A3=" << "A2" << "A2" << "grid" << "";
        // The path hook returns an empty QString, so the workbook stays and the 9 still goes into
        // A1. Only "open" is recorded.
        QTest::newRow("Ctrl+O") << "A1" << "C+O 9 Enter" << "A1=9" << "A2" << "A2" << "grid" << "open";
        QTest::newRow("Ctrl+P") << "A1" << "C+P" << "A1=1" << "A1" << "A1" << "grid" << "printer";
        QTest::newRow("Ctrl+F") << "A1" << "C+F" << "A1=1" << "A1" << "A1" << "TFindReplaceFrm" << "";
        QTest::newRow("a ribbon command gives the keys back")
            << "A1" << "FontSize:14 9 Enter" << "A1=9" << "A2" << "A2" << "grid" << "";
        QTest::newRow("New on the ribbon gives the keys to the new sheet")
            << "A3" << "Ribbon:NewWorkbook 9 Enter" << "A1=9" << "A2" << "A2" << "grid" << "";
        // init leaves m_boxes with no answers queued. The row expects the typed 9 to be saved to
        // disk and A1 to be empty in the new workbook.
        QTest::newRow("New while typing saves what was typed, answered Yes")
            << "A1" << "9 Ribbon:NewWorkbook" << "A1= disk:A1=9" << "A1" << "A1" << "grid" << "";

        // Moving over the data; Shift extends the selection.
        QTest::newRow("Ctrl+Down to the end of the block") << "A1" << "C+Down" << "" << "A3" << "A3" << "grid" << "";
        QTest::newRow("Ctrl+Down to the next block") << "A1" << "C+Down C+Down" << "" << "A5" << "A5" << "grid" << "";
        QTest::newRow("Ctrl+Down past the data") << "A5" << "C+Down" << "" << "A1048576" << "A1048576" << "grid" << "";
        QTest::newRow("Ctrl+Up from an empty cell") << "A4" << "C+Up" << "" << "A3" << "A3" << "grid" << "";
        QTest::newRow("Ctrl+Up to the top") << "A3" << "C+Up" << "" << "A1" << "A1" << "grid" << "";
        QTest::newRow("Ctrl+Right over empty cells") << "A1" << "C+Right" << "" << "C1" << "C1" << "grid" << "";
        QTest::newRow("Ctrl+Right past the data") << "C1" << "C+Right" << "" << "XFD1" << "XFD1" << "grid" << "";
        QTest::newRow("Ctrl+Left") << "C1" << "C+Left" << "" << "A1" << "A1" << "grid" << "";
        QTest::newRow("Ctrl+Home") << "C5" << "C+Home" << "" << "A1" << "A1" << "grid" << "";
        // Ctrl+End goes to the last used row and the last used column together: row 5 from A5 and
        // column C from C1. It lands on C5 although C5 itself is empty.
        QTest::newRow("Ctrl+End") << "A1" << "C+End" << "" << "C5" << "C5" << "grid" << "";
        QTest::newRow("Ctrl+Shift+Down") << "A1" << "C+S+Down" << "" << "A3" << "A1:A3" << "grid" << "";
        // With Shift, the range runs from the start cell to the target: A2 to C5 gives A2:C5.
        QTest::newRow("Ctrl+Shift+End") << "A2" << "C+S+End" << "" << "C5" << "A2:C5" << "grid" << "";
        QTest::newRow("Ctrl+Shift+Home") << "B3" << "C+S+Home" << "" << "A1" << "A1:B3" << "grid" << "";

        // Pointing at cells while a formula is typed.
        QTest::newRow("= then an arrow") << "A4" << "= Up Enter" << "A4==A3" << "A5" << "A5" << "grid" << "";
        // Up Up moves the one reference, A3 then A2, instead of adding a second. After "+" the
        // next arrow starts again from the edited cell A4, so Right gives B4.
        QTest::newRow("arrows move the reference") << "A4" << "= Up Up + Right Enter" << "A4==A2+B4" << "A5" << "A5" << "grid" << "";
        // Up gives A3, and each S+Up stretches it upward: first A2:A3, then A1:A3.
        QTest::newRow("Shift+arrows make a range")
            << "A4" << "=SUM( Up S+Up S+Up ) Enter" << "A4==SUM(A1:A3)" << "A5" << "A5" << "grid" << "";
        QTest::newRow("= then a click") << "A4" << "= @C1 Enter" << "A4==C1" << "A5" << "A5" << "grid" << "";
        // The second click replaces C1 with A2 because nothing was typed between the two clicks;
        // "*2" then follows A2.
        QTest::newRow("a second click replaces the reference") << "A4" << "=1+ @C1 @A2 *2 Enter" << "A4==1+A2*2" << "A5" << "A5" << "grid" << "";
        // The click puts C1 into the formula but leaves the editor open, so A4 is still empty and
        // still current.
        QTest::newRow("a click does not commit a formula")
            << "A4" << "=1+ @C1" << "A4=" << "A4" << "A4" << "editor:=1+C1" << "";
        // After the operand 5 no reference fits (see referencePlaces), so the click changes
        // neither the formula nor the current cell.
        QTest::newRow("a click where no reference fits")
            << "A4" << "=5 @C1" << "A4=" << "A4" << "A4" << "editor:=5" << "";
        QTest::newRow("F2, then a click in a formula")
            << "B2" << "F2 =A1* @A3 Enter" << "B2==A1*A3" << "B3" << "B3" << "grid" << "";
    }

    void keys()
    {
        QFETCH(QString, start);
        QFETCH(QString, script);
        // A new window for each row, on a file rewritten from kCells.
        const auto window = OpenWindow();
        // An empty start keeps the cell the window opened on.
        if (!start.isEmpty()) {
            const auto [row, column] = Cell(start);
            Grid(*window).setCurrentCell(row, column);
        }
        Play(*window, script);

        QFETCH(QString, cells);
        // The saved file is read at most once, and only when some expectation begins with "disk:".
        std::unique_ptr<spreadsheet::Workbook> saved;
        // Taken by value because the "disk:" prefix is cut from it below.
        for (QString expected : cells.split(u' ', Qt::SkipEmptyParts)) {
            const spreadsheet::Workbook* book = &Book(*window);
            if (expected.startsWith(u"disk:")) {
                expected.remove(0, 5);
                if (!saved) {
                    saved = std::make_unique<spreadsheet::Workbook>();
                    LoadFromFile(*saved, m_path);
                }
                book = saved.get();
            }
            // The cell is the text before the first '=': for "A4==A3" it is "A4", and the
            // comparison rebuilds "A4=" + "=A3". Nothing after the '=' means the cell must be
            // empty. Comparing the whole string puts the cell's name into a failure message.
            const QString cell = expected.section(u'=', 0, 0);
            const auto [row, column] = Cell(cell);
            QCOMPARE(cell + u'=' + book->cellInput(0, row, column), expected);
        }
        QTEST(spreadsheet::CellReference(Grid(*window).currentRow(), Grid(*window).currentColumn()), "current");
        QTEST(spreadsheet::RangeReference(Grid(*window).selectedRange()), "selection");
        QFETCH(QString, focus);
        QTRY_COMPARE(Focus(*window), focus);   // another window takes the keyboard once it is active
        // The requests the hooks recorded, in order; an empty string when none were made.
        QTEST(m_asked.join(QStringLiteral(", ")), "asked");
    }

    // Where Ctrl+arrows go on sheets the window's case does not show: hidden rows and
    // columns are passed over, as if they were not there.
    void dataEdges_data()
    {
        QTest::addColumn<QString>("filled");   // the cells with values
        QTest::addColumn<QString>("hidden");   // hidden rows ("3", "1048576") and columns ("B")
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("arrow");    // Up, Down, Left, Right
        QTest::addColumn<QString>("to");
        // Row 3 is hidden inside the block A1:A4; the move passes over it to A4.
        QTest::newRow("a hidden row inside the block") << "A1 A2 A3 A4" << "3" << "A1" << "Down" << "A4";
        // The hidden empty row 3 between A1:A2 and A4:A5 joins them, so Down runs on to A5.
        QTest::newRow("a hidden empty row joins blocks") << "A1 A2 A4 A5" << "3" << "A1" << "Down" << "A5";
        // A5 is hidden, so its value does not stop the move, and A1 runs to the last row.
        QTest::newRow("a hidden filled cell is not stopped at") << "A1 A5" << "5" << "A1" << "Down" << "A1048576";
        // With no data, the edge is the last row still shown, B1048575.
        QTest::newRow("the last row hidden") << "" << "1048576" << "B2" << "Down" << "B1048575";
        QTest::newRow("up from below the data") << "A1 A2" << "" << "A9" << "Up" << "A2";
        QTest::newRow("up from the top") << "A1" << "" << "A1" << "Up" << "A1";
        QTest::newRow("a hidden column inside the block") << "A1 B1 C1 E1" << "B" << "A1" << "Right" << "C1";
        QTest::newRow("left over empty cells") << "A1 C1" << "" << "F1" << "Left" << "C1";
        QTest::newRow("left to the first column") << "C1" << "" << "C1" << "Left" << "A1";
    }

    void dataEdges()
    {
        QFETCH(QString, filled);
        QFETCH(QString, hidden);
        QFETCH(QString, from);
        QFETCH(QString, arrow);
        spreadsheet::Workbook workbook;
        for (const QString& cell : filled.split(u' ', Qt::SkipEmptyParts)) {
            const auto [row, column] = Cell(cell);
            workbook.setCellInput(0, row, column, QStringLiteral("1"));
        }
        for (const QString& part : hidden.split(u' ', Qt::SkipEmptyParts)) {
            // A digit starts a row number, made zero-based, so "3" hides row index 2. Anything
            // else is a column letter, whose index is read from Cell of that letter in row 1: "B"
            // becomes "B1".
            if (part[0].isDigit())
                workbook.setRowsHidden(0, part.toInt() - 1, part.toInt() - 1, true);
            else
                workbook.setColumnsHidden(0, Cell(part + u'1').second, Cell(part + u'1').second, true);
        }
        // One unit step per arrow. An arrow not in the table would get a default pair of {0, 0}.
        const QHash<QString, std::pair<int, int>> steps{{"Up", {-1, 0}}, {"Down", {1, 0}}, {"Left", {0, -1}}, {"Right", {0, 1}}};
        const auto [row, column] = Cell(from);
        const auto [rowStep, columnStep] = steps.value(arrow);
        // DataEdge works on the sheet model directly, with no window, from the start cell in the
        // step's direction.
        const auto [toRow, toColumn] = spreadsheet::DataEdge(workbook.sheet(0), row, column, rowStep, columnStep);
        QTEST(spreadsheet::CellReference(toRow, toColumn), "to");
    }

    // Where pointing may put a reference into a formula being typed ("|": the caret).
    void referencePlaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("takes");
        QTest::newRow("after =") << "=|" << true;
        QTest::newRow("after an operator and a space") << "=1+ |" << true;
        QTest::newRow("in a function") << "=SUM(|)" << true;
        QTest::newRow("after a separator") << "=IF(A1,|" << true;
        QTest::newRow("before an operator") << "=|*2" << true;
        QTest::newRow("after an operand") << "=A1|" << false;
        QTest::newRow("before an operand") << "=SUM(|A1)" << false;
        QTest::newRow("after a closing bracket") << "=SUM(A1)|" << false;
        QTest::newRow("inside quotes") << "=\"a+|" << false;
        QTest::newRow("after quotes") << "=\"a\"&|" << true;
        QTest::newRow("not a formula") << "1+|" << false;
    }

    void referencePlaces()
    {
        QFETCH(QString, text);
        // The caret is found and then cut out of the text the function is given. Its index becomes
        // the position between characters: "=SUM(|)" becomes "=SUM()" with position 5.
        const qsizetype caret = text.indexOf(u'|');
        QTEST(spreadsheet::TakesReference(text.remove(caret, 1), caret), "takes");
    }
};

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(ExcelFrmKeyboardTest)
#include "tst_excelfrm_keyboard.moc"
