// The spreadsheet window: its ribbon's tabs, groups and commands from the table, the
// caption that follows the file, and the question before edits are replaced or closed.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmRibbon.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "support/FixturePackage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

// Members above "private slots" are private helpers; only the slots run as tests, each on its own
// window and with message boxes answered from m_boxes.
class ExcelFrmTest : public QObject {
    Q_OBJECT

    // A window on a workbook of its own whose A1 holds `input`.
    std::unique_ptr<TExcelFrm> OpenWindow(const QString& input = QStringLiteral("7"))
    {
        // Each window starts from a file freshly written to Data.xlsx, so edits of an earlier test
        // never carry over.
        spreadsheet::Workbook workbook;
        workbook.setCellInput(0, 0, 0, input);
        SaveToFile(workbook, m_path);
        // The window shows its questions through m_boxes, which records the text and buttons and
        // answers from its queue.
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        // Kept before it is replaced, so tests that need the real file dialog can put it back.
        m_fileDialog = window->askForPath;
        // Records whether each ask was for saving or for opening and answers with m_chosenPath,
        // which each test sets before running a command.
        window->askForPath = [this](bool forSaving, const QString&) {
            m_askedForSaving.append(forSaving);
            return m_chosenPath;
        };
        // Active, so that Ctrl+S and other keys sent to the focus widget reach the window.
        ShowActive(*window);
        return window;
    }

    // Runs `answer` on the next file dialog once it is shown, in the dialog's own loop.
    void AnswerFileDialog(const std::function<void(QFileDialog&)>& answer)
    {
        // Parented to the test object, it polls every 10 ms; the ticks keep coming while the
        // dialog's modal loop blocks the command that opened it.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, answer] {
            // Until the dialog is shown there is no modal widget and the tick does nothing.
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                // Stopped and deleted at the first hit, so answer runs for one dialog only.
                timer->stop();
                timer->deleteLater();
                // answer must close the dialog, by accepting or rejecting it, for the command that
                // opened it to return.
                answer(*dialog);
            }
        });
        timer->start(10);
    }

    // Raw input of A1 on the first sheet.
    static QString A1(const TExcelFrm& window) { return window.sheet()->workbook().cellInput(0, 0, 0); }

    // Goes through the grid, so the edit is an undo step and marks the workbook as changed.
    static void Edit(TExcelFrm& window, const QString& input) { window.sheet()->grid()->setCellInput(0, 0, input); }

    QTemporaryDir m_dir;
    // Initialised from m_dir, which is declared just before it and so constructed first.
    QString m_path = m_dir.filePath(QStringLiteral("Data.xlsx"));
    // What the replacement dialog returns; cleared by init.
    QString m_chosenPath;
    // One entry per ask, true when it was for saving.
    QList<bool> m_askedForSaving;
    // The window's own file dialog, which OpenWindow replaces.
    std::function<QString(bool forSaving, const QString& start)> m_fileDialog;
    // Shared by every window of a test; init clears what it has shown and the answers it holds.
    RecordingMessageBoxes m_boxes;

