/*
 * Tests the JSON-file store that stands in for a registry and the launcher state kept in it: key
 * and value rules, handling of corrupt, oversized, linked, blocked or unwritable store files,
 * concurrent and killed writer processes, window geometry restore and placement on screens, news
 * mark and last-update stamps, regional separators and settings read from an ini file. init()
 * gives every test function a fresh temporary folder, and storePath() puts the store inside it.
 * The helpers in the anonymous namespace build keys, start external writer processes, and check
 * the store file directly against the values of other installations written beforehand. The stress
 * tests compare the number each writer prints on standard output with what the StressValues.h
 * helpers read back from the store.
 */
#include "StressValues.h"

#include "doubles/ScriptedClock.h"
#include "launcher/package/MainSettings.h"
#include "launcher/package/StoredState.h"
#include "platform/LumoraError.h"
#include "platform/RegistryStore.h"
#include "support/FixturePackage.h"
#include "support/SmallDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <sys/file.h>
#include <sys/stat.h>

namespace {

using ValueType = RegistryStore::ValueType;

// The folder holds a space and ends in a slash; as packageRegistryKey_data shows, its slashes turn
// into '|' inside the key.
const QString kPackageKey = PackageRegistryKey(QStringLiteral("Qelto"), QStringLiteral("/home/u/Bots Pack/"));
// Subkeys of the package key that the settings, news and last-update code write to; the tests read
// them directly to check the stored values.
const QString kSettingsKey = kPackageKey + QStringLiteral("\\Settings");
const QString kNewsKey = kPackageKey + QStringLiteral("\\News");
const QString kLastUpdateKey = kPackageKey + QStringLiteral("\\LastUpdate");

// How long each stress test runs its writers; tools/stress-store.sh sets it to minutes.
int StressSeconds()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so anything
    // that is not positive falls back to 3 seconds.
    const int seconds = qEnvironmentVariableIntValue("STORE_STRESS_SECONDS");
    return seconds > 0 ? seconds : 3;
}

// Starts a store-writer; with no seconds it writes until it is killed.
QProcess* StartWriter(QObject* parent, const QString& storePath, const QString& writer, int seconds = 0)
{
    // With a parent the process is deleted along with the test object; the kill test passes
    // nullptr and owns the process through a unique_ptr instead.
    auto* process = new QProcess(parent);
    QStringList arguments{storePath, writer};
    // Leaving the count out makes the writer run until it is killed, which the kill test relies
    // on.
    if (seconds > 0)
        arguments.append(QString::number(seconds));
    // STORE_WRITER expands to a string literal naming the program; start() does not wait for it to
    // begin, so callers wait on output or state.
    process->start(QStringLiteral(STORE_WRITER), arguments);
    return process;
}

// The number of the last write that a store-writer that ran to its end reported.
int ReportedLastWrite(QProcess* writer)
{
    // Only the last output line counts; trimmed() drops the final newline so last() is not an
    // empty line, and toInt() yields 0 for text that is not a number.
    return writer->readAllStandardOutput().trimmed().split('\n').last().toInt();
}

// The keys of the store file at `path`, read straight from the file; an empty object and
// the reason in `problem` unless the file is a store.
QJsonObject StoreFileKeys(const QString& path, QString& problem)
{
    QJsonParseError error;
    // Any parse error, and also valid JSON that is not an object such as "[]", fails the isObject
    // check.
    const QJsonDocument document = QJsonDocument::fromJson(ReadAll(path), &error);
    if (!document.isObject()) {
        problem = QStringLiteral("not a JSON object: ") + error.errorString();
        return {};
    }
    // Each top-level member is one key and must itself be an object of values; the values inside
    // it are not checked here.
    for (const QJsonValue& key : document.object()) {
        if (!key.isObject()) {
            problem = QStringLiteral("a key that is not an object");
            return {};
        }
    }
    return document.object();
}

// Why the store file at `path` is not a valid store holding all of `others` (the other
// installations' keys with their values); empty when it is.
QString StoreProblem(const QString& path, const QJsonObject& others)
{
    QString problem;
    const QJsonObject keys = StoreFileKeys(path, problem);
    // The loop stops at the first problem, including one set by StoreFileKeys. Each other
    // installation's key is compared as a whole, so a changed, missing or added value in it is
    // reported.
    for (auto key = others.begin(); problem.isEmpty() && key != others.end(); ++key) {
        if (keys.value(key.key()) != key.value())
            problem = QStringLiteral("the values of %1 changed").arg(key.key());
    }
    // A "*.corrupt-*" file beside the store means the store once found a file it could not read
    // and moved it aside (see corruptStoreReadsAsEmptyAndIsKept), which concurrent writers must
    // never cause.
    const QStringList kept = QDir(QFileInfo(path).path()).entryList({QStringLiteral("*.corrupt-*")});
    if (problem.isEmpty() && !kept.isEmpty())
        problem = QStringLiteral("a store was set aside: ") + kept.join(u' ');
    return problem;
}

