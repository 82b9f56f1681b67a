#include "doubles/RecordingMessageBoxes.h"
#include "platform/ErrorReport.h"
#include "platform/ExecutablePath.h"
#include "platform/FolderListing.h"
#include "platform/LumoraError.h"
#include "platform/ProgramModule.h"
#include "platform/QuitSignals.h"
#include "platform/RegularFile.h"
#include "platform/Shell.h"
#include "platform/VersionRecord.h"
#include "support/FixturePackage.h"
#include "support/RawHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void errorReportShowsTheErrorAndGoesOn()
    {
        RecordingMessageBoxes boxes;
        bool after = false;
        QVERIFY(!RunGuarded(boxes, nullptr, [&] {
            throw LumoraError(QStringLiteral("Cannot open file \"x\". gone"));
            after = true;
        }));
        QVERIFY(!after);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].caption, QCoreApplication::applicationName());
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Cannot open file \"x\". gone"));
        QCOMPARE(boxes.shown[0].icon, MessageIcon::Error);

        QVERIFY(!RunGuarded(boxes, nullptr, [] { throw std::runtime_error("plain"); }));
        QCOMPARE(boxes.shown[1].text, QStringLiteral("plain"));
        QVERIFY(RunGuarded(boxes, nullptr, [] {}));
        QCOMPARE(boxes.shown.size(), 2);
    }

    // A module linked into the program is found in it; one that is neither linked nor
    // installed is an error that names it, never a crash at a later click.
    void programModulesAreFoundOrNamedAsMissing()
    {
        QVERIFY(ProgramModuleEntry("pdf", "lumora_pdf_module"));
        try {
            ProgramModuleEntry("absent", "lumora_absent_module");
            QFAIL("a missing module was found");
        } catch (const LumoraError& error) {
            QCOMPARE(error.message(), QStringLiteral("The program's absent part cannot be loaded: "
                                                     "liblumora-absent.so is not installed"));
        }
    }

    void plansProgramLaunches()
    {
        QTemporaryDir dir;
        const QString native = dir.filePath("Engine One.exe");
        const QString plain = dir.filePath("notes.exe");
        const QString windows = dir.filePath("Win.exe");
        WritePackage(dir.path(), {"Engine One.exe", "notes.exe"}, "#!/bin/sh\n");
        WritePackage(dir.path(), {"Win.exe"}, "MZ\x90\x00");
        QFile::setPermissions(native, QFile::permissions(native) | QFile::ExeOwner);
        QFile::setPermissions(windows, QFile::permissions(windows) | QFile::ExeOwner);
        const QStringList arguments{"-zbsFile", "/p/Bots/My Bot/run.zbs"};

        LaunchCommand launch = PlanProgramLaunch(native, arguments, QString());
        QCOMPARE(launch.command, native);
        QCOMPARE(launch.arguments, arguments);

        launch = PlanProgramLaunch(windows, arguments, "/usr/bin/wine");
        QCOMPARE(launch.command, QStringLiteral("/usr/bin/wine"));
        QCOMPARE(launch.arguments, QStringList{windows} + arguments);

        QVERIFY(PlanProgramLaunch(windows, arguments, QString()).command.isEmpty());
        QVERIFY(PlanProgramLaunch(plain, arguments, QString()).command.isEmpty());
        QVERIFY(PlanProgramLaunch(dir.filePath("missing.exe"), arguments, QString()).command.isEmpty());
        QVERIFY(PlanProgramLaunch(dir.path(), arguments, QString()).command.isEmpty());
    }

    // A file name may hold anything but "/" and NUL: the program gets each argument as
    // it was given, and nothing in it is read by a shell.
    void startsProgramsWithTheirArgumentsUntouched_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("blanks") << "My Bot/run daily.zbs";
        QTest::newRow("quotes that would end the argument") << "a\" -evil \"b.zbs";
        QTest::newRow("shell syntax") << "$(touch pwned) `id` ; rm -rf x | y > z.zbs";
        QTest::newRow("a line break and a tab") << "two\nlines\tand tab.zbs";
        QTest::newRow("backslashes and single quotes") << "c:\\it's \\\"x\".zbs";
        QTest::newRow("a leading dash") << "-rf.zbs";
    }

    void startsProgramsWithTheirArgumentsUntouched()
    {
        QFETCH(QString, script);
        QTemporaryDir dir;
        const QString engine = dir.filePath("engine");
        const QString record = dir.filePath("arguments");
        // Writes each argument followed by a NUL byte, which no argument can hold.
        WritePackage(dir.path(), {"engine"},
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.part\"\n"
                     "mv \"$0.part\" \"$(dirname \"$0\")/arguments\"\n");
        QFile::setPermissions(engine, QFile::permissions(engine) | QFile::ExeOwner);
        const QString path = dir.filePath(script);
        const QStringList arguments{"-zbsFile", path};

        DesktopShell().run(engine, arguments);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList received;
        for (const QByteArray& argument : file.readAll().split('\0'))
            received.append(QString::fromUtf8(argument));
        received.removeLast();
        QCOMPARE(received, arguments);
    }

    // Outside files are read only when they are regular files of a bounded size; nothing
    // else may block the window or fill the memory.
    void readsOnlyBoundedRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("error");

        QTest::newRow("a file") << "file" << QByteArray("0123456789") << "";
        QTest::newRow("an empty file") << "empty" << QByteArray() << "";
        QTest::newRow("a link to a file") << "link" << QByteArray("0123456789") << "";
        QTest::newRow("exactly the bound") << "bound" << QByteArray(16, 'x') << "";
        QTest::newRow("one byte more") << "larger" << QByteArray() << "It is larger than 16 bytes.";
        QTest::newRow("missing") << "missing" << QByteArray() << "No such file or directory";
        QTest::newRow("a folder") << "folder" << QByteArray() << "It is not a regular file.";
        QTest::newRow("a FIFO without a writer") << "fifo" << QByteArray() << "It is not a regular file.";
        QTest::newRow("a link to /dev/zero") << "zero" << QByteArray() << "It is not a regular file.";
    }

    void readsOnlyBoundedRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, expected);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind);
        if (kind == "file" || kind == "link")
            WritePackage(dir.path(), {"file"}, "0123456789");
        if (kind == "link")
            QVERIFY(QFile::link(dir.filePath("file"), path));
        if (kind == "empty" || kind == "bound" || kind == "larger")
            WritePackage(dir.path(), {kind}, kind == "empty" ? "" : QByteArray(kind == "bound" ? 16 : 17, 'x'));
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));

        const FileContents contents = ReadRegularFile(path, 16);
        QCOMPARE(contents.error, error);
        QCOMPARE(contents.bytes, expected);
        QCOMPARE(IsRegularFile(path), error.isEmpty() || kind == "larger");
    }

    void readsTheEmbeddedVersionRecord()
    {
        const std::optional<FileVersion> version =
            ReadFileVersion(QStringLiteral(VERSION_FIXTURE));
        QVERIFY(version);
        QCOMPARE(version->major, 2);
        QCOMPARE(version->minor, 1);
        QCOMPARE(version->release, 0);
        QCOMPARE(version->build, 7);
    }

    void filesWithoutAVersionRecordHaveNone()
    {
        QTemporaryDir dir;
        WritePackage(dir.path(), {"text.exe"}, "not a program");
        WritePackage(dir.path(), {"elf-header-only"}, QByteArray("\x7f" "ELF\x02\x01\x01", 7));
        QVERIFY(!ReadFileVersion("/bin/true"));
        QVERIFY(!ReadFileVersion(dir.filePath("text.exe")));
        QVERIFY(!ReadFileVersion(dir.filePath("elf-header-only")));
        QVERIFY(!ReadFileVersion(dir.filePath("missing")));
        QVERIFY(!ReadFileVersion(dir.path()));
    }

    void listsFoldersWithoutSortingOrSkipping()
    {
        QTemporaryDir dir;
        WritePackage(dir.path(), {"z.txt", ".hidden.zbs", "a.PDF", "Sub/", ".HiddenSub/", "Target/"});
        QVERIFY(QFile::link(dir.filePath("Target"), dir.filePath("LinkToFolder")));
        QVERIFY(QFile::link(dir.filePath("Nowhere"), dir.filePath("BrokenLink")));

        const QString folder = dir.path();
        QStringList files = ListFiles(folder);
        QStringList folders = ListSubFolders(folder + '/');
        // Every entry is the folder joined to the name with exactly one delimiter.
        for (const QString& entry : files + folders)
            QCOMPARE(entry.left(folder.size() + 1), folder + '/');
        QVERIFY(!(files + folders).join('|').contains("//"));
        // The order is the file system's own, which QDir::Unsorted also reports.
        const QStringList unsorted = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                                            | QDir::System | QDir::NoDotAndDotDot,
                                                            QDir::Unsorted);
        QStringList all;
        for (const QString& entry : unsorted)
            all.append(folder + '/' + entry);
        QCOMPARE(files + folders, [&] {
            QStringList expected;
            for (const QString& entry : all)
                if (files.contains(entry))
                    expected.append(entry);
            for (const QString& entry : all)
                if (folders.contains(entry))
                    expected.append(entry);
            return expected;
        }());
        files.sort();
        folders.sort();
        QCOMPARE(files, (QStringList{folder + "/.hidden.zbs", folder + "/BrokenLink",
                                     folder + "/a.PDF", folder + "/z.txt"}));
        QCOMPARE(folders, (QStringList{folder + "/.HiddenSub", folder + "/LinkToFolder",
                                       folder + "/Sub", folder + "/Target"}));
        QVERIFY(FolderExists(folder + "/LinkToFolder"));
        QVERIFY(!FolderExists(folder + "/BrokenLink"));
        QVERIFY(!FolderExists(QString()));
        QVERIFY_THROWS_EXCEPTION(LumoraError, ListFiles(folder + "/z.txt"));
    }

    void splitsFileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("base");

        QTest::newRow("upper-case extension") << "/p/Intro.MP4" << ".mp4" << "Intro";
        QTest::newRow("several dots") << "/p/Setup.Guide.pdf" << ".pdf" << "Setup.Guide";
        QTest::newRow("no dot") << "/p.d/README" << "" << "README";
        QTest::newRow("only an extension") << "/p/.zbs" << ".zbs" << "";
    }

    void splitsFileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, base);
        QCOMPARE(LowerExtension(path), extension);
        QCOMPARE(BaseName(path), base);
    }

    void keepsTheLinkThroughWhichTheProgramStarted()
    {
        QTemporaryDir dir;
        const QString self = QCoreApplication::applicationFilePath();
        QVERIFY(QFile::link(self, dir.filePath("Lumora")));
        QCOMPARE(InvokedExecutablePath(dir.filePath("Lumora")), dir.filePath("Lumora"));
        QCOMPARE(FolderWithDelimiter(dir.filePath("Lumora")), dir.path() + '/');
        QCOMPARE(InvokedExecutablePath(dir.filePath("missing")), self);
    }

    void quitSignalsCallBackOnTheEventLoop()
    {
        for (int signal : {SIGTERM, SIGINT}) {
            int calls = 0;
            QuitSignals quitSignals([&calls] { ++calls; });
            std::raise(signal);
            QTRY_COMPARE(calls, 1);
        }
    }

    // A quit signal ends the program within seconds: while its GUI thread is busy and
    // never gets back to the event loop, 2 s after the signal; once the thread has
    // answered, closing may take its time (saving on a loaded machine), up to 3 s more.
    void quitSignalsEndTheProgramWithinSeconds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QProcess::ExitStatus>("exitStatus");
        QTest::addColumn<int>("bound");   // milliseconds, with a margin for a loaded machine
        QTest::newRow("idle, SIGTERM") << QStringList{"idle"} << SIGTERM << QProcess::NormalExit << 2000;
        QTest::newRow("busy, SIGTERM") << QStringList{"busy"} << SIGTERM << QProcess::CrashExit << 3500;
        QTest::newRow("busy, SIGINT") << QStringList{"busy"} << SIGINT << QProcess::CrashExit << 3500;
        QTest::newRow("waiting for a web request") << QStringList{"request"} << SIGTERM << QProcess::NormalExit << 2000;
        QTest::newRow("closing for 2.5 s") << QStringList{"idle", "2500"} << SIGTERM << QProcess::NormalExit << 4000;
        QTest::newRow("closing for ever") << QStringList{"idle", "60000"} << SIGTERM << QProcess::CrashExit << 4500;
    }

    void quitSignalsEndTheProgramWithinSeconds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        QFETCH(QProcess::ExitStatus, exitStatus);
        QFETCH(int, bound);
        // A site that never answers.
        const RawHttpServer site([](RawHttpServer::Connection& c) { c.pause(std::chrono::minutes(1)); });
        QProcess program;
        program.start(QUIT_FIXTURE, arguments.value(0) == u"request" ? QStringList{"request", site.url()} : arguments);
        QVERIFY(program.waitForReadyRead(10000));
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(program.exitStatus(), exitStatus);
        QCOMPARE(program.exitCode(), exitStatus == QProcess::NormalExit ? 0 : signal);
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
