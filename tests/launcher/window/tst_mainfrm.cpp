#include "doubles/TestSeams.h"
#include "launcher/DbgUnit.h"
#include "launcher/FirstActivation.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/window/MainFrmU.h"
#include "platform/LumoraError.h"
#include "platform/RegistryStore.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QByteArray kSeparator = QByteArray(57, '-') + "\r\n";

// The log's messages, without the separators, checking the separators on the way.
QStringList LogMessages(const QString& path)
{
    const QByteArray log = ReadAll(path);
    if (!log.startsWith(kSeparator))
        return {QStringLiteral("<no leading separator>")};
    QStringList messages;
    qsizetype at = kSeparator.size();
    while (at < log.size()) {
        const qsizetype end = log.indexOf("\r\n", at);
        if (end < 0 || log.mid(end + 2, kSeparator.size()) != kSeparator)
            return messages << QStringLiteral("<broken entry>");
        messages.append(QString::fromUtf8(log.mid(at, end - at)));
        at = end + 2 + kSeparator.size();
    }
    return messages;
}

} // namespace

class AppTest : public QObject, protected WindowTestCase {
    Q_OBJECT

private:
    QString launcher() const { return root() + "Lumora"; }

private slots:
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    void init()
    {
        startWindowTest();
        DebugEnabled = false;
        FinalizeDebugLog();
    }

    void cleanup()
    {
        DebugEnabled = false;
        FinalizeDebugLog();
    }

    void debugSwitchesAreExactWholeArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("enabled");

