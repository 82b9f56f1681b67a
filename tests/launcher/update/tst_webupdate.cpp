// The update component: control files and their signatures, the installation that is
// wholly old or wholly new whenever it is interrupted, and updates from a loopback
// server, with everything it must refuse leaving the package untouched.
#include "doubles/ScriptedClock.h"
#include "support/FixturePackage.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawHttpServer.h"
#include "support/SmallDisk.h"

#include "launcher/update/UpdateInstaller.h"
#include "launcher/update/UpdateRules.h"
#include "launcher/update/WebUpdate.h"
#include "platform/HttpClient.h"
#include "platform/RegistryStore.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// Returns the raw 32-byte digest, not hex text, which is the form RulesOf stores in each file
// entry so that the published hash matches the served content.
QByteArray Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Every file and folder below `root` with its content, folders as "folder", links as
// "-> target" (never followed).
QMap<QString, QByteArray> Snapshot(const QString& root)
{
    // Keys are paths relative to the root, so two snapshots of the same tree compare equal with
    // QCOMPARE even when taken at different moments.
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included so that dot-folders such as the staging folder, and
    // fifos, show up. Without the FollowSymlinks flag, QDirIterator does not descend into linked
    // folders, so a link to a folder outside is recorded but its contents are not.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString path = QDir(root).relativeFilePath(file.filePath());
        // A link is recorded by its target, so replacing a file with a link, or pointing a link
        // elsewhere, changes the snapshot even when the content read through it would be the same.
        files.insert(path, file.isSymLink() ? "-> " + file.symLinkTarget().toUtf8()
                           : file.isDir()   ? QByteArray("folder")
                                            : ReadAll(file.filePath()));
    }
    return files;
}

// A release served by a loopback server: its files and its control file.
struct ServedRelease {
    // The release number published in the control file; tests that need a particular one set it in
    // the initializer.
    qint64 release = 2;
    // The position in this list becomes the file's download address, so reordering entries changes
    // which server path serves which content.
    QList<std::pair<QString, QByteArray>> files; // path in the package, content
};

// Builds unsigned rules for a release. Callers may alter a copy before writing it, so the
// published size and hash still describe the content as first given.
UpdateRules RulesOf(const ServedRelease& served)
{
    // The date is fixed; the last three members are left empty and only `files` is filled below.
    UpdateRules rules{served.release, QDate(2026, 12, 13), {}, {}, {}};
    for (int n = 0; n < served.files.size(); ++n) {
        const auto& [path, content] = served.files[n];
        // Entry n gets the address "files/n" together with its size and digest. For example, the
        // second file gets "files/1", which Serve answers at "/update/files/1".
        rules.files.append({path, QStringLiteral("files/%1").arg(n), content.size(), Sha256(content)});
    }
    return rules;
}

void Serve(LoopbackHttpServer& server, const ServedRelease& served, const QByteArray& controlFile)
{
    // Answered at the same path that component() sets as the update URL, so the component finds
    // the control file there.
    server.answer("/update/update-rules.inf", {200, controlFile});
    for (int n = 0; n < served.files.size(); ++n)
        server.answer("/update/files/" + QByteArray::number(n), {200, served.files[n].second, "application/octet-stream"});
}

} // namespace

// The update component under test, with a fresh package, registry, clock and lazily built
// WebUpdate for each test function; the loopback server, HTTP client and key pair live as long as
// the test object.
class TestWebUpdate : public QObject {
    Q_OBJECT

private slots:
    // Called by QtTest before each test function; it resets all per-test state so no test sees
    // another's package or registry.
    void init();

    // Each `_data` slot fills the rows that QtTest feeds, one at a time, to the slot of the same
    // name without the suffix.
    void readsControlFiles_data();
    void readsControlFiles();
    void safePaths_data();
    void safePaths();
    void addressesAllowed_data();
    void addressesAllowed();
    void signatures();

    void refusesLinksLeadingOutside();
    void refusesPathsThatAreNoFiles();
    void recoveryStaysInsideThePackage_data();
    void recoveryStaysInsideThePackage();
    void stagingStaysInsideThePackage();
    void killedInstallationIsWhollyOldOrNew();

    void downloadsStreamAndCancel();
    void updatesFromServer();
    void fullDiskLeavesThePackageAsItWas();
    void refusesUntrustedUpdates_data();
    void refusesUntrustedUpdates();
    void logIsPlainLinesInThePackage();

private:
    // Builds the WebUpdate on first use, so a test can prepare the package, registry and server
    // first.
    WebUpdate& component();

    // Replaced in init; the previous temporary folder and everything in it is removed when it is
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Always ends with '/', so package paths are formed by plain concatenation;
    // fullDiskLeavesThePackageAsItWas moves it onto a small disk.
    QString m_package;
    LoopbackHttpServer m_server;
    CurlHttpClient m_http;
    // Backed by a JSON file inside the temporary folder, so each test starts with an empty
    // registry.
    std::unique_ptr<RegistryStore> m_registry;
    std::unique_ptr<ScriptedClock> m_clock;
    // Holds references to the registry and clock, so it is reset in init together with them.
    std::unique_ptr<WebUpdate> m_update;
    // Made once per test object and shared by every test; signatures also makes other pairs to
    // show that a foreign key is refused.
    UpdateKeyPair m_keys = MakeUpdateKeyPair();
};

void TestWebUpdate::init()
{
    // The assignment destroys the previous QTemporaryDir, removing the previous test's package.
    m_dir = std::make_unique<QTemporaryDir>();
    // The trailing slash is what lets every other path in the tests be appended directly.
    m_package = m_dir->filePath(QStringLiteral("Package/"));
    // Both files hold "old", which later tests compare against to tell an old file from a new one.
    WritePackage(m_package, {QStringLiteral("Bots/Bot A/Bot A.zbs"), QStringLiteral("Bots/Bot A/Usage.txt")}, "old");
    m_registry = std::make_unique<RegistryStore>(m_dir->filePath(QStringLiteral("registry.json")));
    // A single scripted time, which updatesFromServer expects to see in lastUpdate's text.
    m_clock = std::make_unique<ScriptedClock>(QList<QDateTime>{QDateTime(QDate(2026, 12, 13), QTime(9, 5))}, 0);
    // Dropped so that component() builds a new WebUpdate on the registry and clock just made,
    // instead of one bound to the replaced ones.
    m_update.reset();
}