private slots:
    void init()
    {
        // Runs before each test and each data row, so no answers or records pass from one to the
        // next.
        m_boxes = {};
        m_chosenPath.clear();
        m_askedForSaving.clear();
    }

    void ribbonFollowsTheTable()
    {
        const auto window = OpenWindow();
        Ribbon* ribbon = window->ribbon();
        // The tabs in order, File first and current when the window opens.
        QCOMPARE(ribbon->tabs(), (QStringList{"File", "Home", "Insert", "Page Layout", "Formulas", "Data", "Review", "View"}));
        QCOMPARE(ribbon->currentTab(), QStringLiteral("File"));
        QCOMPARE(ribbon->height(), 124);
        // Menus hold their entries, sub-menus theirs.
        QAction* format = ribbon->action(QStringLiteral("Format"));
        // Format opens a menu rather than running a command.
        QVERIFY(format && format->menu());
        QStringList entries;
        for (QAction* entry : format->menu()->actions())
            entries.append(entry->text());
        // "&&" in an action's text is Qt's escaped ampersand, shown as a single "&".
        QCOMPARE(entries, (QStringList{"AutoFit Row Height", "AutoFit Column Width", "Hide && Unhide"}));
        // The last entry, Hide & Unhide, has a sub-menu of six entries.
        QCOMPARE(format->menu()->actions().last()->menu()->actions().size(), 6);
        // Nothing of the ribbon is reached by tabbing.
        for (QWidget* widget : ribbon->findChildren<QWidget*>())
            QVERIFY2(!(widget->focusPolicy() & Qt::TabFocus), widget->metaObject()->className());
        // Every picture is in the program.
        for (QToolButton* button : ribbon->findChildren<QToolButton*>())
            QVERIFY2(button->icon().isNull() || !button->icon().pixmap(16).isNull(), qPrintable(button->objectName()));
    }

    void undoAndRedoFollowTheEdits()
    {
        const auto window = OpenWindow();
        QAction* undo = window->ribbon()->action(QStringLiteral("Undo"));
        QAction* redo = window->ribbon()->action(QStringLiteral("Redo"));
        // Loading a file is not an undo step.
        QVERIFY(!undo->isEnabled());
        Edit(*window, QStringLiteral("8"));
        QVERIFY(undo->isEnabled());
        // Undo brings A1 back to 7 and enables Redo.
        undo->trigger();
        QCOMPARE(A1(*window), QStringLiteral("7"));
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(A1(*window), QStringLiteral("8"));
    }

    // The caption is the full path of the file shown: after open and save-as the new
    // file's; a new workbook has none, and is "Book1".
    void captionFollowsTheFile()
    {
        const auto window = OpenWindow();
        // The caption is the full path, not just the file name.
        QCOMPARE(window->windowTitle(), m_path);
        Edit(*window, QStringLiteral("9"));
        m_chosenPath = m_dir.filePath(QStringLiteral("Copy.xlsx"));
        // Save As asks for a path and gets m_chosenPath: the caption and the file both follow it.
        window->ribbon()->action(QStringLiteral("SaveWorkbookAs"))->trigger();
        QCOMPARE(window->windowTitle(), m_chosenPath);
        spreadsheet::Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        QCOMPARE(saved.cellInput(0, 0, 0), QStringLiteral("9"));

        window->ribbon()->action(QStringLiteral("NewWorkbook"))->trigger();
        // After Save As the workbook has no unsaved edits, so New does not ask.
        QVERIFY(m_boxes.shown.isEmpty()); // saved: nothing to ask
        QCOMPARE(A1(*window), QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("Book1"));

        m_chosenPath = m_path;
        // Open asks for a file to open: m_chosenPath, set back to Data.xlsx.
        window->ribbon()->action(QStringLiteral("OpenWorkbook"))->trigger();
        QCOMPARE(A1(*window), QStringLiteral("7"));
        QCOMPARE(window->windowTitle(), m_path);
        // Only two asks: true for Save As, false for Open; New asks for no path.
        QCOMPARE(m_askedForSaving, (QList<bool>{true, false}));
    }

    // A new workbook has no file, and a workbook opened after another has its own: every
    // way of saving writes the workbook shown to its own file (a new one asks for a name
    // through Save As), never to the file of the workbook shown before.
    void savingWritesOnlyTheWorkbooksOwnFile_data()
    {
        QTest::addColumn<bool>("newWorkbook");  // File > New on Data.xlsx; else Open of Other.xlsx
        QTest::addColumn<QString>("how");       // close, Ctrl+S, New, Open, each answered Yes
        QTest::addColumn<QString>("saveAs");    // what Save As is answered: a file name, or cancelled
        QTest::addColumn<QString>("question");  // the file the question names; none when not asked
        QTest::addColumn<QString>("savedTo");   // the file that holds the edit afterwards; none

        // A new workbook's question names "Book1"; Yes leads to Save As, answered with Saved.xlsx.
        QTest::newRow("new, closed") << true << "close" << "Saved.xlsx" << "Book1" << "Saved.xlsx";
        // Save As cancelled: nothing is saved and the window stays open.
        QTest::newRow("new, closed, Save As cancelled") << true << "close" << "" << "Book1" << "";
        // Ctrl+S shows no question but goes straight to Save As, as the workbook has no file.
        QTest::newRow("new, Ctrl+S") << true << "Ctrl+S" << "Saved.xlsx" << "" << "Saved.xlsx";
        QTest::newRow("new, New") << true << "New" << "Saved.xlsx" << "Book1" << "Saved.xlsx";
        QTest::newRow("new, Open") << true << "Open" << "Saved.xlsx" << "Book1" << "Saved.xlsx";
        // Other.xlsx is saved in place, without asking for a path.
        QTest::newRow("opened after another, closed") << false << "close" << "" << "Other.xlsx" << "Other.xlsx";
        QTest::newRow("opened after another, Ctrl+S") << false << "Ctrl+S" << "" << "" << "Other.xlsx";
        QTest::newRow("opened after another, New") << false << "New" << "" << "Other.xlsx" << "Other.xlsx";
        QTest::newRow("opened after another, Open") << false << "Open" << "" << "Other.xlsx" << "Other.xlsx";
    }

    void savingWritesOnlyTheWorkbooksOwnFile()
    {
        QFETCH(bool, newWorkbook);
        QFETCH(QString, how);
        QFETCH(QString, saveAs);
        QFETCH(QString, question);
        QFETCH(QString, savedTo);
        // Paths in m_dir, which outlives every row.
        const QString other = m_dir.filePath(QStringLiteral("Other.xlsx"));
        const QString saved = m_dir.filePath(QStringLiteral("Saved.xlsx"));
        // An earlier row can have left Saved.xlsx behind, which would break the exists check
        // below.
        QFile::remove(saved);
        {
            // Other.xlsx is written afresh each row, undoing what an earlier row saved into it.
            spreadsheet::Workbook workbook;
            workbook.setCellInput(0, 0, 0, QStringLiteral("other"));
            SaveToFile(workbook, other);
        }
        const auto window = OpenWindow();
        // Save As gets the row's name, or an empty path when it is to be cancelled; Open always
        // gets Other.xlsx. The locals it captures outlive the window, which is declared after them
        // and destroyed first.
        window->askForPath = [&](bool forSaving, const QString&) {
            m_askedForSaving.append(forSaving);
            return forSaving ? (saveAs.isEmpty() ? QString() : m_dir.filePath(saveAs)) : other;
        };
        // The workbook has no edits yet, so this step asks no question.
        Run(*window, newWorkbook ? "NewWorkbook" : "OpenWorkbook");
        Edit(*window, QStringLiteral("8"));
        // The asks of the step before are dropped; only those of the saving step below are
        // checked.
        m_askedForSaving.clear();

        // Yes is queued for the question; rows that ask none leave it unused.
        m_boxes.answers.enqueue(MessageButton::Yes);
        if (how == u"close")
            window->close();
        else if (how == u"Ctrl+S")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        else
            Run(*window, how == u"New" ? "NewWorkbook" : "OpenWorkbook");

        // The files as they are on disk now.
        const auto stored = [](const QString& path) {
            spreadsheet::Workbook workbook;
            LoadFromFile(workbook, path);
            return workbook.cellInput(0, 0, 0);
        };
        // Data.xlsx is never written, whatever the row: its A1 stays 7.
        QCOMPARE(stored(m_path), QStringLiteral("7"));
        QCOMPARE(stored(other), savedTo == u"Other.xlsx" ? QStringLiteral("8") : QStringLiteral("other"));
        QCOMPARE(QFile::exists(saved), savedTo == u"Saved.xlsx");
        if (QFile::exists(saved))
            QCOMPARE(stored(saved), QStringLiteral("8"));
        // Texts of all questions shown in this test, compared with the one the row expects or
        // none.
        QStringList asked;
        for (const auto& box : m_boxes.shown)
            asked.append(box.text);
        QCOMPARE(asked, question.isEmpty() ? QStringList()
                                           : QStringList{QStringLiteral("Want to save your changes to '%1'").arg(question)});
        // Only the new workbook, which has no file, asks for a save path.
        QCOMPARE(m_askedForSaving.contains(true), newWorkbook);
        // After a close, the window stays visible only when Save As was cancelled and nothing
        // saved.
        if (how == u"close")
            QCOMPARE(window->isVisible(), savedTo.isEmpty());
    }

    // A name typed without an extension in Save As gets the one of the format chosen.
    void saveAsAddsTheChosenFormatsExtension_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        // The chosen filter supplies the extension of a name typed without one.
        QTest::newRow("workbook") << "Workbook (*.xlsx)" << "Report" << "Report.xlsx";
        // A name that already has the extension does not get it twice.
        QTest::newRow("extension typed") << "Workbook (*.xlsx)" << "Report.xlsx" << "Report.xlsx";
        QTest::newRow("macro workbook") << "Macro-Enabled Workbook (*.xlsm)" << "Report" << "Report.xlsm";
        QTest::newRow("template") << "Template (*.xltx)" << "Report" << "Report.xltx";
    }

    void saveAsAddsTheChosenFormatsExtension()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFile::remove(m_dir.filePath(chosen));   // else the dialog asks whether to replace it
        const auto window = OpenWindow();
        // Filled with the path the real dialog returns, through the wrapper below.
        QString path;
        // Wraps the dialog kept by OpenWindow and records its answer.
        window->askForPath = [&](bool forSaving, const QString& start) { return path = m_fileDialog(forSaving, start); };
        AnswerFileDialog([&](QFileDialog& dialog) {
            // As the user does: the format from the list, the name typed, Enter.
            auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(formats && name);
            // Steps down the list by keyboard until the wanted format is current, with at most one
            // step per entry.
            formats->setFocus();
            for (int step = 0; step < formats->count() && formats->currentText() != format; ++step)
                QTest::keyClick(formats, Qt::Key_Down);
            name->setFocus();
            name->clear();
            QTest::keyClicks(name, typed);
            // Return accepts the dialog with the typed name.
            QTest::keyClick(name, Qt::Key_Return);
        });
        Run(*window, "SaveWorkbookAs");
        // The path has the extension of the chosen format.
        QCOMPARE(path, m_dir.filePath(chosen));
        // Saved under that name, in that format.
        QVERIFY(m_boxes.shown.isEmpty());
        QCOMPARE(window->windowTitle(), path);
        spreadsheet::Workbook saved;
        LoadFromFile(saved, path);
        // The file was written in the format its extension names.
        QCOMPARE(saved.fileFormat(), spreadsheet::FileFormatOf(path));
    }

    // Open and Save As offer workbooks, macro-enabled workbooks and templates.
    void theFileDialogsOfferEveryFormat()
    {
        const auto window = OpenWindow();
        // The real dialog, so its name filters can be read.
        window->askForPath = m_fileDialog;
        for (const char* command : {"OpenWorkbook", "SaveWorkbookAs"}) {
            QString offered;
            AnswerFileDialog([&](QFileDialog& dialog) {
                // All filters joined into one string, which the patterns below are searched in.
                offered = dialog.nameFilters().join(u';');
                // Rejected, so the command returns without opening or saving anything.
                dialog.reject();
            });
            Run(*window, command);
            for (const char* pattern : {"*.xlsx", "*.xlsm", "*.xltx"})
                QVERIFY2(offered.contains(QLatin1String(pattern)), qPrintable(QString(command) + ": " + offered));
        }
    }

    // Save As starts in the format of the workbook's file, and of the macros it holds.
    void saveAsStartsInTheWorkbooksFormat_data()
    {
        QTest::addColumn<QString>("file");   // opened after Data.xlsx; none: Data.xlsx itself
        QTest::addColumn<QString>("format");
        // Data.xlsx itself starts Save As on the plain workbook format.
        QTest::newRow("workbook") << "" << "Workbook (*.xlsx)";
        QTest::newRow("macro workbook") << "Macros.xlsm" << "Macro-Enabled Workbook (*.xlsm)";
    }

    void saveAsStartsInTheWorkbooksFormat()
    {
        QFETCH(QString, file);
        const auto window = OpenWindow();
        // The macros fixture is saved as Macros.xlsm and opened in the window, replacing
        // Data.xlsx.
        if (!file.isEmpty()) {
            spreadsheet::Workbook workbook;
            LoadFromFile(workbook, QStringLiteral(SPREADSHEET_DATA "/other-programs/xlsxwriter-macros.xlsm"));
            SaveToFile(workbook, m_dir.filePath(file));
            window->LoadWorkbook(m_dir.filePath(file));
        }
        window->askForPath = m_fileDialog;
        QString chosen;
        AnswerFileDialog([&](QFileDialog& dialog) {
            // The filter selected when the dialog opens, before any choice is made.
            chosen = dialog.selectedNameFilter();
            dialog.reject();
        });
        Run(*window, "SaveWorkbookAs");
        // QTEST compares with the "format" column of the current data row.
        QTEST(chosen, "format");
    }

    // A template, with macros or without, opens as a new workbook filled from it, without a
    // file: saving asks for a name, in a format that keeps the macros, and the template
    // stays as it was.
    void aTemplateOpensAsANewWorkbook_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("template") << "Form.xltx" << "Book1.xlsx";
        QTest::newRow("macro template") << "Form.xltm" << "Book1.xlsm";
    }

    void aTemplateOpensAsANewWorkbook()
    {
        QFETCH(QString, form);
        QFETCH(QString, suggested);
        // The trailing underscore keeps the name from clashing with the C++ keyword template.
        const QString template_ = m_dir.filePath(form);
        {
            // Built from the macros fixture, so both templates hold macros; A1 marks them as
            // "form".
            spreadsheet::Workbook workbook;
            LoadFromFile(workbook, QStringLiteral(SPREADSHEET_DATA "/other-programs/xlsxwriter-macros.xlsm"));
            workbook.setCellInput(0, 0, 0, QStringLiteral("form"));
            SaveToFile(workbook, template_);
        }
        const auto window = OpenWindow();
        m_chosenPath = template_;
        Run(*window, "OpenWorkbook");
        QCOMPARE(A1(*window), QStringLiteral("form"));
        // A template opens without a file of its own, so the caption is "Book1".
        QCOMPARE(window->windowTitle(), QStringLiteral("Book1"));
        Edit(*window, QStringLiteral("filled"));
        QString offered;
        // Records the path Save As starts from and answers with Filled.xlsx.
        window->askForPath = [&](bool, const QString& start) {
            offered = start;
            return m_dir.filePath(QStringLiteral("Filled.xlsx"));
        };
        // Ctrl+S has no file to save to, so it goes to Save As.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        // The suggested name is Book1 with .xlsm for the macro template, a format that keeps the
        // macros, and .xlsx for the plain one.
        QCOMPARE(offered, m_dir.filePath(suggested));
        QCOMPARE(window->windowTitle(), m_dir.filePath(QStringLiteral("Filled.xlsx")));
        spreadsheet::Workbook stored;
        // Saving wrote Filled.xlsx only; the template still holds "form".
        LoadFromFile(stored, template_);
        QCOMPARE(stored.cellInput(0, 0, 0), QStringLiteral("form"));
    }

    void saveAsOtherFormatsIsRefused()
    {
        const auto window = OpenWindow();
        // An extension the program does not write.
        m_chosenPath = m_dir.filePath(QStringLiteral("Data.xls"));
        window->ribbon()->action(QStringLiteral("SaveWorkbookAs"))->trigger();
        // One box, whose text names the refused extension.
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown[0].text.contains(QStringLiteral(".xls")), qPrintable(m_boxes.shown[0].text));
        QVERIFY(!QFile::exists(m_chosenPath));
        // The window stays on Data.xlsx.
        QCOMPARE(window->windowTitle(), m_path);
    }

    // Closing with edits asks: Cancel stays, No lets them go, Yes saves them first.
    void closingWithEditsAsks_data()
    {
        QTest::addColumn<MessageButton>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("onDisk");
        // Cancel keeps the window open and the file untouched.
        QTest::newRow("Cancel") << MessageButton::Cancel << false << "7";
        QTest::newRow("No") << MessageButton::No << true << "7";
        QTest::newRow("Yes") << MessageButton::Yes << true << "8";
    }

    void closingWithEditsAsks()
    {
        QFETCH(MessageButton, answer);
        QFETCH(bool, closed);
        QFETCH(QString, onDisk);
        const auto window = OpenWindow();
        Edit(*window, QStringLiteral("8"));
        // The answer to the one question closing is expected to show.
        m_boxes.answers.enqueue(answer);
        window->close();
        QCOMPARE(m_boxes.shown.size(), 1);
        // The question names the file by its name only, not its full path.
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Want to save your changes to 'Data.xlsx'"));
        // Three buttons, in this order.
        QCOMPARE(m_boxes.shown[0].buttons, (QList<MessageButton>{MessageButton::Yes, MessageButton::No, MessageButton::Cancel}));
        QCOMPARE(window->isVisible(), !closed);
        spreadsheet::Workbook saved;
        // Read back from disk: 8 only when Yes saved before closing.
        LoadFromFile(saved, m_path);
        QCOMPARE(saved.cellInput(0, 0, 0), onDisk);
    }

    // The Font group on B2:C3: what the window shows, what our reader reads back from the
    // saved file, and what LibreOffice reads from it.
    void fontGroupIsSavedAsApplied()
    {
        const auto window = OpenWindow();
        // B2:C3.
        Select(*window, 1, 1, 2, 2);
        Ribbon* ribbon = window->ribbon();
        // Two GrowFont steps take the size to 14 through the size list; ShrinkFont below brings it
        // back to 12.
        for (const char* command : {"Bold", "Italic", "Underline", "Strikeout", "GrowFont", "GrowFont"})
            ribbon->action(command)->trigger();
        QVERIFY(ribbon->action("Bold")->isChecked());
        auto* size = ribbon->findChild<QComboBox*>("FontSize");
        QCOMPARE(size->currentText(), QStringLiteral("14"));
        ribbon->action("ShrinkFont")->trigger();
        QCOMPARE(size->currentText(), QStringLiteral("12"));
        auto* name = ribbon->findChild<QComboBox*>("FontName");
        const QString family = QStringLiteral("DejaVu Serif");
        // The family must be in the combo box, which lists fonts known on the machine.
        QVERIFY(name->findText(family) >= 0);
        // setCurrentText does not emit textActivated, which Qt sends only for a user's choice, so
        // the signal is sent by hand.
        name->setCurrentText(family);
        emit name->textActivated(family);
        // Stands in for the colour dialog: FontColor gets this colour, and FillColor the next.
        window->askForColor = [](const QColor&) { return QColor(0xC0, 0x10, 0x20); };
        ribbon->action("FontColor")->trigger();
        window->askForColor = [](const QColor&) { return QColor(0xFF, 0xEE, 0x00); };
        ribbon->action("FillColor")->trigger();
        // Each command is one step.
        QCOMPARE(window->sheet()->workbook().undoStack()->count(), 10);

        m_chosenPath = m_dir.filePath(QStringLiteral("Formatted.xlsx"));
        ribbon->action("SaveWorkbookAs")->trigger();
        spreadsheet::Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        // Opposite corners of B2:C3.
        for (auto [row, column] : {std::pair{1, 1}, {2, 2}}) {
            const spreadsheet::FormatParts parts = saved.formatParts(0, row, column);
            QVERIFY(parts.font.bold && parts.font.italic && parts.font.underline && parts.font.strikeOut);
            QCOMPARE(parts.font.size, 12.0);
            QCOMPARE(parts.font.name, family);
            QCOMPARE(parts.font.color, QColor(0xC0, 0x10, 0x20));
            QCOMPARE(parts.fill.pattern, QStringLiteral("solid"));
            QCOMPARE(parts.fill.foreground, QColor(0xFF, 0xEE, 0x00));
        }
        // A1, outside the selection, keeps its input and its plain font.
        QCOMPARE(saved.cellInput(0, 0, 0), QStringLiteral("7"));
        QVERIFY(!saved.formatParts(0, 0, 0).font.bold);

        // A map from cell reference to the style properties that CellStylesFromLibreOffice reads
        // from the converted file.
        auto cells = CellStylesFromLibreOffice(m_chosenPath, m_dir.filePath("lo"), m_dir.filePath("profile"));
        for (const QString cell : {"B2", "C3"}) {
            // operator[] adds an empty entry for a missing key, so a missing property compares as
            // an empty string.
            std::map<QString, QString>& style = cells[cell];
            QCOMPARE(style["fo:font-weight"], QStringLiteral("bold"));
            QCOMPARE(style["fo:font-style"], QStringLiteral("italic"));
            QCOMPARE(style["style:text-underline-style"], QStringLiteral("solid"));
            QCOMPARE(style["style:text-line-through-style"], QStringLiteral("solid"));
            QCOMPARE(style["fo:font-size"], QStringLiteral("12pt"));
            // Colours come back as lower-case hex.
            QCOMPARE(style["fo:color"], QStringLiteral("#c01020"));
            QCOMPARE(style["fo:background-color"], QStringLiteral("#ffee00"));
        }
        QVERIFY(cells["A1"]["fo:font-weight"] != u"bold");
    }

    // The Alignment group, the borders menu and the clear menu, read back by our reader
    // and by LibreOffice.
    void alignmentAndBordersAreSavedAsApplied()
    {
        const auto window = OpenWindow();
        Ribbon* ribbon = window->ribbon();
        Select(*window, 1, 1, 2, 2); // B2:C3
        // On B2:C3: right-aligned, top-aligned, wrapped, outlined.
        for (const char* command : {"AlignRight", "AlignTop", "WrapText", "BorderOutside"})
            ribbon->action(command)->trigger();
        QVERIFY(ribbon->action("AlignRight")->isChecked() && ribbon->action("WrapText")->isChecked());
        Select(*window, 4, 4, 4, 4); // E5
        // Two steps of indent on E5.
        ribbon->action("IncreaseIndent")->trigger();
        ribbon->action("IncreaseIndent")->trigger();
        Select(*window, 6, 6, 7, 7); // G7:H8, then its bottom row cleared again
        ribbon->action("BorderThickBox")->trigger();
        // G8:H8 is the bottom row of the thick box; clearing formats takes its borders away.
        Select(*window, 7, 6, 7, 7);
        ribbon->action("ClearFormats")->trigger();

        m_chosenPath = m_dir.filePath(QStringLiteral("Aligned.xlsx"));
        ribbon->action("SaveWorkbookAs")->trigger();
        spreadsheet::Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        const auto parts = [&](int row, int column) { return saved.formatParts(0, row, column); };
        using H = spreadsheet::Alignment::Horizontal;
        // Row and column from 0: (1, 1) is B2, (2, 2) is C3.
        QCOMPARE(parts(1, 1).format.alignment.horizontal, H::Right);
        QCOMPARE(parts(2, 2).format.alignment.vertical, spreadsheet::Alignment::Vertical::Top);
        QVERIFY(parts(2, 2).format.alignment.wrapText);
        // An outside border gives B2 only its top and left; its bottom and right are inside B2:C3.
        QCOMPARE(parts(1, 1).border.top.style, QStringLiteral("thin"));
        QCOMPARE(parts(1, 1).border.left.style, QStringLiteral("thin"));
        QVERIFY(parts(1, 1).border.bottom.style.isEmpty() && parts(1, 1).border.right.style.isEmpty());
        QCOMPARE(parts(2, 2).border.bottom.style, QStringLiteral("thin"));
        // Two IncreaseIndent give indent 2, and the cell is left-aligned.
        QCOMPARE(parts(4, 4).format.alignment.indent, 2);
        QCOMPARE(parts(4, 4).format.alignment.horizontal, H::Left);
        QCOMPARE(parts(6, 6).border.top.style, QStringLiteral("thick"));
        // Cleared, G8 has the same format as B1, which nothing changed.
        QCOMPARE(saved.cellFormat(0, 7, 6), saved.cellFormat(0, 0, 1)); // cleared: the default format

        auto cells = CellStylesFromLibreOffice(m_chosenPath, m_dir.filePath("lo"), m_dir.filePath("profile"));
        // The reader in CellStylesFromLibreOffice reports right alignment as "end".
        QCOMPARE(cells["B2"]["fo:text-align"], QStringLiteral("end"));
        QCOMPARE(cells["C3"]["style:vertical-align"], QStringLiteral("top"));
        QCOMPARE(cells["C3"]["fo:wrap-option"], QStringLiteral("wrap"));
        QVERIFY2(cells["B2"]["fo:border-top"].contains(u"solid"), qPrintable(cells["B2"]["fo:border-top"]));
        QVERIFY(cells["B2"]["fo:border-left"].contains(u"solid"));
        QVERIFY(!cells["B2"]["fo:border-bottom"].contains(u"solid"));
        QVERIFY(cells["C3"]["fo:border-right"].contains(u"solid"));
        QVERIFY(cells["G7"]["fo:border-top"].contains(u"solid"));
        // G8's bottom border was cleared with its format.
        QVERIFY(!cells["G8"]["fo:border-bottom"].contains(u"solid"));
    }

    // Each entry of the borders menu on B2:C3: the style it gives the selection's outer
    // sides, and the sides between its cells ("" for none).
    void bordersMenuSetsItsSides_data()
    {
        QTest::addColumn<QString>("before");  // an entry run first, or none
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("topBottomLeftRight");
        QTest::addColumn<QString>("inside");
        // "double" is also the border style name, as are thin and thick.
        const QString thin = QStringLiteral("thin"), thick = QStringLiteral("thick"), twice = QStringLiteral("double");
        QTest::newRow("bottom") << "" << "BorderBottom" << QStringList{"", thin, "", ""} << "";
        QTest::newRow("top") << "" << "BorderTop" << QStringList{thin, "", "", ""} << "";
        QTest::newRow("left") << "" << "BorderLeft" << QStringList{"", "", thin, ""} << "";
        QTest::newRow("right") << "" << "BorderRight" << QStringList{"", "", "", thin} << "";
        QTest::newRow("all") << "" << "BorderAll" << QStringList{thin, thin, thin, thin} << thin;
        // BorderNone after BorderAll removes the outer and the inner sides.
        QTest::newRow("none after all") << "BorderAll" << "BorderNone" << QStringList{"", "", "", ""} << "";
        QTest::newRow("outside") << "" << "BorderOutside" << QStringList{thin, thin, thin, thin} << "";
        QTest::newRow("thick box") << "" << "BorderThickBox" << QStringList{thick, thick, thick, thick} << "";
        QTest::newRow("bottom double") << "" << "BorderBottomDouble" << QStringList{"", twice, "", ""} << "";
        QTest::newRow("thick bottom") << "" << "BorderThickBottom" << QStringList{"", thick, "", ""} << "";
        QTest::newRow("top and bottom") << "" << "BorderTopBottom" << QStringList{thin, thin, "", ""} << "";
        QTest::newRow("top and thick bottom") << "" << "BorderTopThickBottom" << QStringList{thin, thick, "", ""} << "";
        QTest::newRow("top and double bottom") << "" << "BorderTopDoubleBottom" << QStringList{thin, twice, "", ""} << "";
        // BorderThickBox after BorderAll thickens only the outer sides; the inner ones stay thin.
        QTest::newRow("outside keeps the inside") << "BorderAll" << "BorderThickBox" << QStringList{thick, thick, thick, thick} << thin;
    }

    void bordersMenuSetsItsSides()
    {
        QFETCH(QString, before);
        QFETCH(QString, entry);
        QFETCH(QStringList, topBottomLeftRight);
        QFETCH(QString, inside);
        const auto window = OpenWindow();
        // B2:C3.
        Select(*window, 1, 1, 2, 2); // B2:C3
        if (!before.isEmpty())
            window->ribbon()->action(before)->trigger();
        window->ribbon()->action(entry)->trigger();
        const spreadsheet::Workbook& workbook = window->sheet()->workbook();
        // One string per cell and side, such as "B2 top thin", so a failure shows the cell and
        // side that differ.
        QStringList sides, expected;  // "B2 top thin", ...
        // For B2, top comes from the table and bottom from "inside" since row 1 is not the last;
        // for C3 the reverse. The shared edges between the four cells are all expected to be
        // "inside".
        for (int row = 1; row <= 2; ++row) {
            for (int column = 1; column <= 2; ++column) {
                const spreadsheet::Border border = workbook.formatParts(0, row, column).border;
                const QString cell = spreadsheet::CellReference(row, column);
                sides << cell + " top " + border.top.style << cell + " bottom " + border.bottom.style
                      << cell + " left " + border.left.style << cell + " right " + border.right.style;
                expected << cell + " top " + (row == 1 ? topBottomLeftRight[0] : inside)
                         << cell + " bottom " + (row == 2 ? topBottomLeftRight[1] : inside)
                         << cell + " left " + (column == 1 ? topBottomLeftRight[2] : inside)
                         << cell + " right " + (column == 2 ? topBottomLeftRight[3] : inside);
            }
        }
        QCOMPARE(sides, expected);
    }

    // The merge menu: saved, read back by our reader, and by LibreOffice, which writes the
    // merges again in a file of its own.
    void mergesAreSavedAsApplied()
    {
        const auto window = OpenWindow();
        spreadsheet::SheetGrid* grid = window->sheet()->grid();
        Ribbon* ribbon = window->ribbon();
        // MergeAndCenter on B2:C3 makes a 2 by 2 span at B2.
        Select(*window, 1, 1, 2, 2);
        ribbon->action("MergeAndCenter")->trigger();
        QCOMPARE(grid->columnSpan(1, 1), 2);
        QCOMPARE(grid->rowSpan(1, 1), 2);
        Select(*window, 4, 1, 5, 3);
        // MergeAcross on B5:D6 merges each row on its own: B5:D5 and B6:D6.
        ribbon->action("MergeAcross")->trigger();
        Select(*window, 7, 0, 7, 1);
        ribbon->action("MergeCells")->trigger();
        // Only A8 selected: the top-left cell of A8:B8 is enough to unmerge it.
        Select(*window, 7, 0, 7, 0);
        ribbon->action("UnmergeCells")->trigger();
        QCOMPARE(grid->columnSpan(7, 0), 1);
        // Undo puts the A8:B8 merge back.
        window->ribbon()->action("Undo")->trigger();   // the unmerge
        QCOMPARE(grid->columnSpan(7, 0), 2);

        m_chosenPath = m_dir.filePath(QStringLiteral("Merged.xlsx"));
        ribbon->action("SaveWorkbookAs")->trigger();
        // Ranges as first row, first column, last row, last column, in the order they were made.
        const std::vector<spreadsheet::CellRange> expected{{1, 1, 2, 2}, {4, 1, 4, 3}, {5, 1, 5, 3}, {7, 0, 7, 1}};
        spreadsheet::Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        QCOMPARE(saved.sheet(0).mergedRanges(), expected);
        // MergeAndCenter also centres the merged cell.
        QCOMPARE(saved.formatParts(0, 1, 1).format.alignment.horizontal, spreadsheet::Alignment::Horizontal::Center);

        // Converted back to .xlsx into the "lo" folder, with a profile folder of its own.
        ConvertWithLibreOffice({m_chosenPath}, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), m_dir.filePath("lo"),
                               m_dir.filePath("profile"));
        spreadsheet::Workbook rewritten;
        LoadFromFile(rewritten, m_dir.filePath("lo/Merged.xlsx"));
        std::vector<spreadsheet::CellRange> merges = rewritten.sheet(0).mergedRanges();
        // The rewritten file can list merges in another order, so they are sorted by top-left cell
        // before comparing.
        std::sort(merges.begin(), merges.end(), [](const auto& a, const auto& b) {
            return std::pair{a.firstRow, a.firstColumn} < std::pair{b.firstRow, b.firstColumn};
        });
        QCOMPARE(merges, expected);
    }

    // The Cells group and the View tab: rows and columns inserted, deleted, hidden and
    // fitted, zoom and frozen panes, each undoable, the selection staying where it was.
    void cellsGroupAndViewTabWork()
    {
        const QString path = m_dir.filePath(QStringLiteral("Moves.xlsx"));
        // A copy, so the fixture itself is never written.
        QVERIFY(QFile::copy(QStringLiteral(SPREADSHEET_DATA "/other-programs/xlsxwriter-moves.xlsx"), path));
        // The copy is made readable and writable by its owner, whatever permissions the fixture
        // had.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // A window of its own rather than OpenWindow's; askForPath is the window's own until
        // replaced below.
        TExcelFrm window(m_boxes);
        window.LoadWorkbook(path);
        window.show();
        spreadsheet::Workbook& workbook = window.sheet()->workbook();
        spreadsheet::SheetGrid& grid = *window.sheet()->grid();
        const auto run = [&](const char* name) { window.ribbon()->action(QString::fromLatin1(name))->trigger(); };

        // B4:C5.
        Select(window, 3, 1, 4, 2);   // B4:C5
        // Inserting two rows above row 4 moves the sum from B7 to B9 and widens B2:B6 to B2:B8.
        run("InsertRows");
        QCOMPARE(workbook.cellInput(0, 8, 1), QStringLiteral("=SUM(B2:B8)"));
        QCOMPARE(workbook.cellInput(1, 4, 0), QStringLiteral("=Data!B6"));
        // The selection stays on B4:C5.
        QCOMPARE(grid.selectedRange(), (spreadsheet::CellRange{3, 1, 4, 2}));
        // Deleting columns B and C leaves the other sheet's reference to them as #REF!.
        run("DeleteColumns");
        QCOMPARE(workbook.cellInput(1, 0, 0), QStringLiteral("=Data!#REF!"));
        run("Undo");
        // Deleting the two inserted rows moves the sum back to B7 with B2:B6.
        run("DeleteRows");
        QCOMPARE(workbook.cellInput(0, 6, 1), QStringLiteral("=SUM(B2:B6)"));
        QCOMPARE(workbook.displayText(0, 6, 1), QStringLiteral("150"));

        Select(window, 0, 3, 0, 3);   // D
        run("HideColumns");
        QVERIFY(grid.isColumnHidden(3));
        // C1:E1 covers the hidden column D, so Unhide shows it again.
        Select(window, 0, 2, 0, 4);
        run("UnhideColumns");
        QVERIFY(!grid.isColumnHidden(3));
        // Longer than column A holds, so AutoFit must widen the column.
        grid.setCellInput(0, 0, QStringLiteral("A much longer heading than the column holds"));
        const int narrow = grid.columnWidth(0);
        Select(window, 0, 0, 0, 0);
        run("AutoFitColumnWidth");
        QVERIFY2(grid.columnWidth(0) > 2 * narrow, qPrintable(QString::number(grid.columnWidth(0))));

        const int rowHeight = grid.rowHeight(1);
        run("ZoomIn");
        // One ZoomIn step is 110%.
        QCOMPARE(grid.zoom(), 110);
        QVERIFY(grid.rowHeight(1) > rowHeight);
        run("Zoom100");
        // Back at 100% the row height is exactly as before.
        QCOMPARE(grid.rowHeight(1), rowHeight);

        Select(window, 1, 1, 1, 1);
        // Freezing at B2 freezes the row above and the column to its left.
        run("FreezePanes");
        QCOMPARE(workbook.sheet(0).frozenRows(), 1);
        QCOMPARE(workbook.sheet(0).frozenColumns(), 1);
        run("UnfreezePanes");
        QCOMPARE(workbook.sheet(0).frozenRows(), 0);
        // FreezeTopRow freezes row 1 only; the saved file must keep it.
        run("FreezeTopRow");

        m_chosenPath = m_dir.filePath(QStringLiteral("Layout.xlsx"));
        // Save As answered with Layout.xlsx instead of the real dialog.
        window.askForPath = [this](bool, const QString&) { return m_chosenPath; };
        run("SaveWorkbookAs");
        spreadsheet::Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        QCOMPARE(saved.sheet(0).frozenRows(), 1);
        // Column A keeps the width AutoFit gave it.
        QVERIFY(saved.sheet(0).columnWidth(0) > 20);
        QCOMPARE(saved.cellInput(0, 6, 1), QStringLiteral("=SUM(B2:B6)"));
    }

    void fontSizesStepThroughTheList()
    {
        // Sizes step through a list: 11 up is 12, down is 10.
        QCOMPARE(NextFontSize(11, +1), 12.0);
        QCOMPARE(NextFontSize(11, -1), 10.0);
        // 72 is the largest size and 8 the smallest: stepping past either stays put.
        QCOMPARE(NextFontSize(72, +1), 72.0);
        QCOMPARE(NextFontSize(8, -1), 8.0);
        // A size not in the list goes to the nearest size of the list in that direction.
        QCOMPARE(NextFontSize(100, -1), 72.0);
    }

    void closingWithoutEditsDoesNotAsk()
    {
        const auto window = OpenWindow();
        Edit(*window, QStringLiteral("8"));
        // Undo returns the workbook to what was saved, so closing does not count it as changed.
        window->ribbon()->action(QStringLiteral("Undo"))->trigger();
        window->close();
        QVERIFY(m_boxes.shown.isEmpty());
        QVERIFY(!window->isVisible());
    }
};

// Creates the application and runs the slots; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ExcelFrmTest)
#include "tst_excelfrm.moc"