        for (const char* debugSwitch : {"-Debug", "-debug", "-DEBUG", "/Debug", "/debug", "/DEBUG"})
            QTest::newRow(debugSwitch) << QStringList{"Lumora", "x", debugSwitch} << true;
        QTest::newRow("program path itself") << QStringList{"-Debug"} << true;
        QTest::newRow("no switch") << QStringList{"Lumora"} << false;
        QTest::newRow("capital D and B") << QStringList{"Lumora", "-DeBug"} << false;
        QTest::newRow("prefix only") << QStringList{"Lumora", "-Debugger"} << false;
        QTest::newRow("double dash") << QStringList{"Lumora", "--debug"} << false;
        QTest::newRow("inside an argument") << QStringList{"Lumora", "x -Debug"} << false;
    }

    void debugSwitchesAreExactWholeArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, enabled);
        const QString log = root() + "Debug-0.log";
        WritePackage(m_dir->path(), {"Debug-0.log"}, "earlier run\r\n");

        InitDebugLog(arguments, launcher());
        QCOMPARE(DebugEnabled, enabled);
        // On, the log restarts with one separator; off, an existing log is untouched.
        QCOMPARE(ReadAll(log), enabled ? kSeparator : QByteArray("earlier run\r\n"));
        WriteDebugLog(QStringLiteral("entry"));
        QCOMPARE(ReadAll(log).endsWith("entry\r\n" + kSeparator), enabled);
    }

    void switchOffCreatesNoLog()
    {
        InitDebugLog({"Lumora"}, launcher());
        WriteDebugLog(QStringLiteral("entry"));
        QVERIFY(!QFile::exists(root() + "Debug-0.log"));
    }

    void logEntriesAreTwoCrLfLinesOfUtf8()
    {
        InitDebugLog({"Lumora", "-Debug"}, launcher());
        QCOMPARE(DebugLogFile, root() + "Debug-0.log");
        const QString persian = QStringLiteral("g_OtherFolders0=/p/ربات ها/x");
        WriteDebugLog(QStringLiteral("Start Main Form OnCreate"));
        WriteDebugLog(QString());
        WriteDebugLog(persian);
        QCOMPARE(ReadAll(DebugLogFile),
                 kSeparator + "Start Main Form OnCreate\r\n" + kSeparator + "\r\n" + kSeparator
                     + persian.toUtf8() + "\r\n" + kSeparator);
    }

    void writingToADeletedLogFails()
    {
        InitDebugLog({"Lumora", "/DEBUG"}, launcher());
        QVERIFY(QFile::remove(DebugLogFile));
        try {
            WriteDebugLog(QStringLiteral("entry"));
            QFAIL("no error");
        } catch (const LumoraError& error) {
            QVERIFY2(error.message().startsWith("Cannot open file \"" + DebugLogFile + "\". "),
                     qPrintable(error.message()));
        }
        QVERIFY(!QFile::exists(DebugLogFile));
    }

    // The log is never written through a link, which a package could point at a file of
    // the user's, nor into a FIFO or a device.
    void aLogThatCannotBeCreatedNamesPathAndReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << "directory";
        QTest::newRow("link to a file outside") << "link" << "not a regular file";
        QTest::newRow("FIFO") << "fifo" << "not a regular file";
    }

    void aLogThatCannotBeCreatedNamesPathAndReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString log = root() + "Debug-0.log";
        const QString outside = m_dir->filePath("outside/.bashrc");
        WritePackage(m_dir->path(), {"outside/.bashrc"}, "the user's");
        if (kind == u"folder")
            WritePackage(m_dir->path(), {"Debug-0.log/"});
        if (kind == u"link")
            QVERIFY(QFile::link(outside, log));
        if (kind == u"fifo")
            QVERIFY(::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
        try {
            InitDebugLog({"Lumora", "-debug"}, launcher());
            QFAIL("no error");
        } catch (const LumoraError& error) {
            QVERIFY2(error.message().contains(log) && error.message().contains(reason), qPrintable(error.message()));
        }
        QCOMPARE(ReadAll(outside), QByteArray("the user's"));
    }

    void firstActivationRunsOnce_data()
    {
        QTest::addColumn<bool>("firstStageFails");
        QTest::addColumn<bool>("secondStageFails");
        QTest::addColumn<bool>("doneAfterFirstTry");

        QTest::newRow("both stages succeed") << false << false << true;
        QTest::newRow("second stage fails: done anyway") << false << true << true;
        QTest::newRow("first stage fails: runs again") << true << false << false;
    }

    void firstActivationRunsOnce()
    {
        QFETCH(bool, firstStageFails);
        QFETCH(bool, secondStageFails);
        QFETCH(bool, doneAfterFirstTry);
        bool done = false;
        int firstRuns = 0;
        int secondRuns = 0;
        const auto activate = [&] {
            try {
                RunFirstActivationOnce(
                    done,
                    [&] {
                        if (++firstRuns == 1 && firstStageFails)
                            throw LumoraError("first");
                    },
                    [&] {
                        if (++secondRuns == 1 && secondStageFails)
                            throw LumoraError("second");
                    });
            } catch (const LumoraError&) {
            }
        };

        activate();
        QCOMPARE(done, doneAfterFirstTry);
        activate(); // deactivated and activated again
        activate();
        QVERIFY(done);
        QCOMPARE(firstRuns, doneAfterFirstTry ? 1 : 2);
        QCOMPARE(secondRuns, 1);
    }

    void creationBuildsTheCatalogueWithItsTrace()
    {
        WritePackage(m_dir->path(), {"Bots/A/a.zbs", "Bots/B/b.xlsx", "Bots/C_Account/c.zbs",
                                     "Bots/Daily.zbs", "Bots/Daily Engine.exe", "Bots/Runner.exe",
                                     "Bots/Videos/intro.mp4"});
        WriteSupportFiles(root() + "Bots/3rd-party files/Lumora Files");
        InitDebugLog({"Lumora", "-Debug"}, launcher());
        TMainFrm window(m_test->seams(), launcher());

        QCOMPARE(m_test->boxes.shown.size(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Zunvy Lumora"));
        QCOMPARE(Unit.AppFolder, root());
        QCOMPARE(Unit.BotsFolder, root() + "Bots");
        QCOMPARE(Unit.FilesFolder, root() + "Bots/3rd-party files/Lumora Files/");
        QCOMPARE(Unit.BotsFolderZbsFile, root() + "Bots/Daily.zbs");
        QCOMPARE(Unit.ZbsEngineExe, root() + "Bots/Daily Engine.exe");
        QCOMPARE(Unit.EngineExe, root() + "Bots/Runner.exe");
        QCOMPARE(Unit.TutorialsFolder, root() + "Bots/Videos");
        QCOMPARE(Unit.g_OtherFolders.first(), root() + "Bots/C_Account");
        QCOMPARE(Unit.g_OtherFolders.size(), 4);
        QVERIFY(Unit.g_OtherFolders.contains(root() + "Bots"));

        QStringList expected{
            "Start Main Form OnCreate",
            "OnCreate -> After Read Form-Settings.ini",
            "OnCreate -> After Translations AddListener",
            "OnCreate -> After Load Fonts",
            "OnCreate -> After Translate",
            "OnCreate -> After Load Main-Settings.ini",
            "OnCreate -> After Load ImageLists",
            "OnCreate -> After Read zbs Files",
            "OnCreate -> After Read exe Files",
            "OnCreate -> After Read Directories",
        };
        // The bots folder's own script makes it the first entry, so the account bot's
        // index is known whatever order the sub-folders are listed in.
        const QString accountIndex = QString::number(Unit.g_OtherFolders.indexOf(root() + "Bots"));
        expected << "J-en=" + accountIndex << "J-en=C_Account";
        for (qsizetype index = 0; index < Unit.g_OtherFolders.size(); ++index)
            expected << QStringLiteral("g_OtherFolders%1=%2").arg(index).arg(Unit.g_OtherFolders[index]);
        expected << "OnCreate -> After Set Components";
        QCOMPARE(LogMessages(DebugLogFile), expected);
    }

    void aFailingStepEndsCreationWithAnErrorBox()
    {
        // No package beside the executable: the settings file is looked for by its bare
        // name, which the current folder does not hold.
        InitDebugLog({"Lumora", "-Debug"}, launcher());
        TMainFrm window(m_test->seams(), launcher());
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].icon, MessageIcon::Error);
        QVERIFY2(m_test->boxes.shown[0].text.startsWith("Cannot open file \"Custom-Settings.ini\". "),
                 qPrintable(m_test->boxes.shown[0].text));
        QVERIFY(Unit.AppFolder.isEmpty());
        QCOMPARE(LogMessages(DebugLogFile), QStringList{"Start Main Form OnCreate"});
    }

    void aDeletedLogStopsCreation()
    {
        WritePackage(m_dir->path(), {"Bots/A/a.zbs"});
        InitDebugLog({"Lumora", "-Debug"}, launcher());
        QVERIFY(QFile::remove(DebugLogFile));
        TMainFrm window(m_test->seams(), launcher());
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QVERIFY(m_test->boxes.shown[0].text.contains(DebugLogFile));
        QVERIFY(Unit.BotsFolder.isEmpty());
        QVERIFY(Unit.g_OtherFolders.isEmpty());
    }

    void captionShowsTheExecutablesVersion()
    {
        WritePackage(m_dir->path(), {"Bots/"});
        QVERIFY(QFile::link(QStringLiteral(VERSION_FIXTURE), launcher()));
        TMainFrm window(m_test->seams(), launcher());
        QCOMPARE(window.windowTitle(), QStringLiteral("Zunvy Lumora 2.1.0.7"));
        QCOMPARE(GetFileVersionString("/bin/true"), QString());
    }

    void closingHidesTheWindowAndIsNeverRefused()
    {
        WritePackage(m_dir->path(), {"Bots/"});
        TMainFrm window(m_test->seams(), launcher());
        window.show();
        QVERIFY(window.isVisible());
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    // On a really full disk an entry fails with the reason and the log keeps the entries
    // before it whole; on a read-only disk neither writing nor starting the log changes it.
    void aFullOrReadOnlyDiskKeepsTheLogWhole_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << false << "No space left on device";
        QTest::newRow("read-only disk") << true << "Read-only file system";
    }

    void aFullOrReadOnlyDiskKeepsTheLogWhole()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        SmallDisk disk(64 * 1024);
        SKIP_UNLESS_MOUNTED(disk);
        QVERIFY(QDir().mkdir(disk.filePath("Other")));
        InitDebugLog({"Lumora", "-Debug"}, disk.filePath("Lumora"));
        WriteDebugLog(QStringLiteral("Start Main Form OnCreate"));
        const QByteArray before = ReadAll(DebugLogFile);
        QVERIFY2(readOnly ? disk.makeReadOnly() : disk.fill(), qPrintable(disk.error()));

        const auto errorOf = [](const std::function<void()>& write) {
            try {
                write();
            } catch (const LumoraError& error) {
                return error.message();
            }
            return QString();
        };
        // Larger than a block, so that it needs room of its own.
        QCOMPARE(errorOf([] { WriteDebugLog(QString(20000, u'x')); }),
                 "Cannot open file \"" + DebugLogFile + "\". " + reason);
        QCOMPARE(ReadAll(DebugLogFile), before);
        if (readOnly) {
            const QString log = DebugLogFile;
            QVERIFY(!errorOf([&] { InitDebugLog({"Lumora", "-Debug"}, disk.filePath("Lumora")); }).isEmpty());
            QCOMPARE(ReadAll(log), before);
        }
        // A log that cannot be started where there is no room names the reason too.
        QCOMPARE(errorOf([&] { InitDebugLog({"Lumora", "-Debug"}, disk.filePath("Other/Lumora")); }),
                 "Cannot open file \"" + disk.filePath("Other/Debug-0.log") + "\". " + reason);
    }
};

QTEST_MAIN(AppTest)
#include "tst_mainfrm.moc"