WebUpdate& TestWebUpdate::component()
{
    // The settings are applied only on first construction; a test that changes m_package must do
    // so before its first call.
    if (!m_update) {
        m_update = std::make_unique<WebUpdate>(m_http, *m_registry, *m_clock);
        m_update->url = m_server.url(QStringLiteral("/update/update-rules.inf"));
        m_update->packageFolder = m_package;
        // The public key file lies inside the package, so writing "Bots/update-key.pub" there is
        // what makes signatures required; without it, unsigned control files are read (see the
        // "bots" row).
        m_update->publicKeyFile = m_package + QStringLiteral("Bots/update-key.pub");
        // The replayed row of refusesUntrustedUpdates writes the highest seen release under this
        // key plus "\UpdateRelease".
        m_update->lastEntryKey = QStringLiteral("SOFTWARE\\Zunvy\\Test");
        // The log lies in the temporary folder beside the package, so package snapshots never
        // include it.
        m_update->logFileName = m_dir->filePath(QStringLiteral("Update.log"));
    }
    return *m_update;
}

void TestWebUpdate::readsControlFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // a part of the error; empty when it reads

    const QByteArray head = "lumora-update-rules 1\nrelease 3\ndate 2026-12-13\n";
    // 64 hex characters, the text length of a SHA-256 digest.
    const QByteArray sha = QByteArray(64, 'a');
    // Leading comment, CR LF endings and a blank line must all be accepted; the percent-escape in
    // the address must be kept as written, as the checks in readsControlFiles show.
    QTest::newRow("files with blanks, CR LF, comments")
        << QByteArray("# made by hand\r\nlumora-update-rules 1\r\nrelease 3\r\n\r\ndate 2026-12-13\r\nfile 5 " + sha
                      + " files/a%20b.zbs Bots/Bot A/Bot A.zbs\r\n") << "";
    QTest::newRow("no files") << head << "";
    // Expected errors are substrings of the message, so a row only pins down the part that
    // matters.
    QTest::newRow("no format line") << QByteArray("release 3\n") << "line 1: not a control file";
    QTest::newRow("other format") << QByteArray("lumora-update-rules 2\n") << "line 1";
    QTest::newRow("release missing") << QByteArray("lumora-update-rules 1\ndate 2026-12-13\n") << "missing";
    QTest::newRow("release twice") << head + "release 4\n" << "line 4: the release";
    QTest::newRow("release 0") << QByteArray("lumora-update-rules 1\nrelease 0\n") << "line 2";
    // One more than the largest signed 32-bit value, so the release must fit in 32 bits.
    QTest::newRow("release beyond 32 bits") << QByteArray("lumora-update-rules 1\nrelease 2147483648\n") << "line 2";
    QTest::newRow("bad date") << QByteArray("lumora-update-rules 1\nrelease 3\ndate 13/12/2026\n") << "line 3: the date";
    QTest::newRow("short hash") << head + "file 5 abc files/a a\n" << "line 4: a file";
    QTest::newRow("negative size") << head + "file -5 " + sha + " files/a a\n" << "line 4";
    QTest::newRow("no path") << head + "file 5 " + sha + " files/a\n" << "line 4";
    QTest::newRow("path outside") << head + "file 5 " + sha + " files/a ../a\n" << "not a path inside";
    QTest::newRow("path twice") << head + "file 5 " + sha + " x a\nfile 5 " + sha + " y a\n" << "line 5: \"a\" is listed twice";
    // Both orders of a file and a folder sharing a path are refused, at whichever line completes
    // the conflict.
    QTest::newRow("a file and its folder")
        << head + "file 5 " + sha + " x a\nfile 5 " + sha + " y a/b\n" << "line 5: \"a\" is listed as a file and as a folder";
    QTest::newRow("a folder and its file")
        << head + "file 5 " + sha + " x a/b/c\nfile 5 " + sha + " y a/b\n" << "line 5: \"a/b\" is listed as a file and as a folder";
    QTest::newRow("unknown line") << head + "delete a\n" << "line 4: unknown";
    // Once a signature line is read, any later line is refused.
    QTest::newRow("line after the signature")
        << head + "signature " + QByteArray(64, 'x').toBase64() + "\nfile 5 " + sha + " x a\n" << "line 5: nothing may follow";
    // A Base64 value too short for a signature is refused on its own line.
    QTest::newRow("short signature") << head + "signature AAAA\n" << "line 4: the signature";
}

void TestWebUpdate::readsControlFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QString found;
    const std::optional<UpdateRules> rules = ReadUpdateRules(text, found);
    // Reading succeeds exactly when no error is expected.
    QCOMPARE(rules.has_value(), error.isEmpty());
    // For rows that read, the expected part is empty and every message contains it.
    QVERIFY2(found.contains(error), qPrintable(found));
    // Only the first row lists a file; its values are checked and then written out and read again.
    if (rules && !rules->files.isEmpty()) {
        QCOMPARE(rules->release, 3);
        QCOMPARE(rules->files[0].path, QStringLiteral("Bots/Bot A/Bot A.zbs"));
        QCOMPARE(rules->files[0].address, QStringLiteral("files/a%20b.zbs"));
        QCOMPARE(rules->files[0].size, 5);
        // What is written reads back as it was.
        QString again;
        // Round trip through the writer: the hash and date must survive unchanged.
        const std::optional<UpdateRules> reread = ReadUpdateRules(WriteUpdateRules(*rules), again);
        QVERIFY(reread);
        QCOMPARE(reread->files[0].sha256, rules->files[0].sha256);
        QCOMPARE(reread->date, rules->date);
    }
}

