/*
 * Tests the package catalogue's folder discovery and bot listing against trees written into a
 * fresh temporary folder for each test. DiscoverPackageFolders finds the app, bots and
 * support-files folders. ClassifyEngineExecutables and FindBotsFolderScript pick out executables
 * and the script, while ScanBotFolders and FindTutorialsFolder sort sub-folders into bots and
 * tutorials. PromoteAccountBot and BotDisplayName order and name the side bar. Where a result
 * depends on the file system's listing order, the expectation is built from ListFiles or
 * ListSubFolders rather than written out.
 */
#include "launcher/package/Catalogue.h"
#include "platform/FolderListing.h"
#include "platform/LumoraError.h"
#include "support/FixturePackage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The joined form puts a zero-width non-joiner (U+200C) where the other has a blank, and discovery
// must accept both.
const QString kPersianBots = QStringLiteral("ربات ها");
const QString kPersianBotsJoined = QStringLiteral("ربات\u200Cها");
const QString kPersianTutorials = QStringLiteral("آموزش ها");
// The marker that PromoteAccountBot looks for when asked for Persian.
const QString kPersianAccount = QStringLiteral("_اکانت");

// Last path component of each path, so lists of full paths can be compared by name.
QStringList Names(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names.append(LastPathComponent(path));
    return names;
}

} // namespace

class CatalogueTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init before every test function and every data row, so each starts from an empty
    // folder; replacing it removes the previous one.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Ends in '/' so that appending relative names gives full paths, matching the AppFolder that
    // discovery returns.
    QString root() const { return m_dir->path() + '/'; }
    // Entries ending in '/' become folders and the others files, as the rows contrasting "Bots"
    // with "Bots/" show.
    void write(const QStringList& entries) { WritePackage(m_dir->path(), entries); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // botsFolder is relative to the package: empty means the package folder itself is the bots
    // folder, as in the fallback layout, and "-" means nothing was found. The Bots row lists the
    // Persian folder first, so Bots wins by rank, not by order.
    void discoversPackageFolders_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("botsFolder"); // relative to the package; "-" for none
        QTest::addColumn<QString>("filesFolder");

        QTest::newRow("Bots wins over the Persian names")
            << QStringList{kPersianBots + '/', "Bots/"} << "Bots" << "Bots/3rd-party files/Lumora Files/";
        QTest::newRow("Persian name with a blank") << QStringList{kPersianBots + '/'} << kPersianBots
                                                   << kPersianBots + "/3rd-party files/Lumora Files/";
        QTest::newRow("Persian name with a zero-width non-joiner")
            << QStringList{kPersianBotsJoined + '/'} << kPersianBotsJoined
            << kPersianBotsJoined + "/3rd-party files/Lumora Files/";
        QTest::newRow("fallback layout without a bots folder")
            << QStringList{"3rd-party files/"} << "" << "3rd-party files/Lumora Files/";
        QTest::newRow("a file named Bots is no bots folder")
            << QStringList{"Bots", "3rd-party files/"} << "" << "3rd-party files/Lumora Files/";
        QTest::newRow("nothing found") << QStringList{"Other/"} << "-" << "-";
    }

    void discoversPackageFolders()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, botsFolder);
        QFETCH(QString, filesFolder);
        write(entries);

        const PackageFolders folders = DiscoverPackageFolders(root());
        // When nothing is found, all three folders are empty, not just the bots folder.
        if (botsFolder == u"-") {
            QVERIFY(folders.AppFolder.isEmpty());
            QVERIFY(folders.BotsFolder.isEmpty());
            QVERIFY(folders.FilesFolder.isEmpty());
            return;
        }
        QCOMPARE(folders.AppFolder, root());
        QCOMPARE(folders.BotsFolder, root() + botsFolder);
        QCOMPARE(folders.FilesFolder, root() + filesFolder);
    }

    void onlyTheFirstScriptOfTheBotsFolderCounts()
    {
        // Sub/x.zbs is not counted because ListFiles does not descend, while .ZBS counts as a
        // script; the expected script is whichever comes first in listing order.
        write({"Bots/notes.txt", "Bots/First.zbs", "Bots/Second.ZBS", "Bots/Sub/x.zbs"});
        QStringList scripts;
        for (const QString& file : ListFiles(root() + "Bots"))
            if (LowerExtension(file) == u".zbs")
                scripts.append(file);
        QCOMPARE(scripts.size(), 2);
        QCOMPARE(FindBotsFolderScript(root() + "Bots"), scripts.first());
    }

    // The dedicated engine is named after the script's key plus " Engine", with an .exe extension
    // in any case; Report.v2.zbs gives the key Report. Executables with "lumora" in the name, in
    // any case, are never engines. Without a script, no engine is dedicated and the first other
    // executable becomes the general one.
    void classifiesEngineExecutables_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("zbsEngine");
        QTest::addColumn<QString>("engine");

        QTest::newRow("dedicated engine listed first")
            << QStringList{"MyScript Engine.exe", "RunBot.exe"} << "MyScript.zbs"
            << "MyScript Engine.exe" << "RunBot.exe";
        QTest::newRow("dedicated engine listed last")
            << QStringList{"RunBot.exe", "MyScript Engine.exe"} << "MyScript.zbs"
            << "MyScript Engine.exe" << "RunBot.exe";
        QTest::newRow("script key loses one more dotted part")
            << QStringList{"Report Engine.EXE", "Runner.exe"} << "Report.v2.zbs"
            << "Report Engine.EXE" << "Runner.exe";
        QTest::newRow("launcher names are skipped in any case")
            << QStringList{"Lumora.exe", "my-LUMORA-helper.exe", "Runner.exe"} << ""
            << "" << "Runner.exe";
        QTest::newRow("without a script no engine is dedicated")
            << QStringList{"MyScript Engine.exe", "notes.txt"} << "" << "" << "MyScript Engine.exe";
        QTest::newRow("only the launcher") << QStringList{"Lumora.exe", "readme.txt"} << "" << "" << "";
    }

    void classifiesEngineExecutables()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, script);
        QFETCH(QString, zbsEngine);
        QFETCH(QString, engine);
        const QString bots = root() + "Bots";
        // Each file is written by its own call; the script is never written, and only its path is
        // handed over.
        for (const QString& file : files)
            write({"Bots/" + file});
        const EngineExecutables engines =
            ClassifyEngineExecutables(bots, script.isEmpty() ? QString() : bots + '/' + script);
        QCOMPARE(LastPathComponent(engines.ZbsEngineExe), zbsEngine);
        QCOMPARE(LastPathComponent(engines.EngineExe), engine);
    }

    // Where two candidates compete, the first in the file system's listing order wins,
    // and a second engine matching the script is not taken as the general one.
    void firstEngineInListingOrderWins()
    {
        write({"Bots/MyScript A.exe", "Bots/MyScript B.exe", "Bots/MyScript.zbs"});
        const QString bots = root() + "Bots";
        // filter keeps the names containing ".exe", here the two executables in listing order.
        const QStringList listed = ListFiles(bots).filter(".exe");

        const EngineExecutables withScript = ClassifyEngineExecutables(bots, bots + "/MyScript.zbs");
        // With the script, the first listed match becomes the dedicated engine, and the second is
        // left out rather than taken as the general one; without the script, the first becomes the
        // general engine.
        QCOMPARE(withScript.ZbsEngineExe, listed.first());
        QVERIFY(withScript.EngineExe.isEmpty());

        const EngineExecutables withoutScript = ClassifyEngineExecutables(bots, QString());
        QVERIFY(withoutScript.ZbsEngineExe.isEmpty());
        QCOMPARE(withoutScript.EngineExe, listed.first());
    }

    void scansBotFolders()
    {
        // Script, Sheet, .Hidden and the link to a folder with a script count as bots. GuideOnly,
        // Empty, 3rd-party files and the dangling Broken link are left out.
        write({"Bots/Script/run.ZBS", "Bots/Sheet/data.xlsx", "Bots/.Hidden/x.zbs",
               "Bots/GuideOnly/guide.pdf", "Bots/GuideOnly/Usage.txt", "Bots/Empty/",
               "Bots/3rd-party files/Lumora Files/Custom-Settings.ini", "Elsewhere/Linked/a.zbs"});
        QVERIFY(QFile::link(root() + "Elsewhere/Linked", root() + "Bots/Link"));
        QVERIFY(QFile::link(root() + "Elsewhere/Gone", root() + "Bots/Broken"));

        QString tutorials;
        QStringList bots;
        ScanBotFolders(root() + "Bots", tutorials, bots);
        QStringList expected;
        // The expectation follows ListSubFolders' order, which the result must keep; the size
        // check guards against that listing dropping the link.
        for (const QString& folder : ListSubFolders(root() + "Bots"))
            if (QStringList{"Script", "Sheet", ".Hidden", "Link"}.contains(LastPathComponent(folder)))
                expected.append(folder);
        QCOMPARE(bots, expected);
        QCOMPARE(bots.size(), 4);
        QVERIFY(tutorials.isEmpty());
    }

    void findsTheTutorialsFolder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("tutorials");
        QTest::addColumn<QStringList>("bots");

        // Video extensions count in any case. A video-only bot sub-folder becomes the tutorials
        // folder and is no bot, but one that also holds a script stays a bot. A tutorials folder
        // beside the executable is preferred, and the Persian name comes before Tutorials.
        QTest::newRow("a video-only sub-folder serves as tutorials and is no bot")
            << QStringList{"Bots/Intro/intro.MP4"} << "Bots/Intro" << QStringList{};
        QTest::newRow("a bot with a video is both")
            << QStringList{"Bots/Intro/a.m4v", "Bots/Intro/b.zbs"} << "Bots/Intro" << QStringList{"Intro"};
        QTest::newRow("the folder beside the executable wins")
            << QStringList{"Tutorials/", "Bots/Intro/intro.mp4"} << "Tutorials" << QStringList{};
        QTest::newRow("Persian names are tried first")
            << QStringList{"Tutorials/", kPersianTutorials + '/'} << kPersianTutorials << QStringList{};
    }

    void findsTheTutorialsFolder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, tutorials);
        QFETCH(QStringList, bots);
        // Bots/ is added to every row so a bots folder always exists to scan.
        write(entries + QStringList{"Bots/"});

        // The found folder is passed in: the rows show ScanBotFolders keeps a folder already found
        // and otherwise takes a video-only sub-folder.
        QString tutorialsFolder = FindTutorialsFolder(root());
        QStringList botFolders;
        ScanBotFolders(root() + "Bots", tutorialsFolder, botFolders);
        QCOMPARE(tutorialsFolder, root() + tutorials);
        QCOMPARE(Names(botFolders), bots);
    }

    void fallbackLayoutNeverTakesTheLauncherAsEngine()
    {
        // Without a Bots folder but with 3rd-party files, the package folder is the bots folder;
        // Lumora.exe is passed over for Runner.exe, and 3rd-party files is no bot.
        write({"Lumora.exe", "Runner.exe", "3rd-party files/Lumora Files/Custom-Settings.ini"});
        const PackageFolders folders = DiscoverPackageFolders(root());
        QCOMPARE(folders.BotsFolder, root());
        QCOMPARE(ClassifyEngineExecutables(folders.BotsFolder, QString()).EngineExe, root() + "Runner.exe");
        QString tutorials;
        QStringList bots;
        ScanBotFolders(folders.BotsFolder, tutorials, bots);
        QVERIFY(bots.isEmpty());
    }

    void listingAMissingFolderRaisesPathNotFound()
    {
        QString tutorials;
        QStringList bots;
        try {
            ScanBotFolders(root() + "Gone", tutorials, bots);
            QFAIL("no error");
        } catch (const LumoraError& error) {
            // The error names the missing folder; an empty path given to FindBotsFolderScript
            // throws as well.
            QVERIFY(error.message().contains(root() + "Gone"));
        }
        QVERIFY_THROWS_EXCEPTION(LumoraError, FindBotsFolderScript(QString()));
    }

    void promotesTheAccountBot_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("persian");
        QTest::addColumn<QStringList>("reordered");
        QTest::addColumn<QStringList>("trace");

        // The first folder whose name contains the marker is exchanged with the first entry, so
        // A,B,C_Account becomes C_Account,B,A. English traces J-en=<index> and then J-en=<name>,
        // even at index 0, while Persian traces only J-fa=<name>. The marker is case-sensitive,
        // and each language looks only for its own. With no match, nothing is traced or moved.
        QTest::newRow("exchange, not move") << QStringList{"A", "B", "C_Account"} << false
                                            << QStringList{"C_Account", "B", "A"}
                                            << QStringList{"J-en=2", "J-en=C_Account"};
        QTest::newRow("already first is traced, not moved")
            << QStringList{"x_Account_1", "B"} << false << QStringList{"x_Account_1", "B"}
            << QStringList{"J-en=0", "J-en=x_Account_1"};
        QTest::newRow("only the first match counts")
            << QStringList{"A", "B_Account", "C_Account"} << false
            << QStringList{"B_Account", "A", "C_Account"} << QStringList{"J-en=1", "J-en=B_Account"};
        QTest::newRow("the marker is case-sensitive")
            << QStringList{"A", "b_account"} << false << QStringList{"A", "b_account"} << QStringList{};
        QTest::newRow("Persian looks only for its own marker")
            << QStringList{"A", "x_Account"} << true << QStringList{"A", "x_Account"} << QStringList{};
        QTest::newRow("Persian marker") << QStringList{"A", "B", "y" + kPersianAccount} << true
                                        << QStringList{"y" + kPersianAccount, "B", "A"}
                                        << QStringList{"J-fa=y" + kPersianAccount};
        QTest::newRow("empty list") << QStringList{} << false << QStringList{} << QStringList{};
    }

    void promotesTheAccountBot()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, persian);
        QFETCH(QStringList, reordered);
        QFETCH(QStringList, trace);
        QStringList paths;
        for (const QString& name : folders)
            paths.append("/p/Bots/" + name);

        QCOMPARE(PromoteAccountBot(paths, persian), trace);
        // The list is reordered in place, so its names are compared after the call.
        QCOMPARE(Names(paths), reordered);
    }

    void namesBotsForTheSideBar_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("botsFolder");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");

        // A folder other than the bots folder shows its own name. The bots folder shows its
        // script's name without the last extension, so Daily.Report.zbs gives Daily.Report. The
        // comparison ignores case and a trailing '/', and without a script the folder shows its
        // own last component.
        QTest::newRow("a bot folder") << "/p/Bots/Price Watcher" << "/p/Bots" << "/p/Bots/Daily.zbs"
                                      << "Price Watcher";
        QTest::newRow("the bots folder is named after its script")
            << "/p/Bots" << "/p/Bots" << "/p/Bots/Daily.Report.zbs" << "Daily.Report";
        QTest::newRow("compared ignoring case and trailing delimiter")
            << "/p/BOTS/" << "/p/Bots" << "/p/Bots/Daily.zbs" << "Daily";
        QTest::newRow("fallback layout") << "/p/" << "/p/" << "/p/Daily.zbs" << "Daily";
        QTest::newRow("without a script the folder's own name")
            << "/p/Bots" << "/p/Bots" << "" << "Bots";
    }

    void namesBotsForTheSideBar()
    {
        QFETCH(QString, folder);
        QFETCH(QString, botsFolder);
        QFETCH(QString, script);
        QFETCH(QString, name);
        QCOMPARE(BotDisplayName(folder, botsFolder, script), name);
    }
};

// A core application is enough, since these tests touch only files and no widgets.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
