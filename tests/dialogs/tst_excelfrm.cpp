// The spreadsheet window: its ribbon's tabs, groups and commands from the table, the
// caption that follows the file, and the question before edits are replaced or closed.
#include "dialogs/ExcelFrmU.h"
#include "doubles/RecordingMessageBoxes.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/spreadsheet/SheetGrid.h"
#include "platform/spreadsheet/SpreadSheet.h"
#include "platform/spreadsheet/Workbook.h"
#include "support/FixturePackage.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

class ExcelFrmTest : public QObject {
    Q_OBJECT

    // A window on a workbook of its own whose A1 holds `input`.
    std::unique_ptr<TExcelFrm> OpenWindow(const QString& input = QStringLiteral("7"))
    {
        spreadsheet::Workbook workbook;
        workbook.setCellInput(0, 0, 0, input);
        workbook.saveToFile(m_path);
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        window->askForPath = [this](bool forSaving, const QString&) {
            m_askedForSaving.append(forSaving);
            return m_chosenPath;
        };
        window->show();
        return window;
    }

    static QString A1(const TExcelFrm& window) { return window.sheet()->workbook().cellInput(0, 0, 0); }

    static void Edit(TExcelFrm& window, const QString& input) { window.sheet()->grid()->setCellInput(0, 0, input); }

    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("Data.xlsx"));
    QString m_chosenPath;
    QList<bool> m_askedForSaving;
    RecordingMessageBoxes m_boxes;

private slots:
    void init()
    {
        m_boxes = {};
        m_chosenPath.clear();
        m_askedForSaving.clear();
    }

    void ribbonFollowsTheTable()
    {
        const auto window = OpenWindow();
        Ribbon* ribbon = window->ribbon();
        QCOMPARE(ribbon->tabs(), (QStringList{"File", "Home", "Insert", "Page Layout", "Formulas", "Data", "Review", "View"}));
        QCOMPARE(ribbon->currentTab(), QStringLiteral("File"));
        QCOMPARE(ribbon->height(), 124);
        // Menus hold their entries, sub-menus theirs.
        QAction* format = ribbon->action(QStringLiteral("Format"));
        QVERIFY(format && format->menu());
        QStringList entries;
        for (QAction* entry : format->menu()->actions())
            entries.append(entry->text());
        QCOMPARE(entries, (QStringList{"AutoFit Row Height", "AutoFit Column Width", "Hide && Unhide"}));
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
        QVERIFY(!undo->isEnabled());
        Edit(*window, QStringLiteral("8"));
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(A1(*window), QStringLiteral("7"));
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(A1(*window), QStringLiteral("8"));
    }

    // The caption is the full path of the file shown: after open and save-as the new
    // file's, after new the one before.
    void captionFollowsTheFile()
    {
        const auto window = OpenWindow();
        QCOMPARE(window->windowTitle(), m_path);
        Edit(*window, QStringLiteral("9"));
        m_chosenPath = m_dir.filePath(QStringLiteral("Copy.xlsx"));
        window->ribbon()->action(QStringLiteral("SaveWorkbookAs"))->trigger();
        QCOMPARE(window->windowTitle(), m_chosenPath);
        spreadsheet::Workbook saved;
        saved.loadFromFile(m_chosenPath);
        QCOMPARE(saved.cellInput(0, 0, 0), QStringLiteral("9"));

        window->ribbon()->action(QStringLiteral("NewWorkbook"))->trigger();
        QVERIFY(m_boxes.shown.isEmpty()); // saved: nothing to ask
        QCOMPARE(A1(*window), QString());
        QCOMPARE(window->windowTitle(), m_chosenPath);

        m_chosenPath = m_path;
        window->ribbon()->action(QStringLiteral("OpenWorkbook"))->trigger();
        QCOMPARE(A1(*window), QStringLiteral("7"));
        QCOMPARE(window->windowTitle(), m_path);
        QCOMPARE(m_askedForSaving, (QList<bool>{true, false}));
    }

    void saveAsOtherFormatsIsRefused()
    {
        const auto window = OpenWindow();
        m_chosenPath = m_dir.filePath(QStringLiteral("Data.xls"));
        window->ribbon()->action(QStringLiteral("SaveWorkbookAs"))->trigger();
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown[0].text.contains(QStringLiteral(".xls")), qPrintable(m_boxes.shown[0].text));
        QVERIFY(!QFile::exists(m_chosenPath));
        QCOMPARE(window->windowTitle(), m_path);
    }

    // Closing with edits asks: Cancel stays, No lets them go, Yes saves them first.
    void closingWithEditsAsks_data()
    {
        QTest::addColumn<MessageButton>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("onDisk");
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
        m_boxes.answers.enqueue(answer);
        window->close();
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Want to save your changes to 'Data.xlsx'"));
        QCOMPARE(m_boxes.shown[0].buttons, (QList<MessageButton>{MessageButton::Yes, MessageButton::No, MessageButton::Cancel}));
        QCOMPARE(window->isVisible(), !closed);
        spreadsheet::Workbook saved;
        saved.loadFromFile(m_path);
        QCOMPARE(saved.cellInput(0, 0, 0), onDisk);
    }

    void closingWithoutEditsDoesNotAsk()
    {
        const auto window = OpenWindow();
        Edit(*window, QStringLiteral("8"));
        window->ribbon()->action(QStringLiteral("Undo"))->trigger();
        window->close();
        QVERIFY(m_boxes.shown.isEmpty());
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(ExcelFrmTest)
#include "tst_excelfrm.moc"