// Why the writer's values in the store are not those of one complete write numbered at
// least `last` (see StressValues.h); empty when they are, and then `last` is that number.
QString WriterProblem(const RegistryStore& store, const QString& writer, int& last)
{
    // A number below the last one seen means the store went back to an older write.
    const int number = LastWrite(store, writer);
    if (number < last)
        return QStringLiteral("write %1 found after write %2").arg(number).arg(last);
    // Checks the slots of the most recent kValueSlots writes: if kValueSlots were 4 and the number
    // 10, slots 7 to 10 must hold 7 to 10. std::max keeps early writes from checking slots below
    // 1.
    for (int earlier = std::max(1, number - kValueSlots + 1); earlier <= number; ++earlier) {
        if (store.valueType(WriterKey(writer), SlotName(earlier)) != ValueType::Integer
            || store.readInteger(WriterKey(writer), SlotName(earlier)) != earlier)
            return QStringLiteral("write %1 lost (last write %2)").arg(earlier).arg(number);
    }
    // A missing payload, or one of another type, becomes an empty string, and PayloadNumber then
    // judges it.
    const QString payload = store.valueType(WriterKey(writer), QStringLiteral("Payload")) == ValueType::String
        ? store.readString(WriterKey(writer), QStringLiteral("Payload"))
        : QString();
    const std::optional<int> payloadNumber = PayloadNumber(payload);
    // Before the first write (number 0) no payload is needed; after it the payload must carry the
    // last write's number or the next one.
    if (number > 0 && (!payloadNumber || (*payloadNumber != number && *payloadNumber != number + 1)))
        return QStringLiteral("payload \"%1...\" after write %2").arg(payload.left(12)).arg(number);
    // `last` moves only on success, so repeated calls require the write number never to fall.
    last = number;
    return {};
}

QString OtherInstallationKey(int installation)
{
    // Folders "/opt/Pack 0/" to "/opt/Pack 3/", one per other installation.
    return PackageRegistryKey(QStringLiteral("Qelto"), QStringLiteral("/opt/Pack %1/").arg(installation));
}

// The values of several installations (window geometry and news mark), written through
// the store; returns the keys as the file holds them.
QJsonObject WriteOtherInstallations(const QString& storePath)
{
    RegistryStore store(storePath);
    // One clock reading with a UTC offset of 0, served to every news mark written below.
    ScriptedClock clock({QDateTime(QDate(2024, 3, 7), QTime(9, 5))}, 0);
    // Four installations, each with a geometry whose width is 800 and a news mark;
    // failedWritesLeaveTheStoreAsItWas reads that 800 back later.
    for (int installation = 0; installation < 4; ++installation) {
        const QString key = OtherInstallationKey(installation);
        StoreWindowGeometry(store, key, QRect(installation, 20, 800, 600));
        WriteNewsMark(store, clock, key);
    }
    QString problem;
    // The problem text is ignored; the file's keys become the expected values that StoreProblem
    // compares against.
    return StoreFileKeys(storePath, problem);
}

// Creates the key and writes the values: integers as integers, anything else as text.
void WriteValues(RegistryStore& store, const QString& key, const QVariantMap& values)
{
    // The key is created first, because writing to a key that does not exist fails (see
    // storeKeysAndValuesBehaveLikeTheRegistry).
    store.createKey(key);
    for (auto value = values.begin(); value != values.end(); ++value) {
        // Literal numbers in a QVariantMap are Int; text such as "6" or "" is written as a string,
        // which lets the tests store a value of the wrong type.
        if (value->typeId() == QMetaType::Int)
            store.writeInteger(key, value.key(), value->toInt());
        else
            store.writeString(key, value.key(), value->toString());
    }
}

// Runs `work` and returns the LumoraError message, or an empty string when nothing is thrown;
// other exception types pass through.
QString ErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const LumoraError& error) {
        return error.message();
    }
    return {};
}

// A QDateTime built from a date and a time alone is in local time, which the scripted clock then
// converts with its own UTC offset.
QDateTime Local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// Each private slot is one QtTest test function; the *_data slots supply the rows for the function
// with the same name.
class StoredStateTest : public QObject {
    Q_OBJECT

private:
    // Replaced before each test function, so every test begins with an empty folder, which is
    // removed when the QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folders on this path do not exist at first; the store creates them on its first write.
    QString storePath() const { return m_dir->filePath(QStringLiteral("config/Lumora/registry.json")); }

private slots:
    // QtTest calls init before every test function and every data row.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void packageRegistryKey_data()
    {
        QTest::addColumn<QString>("appFolder");
        QTest::addColumn<QString>("key");
        // Slashes in the folder become '|' after the base key; an empty folder leaves the base key
        // ending in a backslash.
        QTest::newRow("package folder") << "/home/u/Bots Pack/" << "SOFTWARE\\Zunvy\\Qelto\\|home|u|Bots Pack|";
        QTest::newRow("no package layout") << "" << "SOFTWARE\\Zunvy\\Qelto\\";
    }
    void packageRegistryKey()
    {
        QFETCH(QString, appFolder);
        QFETCH(QString, key);
        QCOMPARE(PackageRegistryKey(QStringLiteral("Qelto"), appFolder), key);
    }

    void storeKeysAndValuesBehaveLikeTheRegistry()
    {
        RegistryStore store(storePath());
        QVERIFY(!store.keyExists(QStringLiteral("A\\B")));
        // Like the registry, writing to a missing key fails with an error rather than creating the
        // key.
        QCOMPARE(ErrorOf([&] { store.writeInteger(QStringLiteral("A\\B"), QStringLiteral("V"), 1); }),
                 QStringLiteral("Failed to set data for 'V'"));

        // Creating a key also creates all of its parents.
        QVERIFY(store.createKey(QStringLiteral("A\\B\\C")));
        QVERIFY(store.keyExists(QStringLiteral("a\\b")));      // a parent of a created key
        QVERIFY(store.keyExists(QStringLiteral("A\\\\B\\C\\"))); // empty parts are ignored
        // Value names ignore case just as key names do, so "Size" and "SIZE" are one value.
        store.writeInteger(QStringLiteral("a\\B\\c"), QStringLiteral("Size"), -7);
        QCOMPARE(store.readInteger(QStringLiteral("A\\B\\C"), QStringLiteral("SIZE")), -7);
        // A write under the same name in another case replaces the integer, and the type follows
        // the latest write.
        store.writeString(QStringLiteral("A\\B\\C"), QStringLiteral("size"), QStringLiteral("big"));
        QCOMPARE(store.valueType(QStringLiteral("A\\B\\C"), QStringLiteral("Size")), ValueType::String);
        QCOMPARE(store.valueType(QStringLiteral("A\\B\\C"), QStringLiteral("Other")), ValueType::None);
        // A value of the wrong type and a missing value give two different messages.
        QCOMPARE(ErrorOf([&] { store.readInteger(QStringLiteral("A\\B\\C"), QStringLiteral("Size")); }),
                 QStringLiteral("Invalid data type for 'Size'"));
        QCOMPARE(ErrorOf([&] { store.readString(QStringLiteral("A\\B\\C"), QStringLiteral("Other")); }),
                 QStringLiteral("Failed to get data for 'Other'"));

        QVERIFY(store.createKey(QStringLiteral("A\\Bx")));
        // Deleting a key removes its whole subtree but leaves "A\Bx", which only shares a prefix;
        // deleting it a second time returns false.
        QVERIFY(store.deleteKey(QStringLiteral("a\\b")));
        QVERIFY(!store.keyExists(QStringLiteral("A\\B\\C")));
        QVERIFY(store.keyExists(QStringLiteral("A\\Bx")));
        QVERIFY(!store.deleteKey(QStringLiteral("A\\B")));
    }

    void corruptStoreReadsAsEmptyAndIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"({"K": {"V": 1)");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("value of another type") << QByteArray(R"({"K": {"V": true}})");
        // 4294967296 is 2^32 and 2147483648 is one more than the largest 32-bit int: integers must
        // fit in an int to be read.
        QTest::newRow("integer out of range") << QByteArray(R"({"K": {"V": 4294967296}})");
        QTest::newRow("integer one beyond the range") << QByteArray(R"({"K": {"V": 2147483648}})");
        QTest::newRow("integer far beyond the range") << QByteArray(R"({"K": {"V": -1e300}})");
        QByteArray binary;
        // Every byte value from 0 to 255 once, which does not form valid UTF-8 JSON.
        for (int byte = 0; byte < 256; ++byte)
            binary.append(char(byte));
        QTest::newRow("binary") << binary;
    }
    void corruptStoreReadsAsEmptyAndIsKept()
    {
        QFETCH(QByteArray, content);
        WritePackage(m_dir->path(), {QStringLiteral("config/Lumora/registry.json")}, content);
        RegistryStore store(storePath());
        // An unreadable store reads as having no keys.
        QVERIFY(!store.keyExists(QStringLiteral("K")));

        // The first write moves the unreadable file aside and starts a new store; exactly one copy
        // is kept, byte for byte.
        QVERIFY(store.createKey(QStringLiteral("New")));
        QVERIFY(store.keyExists(QStringLiteral("New")));
        const QFileInfoList kept = QDir(QFileInfo(storePath()).path())
                                       .entryInfoList({QStringLiteral("registry.json.corrupt-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadAll(kept[0].filePath()), content);
    }

    // A store kept elsewhere through a symbolic link is written where the link leads.
    void storeReachedThroughALinkStaysWhereItIs()
    {
        // Makes the real store file with one key, plus the empty folder where the link will be
        // placed.
        WritePackage(m_dir->path(), {QStringLiteral("dotfiles/registry.json"), QStringLiteral("config/Lumora/")},
                     R"({"Other": {"V": 1}})");
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("dotfiles/registry.json")), storePath()));
        RegistryStore store(storePath());
        QVERIFY(store.createKey(QStringLiteral("New")));

        // After a write the store path is still a link and the target holds both the old key and
        // the new one, so the write went through the link instead of replacing it.
        QVERIFY(QFileInfo(storePath()).isSymLink());
        const RegistryStore target(m_dir->filePath(QStringLiteral("dotfiles/registry.json")));
        QVERIFY(target.keyExists(QStringLiteral("New")));
        QCOMPARE(target.readInteger(QStringLiteral("Other"), QStringLiteral("V")), 1);
    }

    void unwritableStore()
    {
        // A file called "config" keeps the store's folder from being made, so no write can
        // succeed.
        WritePackage(m_dir->path(), {QStringLiteral("config")}); // a file where the folder should be
        RegistryStore store(storePath());
        const QString packageKey = PackageRegistryKey(QStringLiteral("Qelto"), QString());

        // Geometry write failures are swallowed, while the news mark and the last-update stamp
        // throw, both failing first on 'LastDate'.
        StoreWindowGeometry(store, packageKey, QRect(1, 2, 3, 4)); // silently not stored
        ScriptedClock clock({Local(2024, 3, 7, 12, 0)}, 0);
        QCOMPARE(ErrorOf([&] { WriteNewsMark(store, clock, packageKey); }),
                 QStringLiteral("Failed to set data for 'LastDate'"));
        QCOMPARE(ErrorOf([&] { StampLastUpdate(store, clock, packageKey, {}); }),
                 QStringLiteral("Failed to set data for 'LastDate'"));
    }

    void somethingElseInPlaceOfTheStoreIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a device") << "link";
    }
    void somethingElseInPlaceOfTheStoreIsSetAside()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(QFileInfo(storePath()).path()));
        // A FIFO, a folder, or a link to /dev/zero each stand where the store file should be.
        if (kind == u"FIFO")
            QCOMPARE(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(storePath()));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), storePath()));
        // lstat reports a link as a link rather than as the device it points to; the result is the
        // S_IFMT type bits, or 0 when the path is missing.
        const auto type = [](const QString& path) {
            struct stat status = {};
            return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
        };
        const auto typeBefore = type(storePath());

        RegistryStore store(storePath()); // a FIFO would block here for ever if it were opened to wait
        QVERIFY(!store.keyExists(QStringLiteral("K")));
        QVERIFY(store.createKey(QStringLiteral("New")));
        QVERIFY(store.keyExists(QStringLiteral("New")));
        // QDir::System is needed to list FIFOs and links to devices. The kept entry has the same
        // type as the original, so it was moved aside rather than copied.
        const QFileInfoList kept = QDir(QFileInfo(storePath()).path())
                                       .entryInfoList({QStringLiteral("registry.json.corrupt-*")},
                                                      QDir::AllEntries | QDir::System);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(type(kept[0].filePath()), typeBefore);
    }

    // A store too large to read may hold every installation's values: it is left as it
    // is, reads as empty and takes no writes, instead of being replaced by a new store.
    void storeTooLargeToReadIsLeftAlone()
    {
        // The start of a valid store followed by an unfinished string, so only its size makes it
        // unreadable.
        const QByteArray start = "{\"K\": {\"V\": 1}, \"Padding\": {\"P\": \"";
        // 200 << 20 is 209715200 bytes, 200 MiB.
        constexpr qint64 size = qint64(200) << 20;
        WritePackage(m_dir->path(), {QStringLiteral("config/Lumora/registry.json")}, start);
        QFile file(storePath());
        QVERIFY(file.resize(size)); // sparse: takes no room on disk
        RegistryStore store(storePath());

        QVERIFY(!store.keyExists(QStringLiteral("K")));
        // Every kind of write is refused, including deleting a key that is in the file.
        QVERIFY(!store.createKey(QStringLiteral("New")));
        QCOMPARE(ErrorOf([&] { store.writeInteger(QStringLiteral("K"), QStringLiteral("V"), 2); }),
                 QStringLiteral("Failed to set data for 'V'"));
        QVERIFY(!store.deleteKey(QStringLiteral("K")));
        // The file keeps its size and its first bytes, and only the store and its lock file sit in
        // the folder: no copy moved aside and no temporary file.
        QCOMPARE(file.size(), size);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(start.size()), start);
        QCOMPARE(QDir(QFileInfo(storePath()).path()).entryList(QDir::Files),
                 QStringList({"registry.json", "registry.json.lock"}));
    }

    void storeNeverGrowsBeyondWhatItCanRead()
    {
        RegistryStore store(storePath());
        QVERIFY(store.createKey(QStringLiteral("K")));
        store.writeString(QStringLiteral("K"), QStringLiteral("Small"), QStringLiteral("kept"));
        // 1 << 20 characters, 1048576; the write is refused and the store keeps its earlier
        // content unchanged.
        QCOMPARE(ErrorOf([&] { store.writeString(QStringLiteral("K"), QStringLiteral("Large"), QString(1 << 20, u'x')); }),
                 QStringLiteral("Failed to set data for 'Large'"));
        QCOMPARE(store.readString(QStringLiteral("K"), QStringLiteral("Small")), QStringLiteral("kept"));
        QCOMPARE(store.valueType(QStringLiteral("K"), QStringLiteral("Large")), ValueType::None);
    }

    // A write that cannot be done fails soon with the write error: on a really full disk,
    // in a folder mounted read-only, when the lock cannot be made, and when another
    // launcher holds the lock and has hung. Reads go on, the store is left as it was with
    // no temporary file beside it, and once the fault is gone writes work again.
    void failedWritesLeaveTheStoreAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        // One row for each fault named in the comment above.
        for (const char* fault : {"full disk", "read-only folder", "lock cannot be made", "lock held by a hung launcher"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }
    void failedWritesLeaveTheStoreAsItWas()
    {
        QFETCH(QString, fault);
        std::unique_ptr<SmallDisk> disk;
        QString path = storePath();
        // Both disk faults need a 64 KiB SmallDisk; SKIP_UNLESS_MOUNTED skips the row where it
        // cannot be mounted.
        if (fault.endsWith(u"disk") || fault.endsWith(u"folder")) {
            disk = std::make_unique<SmallDisk>(64 * 1024);
            SKIP_UNLESS_MOUNTED(*disk);
            path = disk->filePath(QStringLiteral("Lumora/registry.json"));
        }
        // Writing first gives `before` some content and leaves the lock file that the "lock cannot
        // be made" row deletes.
        WriteOtherInstallations(path);
        const QByteArray before = ReadAll(path);
        const QString lockPath = path + QStringLiteral(".lock");
        QFile lock(lockPath);
        if (fault == u"full disk") {
            QVERIFY2(disk->fill(), qPrintable(disk->error()));
        } else if (fault == u"read-only folder") {
            QVERIFY2(disk->makeReadOnly(), qPrintable(disk->error()));
        } else if (fault == u"lock cannot be made") {
            QVERIFY(QFile::remove(lockPath));
            // A folder in place of the lock file means the lock cannot be opened.
            QVERIFY(QDir().mkdir(lockPath));
        } else { // locks of two open files conflict also within one process
            QVERIFY(lock.open(QIODevice::ReadWrite));
            // An exclusive flock on a separate open of the lock file, held until lock.close()
            // further down.
            QCOMPARE(::flock(lock.handle(), LOCK_EX), 0);
        }
        RegistryStore store(path);
        QStringList told;
        // Collects the messages the store sends for faults that waiting cannot cure.
        store.onLastingWriteProblem = [&](const QString& message) { told.append(message); };
        // WriteOtherInstallations stored a width of 800 under this key.
        const QString key = OtherInstallationKey(0) + QStringLiteral("\\Settings");

        // The whole failing sequence must end within 10 seconds, so waiting for a held lock is
        // bounded.
        const QDeadlineTimer bound(std::chrono::seconds(10));
        QVERIFY(!store.createKey(QStringLiteral("New")));
        QCOMPARE(ErrorOf([&] { store.writeInteger(key, QStringLiteral("MainForm_Width"), 1); }),
                 QStringLiteral("Failed to set data for 'MainForm_Width'"));
        QVERIFY(!bound.hasExpired());
        // A fault that no wait mends is told once; one that passes by itself is not.
        if (fault == u"lock cannot be made" || fault == u"read-only folder") {
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].contains(path) && told[0].contains(QStringLiteral("are not kept")), qPrintable(told[0]));
        } else {
            QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
        }
        // Reads still work and return the old value, and the file keeps its old bytes.
        QCOMPARE(store.readInteger(key, QStringLiteral("MainForm_Width")), 800);
        QCOMPARE(ReadAll(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));

        // The read-only mount is not undone here, so this row ends before the recovery part.
        if (fault == u"read-only folder")
            return;
        // Each fault is removed in the way it was made: free space by deleting the filler, remove
        // the folder standing in for the lock, or release the flock.
        if (fault == u"full disk")
            QVERIFY(QFile::remove(disk->filePath(QStringLiteral("filler"))));
        else if (fault == u"lock cannot be made")
            QVERIFY(QDir().rmdir(lockPath));
        else
            lock.close();
        // The same store object accepts writes again once the fault is gone.
        store.writeInteger(key, QStringLiteral("MainForm_Width"), 1);
        QCOMPARE(store.readInteger(key, QStringLiteral("MainForm_Width")), 1);
    }

    void geometryRoundTripPerInstallation()
    {
        const QString otherPackageKey =
            PackageRegistryKey(QStringLiteral("Qelto"), QStringLiteral("/opt/Copy/"));
        RegistryStore store(storePath());
        StoreWindowGeometry(store, kPackageKey, QRect(80, 120, 900, 600));
        StoreWindowGeometry(store, otherPackageKey, QRect(-10, 5, 1024, 768));

        // Each installation's key keeps its own geometry.
        for (const auto& [key, expected] : {std::pair(kPackageKey, QRect(80, 120, 900, 600)),
                                            std::pair(otherPackageKey, QRect(-10, 5, 1024, 768))}) {
            QList<QRect> applied;
            // A new store object each time, so the values come from the file.
            RestoreWindowGeometry(RegistryStore(storePath()), key, QRect(0, 0, 640, 480),
                                  [&](const QRect& frame) { applied.append(frame); });
            // Restoring applies the frame four times as the values are read, and the last frame is
            // the stored one.
            QCOMPARE(applied.size(), 4);
            QCOMPARE(applied.last(), expected);
        }
    }

    void geometryOfAFirstRunIsLeftAlone()
    {
        bool applied = false;
        // With no Settings key the callback is never called and nothing is thrown.
        RestoreWindowGeometry(RegistryStore(storePath()), kPackageKey, QRect(0, 0, 640, 480),
                              [&](const QRect&) { applied = true; });
        QVERIFY(!applied);
    }

    void geometryErrorsKeepEarlierValues_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<QRect>>("applied");
        const QRect design(0, 0, 640, 480);

        // Values are read in the order Top, Left, Height, Width, and each one is applied as soon
        // as it is read, so an error keeps the frames applied before it. A missing Top fails
        // before any frame is applied.
        QTest::newRow("empty Settings key")
            << QVariantMap{} << "Failed to get data for 'MainForm_Top'" << QList<QRect>{};
        // Width is present, but Height is read before it, so reading stops there.
        QTest::newRow("height missing")
            << QVariantMap{{"MainForm_Top", 5}, {"MainForm_Left", 6}, {"MainForm_Width", 700}}
            << "Failed to get data for 'MainForm_Height'"
            << QList<QRect>{design.translated(0, 5), design.translated(6, 5)};
        QTest::newRow("left is text")
            << QVariantMap{{"MainForm_Top", 5}, {"MainForm_Left", "6"}}
            << "Invalid data type for 'MainForm_Left'" << QList<QRect>{design.translated(0, 5)};
        // Top, Left and Height are applied, the last giving a 640x300 frame at (6, 5), before
        // Width fails.
        QTest::newRow("width is text")
            << QVariantMap{{"MainForm_Top", 5}, {"MainForm_Left", 6}, {"MainForm_Height", 300}, {"MainForm_Width", ""}}
            << "Invalid data type for 'MainForm_Width'"
            << QList<QRect>{design.translated(0, 5), design.translated(6, 5), QRect(6, 5, 640, 300)};
    }
    void geometryErrorsKeepEarlierValues()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, error);
        QFETCH(QList<QRect>, applied);
        RegistryStore store(storePath());
        WriteValues(store, kSettingsKey, stored);

        QList<QRect> frames;
        QCOMPARE(ErrorOf([&] {
                     RestoreWindowGeometry(store, kPackageKey, QRect(0, 0, 640, 480),
                                           [&](const QRect& frame) { frames.append(frame); });
                 }),
                 error);
        QCOMPARE(frames, applied);
    }

    void bringOntoScreens_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        // Two screens side by side: x 0 to 1919 with height 1080, and x 1920 to 3199 with height
        // 1024.
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};

        QTest::newRow("on a screen") << QRect(100, 100, 800, 600) << two << QRect(100, 100, 800, 600);
        QTest::newRow("across both screens") << QRect(1500, 100, 800, 600) << two << QRect(1500, 100, 800, 600);
        // A frame that overlaps any screen at all is left where it is.
        QTest::newRow("partly off screen") << QRect(-700, -500, 800, 600) << two << QRect(-700, -500, 800, 600);
        QTest::newRow("left of every screen") << QRect(-3000, 100, 800, 600) << two << QRect(0, 100, 800, 600);
        // Moved inside the right screen: x = 3200 - 800 = 2400 and y = 1024 - 600 = 424.
        QTest::newRow("below the right screen") << QRect(4000, 2000, 800, 600) << two << QRect(2400, 424, 800, 600);
        // Shrunk to the nearest screen's size and placed at its corner.
        QTest::newRow("larger than the nearest screen")
            << QRect(-5000, 0, 2500, 1500) << two << QRect(0, 0, 1920, 1080);
        QTest::newRow("no screens known") << QRect(-3000, 0, 800, 600) << QList<QRect>{} << QRect(-3000, 0, 800, 600);
    }
    void bringOntoScreens()
    {
        QFETCH(QRect, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(BringOntoScreens(frame, screens), placed);
    }

    // Two launchers write their own values in a loop at the same time, for a few seconds
    // (STORE_STRESS_SECONDS): neither loses a value, and whenever the store is looked at
    // it is valid and holds every other installation's values.
    void twoLaunchersWritingAtOnceKeepEachOthersValues()
    {
        // The other installations' values are captured before the writers start, so every look
        // compares against the same keys.
        const QJsonObject others = WriteOtherInstallations(storePath());
        const QStringList writers{QStringLiteral("First"), QStringLiteral("Second")};
        QList<QProcess*> processes;
        for (const QString& writer : writers)
            processes.append(StartWriter(this, storePath(), writer, StressSeconds()));
        // True while any writer is still running.
        const auto running = [&] {
            return std::any_of(processes.begin(), processes.end(),
                               [](const QProcess* process) { return process->state() != QProcess::NotRunning; });
        };
        int looks = 0;
        // Checks the file about every 20 ms while the writers run; qWait keeps processing events,
        // which updates the process state.
        for (; running(); ++looks) {
            QCOMPARE(StoreProblem(storePath(), others), QString());
            QTest::qWait(20);
        }
        // More than ten looks shows that the checks really overlapped the writing.
        QVERIFY(looks > 10);

        const RegistryStore store(storePath());
        for (int i = 0; i < writers.size(); ++i) {
            // Both writers have finished by now, so their exit codes are final.
            QVERIFY2(processes[i]->exitCode() == 0, processes[i]->readAllStandardError().constData());
            int last = 0;
            QCOMPARE(WriterProblem(store, writers[i], last), QString());
            QVERIFY(last > 0);
            // The last complete write in the store must be the one the writer itself reported.
            QCOMPARE(last, ReportedLastWrite(processes[i]));
            qInfo("%s launcher: %d writes", qPrintable(writers[i]), 2 * last);
        }
    }

    // A launcher is killed (SIGKILL) at a random moment of its writes, again and again,
    // while another one writes on: after each kill the store is valid, holds every other
    // installation's values and the killed launcher's last complete write.
    void killedWritersNeverCorruptTheStore()
    {
        const QJsonObject others = WriteOtherInstallations(storePath());
        // This writer runs for the stress time while one writer after another is started and
        // killed.
        QProcess* steady = StartWriter(this, storePath(), QStringLiteral("Steady"), StressSeconds());
        const RegistryStore store(storePath());
        int last = 0;
        int rounds = 0;
        // A few rounds however slow the disk is, then more while the time lasts.
        for (const QDeadlineTimer deadline{std::chrono::seconds(StressSeconds())}; rounds < 5 || !deadline.hasExpired();
             ++rounds) {
            // Without a count the writer runs until it is killed; the unique_ptr deletes it at the
            // end of each round.
            std::unique_ptr<QProcess> killed(StartWriter(nullptr, storePath(), QStringLiteral("Killed")));
            // Its first output shows it has begun writing.
            QVERIFY(killed->waitForReadyRead(30000)); // it has begun writing
            // bounded(50, 400) leaves the upper bound out: 50 to 399 ms.
            QThread::msleep(QRandomGenerator::global()->bounded(50, 400));
            killed->kill(); // SIGKILL: no chance to tidy up
            QVERIFY(killed->waitForFinished());
            // CrashExit shows the process was killed rather than finishing on its own.
            QVERIFY2(killed->exitStatus() == QProcess::CrashExit, killed->readAllStandardError().constData());

            QCOMPARE(StoreProblem(storePath(), others), QString());
            // `last` is carried over from earlier rounds, so each new "Killed" writer must
            // continue from at least the previous complete write.
            QCOMPARE(WriterProblem(store, QStringLiteral("Killed"), last), QString());
        }
        qInfo("%d writers killed; the last complete write was number %d", rounds, last);
        QVERIFY(last > 0);

        // Enough time for the stress run plus 60 seconds of slack.
        QVERIFY(steady->waitForFinished(StressSeconds() * 1000 + 60000));
        QVERIFY2(steady->exitCode() == 0, steady->readAllStandardError().constData());
        int steadyLast = 0;
        QCOMPARE(WriterProblem(store, QStringLiteral("Steady"), steadyLast), QString());
        QCOMPARE(steadyLast, ReportedLastWrite(steady));
    }

    void newsMarkIsWrittenInUtc_data()
    {
        QTest::addColumn<QList<QDateTime>>("readings");
        QTest::addColumn<int>("utcOffset");
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<QString>("lastTime");
        const int threeHoursEast = 3 * 3600;

        // At UTC+3, 23:59 local is 20:59 UTC on the same day.
        QTest::newRow("late on 7 March") << QList{Local(2024, 3, 7, 23, 59)} << threeHoursEast << "2024/3/7" << "20:59";
        // 01:30 local on the 8th is 22:30 UTC on the 7th.
        QTest::newRow("early on 8 March") << QList{Local(2024, 3, 8, 1, 30)} << threeHoursEast << "2024/3/7" << "22:30";
        // At UTC-5, 20:05 local is 01:05 UTC on the 8th; hours keep two digits but minutes have no
        // leading zero, so "01:5".
        QTest::newRow("west of Greenwich")
            << QList{Local(2024, 3, 7, 20, 5)} << -5 * 3600 << "2024/3/8" << "01:5";
        // The date and the time come from two readings on either side of midnight UTC.
        QTest::newRow("two readings")
            << QList{Local(2024, 3, 8, 2, 59, 59), Local(2024, 3, 8, 3, 0)} << threeHoursEast << "2024/3/7" << "00:0";
    }
    void newsMarkIsWrittenInUtc()
    {
        QFETCH(QList<QDateTime>, readings);
        QFETCH(int, utcOffset);
        QFETCH(QString, lastDate);
        QFETCH(QString, lastTime);
        RegistryStore store(storePath());
        ScriptedClock clock(readings, utcOffset);
        WriteNewsMark(store, clock, kPackageKey);

        QCOMPARE(store.readString(kNewsKey, QStringLiteral("LastDate")), lastDate);
        QCOMPARE(store.readString(kNewsKey, QStringLiteral("LastTime")), lastTime);
        // Reading the mark back yields a UTC time that formats to exactly the strings that were
        // written.
        const std::optional<QDateTime> mark = ReadNewsMark(store, kPackageKey);
        QVERIFY(mark);
        QCOMPARE(mark->timeSpec(), Qt::UTC);
        QCOMPARE(mark->toString(QStringLiteral("yyyy/M/d HH:m")), lastDate + u' ' + lastTime);
    }

    void newsMarkIsRead_data()
    {
        QTest::addColumn<QVariantMap>("stored"); // empty: no News key
        QTest::addColumn<QDateTime>("mark");     // invalid: no mark
        const QDateTime none;

        // Invalid dates, day-first order, a missing or empty part, or a time stored as a number
        // all read as no mark.
        QTest::newRow("no News key") << QVariantMap() << none;
        QTest::newRow("LastTime missing") << QVariantMap{{"LastDate", "2024/3/7"}} << none;
        QTest::newRow("LastDate empty") << QVariantMap{{"LastDate", ""}, {"LastTime", "20:59"}} << none;
        QTest::newRow("LastTime not text") << QVariantMap{{"LastDate", "2024/3/7"}, {"LastTime", 2059}} << none;
        QTest::newRow("not a date") << QVariantMap{{"LastDate", "yesterday"}, {"LastTime", "20:59"}} << none;
        QTest::newRow("no such month") << QVariantMap{{"LastDate", "2024/13/7"}, {"LastTime", "20:59"}} << none;
        QTest::newRow("day first") << QVariantMap{{"LastDate", "7/3/2024"}, {"LastTime", "20:59"}} << none;
        // Short and zero-padded forms of both date and time are accepted when reading.
        QTest::newRow("short forms")
            << QVariantMap{{"LastDate", "2024/3/7"}, {"LastTime", "09:5"}}
            << QDateTime(QDate(2024, 3, 7), QTime(9, 5), Qt::UTC);
        QTest::newRow("leading zeros")
            << QVariantMap{{"LastDate", "2024/03/07"}, {"LastTime", "9:05"}}
            << QDateTime(QDate(2024, 3, 7), QTime(9, 5), Qt::UTC);
    }
    void newsMarkIsRead()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QDateTime, mark);
        RegistryStore store(storePath());
        if (!stored.isEmpty())
            WriteValues(store, kNewsKey, stored);
        // value_or maps "no mark" to an invalid QDateTime so it matches the `none` rows.
        QCOMPARE(ReadNewsMark(store, kPackageKey).value_or(QDateTime()), mark);
    }

    void lastUpdateStamp_data()
    {
        QTest::addColumn<QList<QDateTime>>("readings");
        QTest::addColumn<QChar>("dateSeparator");
        QTest::addColumn<QChar>("timeSeparator");
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<QString>("lastTime");

        // Written as day, month, year and as padded hour with unpadded minute, in local time: the
        // clock's offset of 3600 does not shift 09:05.
        QTest::newRow("slash and colon") << QList{Local(2024, 3, 7, 9, 5)} << QChar('/') << QChar(':') << "7/3/2024" << "09:5";
        QTest::newRow("dots") << QList{Local(2024, 12, 31, 23, 59)} << QChar('.') << QChar('.') << "31.12.2024" << "23.59";
        // Again the date comes from the first reading and the time from the second.
        QTest::newRow("two readings across midnight")
            << QList{Local(2024, 12, 31, 23, 59, 59), Local(2025, 1, 1, 0, 0)} << QChar('-') << QChar(':')
            << "31-12-2024" << "00:0";
    }
    void lastUpdateStamp()
    {
        QFETCH(QList<QDateTime>, readings);
        QFETCH(QChar, dateSeparator);
        QFETCH(QChar, timeSeparator);
        QFETCH(QString, lastDate);
        QFETCH(QString, lastTime);
        RegistryStore store(storePath());
        ScriptedClock clock(readings, 3600);
        StampLastUpdate(store, clock, kPackageKey, {dateSeparator, timeSeparator});
        QCOMPARE(store.readString(kLastUpdateKey, QStringLiteral("LastDate")), lastDate);
        QCOMPARE(store.readString(kLastUpdateKey, QStringLiteral("LastTime")), lastTime);
    }

    void deletingTheLastUpdateRecordKeepsTheRest()
    {
        RegistryStore store(storePath());
        ScriptedClock clock({Local(2024, 3, 7, 9, 5)}, 0);
        StoreWindowGeometry(store, kPackageKey, QRect(1, 2, 3, 4));
        WriteNewsMark(store, clock, kPackageKey);
        StampLastUpdate(store, clock, kPackageKey, {});
        DeleteLastUpdate(store, kPackageKey);
        // Deleting a record that is already gone raises no error.
        DeleteLastUpdate(store, kPackageKey); // nothing left to delete: no error

        // Only the LastUpdate key goes; geometry and the news mark stay.
        QVERIFY(!store.keyExists(kLastUpdateKey));
        QVERIFY(store.keyExists(kSettingsKey));
        QVERIFY(ReadNewsMark(store, kPackageKey));
    }

    void regionalSeparators_data()
    {
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("timeFormat");
        QTest::addColumn<QChar>("date");
        QTest::addColumn<QChar>("time");
        // Each separator is taken from the format's own punctuation; a blank after it is not
        // counted.
        QTest::newRow("English (US)") << "M/d/yy" << "h:mm AP" << QChar('/') << QChar(':');
        QTest::newRow("German") << "dd.MM.yy" << "HH:mm" << QChar('.') << QChar(':');
        QTest::newRow("ISO with dotted time") << "yyyy-MM-dd" << "H.mm" << QChar('-') << QChar('.');
        QTest::newRow("blanks after dots") << "yyyy. MM. dd." << "H:mm" << QChar('.') << QChar(':');
        // Letters and quoted text do not count as separators, so with none found the defaults '/'
        // and ':' apply.
        QTest::newRow("no separators") << "dMMMMyyyy" << "HH'h'mm" << QChar('/') << QChar(':');
    }
    void regionalSeparators()
    {
        QFETCH(QString, dateFormat);
        QFETCH(QString, timeFormat);
        QFETCH(QChar, date);
        QFETCH(QChar, time);
        const RegionalSeparators separators = SeparatorsFromFormats(dateFormat, timeFormat);
        QCOMPARE(separators.date, date);
        QCOMPARE(separators.time, time);
    }

    void mainSettingsOverrideOnlyWhatTheFileSets_data()
    {
        QTest::addColumn<QByteArray>("ini"); // null: no file
        QTest::addColumn<QVariantMap>("fontSizes");
        QTest::addColumn<QVariantMap>("hints");
        // The address holds '?', '&', '=', ';' and ',', so the value must be kept whole after the
        // first '='.
        const QString newsPage = QStringLiteral("https://www.zunvy.example/en/news?from=ui&page=2;x=1,2");

        // With no file nothing changes.
        QTest::newRow("no file") << QByteArray() << QVariantMap() << QVariantMap();
        QTest::newRow("only the news page address")
            << ("[Label_ReadMore]\r\nHint=" + newsPage.toUtf8() + "\r\n") << QVariantMap()
            << QVariantMap{{"Label_ReadMore", newsPage}};
        // Section and property names ignore case, and blanks around names and values are trimmed.
        QTest::newRow("font sizes, names in any case")
            << QByteArray("[label_botname]\nfont.size=14\n\n[ToolBar_SaveExcel]\n  Font.Size = 11 \n")
            << QVariantMap{{"Label_BotName", 14}, {"ToolBar_SaveExcel", 11}} << QVariantMap();
        // A size that is not a number, or is 0, is ignored.
        QTest::newRow("values that are no size")
            << QByteArray("[Label_BotName]\nFont.Size=big\n[Label_HowToUse]\nFont.Size=0\n")
            << QVariantMap() << QVariantMap();
        // Only listed properties of listed components change: the shop button takes no font size
        // and Label_Other is not listed.
        QTest::newRow("unlisted property and component")
            << QByteArray("[SpeedButton_Shop]\nFont.Size=20\n[Label_Other]\nHint=x\n") << QVariantMap()
            << QVariantMap();
        // Lines starting with ';' or '#' are comments, and of a repeated property the first one
        // wins.
        QTest::newRow("comments and a repeated property")
            << QByteArray("; links\n[Label_ReadMore]\n#Hint=no\nHint=first\nHint=second\n") << QVariantMap()
            << QVariantMap{{"Label_ReadMore", "first"}};
        // A UTF-8 byte-order mark is skipped, values are decoded as UTF-8, and CRLF line ends are
        // accepted.
        QTest::newRow("byte-order mark and a nested tool bar")
            << QByteArray("\xEF\xBB\xBF[SpeedButton_Shop]\r\nHint=https://www.zunvy.example/shop?a=1&b=\xC3\xBC\r\n"
                          "[ToolBar_BackPDF]\r\nFont.Size=12\r\n")
            << QVariantMap{{"ToolBar_BackPDF", 12}}
            << QVariantMap{{"SpeedButton_Shop", QStringLiteral("https://www.zunvy.example/shop?a=1&b=\u00FC")}};
    }
    void mainSettingsOverrideOnlyWhatTheFileSets()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QVariantMap, fontSizes);
        QFETCH(QVariantMap, hints);
        const QString filesFolder = m_dir->path() + QStringLiteral("/Lumora Files/");
        // A null QByteArray, as in the first row, means no file is written.
        if (!ini.isNull())
            WritePackage(filesFolder, {QStringLiteral("Main-Settings.ini")}, ini);

        QWidget window;
        // Tool bar components sit one level deeper than the rest, so they must be found below the
        // direct children too.
        auto* page = new QWidget(&window); // components sit at different depths
        for (const StoredProperties& entry : MainSettingsProperties()) {
            auto* component = new QWidget(entry.component.startsWith("ToolBar") ? page : &window);
            component->setObjectName(entry.component);
            QFont font = component->font();
            // Every component starts at 9 points with a "design ..." hint, so values that are not
            // overridden are recognisable afterwards.
            font.setPointSize(9);
            component->setFont(font);
            component->setProperty("Hint", "design " + entry.component);
        }

        RestoreMainSettings(filesFolder, window);

        for (const StoredProperties& entry : MainSettingsProperties()) {
            const auto* component = window.findChild<QWidget*>(entry.component);
            // Components absent from the expected maps must keep their design values.
            QCOMPARE(component->font().pointSize(), fontSizes.value(entry.component, 9).toInt());
            QCOMPARE(component->property("Hint").toString(),
                     hints.value(entry.component, "design " + entry.component).toString());
        }
    }
};

// QTEST_MAIN creates the application object that the QWidget tests need and runs every test
// function.
QTEST_MAIN(StoredStateTest)
#include "tst_storedstate.moc"