void TestWebUpdate::safePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    // Safe means relative, every part non-empty and neither "." nor "..", no backslash and no
    // control character; dots inside a name are allowed.
    QTest::newRow("plain") << "Bots/Bot A/Bot A.zbs" << true;
    QTest::newRow("dots in a name") << "Bots/..hidden/a..b" << true;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("parent") << "Bots/../../x" << false;
    QTest::newRow("current") << "./x" << false;
    QTest::newRow("empty part") << "Bots//x" << false;
    QTest::newRow("trailing slash") << "Bots/" << false;
    QTest::newRow("backslash") << "..\\x" << false;
    QTest::newRow("control character") << "a\nb" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebUpdate::safePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(SafeRelativePath(path), safe);
}

// Files come over https, or over plain http from the machine itself only.
void TestWebUpdate::addressesAllowed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    // Any https address is allowed, whatever the host.
    QTest::newRow("https") << "https://www.example.com/update-rules.md" << true;
    QTest::newRow("http elsewhere") << "http://www.example.com/x" << false;
    QTest::newRow("localhost") << "http://LocalHost:8765/x" << true;
    QTest::newRow("loopback") << "http://127.0.0.1:8765/x" << true;
    QTest::newRow("loopback network") << "http://127.1.2.3/x" << true;
    QTest::newRow("next to loopback") << "http://128.0.0.1/x" << false;
    // A host name that merely begins like a loopback address is refused, so the host must parse as
    // an address.
    QTest::newRow("name starting like loopback") << "http://127.0.0.1.example.com/x" << false;
    QTest::newRow("IPv6 loopback") << "http://[::1]:8765/x" << true;
    // An IPv4 loopback address mapped into IPv6 counts as loopback.
    QTest::newRow("IPv4 loopback in IPv6") << "http://[::ffff:127.0.0.1]/x" << true;
    QTest::newRow("other IPv6") << "http://[::2]/x" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1/x" << false;
    // An address with no host is refused even though its scheme is http.
    QTest::newRow("no host") << "http:///x" << false;
    QTest::newRow("not an address") << "http://exa mple.com/x" << false;
}

void TestWebUpdate::addressesAllowed()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(WebUpdate::AddressAllowed(QUrl(address)), allowed);
}

void TestWebUpdate::signatures()
{
    // Release 5 with one file entry whose digest is 32 bytes.
    const QByteArray text = WriteUpdateRules({5, QDate(2026, 1, 2), {{"a", "x", 1, QByteArray(32, 'a')}}, {}, {}});
    // A control file that fails to read yields default rules, which must then fail to verify, so
    // every case below needs only one verify call.
    const auto read = [](const QByteArray& bytes) {
        QString error;
        const std::optional<UpdateRules> rules = ReadUpdateRules(bytes, error);
        return rules.value_or(UpdateRules{});
    };
    const QByteArray signedText = SignUpdateRules(text, m_keys.secretKey);
    QVERIFY(VerifyUpdateRules(read(signedText), m_keys.publicKey));
    // A fresh key pair stands for any other signer.
    QVERIFY(!VerifyUpdateRules(read(signedText), MakeUpdateKeyPair().publicKey));
    QVERIFY(!VerifyUpdateRules(read(text), m_keys.publicKey));
    QByteArray tampered = signedText;
    // Changing the release after signing breaks verification, so the signature covers the release
    // line.
    tampered.replace("release 5", "release 6");
    QVERIFY(!VerifyUpdateRules(read(tampered), m_keys.publicKey));
    // A key file holds the key in Base64 on its first line.
    QCOMPARE(ReadKeyFile(m_keys.publicKey.toBase64() + "\nmade 2026\n", 32), m_keys.publicKey);
    QVERIFY(ReadKeyFile("not a key", 32).isEmpty());
}

void TestWebUpdate::refusesLinksLeadingOutside()
{
    const QString outside = m_dir->filePath(QStringLiteral("outside/"));
    WritePackage(outside, {QStringLiteral("secret.txt")}, "secret");
    // A folder link, a file link leading outside and a link staying inside the package show that
    // checks are made on where each path leads.
    QVERIFY(QFile::link(outside, m_package + QStringLiteral("Bots/out")));
    QVERIFY(QFile::link(outside + QStringLiteral("secret.txt"), m_package + QStringLiteral("Bots/secret.txt")));
    QVERIFY(QFile::link(m_package + QStringLiteral("Bots/Bot A"), m_package + QStringLiteral("Bots/inside")));
    const UpdateInstaller installer(m_package);
    QString error;
    QVERIFY(!installer.mayWrite(QStringLiteral("Bots/out/secret.txt"), error));
    // A path that does not exist yet is still refused when one of its folders is a link leading
    // outside.
    QVERIFY(!installer.mayWrite(QStringLiteral("Bots/out/new/file.txt"), error));
    QVERIFY(!installer.mayWrite(QStringLiteral("Bots/secret.txt"), error));
    // Only the last call's error is checked: a file link leading outside.
    QVERIFY(error.contains(QStringLiteral("leads outside")));
    // The staging folder may never be written by a release, even though it lies inside the
    // package.
    QVERIFY(!installer.mayWrite(QStringLiteral(".lumora-update/journal"), error));
    // A link within the package is followed and allowed.
    QVERIFY(installer.mayWrite(QStringLiteral("Bots/inside/Bot A.zbs"), error));
    // Folders that do not exist yet may be created.
    QVERIFY(installer.mayWrite(QStringLiteral("Bots/New Bot/new.zbs"), error));
}

