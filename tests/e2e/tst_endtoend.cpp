// Starts the real Lumora binary through a link in a package folder, as a user would,
// and reads what it leaves behind.
#include "launcher/package/StoredState.h"
#include "platform/RegistryStore.h"
#include "support/FixturePackage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QString kLauncher = QStringLiteral(LUMORA_BINARY);
const QString kDemoPackage = QStringLiteral(DEMO_PACKAGE);
const QByteArray kSeparator = QByteArray(57, '-') + "\r\n";
const QByteArray kLastStage = "OnCreate -> After Set Components\r\n";

QStringList LogLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"));
    lines.removeAll(QString(kSeparator.left(57)));
    lines.removeAll(QString());
    return lines;
}

// Runs the launcher until `ready` holds, then closes it with `signal` the way a desktop
// logout would, and returns its exit code (-1 when it did not end normally).
// Per-user state goes to a folder of the test's own, never to the user's.
const QTemporaryDir kConfigHome;

int RunUntil(const QString& launcher, const QStringList& arguments,
             const std::function<bool()>& ready, int signal = SIGTERM,
             const QString& configHome = kConfigHome.path())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome);
    // The launcher's leaks are checked in-process by the window tests; checking them here
    // too would slow its start-up under the sanitizers by seconds.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(launcher, arguments);
    if (!process.waitForStarted())
        return -1;
    QElapsedTimer waited;
    waited.start();
    while (!ready() && waited.elapsed() < 20000)
        QTest::qWait(50);
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void debugRunWritesEveryStage_data()
    {
        QTest::addColumn<QString>("debugSwitch");
        QTest::addColumn<int>("signal");
        QTest::newRow("-Debug, closed by SIGTERM") << "-Debug" << SIGTERM;
        QTest::newRow("/DEBUG, closed by SIGINT") << "/DEBUG" << SIGINT;
    }

    void debugRunWritesEveryStage()
    {
        QFETCH(QString, debugSwitch);
        QFETCH(int, signal);
        QTemporaryDir dir;
        WritePackage(dir.path(), {"Bots/A/a.zbs", "Bots/B_Account/b.xlsx", "Bots/Runner.exe",
                                  "Debug-0.log"}, "old");
        WriteSupportFiles(dir.filePath("Bots/3rd-party files/Lumora Files"));
        const QString launcher = dir.filePath("Lumora");
        QVERIFY(QFile::link(kLauncher, launcher));
        const QString log = dir.filePath("Debug-0.log");

        const int exitCode = RunUntil(launcher, {"x", debugSwitch},
                                      [&] { return ReadAll(log).endsWith(kLastStage + kSeparator); },
                                      signal);
        QCOMPARE(exitCode, 0);
        const QStringList lines = LogLines(log);
        QCOMPARE(lines.first(), QStringLiteral("Start Main Form OnCreate"));
        QVERIFY(lines.contains("OnCreate -> After Read Directories"));
        const int account = lines.indexOf(QRegularExpression("J-en=\\d"));
        QVERIFY(account > 0);
        QCOMPARE(lines[account + 1], QStringLiteral("J-en=B_Account"));
        QCOMPARE(lines[account + 2], "g_OtherFolders0=" + dir.filePath("Bots/B_Account"));
        QCOMPARE(lines[account + 3], "g_OtherFolders1=" + dir.filePath("Bots/A"));
        QVERIFY(ReadAll(log).startsWith(kSeparator + "Start Main Form OnCreate\r\n"));
    }

    // The launcher killed while it installed an update: the next start puts the old
    // files back before the window reads the package.
    void interruptedUpdateIsRolledBackAtStart()
    {
        QTemporaryDir dir;
        WritePackage(dir.path(), {"Bots/A/a.zbs", "Bots/B/b.zbs"}, "new");
        WritePackage(dir.path(), {".lumora-update/old/0"}, "old");
        WritePackage(dir.path(), {".lumora-update/journal"}, "lumora-update-journal 1\n0 1 Bots/A/a.zbs\n1 0 Bots/B/b.zbs\n");
        WriteSupportFiles(dir.filePath("Bots/3rd-party files/Lumora Files"));
        const QString launcher = dir.filePath("Lumora");
        QVERIFY(QFile::link(kLauncher, launcher));
        const QString log = dir.filePath("Debug-0.log");

        QCOMPARE(RunUntil(launcher, {"-Debug"}, [&] { return ReadAll(log).contains(kLastStage); }), 0);
        QCOMPARE(ReadAll(dir.filePath("Bots/A/a.zbs")), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(dir.filePath("Bots/B/b.zbs")));
        QVERIFY(!QFileInfo::exists(dir.filePath(".lumora-update")));
        QVERIFY(!LogLines(log).contains("g_OtherFolders1=" + dir.filePath("Bots/B")));
    }

    // A package whose staging folder links elsewhere: the start sets the link aside, says
    // so, and leaves what it points to as it was.
    void stagingFolderLinkedOutsideIsSetAside()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside/");
        WritePackage(outside, {"a", "sub/b"}, "kept");
        const QString package = dir.filePath("Package/");
        WritePackage(package, {"Bots/A/a.zbs"}, "script");
        WriteSupportFiles(package + "Bots/3rd-party files/Lumora Files");
        QVERIFY(QFile::link(outside, package + ".lumora-update"));
        QVERIFY(QFile::link(kLauncher, package + "Lumora"));
        const QString updateLog = package + "Bots/3rd-party files/Lumora Files/Update.log";

        // The error box that tells of it waits for the user; the test ends the launcher.
        RunUntil(package + "Lumora", {}, [&] { return ReadAll(updateLog).contains("set aside"); });
        QVERIFY2(ReadAll(updateLog).contains("(it is a link)"), ReadAll(updateLog).constData());
        QCOMPARE(ReadAll(outside + "a"), QByteArray("kept"));
        QCOMPARE(ReadAll(outside + "sub/b"), QByteArray("kept"));
        QCOMPARE(ReadAll(package + "Bots/A/a.zbs"), QByteArray("script"));
        QVERIFY(!QFileInfo(package + ".lumora-update").isSymLink());
        QCOMPARE(QDir(package).entryList({".lumora-update.damaged-*"}, QDir::AllEntries | QDir::Hidden | QDir::System).size(), 1);
    }

    void wrongSwitchLeavesTheLogAlone()
    {
        QTemporaryDir dir;
        WritePackage(dir.path(), {"Bots/A/a.zbs"});
        WritePackage(dir.path(), {"Debug-0.log"}, "old");
        WriteSupportFiles(dir.filePath("Bots/3rd-party files/Lumora Files"));
        const QString launcher = dir.filePath("Lumora");
        QVERIFY(QFile::link(kLauncher, launcher));
        // Nothing on disk tells when start-up is over; give it the time a debug run needs.
        QElapsedTimer started;
        started.start();
        QCOMPARE(RunUntil(launcher, {"-DeBug"}, [&] { return started.elapsed() > 1500; }), 0);
        QCOMPARE(ReadAll(dir.filePath("Debug-0.log")), QByteArray("old"));
    }

    void demoPackageListsItsBots()
    {
        const QString log = kDemoPackage + "/Debug-0.log";
        QFile::remove(log);
        const int exitCode = RunUntil(kDemoPackage + "/Lumora", {"-Debug"},
                                      [&] { return ReadAll(log).contains(kLastStage); });
        QCOMPARE(exitCode, 0);
        const QStringList lines = LogLines(log);
        QFile::remove(log);
        QVERIFY(lines.contains("J-en=Instagram_Account"));
        QCOMPARE(lines.filter("g_OtherFolders0=").value(0),
                 "g_OtherFolders0=" + kDemoPackage + "/Bots/Instagram_Account");
        // The bots folder's own script makes the bots folder a bot of its own.
        const QString botsFolderEntry = QRegularExpression::escape(kDemoPackage + "/Bots");
        QCOMPARE(lines.filter(QRegularExpression("^g_OtherFolders\\d+=" + botsFolderEntry + "$")).size(), 1);
        QCOMPARE(lines.filter(QRegularExpression("^g_OtherFolders\\d+=")).size(), 5);
    }

    // A package without its settings file stops the window's creation with an error box;
    // logging out meanwhile still ends the program.
    void quitSignalEndsTheCreationErrorBox()
    {
        QTemporaryDir dir;
        WritePackage(dir.path(), {"Bots/A/a.zbs", "Bots/3rd-party files/Lumora Files/"});
        const QString launcher = dir.filePath("Lumora");
        QVERIFY(QFile::link(kLauncher, launcher));
        const QString log = dir.filePath("Debug-0.log");
        QElapsedTimer started;
        const int exitCode = RunUntil(launcher, {"-Debug"}, [&] {
            if (!started.isValid() && ReadAll(log).contains("Start Main Form OnCreate"))
                started.start();
            // The box opens right after the first stage fails.
            return started.isValid() && started.elapsed() > 500;
        });
        QCOMPARE(exitCode, 0);
        QVERIFY(!ReadAll(log).contains("After Read Form-Settings.ini"));
    }

    // Two real runs of two copies of one package: each keeps its own geometry, and what
    // one run restores the next finds again.
    void geometryIsKeptAcrossRunsPerInstallation()
    {
        QTemporaryDir dir;
        const QString configHome = dir.filePath("config");
        RegistryStore registry(configHome + "/Lumora/registry.json");
        QStringList keys;
        for (const QString& copy : QStringList{"first", "second"}) {
            WritePackage(dir.filePath(copy), {"Bots/A/a.zbs"});
            WriteSupportFiles(dir.filePath(copy + "/Bots/3rd-party files/Lumora Files"));
            QVERIFY(QFile::link(kLauncher, dir.filePath(copy + "/Lumora")));
            keys.append(PackageRegistryKey("Fixture Bots", dir.filePath(copy) + '/') + "\\Settings");
        }
        QVERIFY(registry.createKey(keys[0]));
        for (auto [name, value] : {std::pair{"MainForm_Top", 33}, {"MainForm_Left", 44},
                                   {"MainForm_Height", 555}, {"MainForm_Width", 777}})
            registry.writeInteger(keys[0], name, value);

        for (const QString& copy : QStringList{"first", "second"}) {
            const QString log = dir.filePath(copy + "/Debug-0.log");
            QCOMPARE(RunUntil(dir.filePath(copy + "/Lumora"), {"-Debug"},
                              [&] { return ReadAll(log).contains(kLastStage); }, SIGTERM, configHome),
                     0);
        }
        QCOMPARE(registry.readInteger(keys[0], "MainForm_Top"), 33);
        QCOMPARE(registry.readInteger(keys[0], "MainForm_Left"), 44);
        QCOMPARE(registry.readInteger(keys[0], "MainForm_Height"), 555);
        QCOMPARE(registry.readInteger(keys[0], "MainForm_Width"), 777);
        // The second copy had nothing stored: it keeps the design size (plus the frame).
        QVERIFY(registry.readInteger(keys[1], "MainForm_Width") >= 1020);
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
