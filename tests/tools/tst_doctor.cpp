/*
 * Tests the package doctor and the maker of new packages end to end. Each test gets a fresh
 * temporary folder from init(); most build a package there from the template through newPackage(),
 * change it, and check the findings and exit status of ExaminePackage(). A table of broken
 * packages drives one data-driven test: each entry breaks a new package in one way and names one
 * finding that must appear. Other tests run the doctor tool as a process to check its exit codes
 * and JSON, and start the launcher on a package the tool made.
 */
#include "NewPackage.h"
#include "PackageDoctor.h"

#include "launcher/update/UpdateRules.h"
#include "platform/Localizer.h"
#include "platform/LumoraError.h"
#include "platform/TextFile.h"
#include "support/FixturePackage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Paths relative to a package's folder, the form that findings give their files in, so they
// compare with finding.file directly.
const QString kFiles = QStringLiteral("Bots/3rd-party files/Lumora Files/");
const QString kSettings = kFiles + QStringLiteral("Custom-Settings.ini");
const QString kTranslations = kFiles + QStringLiteral("Translations.ini");

void Write(const QString& path, const QByteArray& bytes)
{
    // Creates the missing parent folders first. QVERIFY2 in this void helper returns only from the
    // helper: the test is marked failed, but the caller runs on.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
             qPrintable(path));
}

// Rewrites the lines of a package text file, as a maker's editor would, in UTF-8 with CR LF.
void EditLines(const QString& path, const std::function<void(QStringList&)>& edit)
{
    // Decodes the file into lines and lets `edit` change them; the result is written in UTF-8 with
    // CR LF after every line, the last one included.
    QStringList lines = SplitLines(DecodeText(ReadAll(path)));
    edit(lines);
    Write(path, (lines.join("\r\n") + "\r\n").toUtf8());
}

// A broken package: what is done to a whole one, and one finding the report must hold.
struct BrokenPackage {
    // Also the name of the data row in brokenPackagesAreReported.
    const char* name;
    // Given the package's path with a trailing '/', so relative paths are appended directly.
    std::function<void(const QString& package)> breakIt;
    Severity severity;
    const char* topic;
    // Relative to the package; empty for a finding about the package as a whole.
    QString file;
    // Must equal the finding's line, 0 included; a negative value accepts any line.
    int line;
    const char* says; // part of the finding's message
};