// A file only ever replaces a file: a path that names a folder, or lies in a file, is
// refused before anything is written.
void TestWebUpdate::refusesPathsThatAreNoFiles()
{
    // A fifo is neither file nor folder; it must be refused just like folders.
    QVERIFY(::mkfifo(QFile::encodeName(m_package + QStringLiteral("Bots/fifo")).constData(), 0600) == 0);
    const UpdateInstaller installer(m_package);
    QString error;
    for (const QString& path : {QStringLiteral("Bots"), QStringLiteral("Bots/Bot A"), QStringLiteral("Bots/fifo")}) {
        QVERIFY2(!installer.mayWrite(path, error), qPrintable(path));
        QVERIFY2(error.contains(QStringLiteral("which only a file may replace")), qPrintable(error));
    }
    // A path through an existing file is refused with a message naming the file.
    QVERIFY(!installer.mayWrite(QStringLiteral("Bots/Bot A/Usage.txt/x.zbs"), error));
    QVERIFY2(error.contains(QStringLiteral("\"Bots/Bot A/Usage.txt\", which is not a folder")), qPrintable(error));
    // A link into the staging folder leads where no release may write.
    QVERIFY(QDir().mkpath(m_package + UpdateInstaller::StagingFolderName()));
    // The link makes the staging folder reachable under a permitted-looking path.
    QVERIFY(QFile::link(m_package + UpdateInstaller::StagingFolderName(), m_package + QStringLiteral("Bots/staging")));
    QVERIFY(!installer.mayWrite(QStringLiteral("Bots/staging/journal"), error));
    // Refusals leave no state behind: an ordinary file is still allowed afterwards.
    QVERIFY(installer.mayWrite(QStringLiteral("Bots/Bot A/Usage.txt"), error));
}

// What the start-up recovery finds in a package's staging folder, each entry "path =
// content" (a file), "path/" (a folder) or "path -> target" (a link; "$OUT" is a folder
// outside the package). Whatever it finds, nothing outside the package changes and a
// staging folder the installer did not make is set aside untouched.
void TestWebUpdate::recoveryStaysInsideThePackage_data()
{
    QTest::addColumn<QStringList>("staging");
    // Stored as int so the column needs no metatype for the Recovery enum.
    QTest::addColumn<int>("recovery");
    using R = UpdateInstaller::Recovery;
    // A journal header line; each row appends the entries it needs after it, and "folder path"
    // entries name folders the installation made.
    const QString journal = QStringLiteral(".lumora-update/journal = lumora-update-journal 2\n");
    QTest::newRow("staging folder links outside")
        << QStringList{".lumora-update -> $OUT"} << int(R::SetAside);
    QTest::newRow("staging folder links to the package's parent")
        << QStringList{".lumora-update -> .."} << int(R::SetAside);
    QTest::newRow("staging folder is a file") << QStringList{".lumora-update = x"} << int(R::SetAside);
    QTest::newRow("journal links outside")
        << QStringList{".lumora-update/journal -> $OUT/a"} << int(R::SetAside);
    QTest::newRow("old links outside")
        << QStringList{".lumora-update/old -> $OUT", journal + "0 1 Bots/Bot A/Bot A.zbs\n"} << int(R::SetAside);
    QTest::newRow("new links outside") << QStringList{".lumora-update/new -> $OUT"} << int(R::SetAside);
    QTest::newRow("journal paths through a link outside")
        << QStringList{"Bots/out -> $OUT", ".lumora-update/old/1 = evil",
                       journal + "0 0 Bots/out/a\n1 1 Bots/out/.bashrc\n"} << int(R::SetAside);
    QTest::newRow("journal path is a link outside")
        << QStringList{"Bots/a -> $OUT/a", journal + "0 0 Bots/a\n"} << int(R::SetAside);
    QTest::newRow("journal folder through a link outside")
        << QStringList{"Bots/out -> $OUT", journal + "folder Bots/out/sub\n"} << int(R::SetAside);
    QTest::newRow("journal path names a folder")
        << QStringList{".lumora-update/old/0 = evil", journal + "0 1 Bots/Bot A\n"} << int(R::SetAside);
    QTest::newRow("journal path lies in a file")
        << QStringList{journal + "0 0 Bots/Bot A/Usage.txt/x\n"} << int(R::SetAside);
    QTest::newRow("journal path with ..")
        << QStringList{journal + "0 0 Bots/../../a\n"} << int(R::SetAside);
    QTest::newRow("journal of garbage") << QStringList{".lumora-update/journal = \x7f\x01"} << int(R::SetAside);
    // Needs root to give the folder away; otherwise the row is skipped.
    QTest::newRow("staging folder of another user")
        << QStringList{".lumora-update/old/0 = evil", journal + "0 1 Bots/Bot A/Bot A.zbs\n", "owner .lumora-update"}
        << int(R::SetAside);
    QTest::newRow("journal is a folder") << QStringList{".lumora-update/journal/"} << int(R::SetAside);
    // The installer's own folders: links inside them are removed, never followed.
    QTest::newRow("downloads with links outside")
        << QStringList{".lumora-update/new/0 -> $OUT/a", ".lumora-update/new/1 -> $OUT", ".lumora-update/new/2/x -> $OUT"}
        << int(R::Nothing);
    // An empty committed marker means the installation is finished, even though old/0 now links
    // outside.
    QTest::newRow("committed, with links outside")
        << QStringList{".lumora-update/committed = ", ".lumora-update/old/0 -> $OUT",
                       journal + "0 1 Bots/Bot A/Bot A.zbs\n"} << int(R::Finished);
    // Rolled back: the file it replaced is back, the one it added and the folders it made
    // are gone, and a folder it made that now holds something else is kept.
    QTest::newRow("rolled back with the folders it made")
        << QStringList{"Bots/Bot A/Bot A.zbs = new", ".lumora-update/old/0 = old", "Bots/New/Sub/new.zbs = new",
                       "Bots/Kept/other.txt = the user's",
                       journal + "folder Bots/New\nfolder Bots/New/Sub\nfolder Bots/Kept\n"
                                 "0 1 Bots/Bot A/Bot A.zbs\n1 0 Bots/New/Sub/new.zbs\n"}
        << int(R::RolledBack);
}

