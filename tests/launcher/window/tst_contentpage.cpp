/*
 * Qt Test cases for the launcher's bot content page and the pages it hands items to. The pure
 * helpers (item ordering, usage-note lookup, help address, target extension, links-file parsing)
 * are checked from data tables. The window tests write package fixtures, click rows and slots by
 * caption, and then inspect the current page of PageControl_Main together with the program runs,
 * opened targets and message boxes recorded in m_test. Answers to message boxes must be queued
 * before the click that raises them. The workbook tests reach Data.xlsx through OpenDataWorkbook
 * and use timers to act on the modal spreadsheet window while a double-click is blocked inside it.
 */
#include "launcher/ContentItems.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/window/MainFrmU.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"

#include <QLabel>
#include <QPdfWriter>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Reduces each path to its part after the last '/', so orders can be compared by file name.
QStringList Names(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names.append(path.section('/', -1));
    return names;
}

void Click(QWidget* widget)
{
    // The point (2, 2) keeps the click inside even a small control.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
}

void WriteWorkbook(const QString& path, const QString& a1)
{
    // setCellInput takes sheet, row and column, so (0, 0, 0) is Sheet1!A1.
    spreadsheet::Workbook workbook;
    workbook.setCellInput(0, 0, 0, a1);
    SaveToFile(workbook, path);
}

// Types `text` into cell A1 of the sheet and commits it, as a user would.
void EditFirstCell(spreadsheet::SpreadSheet* sheet, const QString& text)
{
    // The key clicks go to whatever widget has focus when each one is sent, because the first key
    // may open a cell editor that takes focus. toLatin1 limits the text to Latin-1 characters.
    spreadsheet::SheetGrid* grid = sheet->grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void WritePdf(const QString& path)
{
    // The painter is destroyed before the writer, which ends the page and finishes the file when
    // the function returns.
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Guide"));
}

} // namespace

class ContentPageTest : public QObject, protected WindowTestCase {
    Q_OBJECT

private:
    // Captions of the shown slots, in slot order.
    static QStringList ShownSlots(TMainFrm& window)
    {
        QStringList captions;
        // Content slots are numbered 1 to 9, and every slot label must exist.
        for (int slot = 1; slot <= 9; ++slot) {
            auto* label = window.findChild<QLabel*>(QStringLiteral("Label_BotContent%1").arg(slot));
            if (!label->isHidden())
                captions.append(label->text());
        }
        return captions;
    }

    // Clicks the row whose caption is `caption`.
    static void ClickBot(TMainFrm& window, const QString& caption)
    {
        for (int row = 1; row <= 50; ++row) {
            auto* label = window.findChild<QLabel*>(QStringLiteral("Label_BotName_Bot%1").arg(row));
            // Hidden rows are skipped, so only a caption that is actually on screen can match.
            if (label->text() == caption && label->isVisible())
                return Click(label);
        }
        // QFAIL records the failure and returns from this helper only; the calling test carries
        // on.
        QFAIL("no such row");
    }

    static void ClickSlot(TMainFrm& window, const QString& caption)
    {
        for (int slot = 1; slot <= 9; ++slot) {
            auto* label = window.findChild<QLabel*>(QStringLiteral("Label_BotContent%1").arg(slot));
            if (label->text() == caption && label->isVisible())
                return Click(label);
        }
        QFAIL("no such slot");
    }

    static QString CurrentPage(TMainFrm& window)
    {
        return window.findChild<QStackedWidget*>("PageControl_Main")->currentWidget()->objectName();
    }