const QList<BrokenPackage>& BrokenPackages()
{
    // Built on the first call; the data function and the test both index this one list, so a row's
    // index always names the same entry.
    static const QList<BrokenPackage> packages = {
        {"an empty line shifts the rows after it",
         [](const QString& p) { EditLines(p + kSettings, [](QStringList& l) { l.insert(12, QString()); }); },
         Severity::Error, "settings", kSettings, 14, "Rows 13 to 40 hold the keys of rows 12 to 39"},
        {"the empty line itself is named",
         [](const QString& p) { EditLines(p + kSettings, [](QStringList& l) { l.insert(12, QString()); }); },
         Severity::Error, "settings", kSettings, 13, "Line 13 is row 12 but has no key number"},
        {"a lost row shifts the rows after it",
         [](const QString& p) { EditLines(p + kSettings, [](QStringList& l) { l.removeAt(20); }); },
         Severity::Error, "settings", kSettings, 21, "the rows are shifted by -1"},
        {"a short file stops the launcher",
         [](const QString& p) { EditLines(p + kSettings, [](QStringList& l) { l = l.mid(0, 30); }); },
         Severity::Error, "settings", kSettings, 0, "List index out of bounds"},
        {"a colour of five digits shows black",
         [](const QString& p) { EditLines(p + kSettings, [](QStringList& l) { l[3] = "3.Top-Badge-Font-Color=fffff"; }); },
         Severity::Error, "settings", kSettings, 4, "shows it as black"},
        {"a colour that is not hexadecimal stops the launcher",
         [](const QString& p) { EditLines(p + kSettings, [](QStringList& l) { l[4] = "4.Top-Badge-Background-Color=6f00zz"; }); },
         Severity::Error, "settings", kSettings, 5, "'$00zz006f' is not a valid integer value"},
        {"a missing picture",
         [](const QString& p) { QFile::remove(p + kFiles + "left-panel.png"); },
         Severity::Error, "settings", kSettings, 2, "The picture \"left-panel.png\" of row 1 (Left-Panel-Background-PNG) is missing"},
        {"a picture that does not decode",
         [](const QString& p) { Write(p + kFiles + "bot-logo.png", "not a picture"); },
         Severity::Error, "settings", kFiles + "bot-logo.png", 0, "cannot be shown"},
        {"a bitmap that is a PNG",
         [](const QString& p) { Write(p + kFiles + "shop.bmp", PictureBytes("PNG")); },
         Severity::Error, "settings", kFiles + "shop.bmp", 0, "Bitmap image is not valid"},
        {"a button picture of 23 x 24",
         [](const QString& p) { Write(p + kFiles + "save.png", PictureBytes("PNG", 23, 24)); },
         Severity::Error, "settings", kFiles + "save.png", 0, "is 23 x 24: the launcher stops at start with \"Invalid image size\""},
        {"a button picture of two entries",
         [](const QString& p) { Write(p + kFiles + "back.png", PictureBytes("PNG", 48, 24)); },
         Severity::Error, "settings", kFiles + "back.png", 0, "it makes 2 button pictures"},
        {"a pipe where a button picture should be",
         [](const QString& p) { QFile::remove(p + kFiles + "open-pdf.png"); QCOMPARE(mkfifo(QFile::encodeName(p + kFiles + "open-pdf.png"), 0600), 0); },
         Severity::Error, "settings", kFiles + "open-pdf.png", 0, "It is not a regular file"},
        {"no translation for the package's language",
         [](const QString& p) {
             // Replaces the language file with one for language 1031, for which the finding
             // expects no section in the translations.
             EditLines(p + kFiles + "Language-Settings.ini", [](QStringList& l) { l = {"[Language]", "LanguageId=1031", "LanguageName=Deutsch", "LanguageCode=de"}; });
         },
         Severity::Error, "translations", kTranslations, 0, "There is no section [1031] for the package's language (Deutsch)"},
        {"a language number that is none",
         [](const QString& p) {
             // A leading plus sign, which the doctor must not take for the number 1065.
             EditLines(p + kFiles + "Language-Settings.ini", [](QStringList& l) { l = {"[Language]", "LanguageId=+1065"}; });
         },
         Severity::Error, "language", kFiles + "Language-Settings.ini", 0, "LanguageId \"+1065\" is not a number"},
        {"a section named by no number stops the launcher",
         [](const QString& p) { EditLines(p + kTranslations, [](QStringList& l) { l.append("[Deutsch]"); }); },
         Severity::Error, "translations", kTranslations, -1, "'Deutsch' is not a valid integer value"},
        {"a value without quotes loses its first and last characters",
         [](const QString& p) { EditLines(p + kTranslations, [](QStringList& l) { l[1] = "BotName=Qelto"; }); },
         Severity::Warning, "translations", kTranslations, 2, "The value of \"BotName\" is not in double quotes"},
        {"an identifier the launcher does not know",
         [](const QString& p) { EditLines(p + kTranslations, [](QStringList& l) { l.insert(1, "Botname=\"Qelto\""); }); },
         Severity::Warning, "translations", kTranslations, 2, "\"Botname\" is not one of the launcher's texts"},
        {"a font that is not one",
         [](const QString& p) { Write(p + kFiles + "font-en-lang.ttf", "not a font"); },
         Severity::Error, "font", kFiles + "font-en-lang.ttf", 0, "cannot be loaded"},
        {"a links file with a title on its last line",
         [](const QString& p) { Write(p + "Tutorials/links.txt", "Video: Intro\r\nhttps://www.zunvy.example/intro\r\nPDF: Guide\r\n"); },
         Severity::Warning, "tutorials", "Tutorials/links.txt", 3, "The title \"PDF: Guide\" is on the last line"},
        {"a links file whose title takes the next title as its link",
         [](const QString& p) { Write(p + "Tutorials/links.txt", "Video: Intro\r\nPDF: Guide\r\nhttps://www.zunvy.example/guide\r\n"); },
         Severity::Warning, "tutorials", "Tutorials/links.txt", 2, "which is \"PDF: Guide\", a title"},
        {"a links file of nine tutorials",
         [](const QString& p) {
             QByteArray links;
             for (int n = 1; n <= 9; ++n)
                 links += "Video " + QByteArray::number(n) + "\r\nhttps://www.zunvy.example/" + QByteArray::number(n) + "\r\n";
             Write(p + "Tutorials/links.txt", links);
         },
         Severity::Warning, "tutorials", "Tutorials/links.txt", 17, "the ones from line 17 on are not shown"},
        {"a usage note that is no address",
         [](const QString& p) { Write(p + "Bots/Example Bot/Usage.txt", "Read the guide first"); },
         Severity::Warning, "bots", "Bots/Example Bot/Usage.txt", 1, "is not a web address"},
        {"a major version that is no number",
         [](const QString& p) { Write(p + "package-major-version.txt", "one.0\r\n"); },
         Severity::Error, "versions", "package-major-version.txt", 0, "Version Check Problem 2"},
        {"a damaged update key",
         [](const QString& p) { Write(p + kFiles + "update-key.pub", "not a key\n"); },
         Severity::Error, "updates", kFiles + "update-key.pub", 1, "The update key is damaged"},
        {"an unsigned release where the package takes signed ones only",
         [](const QString& p) {
             // A valid public key, so the package takes signed releases only, and the unsigned
             // rules written next must be an error.
             Write(p + kFiles + "update-key.pub", MakeUpdateKeyPair().publicKey.toBase64() + "\n");
             Write(p + "update-rules.inf", WriteUpdateRules({1, QDate(2026, 12, 13), {}, {}, {}}));
         },
         Severity::Error, "updates", "update-rules.inf", 0, "The control file is not signed"},
        {"a signed release that lists a file the folder holds otherwise",
         [](const QString& p) {
             // A fresh key pair: the public half goes into the package and the secret half signs
             // the rules, so the signature itself checks out.
             const UpdateKeyPair keys = MakeUpdateKeyPair();
             Write(p + kFiles + "update-key.pub", keys.publicKey.toBase64() + "\n");
             // An entry for package-major-version.txt with made-up values, so the file in the
             // folder differs from what the rules list.
             const UpdateFile changed{"package-major-version.txt", "package-major-version.txt", 5, QByteArray(32, 'x')};
             Write(p + "update-rules.inf", SignUpdateRules(WriteUpdateRules({1, QDate(2026, 12, 13), {changed}, {}, {}}), keys.secretKey));
         },
         Severity::Warning, "updates", "package-major-version.txt", 0, "differs from what the control file lists"},
        {"a broken link to the launcher",
         [](const QString& p) { QFile::remove(p + "Lumora"); QFile::link(p + "nowhere/Lumora", p + "Lumora"); },
         Severity::Error, "launcher", "Lumora", 0, "The link to the launcher is broken"},
        {"no bots folder",
         [](const QString& p) { QDir(p + "Bots").removeRecursively(); },
         Severity::Error, "layout", QString(), 0, "This is no package"},
    };
    return packages;
}