void TestWebUpdate::recoveryStaysInsideThePackage()
{
    QFETCH(QStringList, staging);
    QFETCH(int, recovery);
    const QString outside = m_dir->filePath(QStringLiteral("outside/"));
    // Files outside the package that links in the rows point at; none may change.
    WritePackage(outside, {QStringLiteral("a"), QStringLiteral("sub/b")}, "kept");
    const QMap<QString, QByteArray> outsideBefore = Snapshot(outside);
    // Taken before staging, so the RolledBack case can compare against the untouched package.
    const QMap<QString, QByteArray> packageBefore = Snapshot(m_package);
    for (const QString& entry : staging) {
        if (entry.contains(QStringLiteral(" -> "))) {
            // The link itself is made inside the package at the given path, with parent folders
            // created first.
            const QString path = m_package + entry.section(QStringLiteral(" -> "), 0, 0);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // "$OUT" becomes the outside folder without its trailing slash, so "$OUT/a" turns into
            // the outside folder plus "/a"; targets such as ".." stay relative.
            QVERIFY(QFile::link(entry.section(QStringLiteral(" -> "), 1).replace(QStringLiteral("$OUT"), outside.chopped(1)), path));
        } else if (entry.startsWith(QStringLiteral("owner "))) {
            if (::geteuid() != 0)
                QSKIP("Giving a folder to another user needs root");
            // Gives the folder to another user, so recovery sees a staging folder it did not make.
            QVERIFY(::chown(QFile::encodeName(m_package + entry.mid(6)).constData(), 65534, 65534) == 0);
        } else if (entry.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(m_package + entry));
        } else {
            // Everything after the first " = " is the content, so multi-line journals and the
            // empty committed marker both work.
            WritePackage(m_package, {entry.section(QStringLiteral(" = "), 0, 0)}, entry.section(QStringLiteral(" = "), 1).toUtf8());
        }
    }
    // Drops the staging folder and whatever lies below it, so only the rest of the package is
    // compared.
    const auto withoutStaging = [](const QMap<QString, QByteArray>& files) {
        QMap<QString, QByteArray> kept;
        for (auto file = files.begin(); file != files.end(); ++file) {
            if (!file.key().startsWith(UpdateInstaller::StagingFolderName()))
                kept.insert(file.key(), file.value());
        }
        return kept;
    };
    // The package as staged, which SetAside, Nothing and Finished must all leave unchanged outside
    // the staging folder.
    const QMap<QString, QByteArray> packageStaged = withoutStaging(Snapshot(m_package));

    QString message;
    QCOMPARE(int(UpdateInstaller(m_package).recover(message)), recovery);
    // Outside files must be unchanged in every row, whatever the outcome.
    QCOMPARE(Snapshot(outside), outsideBefore);
    // The second check also catches a dangling link, which QFileInfo::exists reports as absent.
    QVERIFY(!QFileInfo::exists(m_package + UpdateInstaller::StagingFolderName())
            && !QFileInfo(m_package + UpdateInstaller::StagingFolderName()).isSymLink());
    const QStringList setAside = QDir(m_package).entryList({QStringLiteral(".lumora-update.damaged-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    if (recovery == int(UpdateInstaller::Recovery::SetAside)) {
        QCOMPARE(setAside.size(), 1);
        // The message must name the set-aside folder and say that nothing else was changed.
        QVERIFY2(message.contains(setAside[0]) && message.contains(QStringLiteral("nothing else was changed")), qPrintable(message));
        QCOMPARE(withoutStaging(Snapshot(m_package)), packageStaged);
    } else if (recovery == int(UpdateInstaller::Recovery::RolledBack)) {
        QVERIFY(setAside.isEmpty());
        // Rollback restores "old" in Bot A.zbs and removes the new file and made folders, leaving
        // only the user's folder and file added to the original package.
        QMap<QString, QByteArray> expected = packageBefore;
        expected.insert(QStringLiteral("Bots/Kept"), "folder");
        expected.insert(QStringLiteral("Bots/Kept/other.txt"), "the user's");
        QCOMPARE(Snapshot(m_package), expected);
    } else {
        QVERIFY(setAside.isEmpty());
        QCOMPARE(Snapshot(m_package), packageStaged);
    }
    // Whatever was found, a later start has nothing left to do.
    QCOMPARE(int(UpdateInstaller(m_package).recover(message)), int(UpdateInstaller::Recovery::Nothing));
}

// Downloads begin in a staging folder of the installer's own: one that links elsewhere is
// set aside, never emptied, and an installation into it is refused.
void TestWebUpdate::stagingStaysInsideThePackage()
{
    const QString outside = m_dir->filePath(QStringLiteral("outside/"));
    WritePackage(outside, {QStringLiteral("a")}, "kept");
    const QMap<QString, QByteArray> outsideBefore = Snapshot(outside);
    const QString staging = m_package + UpdateInstaller::StagingFolderName();
    UpdateInstaller installer(m_package);

    // The staging folder starts as a link to outside, and discard must not empty the target.
    QVERIFY(QFile::link(outside, staging));
    installer.discard();
    // A new staging folder must be a real folder, never the old link.
    QVERIFY(installer.beginStaging());
    QVERIFY(QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink());
    WritePackage(staging, {QStringLiteral("new/0")}, "new");
    // A download replaced by a link to an outside file must be refused as not downloaded.
    QVERIFY(QFile::remove(staging + QStringLiteral("/new/0")) && QFile::link(outside + QStringLiteral("a"), staging + QStringLiteral("/new/0")));
    QString error;
    QVERIFY(!installer.install({QStringLiteral("Bots/Bot A/Bot A.zbs")}, error));
    QVERIFY2(error.contains(QStringLiteral("was not downloaded")), qPrintable(error));
    // The staging folder turns back into a link after beginStaging, so install must check the
    // folder again rather than trust earlier checks.
    QVERIFY(QDir(staging).removeRecursively() && QFile::link(outside, staging));
    QVERIFY(!installer.install({QStringLiteral("Bots/Bot A/Bot A.zbs")}, error));
    QVERIFY2(error.contains(QStringLiteral("staging folder is damaged: it is a link")), qPrintable(error));

    QCOMPARE(Snapshot(outside), outsideBefore);
    QCOMPARE(ReadAll(m_package + QStringLiteral("Bots/Bot A/Bot A.zbs")), QByteArray("old"));
}

// An installation killed at random moments, and finished or rolled back by the next
// start, leaves every file old or every file new.
void TestWebUpdate::killedInstallationIsWhollyOldOrNew()
{
    // 100 even files exist before; 100 odd files are added, each in its own new folder.
    constexpr int kFiles = 200;
    const auto prepare = [&] {
        // Removes the whole package, staging folder included, so each round starts clean.
        QDir(m_package).removeRecursively();
        for (int n = 0; n < kFiles; n += 2)
            WritePackage(m_package, {QStringLiteral("f/%1.txt").arg(n)}, "old " + QByteArray::number(n));
    };
    // Even files exist before; odd ones are added, each in a folder the installation makes.
    const auto state = [&] {
        // Counts each file as new, old or neither. An odd file is old only if its folder is
        // absent, so a leftover empty folder is counted as neither and makes the state mixed.
        int olds = 0, news = 0;
        for (int n = 0; n < kFiles; ++n) {
            const QString path = m_package + (n % 2 == 0 ? QStringLiteral("f/%1.txt") : QStringLiteral("d%1/f.txt")).arg(n);
            const QByteArray content = ReadAll(path);
            if (content == "new " + QByteArray::number(n))
                ++news;
            else if (n % 2 == 0 ? content == "old " + QByteArray::number(n) : !QFileInfo::exists(QFileInfo(path).path()))
                ++olds;
        }
        // For example, 3 new even files with everything else old gives news 3 and olds 197,
        // reported as "mixed: 3 new, 197 old".
        return news == kFiles ? QStringLiteral("new") : olds == kFiles ? QStringLiteral("old")
                                                                        : QStringLiteral("mixed: %1 new, %2 old").arg(news).arg(olds);
    };
    const auto start = [&](QProcess& fixture) {
        // The fixture's path comes from a build-time macro; it installs the same 200 files the
        // state check expects.
        fixture.start(QStringLiteral(UPDATE_INSTALL_FIXTURE), {m_package, QString::number(kFiles)});
        // Waits for the fixture's "staged" line, so timing starts after the downloads are in place
        // and every kill falls during or after installation.
        QVERIFY(fixture.waitForReadyRead(10000));
    };

    // One run to the end tells how long an installation takes.
    prepare();
    QProcess whole;
    start(whole);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(whole.waitForFinished(10000));
    // Nanoseconds are converted to microseconds with a floor of 1000. A 40 ms run gives 40000, so
    // kills are spread over 0 to 47999 microseconds.
    const qint64 duration = std::max<qint64>(1000, timer.nsecsElapsed() / 1000); // microseconds
    QCOMPARE(whole.exitCode(), 0);
    QCOMPARE(state(), QStringLiteral("new"));
    QVERIFY(!QFileInfo::exists(m_package + UpdateInstaller::StagingFolderName()));

    // Set LUMORA_KILL_ROUNDS to a positive number for more rounds; otherwise 25.
    const int rounds = qEnvironmentVariableIntValue("LUMORA_KILL_ROUNDS") > 0 ? qEnvironmentVariableIntValue("LUMORA_KILL_ROUNDS") : 25;
    QMap<QString, int> outcomes;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        QProcess fixture;
        start(fixture);
        // The bound is exclusive and 20% beyond the measured time, so some kills land after the
        // fixture has finished and those rounds end new.
        std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(duration * 12 / 10)));
        ::kill(pid_t(fixture.processId()), SIGKILL);
        QVERIFY(fixture.waitForFinished(10000));
        QString error;
        // Recovery runs as a later start would, and then every file must be old or every file new.
        const UpdateInstaller::Recovery recovery = UpdateInstaller(m_package).recover(error);
        QVERIFY2(recovery != UpdateInstaller::Recovery::Failed, qPrintable(error));
        const QString found = state();
        QVERIFY2(found == u"old" || found == u"new", qPrintable(QStringLiteral("round %1: %2").arg(round).arg(found)));
        QVERIFY(!QFileInfo::exists(m_package + UpdateInstaller::StagingFolderName()));
        ++outcomes[found];
    }
    // Reports how many rounds ended old and how many new.
    qInfo() << "after a kill:" << outcomes;
}