    // The window on a package whose bot "Sheets" has the workbook Data.xlsx (A1 is 1),
    // active for typing, the workbook handed over to the spreadsheet page.
    void OpenDataWorkbook(std::unique_ptr<TMainFrm>& window)
    {
        // The window is made active and waited on so that later key clicks reach it. Clicking the
        // "Data" slot hands the workbook to the spreadsheet page.
        WritePackage(m_dir->path(), {"Bots/Sheets/run.zbs"});
        WriteWorkbook(root() + "Bots/Sheets/Data.xlsx", "1");
        window = OpenWindow(m_dir->path(), *m_test);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ClickBot(*window, "Sheets");
        ClickSlot(*window, "Data");
    }

private slots:
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    void init()
    {
        startWindowTest();
    }

    void ordersItemsByKind()
    {
        const QStringList files{"/b/run.zbs", "/b/a.mp4", "/b/notes.doc", "/b/g.PDF", "/b/w.xlsx", "/b/c.m4v", "/b/b.mp4"};
        QCOMPARE(Names(OrderItems(files, kBotItemKinds)),
                 (QStringList{"c.m4v", "a.mp4", "b.mp4", "g.PDF", "w.xlsx", "run.zbs"}));
        QCOMPARE(Names(OrderItems(files, kTutorialKinds)), (QStringList{"c.m4v", "a.mp4", "b.mp4", "g.PDF"}));
    }