QString Describe(const DoctorReport& report)
{
    // Puts the whole report into failure messages, so a failed check shows every finding.
    return FormatReportText(report);
}

} // namespace

class DoctorTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init() before each test; the previous folder is removed with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A new package made from the template, linked to the build's launcher.
    QString newPackage(const QString& name = QStringLiteral("My Bots"))
    {
        const QString package = m_dir->filePath(name);
        // PACKAGE_TEMPLATE and LUMORA_BINARY come from the build; the package's "Lumora" link
        // points at that binary.
        MakeNewPackage(name, package, PACKAGE_TEMPLATE, LUMORA_BINARY);
        // The trailing '/' lets callers append kFiles and other relative paths directly.
        return package + '/';
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void demoPackageIsClean()
    {
        // The demo package must pass without a single error or warning.
        const DoctorReport report = ExaminePackage(DEMO_PACKAGE);
        QVERIFY2(report.count(Severity::Error) == 0 && report.count(Severity::Warning) == 0, qPrintable(Describe(report)));
        QCOMPARE(report.exitStatus(), 0);
    }

    // What the launcher will use is told too: the bots in the side bar's order, the
    // account bot, the engines, the folders that are no bots.
    void catalogueIsDescribed()
    {
        const QString package = m_dir->filePath("Described");
        QVERIFY(QDir().mkpath(package));
        for (const QString& entry : QDir(DEMO_PACKAGE).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(QFile::link(DEMO_PACKAGE "/" + entry, package + '/' + entry) || entry == "Bots");
        QVERIFY(QFile::remove(package + "/Bots"));
        // A real Bots folder, so a folder can be added to it without touching the demo package.
        QVERIFY(QDir().mkpath(package + "/Bots/Notes"));
        for (const QString& entry : QDir(DEMO_PACKAGE "/Bots").entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(QFile::link(DEMO_PACKAGE "/Bots/" + entry, package + "/Bots/" + entry));
        // Gives Notes a file that is neither a script nor a workbook, so the doctor must call it
        // no bot.
        WritePackage(package, {"Bots/Notes/ideas.txt"});

        // The folders' order is the file system's listing order, but for the account bot,
        // which comes first.
        QStringList bots;
        QString sideBar;
        // Only the "bots" topic is of interest; the side bar's line is kept apart because its
        // order is checked differently from the rest.
        for (const Finding& finding : ExaminePackage(package).findings) {
            if (finding.topic != "bots")
                continue;
            if (finding.message.startsWith("Bots in the side bar's order: "))
                sideBar = finding.message;
            else
                bots.append(finding.message + " | " + finding.file);
        }
        // Only the first place is fixed, so the other bots are just looked for anywhere in the
        // line.
        QVERIFY2(sideBar.startsWith("Bots in the side bar's order: \"Instagram_Account\", "), qPrintable(sideBar));
        for (const char* bot : {"\"Price Watcher\"", "\"Invoice Collector\"", "\"Daily Report\"", "\"Budget Planner\""})
            QVERIFY2(sideBar.contains(bot), qPrintable(sideBar));
        // Sorted, so the comparison does not depend on the order of the findings.
        bots.sort();
        QCOMPARE(bots, (QStringList{
            "Account bot, listed first | Bots/Instagram_Account",
            "Engine of the bots folder's own script \"Daily Report.zbs\" | Bots/Daily Report Engine.exe",
            "Engine of the other scripts | Bots/Zunvy Engine.exe",
            "Not a bot: it holds no script (.zbs) or workbook (.xlsx) directly | Bots/Notes",
            "Usage note: the help button opens https://www.zunvy.example/en/bots/invoice-collector?from=ui | Bots/Invoice Collector/Usage.txt",
        }));
    }

    // A new package passes, with the two warnings of what each maker brings: the bot
    // engine and the update key.
    void newPackagePassesAndNamesItself()
    {
        // A name with non-ASCII letters, a space and a digit, to check how it reaches each file.
        const QString package = newPackage(QStringLiteral("Ürün Botları 2"));
        const DoctorReport report = ExaminePackage(package);
        QVERIFY2(report.exitStatus() == 0, qPrintable(Describe(report)));
        QStringList warnings;
        for (const Finding& finding : report.findings) {
            if (finding.severity == Severity::Warning)
                warnings.append(finding.topic);
        }
        // Exactly two warnings, in this order, and no other.
        QCOMPARE(warnings, (QStringList{"bots", "updates"}));
        // The translations keep the name exactly as given, under section 1065.
        QCOMPARE(ParseTranslations(ReadAll(package + kTranslations)).value(1065).value("BotName"), "Ürün Botları 2");
        // Row 40 of the settings holds the name lowercased, with the space turned into an
        // underscore.
        QVERIFY(SplitLines(DecodeText(ReadAll(package + kSettings))).contains("40.Product-Name=ürün_botları_2"));
        // The link must point at the build's launcher by its absolute path.
        QCOMPARE(QFileInfo(package + "Lumora").symLinkTarget(), QFileInfo(LUMORA_BINARY).absoluteFilePath());
    }

    void newPackageRefusesWhatItCannotMake_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing"); // entries in the target folder beforehand
        QTest::newRow("a folder that holds files") << "My Bots" << QStringList{"notes.txt"};
        // The marker "-" asks for a plain file at the target instead of a folder.
        QTest::newRow("a file") << "My Bots" << QStringList{"-"};
        // A name of one space, which must count as empty.
        QTest::newRow("an empty name") << " " << QStringList{};
        QTest::newRow("a name of two lines") << "My\nBots" << QStringList{};
    }

    void newPackageRefusesWhatItCannotMake()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        const QString target = m_dir->filePath("target");
        if (existing == QStringList{"-"})
            Write(target, "a file");
        else if (!existing.isEmpty())
            WritePackage(target, existing);
        // Listed before and after, so a refused package must leave nothing behind, not even a
        // partial folder.
        const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY_THROWS_EXCEPTION(LumoraError, MakeNewPackage(name, target, PACKAGE_TEMPLATE, LUMORA_BINARY));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void brokenPackagesAreReported_data()
    {
        QTest::addColumn<int>("index");
        // One row per table entry, carrying only its index, as the entries hold functions that do
        // not go into test data.
        for (int index = 0; index < BrokenPackages().size(); ++index)
            QTest::newRow(BrokenPackages()[index].name) << index;
    }

    void brokenPackagesAreReported()
    {
        QFETCH(int, index);
        const BrokenPackage& broken = BrokenPackages()[index];
        // Each row breaks a fresh package, so one row's change never reaches another.
        const QString package = newPackage();
        broken.breakIt(package);
        const DoctorReport report = ExaminePackage(package);
        const bool found = std::any_of(report.findings.cbegin(), report.findings.cend(), [&](const Finding& finding) {
            // Severity, topic, file and line are compared exactly, and the message only has to
            // contain `says`.
            return finding.severity == broken.severity && finding.topic == broken.topic && finding.file == broken.file
                && (broken.line < 0 || finding.line == broken.line) && finding.message.contains(broken.says);
        });
        QVERIFY2(found, qPrintable(Describe(report)));
        // Errors make the status 1; warnings alone leave it 0.
        QCOMPARE(report.exitStatus(), broken.severity == Severity::Error ? 1 : 0);
    }

    // The tool's exit status and its JSON, as scripts use them.
    void toolReportsByExitStatus_data()
    {
        QTest::addColumn<QString>("package"); // "new", "broken" or a folder that is none
        QTest::addColumn<int>("status");
        QTest::newRow("clean") << "new" << 0;
        QTest::newRow("errors") << "broken" << 1;
        QTest::newRow("no such folder") << "missing" << 2;
    }

    void toolReportsByExitStatus()
    {
        QFETCH(QString, package);
        QFETCH(int, status);
        // "missing" is never created, so the tool gets a path that does not exist.
        QString folder = m_dir->filePath(package);
        if (package != "missing")
            folder = newPackage();
        if (package == "broken")
            QFile::remove(folder + kFiles + "save.png");
        QProcess doctor;
        doctor.start(LUMORA_DOCTOR, {"--json", folder});
        QVERIFY(doctor.waitForFinished(60000));
        QCOMPARE(doctor.exitCode(), status);
        // Exit status 2 means no package was examined, so the JSON is not checked.
        if (status == 2)
            return;
        const QJsonObject json = QJsonDocument::fromJson(doctor.readAllStandardOutput()).object();
        // For these two rows the error count equals the exit status: none for the clean package,
        // one for the broken one.
        QCOMPARE(json["errors"].toInt(), status);
        // The JSON names the package with the path exactly as it was passed, trailing '/'
        // included.
        QCOMPARE(json["package"].toString(), folder);
        const QJsonArray findings = json["findings"].toArray();
        QVERIFY(!findings.isEmpty());
        if (status == 1)
            QVERIFY(std::any_of(findings.begin(), findings.end(), [](const QJsonValue& finding) {
                return finding["severity"] == "error" && finding["file"] == kSettings && finding["line"] == 28;
            }));
    }

    // What the doctor passes, the launcher starts on: a package made with --new, started
    // through its link, creates its window from the package.
    void launcherStartsOnANewPackage()
    {
        QProcess doctor;
        const QString package = m_dir->filePath("Started Bots");
        // The tool's --new option makes the package, instead of MakeNewPackage() in this process.
        doctor.start(LUMORA_DOCTOR, {"--new", "Started Bots", package});
        QVERIFY(doctor.waitForFinished(60000));
        QCOMPARE(doctor.exitCode(), 0);

        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the launcher's configuration inside the temporary folder, away from the user's
        // own.
        environment.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
        // Turns off leak detection in builds with AddressSanitizer, as the launcher is killed at
        // the end.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        launcher.setProcessEnvironment(environment);
        // Started through the package's link, so the launcher has to find the package from the
        // path it was invoked by.
        launcher.start(package + "/Lumora", {"-Debug"});
        QVERIFY(launcher.waitForStarted());
        // Waits up to a minute for the launcher's debug log to show that its window was set up.
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(package + "/Debug-0.log").contains("OnCreate -> After Set Components"), 60000);
        // The log must name the package's own example bot folder, so the launcher read this
        // package and no other.
        QVERIFY(ReadAll(package + "/Debug-0.log").contains("g_OtherFolders0=" + package.toUtf8() + "/Bots/Example Bot"));
        // The launcher does not end by itself, so it is killed once the log shows what was needed.
        launcher.kill();
        launcher.waitForFinished();
    }
};

QTEST_MAIN(DoctorTest)
#include "tst_doctor.moc"