void TestWebUpdate::downloadsStreamAndCancel()
{
    // 3 MiB, large enough that progress is reported more than once.
    QByteArray large(3 * 1024 * 1024, '\0');
    // The content varies from byte to byte, so a missing or misplaced chunk fails the final
    // comparison.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 % 251);
    m_server.answer("/large", {200, large, "application/octet-stream"});
    const QString path = m_dir->filePath(QStringLiteral("large.bin"));
    qint64 lastSeen = 0;
    // The callback receives the byte count so far and returns true to go on.
    const HttpDownload done = m_http.download(m_server.url(QStringLiteral("/large")), path, large.size(), std::chrono::seconds(5),
                                              [&](qint64 received) { lastSeen = received; return true; });
    QCOMPARE(done.end, HttpDownload::End::Done);
    QCOMPARE(lastSeen, large.size());
    QVERIFY(ReadAll(path) == large);

    // A limit below the content size must end the download as TooLarge.
    const HttpDownload small = m_http.download(m_server.url(QStringLiteral("/large")), path, 1000, std::chrono::seconds(5),
                                               [](qint64) { return true; });
    QCOMPARE(small.end, HttpDownload::End::TooLarge);
    // Cancelled while the server has not answered yet: it ends at once.
    m_server.answer("/slow", {200, large, "application/octet-stream", std::chrono::seconds(3)});
    QElapsedTimer timer;
    timer.start();
    // The callback refuses at once, and the download must end well before the delayed answer
    // arrives.
    const HttpDownload cancelled = m_http.download(m_server.url(QStringLiteral("/slow")), path, large.size(),
                                                   std::chrono::seconds(5), [](qint64) { return false; });
    QCOMPARE(cancelled.end, HttpDownload::End::Cancelled);
    QVERIFY(timer.elapsed() < 2000);
    // A server that stops sending: the download ends after the stall time, not before.
    RawHttpServer stalling([](RawHttpServer::Connection& connection) {
        // The headers promise 100 bytes but only 11 are sent, "first bytes", before a 20-second
        // pause.
        if (connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst bytes"))
            connection.pause(std::chrono::seconds(20));
    });
    timer.restart();
    // A 2-second stall time.
    const HttpDownload stalled = m_http.download(stalling.url(), path, 100, std::chrono::seconds(2),
                                                 [](qint64) { return true; });
    QCOMPARE(stalled.end, HttpDownload::End::Stalled);
    QCOMPARE(stalled.bytes, 11);
    // At least 1.5 s shows it did not end early; under 10 s shows it did not wait out the
    // 20-second pause.
    QVERIFY(timer.elapsed() >= 1500 && timer.elapsed() < 10000);

    const HttpDownload missing = m_http.download(m_server.url(QStringLiteral("/none")), path, 10, std::chrono::seconds(5),
                                                 [](qint64) { return true; });
    // An error status is reported as Failed with the status kept.
    QCOMPARE(missing.end, HttpDownload::End::Failed);
    QCOMPARE(missing.status, 404);
}

void TestWebUpdate::updatesFromServer()
{
    // The key file makes signatures required, so the signed control file is checked.
    WritePackage(m_package, {QStringLiteral("Bots/update-key.pub")}, m_keys.publicKey.toBase64());
    // The usage note's new content equals the installed "old", so only two files need downloading.
    const ServedRelease served{7, {{QStringLiteral("Bots/Bot A/Bot A.zbs"), "new script"},
                                   {QStringLiteral("Bots/Bot A/Usage.txt"), "old"},
                                   {QStringLiteral("Bots/Bot B/Bot B.zbs"), "a new bot"}}};
    Serve(m_server, served, SignUpdateRules(WriteUpdateRules(RulesOf(served)), m_keys.secretKey));

    WebUpdate& update = component();
    QList<int> statuses;
    int successes = 0;
    update.onStatus = [&](const QString&, int status, int) { statuses.append(status); };
    update.onSuccess = [&] { ++successes; };
    QVERIFY(update.NewVersionAvailable());
    const WebUpdate::Check check = update.check();
    QVERIFY2(check.problem.isEmpty(), qPrintable(check.problem));
    QCOMPARE(check.newFiles.size(), 2); // the usage note is already the release's
    // 10 bytes of "new script" plus 9 of "a new bot" give 19.
    QCOMPARE(check.newBytes(), 19);

    QList<qint64> overall;
    // The third progress argument is the overall count; an empty string means success.
    QCOMPARE(update.download(check, [&](int, qint64, qint64 all) { overall.append(all); return true; }), QString());
    QCOMPARE(overall.last(), 19);
    // Install also returns an empty string on success.
    QCOMPARE(update.install(check), QString());
    QCOMPARE(ReadAll(m_package + QStringLiteral("Bots/Bot A/Bot A.zbs")), QByteArray("new script"));
    QCOMPARE(ReadAll(m_package + QStringLiteral("Bots/Bot B/Bot B.zbs")), QByteArray("a new bot"));
    QCOMPARE(successes, 1);
    // The text comes from the scripted clock set in init.
    QCOMPARE(update.lastUpdate(), QStringLiteral("13/12/2026 09:05"));

    // Nothing new is left; the wizard then reports status 21.
    QVERIFY(!update.NewVersionAvailable());
    update.reportNothingNew();
    // Only the nothing-new report reached onStatus; the successful update sent no status.
    QCOMPARE(statuses, QList<int>{WebUpdate::kNoNewVersion});

    const QByteArray log = ReadAll(m_dir->filePath(QStringLiteral("Update.log")));
    QVERIFY(log.contains("Installed release 7: 2 files"));
    // The log records release and file count but no address.
    QVERIFY2(!log.contains("http") && !log.contains("127.0.0.1"), log.constData());
}

void TestWebUpdate::fullDiskLeavesThePackageAsItWas()
{
    // A 256 KiB disk cannot hold the 1 MiB release file.
    SmallDisk disk(256 * 1024);
    // The test is skipped when the small disk cannot be mounted.
    SKIP_UNLESS_MOUNTED(disk);
    m_package = disk.path() + u'/';
    WritePackage(m_package, {QStringLiteral("Bots/Bot A/Bot A.zbs")}, "old");
    const ServedRelease served{3, {{QStringLiteral("Bots/Bot A/Bot A.zbs"), QByteArray(1024 * 1024, 'x')}}};
    // Unsigned, which is accepted because this package has no key file.
    Serve(m_server, served, WriteUpdateRules(RulesOf(served)));
    const QMap<QString, QByteArray> before = Snapshot(m_package);

    WebUpdate& update = component();
    const WebUpdate::Check check = update.check();
    QVERIFY2(check.problem.isEmpty(), qPrintable(check.problem));
    const QString problem = update.download(check, [](int, qint64, qint64) { return true; });
    QVERIFY2(problem.contains(QStringLiteral("the disk may be full")), qPrintable(problem));
    // The failed download leaves nothing behind, staging folder included, since snapshots include
    // hidden entries.
    QCOMPARE(Snapshot(m_package), before);
}

void TestWebUpdate::refusesUntrustedUpdates_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("problem");
    QTest::newRow("tampered file") << "tampered" << "arrived damaged";
    QTest::newRow("wrong size") << "size" << "arrived damaged";
    QTest::newRow("larger than published") << "larger" << "larger than published";
    QTest::newRow("path with ..") << "dotdot" << "damaged";
    QTest::newRow("absolute path") << "absolute" << "damaged";
    QTest::newRow("link leading outside") << "link" << "outside the package";
    QTest::newRow("path names a bot's folder") << "folder" << "\"Bots/Bot A\" is a folder";
    QTest::newRow("path names the bots folder, unsigned without a key") << "bots" << "\"Bots\" is a folder";
    QTest::newRow("path lies in a file") << "infile" << "which is not a folder";
    QTest::newRow("bad signature") << "badsignature" << "not signed by the package's maker";
    QTest::newRow("unsigned with a key") << "unsigned" << "not signed by the package's maker";
    QTest::newRow("older release replayed") << "replayed" << "older than release 9";
    QTest::newRow("address not https") << "http" << "address is refused";
}