    void findsTheUsageNote_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("usage");
        // The note is the first .txt file, extension in any case, whose full path contains
        // lower-case "sage". That is why "/b/USAGE.txt" fails, while "/Message/USAGE.txt" matches
        // through its folder name.
        QTest::newRow("first of two") << QStringList{"/b/Usage.txt", "/b/usage2.TXT"} << "/b/Usage.txt";
        QTest::newRow("extension in any case") << QStringList{"/b/USAGE.doc", "/b/Usage.TXT"} << "/b/Usage.TXT";
        QTest::newRow("sage only in this case") << QStringList{"/b/USAGE.txt"} << "";
        QTest::newRow("sage elsewhere in the path") << QStringList{"/Message/USAGE.txt"} << "/Message/USAGE.txt";
    }

    void findsTheUsageNote()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, usage);
        QCOMPARE(FindUsageFile(files), usage);
    }

    void makesTheHelpAddress_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("url");
        // Line breaks are removed and a leading BOM dropped. "?from=ui" is appended unless
        // "from=ui" already appears in any case, even after an existing query. A note with no
        // address yields the fallback argument, here "kb".
        QTest::newRow("plain") << QByteArray("https://x.example/help") << "https://x.example/help?from=ui";
        QTest::newRow("query kept, marker appended") << QByteArray("https://x.example/h?a=1") << "https://x.example/h?a=1?from=ui";
        QTest::newRow("marker in any case") << QByteArray("https://x.example/h?FROM=UI") << "https://x.example/h?FROM=UI";
        QTest::newRow("lines joined, BOM dropped") << QByteArray("\xEF\xBB\xBFhttps://x.exa\r\nmple/h\r\n") << "https://x.example/h?from=ui";
        QTest::newRow("empty") << QByteArray("\r\n") << "kb";
    }

    void makesTheHelpAddress()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, url);
        QCOMPARE(HelpUrlFromUsage(note, "kb"), url);
    }

    void takesTheTargetsExtension_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("extension");
        // The extension is lower-cased with its dot, and only counts when the last dot follows the
        // last '/'. So "x.example/watch" and "/p.d/run" give "".
        QTest::newRow("path") << "/p/Setup.Guide.PDF" << ".pdf";
        QTest::newRow("link without one") << "https://x.example/watch" << "";
        QTest::newRow("dot before the last delimiter") << "/p.d/run" << "";
        QTest::newRow("link to a video") << "https://x.example/a.mp4" << ".mp4";
    }

    void takesTheTargetsExtension()
    {
        QFETCH(QString, target);
        QFETCH(QString, extension);
        QCOMPARE(TargetExtension(target), extension);
    }

    void readsTheLinksFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("targets");
        // A trimmed line starting with "video" or "pdf", in any case, is a title, and the next
        // line, trimmed, is its target. "my video" is no title, so it and "x" are skipped.
        QTest::newRow("titles in any case, trimmed")
            << QByteArray("  VIDEO One \r\nhttps://a\r\npdf Two\r\n b.pdf\r\nmy video\r\nx\r\n")
            << QStringList{"VIDEO One", "pdf Two"} << QStringList{"https://a", "b.pdf"};
        // A title on the last line has no target and is dropped. A second title right after a
        // first becomes the first one's target, and the line after it is then skipped as a
        // non-title.
        QTest::newRow("a title on the last line") << QByteArray("video A\nhttps://a\nvideo B")
                                                 << QStringList{"video A"} << QStringList{"https://a"};
        QTest::newRow("two titles in a row") << QByteArray("video A\nvideo B\nhttps://b\n")
                                            << QStringList{"video A"} << QStringList{"video B"};
        // An empty line after a title still counts as its target, giving "".
        QTest::newRow("an empty link") << QByteArray("video A\n\n") << QStringList{"video A"} << QStringList{""};
        QTest::newRow("no titles") << QByteArray("https://a\nhttps://b\n") << QStringList{} << QStringList{};
    }

    void readsTheLinksFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, targets);
        QStringList readCaptions;
        QStringList readTargets;
        for (const Tutorial& tutorial : ParseLinksFile(bytes)) {
            readCaptions.append(tutorial.caption);
            readTargets.append(tutorial.target);
        }
        QCOMPARE(readCaptions, captions);
        QCOMPARE(readTargets, targets);
    }

    void aBotsPageShowsNineItemsInKindOrder()
    {
        QStringList entries;
        for (const char* name : {"s1.zbs", "w1.xlsx", "g1.pdf", "g2.pdf", "v1.mp4", "v2.mp4", "v3.m4v",
                                 "w2.xlsx", "g3.pdf", "g4.pdf", "v4.mp4", "w3.xlsx", "notes.doc"})
            entries.append(QStringLiteral("Bots/Twelve/") + name);
        WritePackage(m_dir->path(), entries);
        const auto window = OpenWindow(m_dir->path(), *m_test);
        ClickBot(*window, "Twelve");

        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Botz"));
        QCOMPARE(window->findChild<QLabel*>("Label_BotContentTitle")->text(), QStringLiteral("Content of Twelve"));
        const QStringList shown = ShownSlots(*window);
        QCOMPARE(shown.size(), 9);
        QCOMPARE(shown.first(), QStringLiteral("v3"));
        QVERIFY(!shown.contains("s1"));
        QCOMPARE(Unit.SelectedButtonName, QStringLiteral("Panel_Btn_Bot1"));
    }

    void scriptsStartWithTheEngineOfTheirFolder()
    {
        // A script in the Bots folder runs with "Daily Engine.exe", found beside it and named
        // after the script. The other bot's script runs with the Runner.exe in Bots. Both get
        // "-zbsFile" and the script's full path.
        WritePackage(m_dir->path(), {"Bots/Daily.zbs", "Bots/Daily Engine.exe", "Bots/Runner.exe",
                                     "Bots/Other Bot/other.zbs"});
        const auto window = OpenWindow(m_dir->path(), *m_test);
        ClickBot(*window, "Daily");
        ClickSlot(*window, "Daily");
        ClickBot(*window, "Other Bot");
        ClickSlot(*window, "other");

        QCOMPARE(m_test->shell.runs.size(), 2);
        QCOMPARE(m_test->shell.runs[0].program, root() + "Bots/Daily Engine.exe");
        QCOMPARE(m_test->shell.runs[0].arguments, QStringList({"-zbsFile", root() + "Bots/Daily.zbs"}));
        QCOMPARE(m_test->shell.runs[1].program, root() + "Bots/Runner.exe");
        QCOMPARE(m_test->shell.runs[1].arguments, QStringList({"-zbsFile", root() + "Bots/Other Bot/other.zbs"}));
    }

    // With a script in the bots folder and an account bot, each row still shows its own
    // folder's files under its own caption.
    void eachRowShowsItsOwnFolder()
    {
        // The loose script forms a row of its own, next to the Shop_Account folder's row, and
        // neither row's slots take the other's files.
        WritePackage(m_dir->path(), {"Bots/Daily.zbs", "Bots/Shop_Account/login.zbs"});
        const auto window = OpenWindow(m_dir->path(), *m_test);
        ClickBot(*window, "Shop_Account");
        QCOMPARE(ShownSlots(*window), QStringList{"login"});
        ClickBot(*window, "Daily");
        QCOMPARE(ShownSlots(*window), QStringList{"Daily"});
    }

    void usageNotesSetTheHelpAddress()
    {
        // The third WritePackage argument is written into the listed files. The help panel opens
        // to height 40 only for "Helped" and is collapsed to 1 for a bot with no note. The
        // Shop_Account row still sets HelpUrl from its note, but its panel stays collapsed.
        WritePackage(m_dir->path(), {"Bots/Helped/run.zbs", "Bots/Plain/run.zbs", "Bots/Shop_Account/run.zbs"});
        WritePackage(m_dir->path(), {"Bots/Helped/Usage.txt"}, "https://x.example/helped");
        WritePackage(m_dir->path(), {"Bots/Shop_Account/Usage.txt"}, "https://x.example/account");
        const auto window = OpenWindow(m_dir->path(), *m_test);
        auto* help = window->findChild<QWidget*>("Panel_HelpButton");

        ClickBot(*window, "Helped");
        QCOMPARE(Unit.HelpUrl, QStringLiteral("https://x.example/helped?from=ui"));
        QCOMPARE(help->height(), 40);
        Click(window->findChild<QWidget*>("BitBtn_BotHelp"));
        QCOMPARE(m_test->shell.opened, QStringList{"https://x.example/helped?from=ui"});

        ClickBot(*window, "Plain");
        QCOMPARE(help->height(), 1);
        ClickBot(*window, "Shop_Account");
        QCOMPARE(Unit.HelpUrl, QStringLiteral("https://x.example/account?from=ui"));
        QCOMPARE(help->height(), 1);
    }

    void documentsAndVideosAreHandedOver()
    {
        // A video is handed to the shell while the page stays on Page_Botz. A PDF opens inside the
        // window on Page_PDF, captioned without its extension and with no message box, and
        // ToolButton_BackPDF returns to the bot page.
        WritePackage(m_dir->path(), {"Bots/Guided/run.zbs", "Bots/Guided/intro.mp4"});
        WritePdf(root() + "Bots/Guided/Setup.Guide.pdf");
        const auto window = OpenWindow(m_dir->path(), *m_test);
        ClickBot(*window, "Guided");

        ClickSlot(*window, "intro");
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Botz"));
        QCOMPARE(m_test->shell.opened, QStringList{root() + "Bots/Guided/intro.mp4"});

        ClickSlot(*window, "Setup.Guide");
        QCOMPARE(m_test->boxes.shown.size(), 0);
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_PDF"));
        QCOMPARE(window->findChild<QLabel*>("Label_PDFName")->text(), QStringLiteral("Setup.Guide"));
        Click(window->findChild<QWidget*>("ToolButton_BackPDF"));
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Botz"));
    }

    // Edit, Save, Back: the question still comes, naming the file with its extension;
    // Cancel keeps the page and the edit; No forgets them and the double-click then
    // opens the file as stored.
    void anEditedWorkbookAsksBeforeItIsLeft()
    {
        std::unique_ptr<TMainFrm> window;
        // The workbook opens on Page_Excelz, captioned "Data", with the sheet tabs hidden.
        OpenDataWorkbook(window);
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Excelz"));
        QCOMPARE(window->findChild<QLabel*>("Label_ExcelName")->text(), QStringLiteral("Data"));
        auto* sheet = window->findChild<spreadsheet::SpreadSheet*>("dxSpreadSheet_Excel");
        QVERIFY(!sheet->sheetTabsVisible());

        EditFirstCell(sheet, "7");
        QVERIFY(Unit.SpreadsheetModified);
        // Save leaves SpreadsheetModified set, so the Back click that follows still asks, and the
        // Cancel answer queued for it keeps the page.
        Click(window->findChild<QWidget*>("ToolButton_SaveExcel"));
        QVERIFY(Unit.SpreadsheetModified);
        m_test->boxes.answers.enqueue(MessageButton::Cancel);
        Click(window->findChild<QWidget*>("ToolButton_BackExcel"));
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(m_test->boxes.shown[0].text, QStringLiteral("Want to save your changes to 'Data.xlsx'"));
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Excelz"));

        EditFirstCell(sheet, "9");
        // The No answer is used by the double-click, which leaves the page unsaved before it opens
        // the modal window.
        m_test->boxes.answers.enqueue(MessageButton::No);
        // The spreadsheet window is modal: a timer looks at it and closes it.
        QString shownInWindow;
        QTimer closer;
        // The timer fires every 10 ms inside the modal loop started by the double-click. It
        // records the window title and A1, then closes the window so mouseDClick can return.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* excel = qobject_cast<TExcelFrm*>(QApplication::activeModalWidget())) {
                shownInWindow = excel->windowTitle() + '|' + excel->sheet()->workbook().cellInput(0, 0, 0);
                excel->close();
            }
        });
        closer.start(10);
        QTest::mouseDClick(window->findChild<QWidget*>("Label_ExcelForm"), Qt::LeftButton);
        closer.stop();
        // The window shows the full path and "7", the value stored by Save, not the unsaved "9".
        // The page then falls back to Page_Welcome with the edit state cleared.
        QCOMPARE(shownInWindow, root() + "Bots/Sheets/Data.xlsx|7");
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Welcome"));
        QVERIFY(!Unit.SpreadsheetModified);
        QVERIFY(Unit.CurrentExcelFile.isEmpty());
    }

    // The keys typed on a workbook just handed over go into its current cell.
    void typingGoesIntoTheWorkbookHandedOver()
    {
        std::unique_ptr<TMainFrm> window;
        OpenDataWorkbook(window);
        auto* sheet = window->findChild<spreadsheet::SpreadSheet*>("dxSpreadSheet_Excel");
        // After the handover some widget must already have focus. The typed '7' with Return has to
        // land in A1 and leave the grid focused.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), '7');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sheet->workbook().cellInput(0, 0, 0), QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), sheet->grid());
    }

    // A workbook handed over after another is saved to its own file, by Save and by Ctrl+S
    // (with what is still being typed).
    void aWorkbookHandedOverAfterAnotherIsSavedToItsOwnFile()
    {
        std::unique_ptr<TMainFrm> window;
        // Other.xlsx is written beside Data.xlsx, and Back on the unedited Data workbook leaves
        // without a question.
        WritePackage(m_dir->path(), {"Bots/Sheets/run.zbs"});
        WriteWorkbook(root() + "Bots/Sheets/Other.xlsx", "other");
        OpenDataWorkbook(window);
        Click(window->findChild<QWidget*>("ToolButton_BackExcel"));
        ClickSlot(*window, "Other");
        auto* sheet = window->findChild<spreadsheet::SpreadSheet*>("dxSpreadSheet_Excel");
        const auto stored = [&](const QString& name) {
            spreadsheet::Workbook workbook;
            LoadFromFile(workbook, root() + "Bots/Sheets/" + name);
            return workbook.cellInput(0, 0, 0);
        };
        QTest::keyClick(QApplication::focusWidget(), '8');   // on A1, its editor left open
        // Ctrl+S is pressed while the cell editor still holds '8', so the save must take in the
        // text being typed. The save lands only after the button's pressed look, hence
        // QTRY_COMPARE.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(stored("Other.xlsx"), QStringLiteral("8"));   // the button shows itself pressed first
        EditFirstCell(sheet, "9");
        Click(window->findChild<QWidget*>("ToolButton_SaveExcel"));
        QCOMPARE(stored("Other.xlsx"), QStringLiteral("9"));
        // Saving Other must not touch Data.xlsx, which keeps its "1".
        QCOMPARE(stored("Data.xlsx"), QStringLiteral("1"));
        QVERIFY(m_test->boxes.shown.isEmpty());
    }

    // Kept edits on the page (Cancel) while the spreadsheet window saves over the file:
    // the page's Save then asks before it overwrites the window's save.
    void aWorkbookSavedInTheWindowIsNotOverwrittenUnasked()
    {
        std::unique_ptr<TMainFrm> window;
        OpenDataWorkbook(window);
        auto* sheet = window->findChild<spreadsheet::SpreadSheet*>("dxSpreadSheet_Excel");
        const QString path = root() + "Bots/Sheets/Data.xlsx";
        EditFirstCell(sheet, "5");
        // Cancel answers the save question raised by the double-click. The page keeps its "5", and
        // the modal window still opens.
        m_test->boxes.answers.enqueue(MessageButton::Cancel);
        QTimer saver;
        // Inside the modal window the timer stores "42" in the same file, so the file changes
        // behind the page's back while the page still holds its own edit.
        connect(&saver, &QTimer::timeout, [&] {
            if (auto* excel = qobject_cast<TExcelFrm*>(QApplication::activeModalWidget())) {
                excel->sheet()->workbook().setCellInput(0, 0, 0, QStringLiteral("42"));
                excel->sheet()->saveToFile(path);
                excel->close();
            }
        });
        saver.start(10);
        QTest::mouseDClick(window->findChild<QWidget*>("Label_ExcelForm"), Qt::LeftButton);
        saver.stop();
        QCOMPARE(Unit.CurrentExcelFile, path);
        QVERIFY(Unit.SpreadsheetModified);

        const auto stored = [&] {
            spreadsheet::Workbook workbook;
            LoadFromFile(workbook, path);
            return workbook.cellInput(0, 0, 0);
        };
        m_test->boxes.shown.clear();
        m_test->boxes.answers.enqueue(MessageButton::No);
        // Save now notices the file changed since it was opened here and asks before overwriting.
        // No leaves "42" on disk.
        Click(window->findChild<QWidget*>("ToolButton_SaveExcel"));
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].text, QStringLiteral("'Data.xlsx' has changed since it was opened here. "
                                                             "Overwrite it with the workbook shown here?"));
        QCOMPARE(stored(), QStringLiteral("42"));
        // Leaving with Yes to saving asks again; No to overwriting keeps the page.
        m_test->boxes.answers.enqueue(MessageButton::Yes);
        m_test->boxes.answers.enqueue(MessageButton::No);
        Click(window->findChild<QWidget*>("ToolButton_BackExcel"));
        QCOMPARE(CurrentPage(*window), QStringLiteral("Page_Excelz"));
        QCOMPARE(stored(), QStringLiteral("42"));
        // Overwriting it on purpose; the next save asks no more.
        m_test->boxes.answers.enqueue(MessageButton::Yes);
        // Yes overwrites the file with "5". After that the page counts the file as its own, so the
        // next Save asks nothing.
        Click(window->findChild<QWidget*>("ToolButton_SaveExcel"));
        QCOMPARE(stored(), QStringLiteral("5"));
        m_test->boxes.shown.clear();
        Click(window->findChild<QWidget*>("ToolButton_SaveExcel"));
        QVERIFY(m_test->boxes.shown.isEmpty());
    }

    // A formula that reads its own value shows 0, and both windows that show workbooks
    // warn of it once the edit has returned.
    void aCircularReferenceIsWarnedOf()
    {
        std::unique_ptr<TMainFrm> window;
        OpenDataWorkbook(window);
        auto* sheet = window->findChild<spreadsheet::SpreadSheet*>("dxSpreadSheet_Excel");
        // "=A1+1" in A1 reads its own value, so it displays 0. The warning is deferred: no box
        // until processEvents runs.
        EditFirstCell(sheet, "=A1+1");
        QCOMPARE(sheet->workbook().displayText(0, 0, 0), QStringLiteral("0"));
        QCOMPARE(m_test->boxes.shown.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].caption, QStringLiteral("Circular reference"));
        QCOMPARE(m_test->boxes.shown[0].text,
                 QStringLiteral("The formula in Sheet1!A1 refers to its own value, directly or through other "
                                "cells. Such cells show 0 until the circle is broken."));
        QCOMPARE(m_test->boxes.shown[0].icon, MessageIcon::Warning);

        // A separate TExcelFrm sharing the same recorder warns as well. "=SUM(A:A)" in A2 covers
        // A2 itself and is reported as Sheet1!A2.
        TExcelFrm excel(m_test->boxes);
        excel.sheet()->workbook().setCellInput(0, 1, 0, QStringLiteral("=SUM(A:A)"));
        QCoreApplication::processEvents();
        QCOMPARE(m_test->boxes.shown.size(), 2);
        QVERIFY(m_test->boxes.shown[1].text.startsWith(QStringLiteral("The formula in Sheet1!A2 ")));
    }

    void tutorialsComeFromTheLinksFile()
    {
        QByteArray links;
        // Ten title and link pairs are written in CRLF form, and the file is named Links.TXT in
        // upper case.
        for (int tutorial = 1; tutorial <= 10; ++tutorial)
            links += QStringLiteral("Video %1\r\nhttps://x.example/%1\r\n").arg(tutorial).toUtf8();
        WritePackage(m_dir->path(), {"Bots/A/a.zbs", "Tutorials/intro.mp4"});
        WritePackage(m_dir->path(), {"Tutorials/Links.TXT"}, links);
        const auto window = OpenWindow(m_dir->path(), *m_test);
        Click(window->findChild<QWidget*>("Label_HowToUse"));

        // Only eight of the ten links get slots, led by "Video 1". The banner Image_BotContentTop
        // opens the first link's target.
        QCOMPARE(ShownSlots(*window).size(), 8);
        QCOMPARE(ShownSlots(*window).first(), QStringLiteral("Video 1"));
        // The tutorial button name is compared exactly as spelt.
        QCOMPARE(Unit.SelectedButtonName, QStringLiteral("Panel_Btn_Tutoial"));
        Click(window->findChild<QWidget*>("Image_BotContentTop"));
        QCOMPARE(m_test->shell.opened, QStringList{"https://x.example/1"});
    }

    // With nothing listed the banner does nothing, though slot 1 still holds a bot's script.
    void anEmptyTutorialsPageIgnoresTheBanner()
    {
        // An empty links.txt leaves no slots. The banner click must then run and open nothing,
        // even though slot 1 last held bot A's script.
        WritePackage(m_dir->path(), {"Bots/A/a.zbs", "Tutorials/links.txt"});
        const auto window = OpenWindow(m_dir->path(), *m_test);
        ClickBot(*window, "A");
        Click(window->findChild<QWidget*>("Label_HowToUse"));
        QVERIFY(ShownSlots(*window).isEmpty());
        Click(window->findChild<QWidget*>("Image_BotContentTop"));
        QVERIFY(m_test->shell.runs.isEmpty());
        QVERIFY(m_test->shell.opened.isEmpty());
    }
};

QTEST_MAIN(ContentPageTest)
#include "tst_contentpage.moc"
