/*
 * Qt Test cases for the launcher window's list of bot rows. Each test writes a package fixture
 * into the temporary directory, opens a TMainFrm on it through the fixture, and checks which
 * numbered rows are shown, their captions, their hover colours and wheel scrolling. Rows are found
 * only by object names built from a prefix and a row number, so the tests depend on that naming.
 * init starts a fresh window test before every case, and initTestCase registers the language
 * strings once for the whole run.
 */
#include "launcher/BotRows.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/window/MainFrmU.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// The hover checks read the palette's WindowText rather than a style sheet, so colour changes must
// go through the palette to be seen here.
QColor TextColor(QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

void Send(QWidget* widget, QEvent::Type type)
{
    // Enter must arrive as a QEnterEvent carrying positions; (1, 1) lies inside any visible
    // control. Every other type is sent as a bare QEvent.
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(type);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class BotListTest : public QObject, protected WindowTestCase {
    Q_OBJECT

private:
    // Shown rows' captions, in row order.
    static QStringList ShownCaptions(TMainFrm& window)
    {
        QStringList captions;
        // Rows run from 1 to kBotRowCount. Each row's panel and caption label must exist even when
        // hidden, because the lookups are used directly.
        for (int row = 1; row <= kBotRowCount; ++row) {
            if (!window.findChild<QWidget*>(RowControlName("Panel_Bot", row))->isHidden())
                captions.append(window.findChild<QLabel*>(RowControlName("Label_BotName_Bot", row))->text());
        }
        return captions;
    }

private slots:
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    void init()
    {
        startWindowTest();
    }

    // The row is the number at the end of the name, e.g. "Label_BotName_Bot12" gives 12. A name
    // with no digits, or an empty one, gives no value, which value_or turns into 0.
    void findsTheRowFromAControlsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::newRow("two digits") << "Label_BotName_Bot12" << 12;
        QTest::newRow("one digit") << "Panel_Btn_Bot5" << 5;
        QTest::newRow("fifty") << "Image_Arrow_Bot50" << 50;
        QTest::newRow("no digit") << "ScrollBox_Bots" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void findsTheRowFromAControlsName()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QCOMPARE(RowNumberFromName(name).value_or(0), row);
    }

    // A Bots folder that holds only a notes file shows no row and raises no message box, yet all
    // fifty row controls are still built (Panel_Bot50 exists).
    void noBotsLeaveEveryRowHidden()
    {
        WritePackage(m_dir->path(), {"Bots/Notes/readme.txt"});
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QCOMPARE(m_test->boxes.shown.size(), 0);
        QVERIFY(ShownCaptions(*window).isEmpty());
        QVERIFY(window->findChild<QWidget*>("Panel_Bot50"));
    }

    // With 51 bot folders, g_OtherFolders keeps all 51, but only the first kBotRowCount are shown.
    // Each caption is the folder's last path segment, in g_OtherFolders order.
    void fiftyOneBotsShowTheFirstFifty()
    {
        QStringList entries;
        for (int bot = 1; bot <= 51; ++bot)
            entries.append(QStringLiteral("Bots/Bot %1/run.zbs").arg(bot));
        WritePackage(m_dir->path(), entries);
        const auto window = OpenWindow(m_dir->path(), *m_test);

        QStringList expected;
        for (const QString& folder : Unit.g_OtherFolders.mid(0, kBotRowCount))
            expected.append(folder.section('/', -1));
        QCOMPARE(Unit.g_OtherFolders.size(), 51);
        QCOMPARE(ShownCaptions(*window), expected);
        // Rows stack in number order.
        for (int row = 2; row <= kBotRowCount; ++row)
            QVERIFY(window->findChild<QWidget*>(RowControlName("Panel_Bot", row))->y()
                    > window->findChild<QWidget*>(RowControlName("Panel_Bot", row - 1))->y());
    }

    // A script lying directly in Bots gives a row captioned with its file name; only the last
    // extension is dropped, so "Daily.Report.zbs" becomes "Daily.Report".
    void theBotsFolderIsCaptionedWithItsScript()
    {
        WritePackage(m_dir->path(), {"Bots/Daily.Report.zbs"});
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QCOMPARE(ShownCaptions(*window), QStringList{"Daily.Report"});
    }

    // Normal caption colour is 0xFBDE8D. A lit row turns its caption 0x6F0036 and fills its button
    // panel white.
    void rowsLightUpUnderTheMouse()
    {
        WritePackage(m_dir->path(), {"Bots/A/a.zbs", "Bots/B/b.zbs"});
        const auto window = OpenWindow(m_dir->path(), *m_test);
        auto* caption = window->findChild<QLabel*>("Label_BotName_Bot2");
        auto* arrow = window->findChild<QLabel*>("Image_Arrow_Bot2");
        auto* button = window->findChild<QWidget*>("Panel_Btn_Bot2");
        const QColor normal = TextColor(caption);
        QCOMPARE(normal, QColor(0xFB, 0xDE, 0x8D));

        // From the caption to the arrow: leave one control, enter another; the row stays lit.
        Send(caption, QEvent::Enter);
        Send(caption, QEvent::Leave);
        Send(arrow, QEvent::Enter);
        QCOMPARE(TextColor(caption), QColor(0x6F, 0x00, 0x36));
        QVERIFY(button->autoFillBackground());
        QCOMPARE(button->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));

        Send(arrow, QEvent::Leave);
        QCOMPARE(TextColor(caption), normal);
        QVERIFY(!button->autoFillBackground());

        // The selected row keeps its light when the mouse leaves it.
        Send(caption, QEvent::Enter);
        // Once SelectedButtonName names this row's button, a leave no longer clears the fill.
        Unit.SelectedButtonName = QStringLiteral("Panel_Btn_Bot2");
        Send(caption, QEvent::Leave);
        QVERIFY(button->autoFillBackground());
    }

    void oneWheelStepMovesOneUnit()
    {
        QStringList entries;
        for (int bot = 1; bot <= 20; ++bot)
            entries.append(QStringLiteral("Bots/Bot %1/run.zbs").arg(bot));
        WritePackage(m_dir->path(), entries);
        const auto window = OpenWindow(m_dir->path(), *m_test);
        auto* list = window->findChild<QScrollArea*>("ScrollBox_Bots");
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        const QPoint inside(10, 10);
        QWheelEvent down(inside, list->viewport()->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &down);
        QCOMPARE(list->verticalScrollBar()->value(), 1);
        QWheelEvent up(inside, list->viewport()->mapToGlobal(inside), {}, {0, 120}, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &up);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(BotListTest)
#include "tst_botlist.moc"