void TestWebUpdate::refusesUntrustedUpdates()
{
    QFETCH(QString, fault);
    QFETCH(QString, problem);
    // The "bots" row has no key file, so its unsigned control file is read and the path check
    // alone refuses it.
    if (fault != u"bots")
        WritePackage(m_package, {QStringLiteral("Bots/update-key.pub")}, m_keys.publicKey.toBase64());
    const QString outside = m_dir->filePath(QStringLiteral("outside/"));
    WritePackage(outside, {QStringLiteral("kept.txt")}, "kept");
    // A link to outside that the "link" row aims a file through.
    QVERIFY(QFile::link(outside, m_package + QStringLiteral("Bots/out")));

    ServedRelease served{8, {{QStringLiteral("Bots/Bot A/Bot A.zbs"), "new script"}}};
    // Rules are made from the true content before any fault is applied. The tampered, size and
    // larger rows then serve content that does not match: 9 bytes and 19 bytes against the
    // published 10.
    UpdateRules rules = RulesOf(served);
    QByteArray secretKey = m_keys.secretKey;
    if (fault == u"tampered")
        served.files[0].second = "NEW SCRIPT";
    if (fault == u"size")
        served.files[0].second = "new scrip";
    if (fault == u"larger")
        served.files[0].second = "new script and more";
    if (fault == u"link")
        rules.files[0].path = QStringLiteral("Bots/out/kept.txt");
    if (fault == u"folder")
        rules.files[0].path = QStringLiteral("Bots/Bot A");
    if (fault == u"bots")
        rules.files[0].path = QStringLiteral("Bots");
    if (fault == u"infile")
        rules.files[0].path = QStringLiteral("Bots/Bot A/Usage.txt/x.zbs");
    if (fault == u"badsignature")
        secretKey = MakeUpdateKeyPair().secretKey;
    if (fault == u"http")
        rules.files[0].address = QStringLiteral("http://example.com/x");
    // Written after the path and address faults are set, so those faults are published as they
    // are.
    QByteArray controlFile = WriteUpdateRules(rules);
    // These paths are swapped in the written text, so the reader meets them as written.
    if (fault == u"dotdot")
        controlFile.replace("Bots/Bot A/Bot A.zbs", "Bots/../../x.zbs");
    if (fault == u"absolute")
        controlFile.replace("Bots/Bot A/Bot A.zbs", "/tmp/x.zbs");
    // Signing after the edits makes the signature valid, so the path faults must be caught by the
    // path checks, not by the signature.
    if (fault != u"unsigned" && fault != u"bots")
        controlFile = SignUpdateRules(controlFile, secretKey);
    Serve(m_server, served, controlFile);
    if (fault == u"replayed") {
        // Release 9 is recorded as the highest seen, so the served release 8 counts as replayed.
        m_registry->createKey(QStringLiteral("SOFTWARE\\Zunvy\\Test\\UpdateRelease"));
        m_registry->writeInteger(QStringLiteral("SOFTWARE\\Zunvy\\Test\\UpdateRelease"), QStringLiteral("Highest"), 9);
    }

    // The package path without its trailing slash, matching m_package.
    const QMap<QString, QByteArray> before = Snapshot(m_dir->path() + QStringLiteral("/Package"));
    const QMap<QString, QByteArray> outsideBefore = Snapshot(outside);
    WebUpdate& update = component();
    // Faults in the control file must already show here; faulty content can only be found on
    // download.
    QVERIFY(!update.NewVersionAvailable() || fault == u"tampered" || fault == u"size" || fault == u"larger");
    const WebUpdate::Check check = update.check();
    QString found = check.problem;
    // A check that passes must be followed by a failing download.
    if (found.isEmpty()) {
        found = update.download(check, [](int, qint64, qint64) { return true; });
        QVERIFY2(!found.isEmpty(), "a faulty download was taken");
    }
    QVERIFY2(found.contains(problem), qPrintable(found));
    QCOMPARE(Snapshot(m_dir->path() + QStringLiteral("/Package")), before);
    QCOMPARE(Snapshot(outside), outsideBefore);
    // Every refusal is logged.
    QVERIFY(ReadAll(m_dir->filePath(QStringLiteral("Update.log"))).contains("Refused"));
}

// The log tells what a hostile control file holds without being shaped by it: one line
// per event, control characters escaped. It is never written through a link.
void TestWebUpdate::logIsPlainLinesInThePackage()
{
    // Release 4 with one file whose path is replaced in the written text below.
    QByteArray controlFile = WriteUpdateRules({4, QDate(2026, 12, 13), {{"Bots/a", "files/0", 1, QByteArray(32, 'a')}}, {}, {}});
    // The length 18 keeps the NUL byte: six for "Bots/a", one CR, nine for "FAKE LINE", one NUL
    // and one for "b".
    controlFile.replace("Bots/a", QByteArray("Bots/a\rFAKE LINE\0b", 18));
    m_server.answer("/update/update-rules.inf", {200, controlFile});
    const QString logFile = m_dir->filePath(QStringLiteral("Update.log"));
    WebUpdate& update = component();
    QVERIFY(update.check().problem.contains(QStringLiteral("damaged")));
    const QByteArray log = ReadAll(logFile);
    // The CR and NUL appear escaped as \x0D and \x00 inside quotes, so the fake line cannot start
    // a line of its own.
    QVERIFY2(log.contains("\"Bots/a\\x0DFAKE LINE\\x00b\" is not a path"), log.constData());
    // Exactly two newline-ended lines, one per logged event.
    QCOMPARE(log.count('\n'), 2);
    QVERIFY(!log.contains('\r') && !log.contains('\0'));

    const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
    WritePackage(m_dir->path(), {QStringLiteral("outside.txt")}, "the user's");
    // The log file becomes a link to a user's file outside the package.
    QVERIFY(QFile::remove(logFile) && QFile::link(outside, logFile));
    update.check();
    // Checking again must not write through the link.
    QCOMPARE(ReadAll(outside), QByteArray("the user's"));
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestWebUpdate)
#include "tst_webupdate.moc"
