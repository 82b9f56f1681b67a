#include "platform/RegistryStore.h"

#include "platform/FileDescriptor.h"
#include "platform/LumoraError.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString NormalizedPath(const QString& keyPath)
{
    return keyPath.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// How `name` is spelt in `object`: as the entry that equals it ignoring case, or as
// given when there is none.
QString Spelling(const QJsonObject& object, const QString& name)
{
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (entry.key().compare(name, Qt::CaseInsensitive) == 0)
            return entry.key();
    }
    return name;
}

// Whether the stored key `key` is the key at `path` (normalized) or one of its sub-keys.
bool IsWithin(const QString& key, const QString& path)
{
    return key.compare(path, Qt::CaseInsensitive) == 0
        || key.startsWith(path + u'\\', Qt::CaseInsensitive);
}

bool KeyExists(const QJsonObject& keys, const QString& keyPath)
{
    const QString path = NormalizedPath(keyPath);
    const QStringList stored = keys.keys();
    return std::any_of(stored.begin(), stored.end(),
                       [&](const QString& key) { return IsWithin(key, path); });
}

RegistryStore::ValueType TypeOf(const QJsonValue& value)
{
    if (value.isUndefined())
        return RegistryStore::ValueType::None;
    return value.isString() ? RegistryStore::ValueType::String : RegistryStore::ValueType::Integer;
}

QJsonValue FindValue(const QJsonObject& keys, const QString& keyPath, const QString& name)
{
    const QJsonObject values = keys.value(Spelling(keys, NormalizedPath(keyPath))).toObject();
    return values.value(Spelling(values, name));
}

bool IsStoreValue(const QJsonValue& value)
{
    if (value.isString())
        return true;
    // In range before the conversion, which is undefined for a number beyond it.
    const double number = value.toDouble(0.5);
    return value.isDouble() && number >= INT32_MIN && number <= INT32_MAX && number == qint32(number);
}

bool IsStore(const QJsonDocument& document)
{
    if (!document.isObject())
        return false;
    for (const QJsonValue& key : document.object()) {
        if (!key.isObject())
            return false;
        for (const QJsonValue& value : key.toObject()) {
            if (!IsStoreValue(value))
                return false;
        }
    }
    return true;
}

// Far beyond any real store (a few hundred bytes per installation), and small enough to
// read at every operation without the window noticing.
constexpr qint64 kMaxStoreBytes = qint64(1) << 20;

// How long a write waits for another launcher's write to end. Writes take milliseconds;
// a launcher that holds the lock longer has hung.
constexpr std::chrono::milliseconds kLockTimeout(2000);

enum class FileState { Missing, Unreadable, Corrupt, Valid };

struct StoreFile {
    FileState state;
    QJsonObject keys;
    QString reason; // why the file is not a valid store
};

StoreFile ReadStoreFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {FileState::Missing, {}, {}};
    const FileContents file = ReadRegularFile(path, kMaxStoreBytes);
    // A FIFO, a folder or a device holds no store: it is set aside like a broken file.
    if (!file.ok())
        return {file.error == NotRegularFileReason() ? FileState::Corrupt : FileState::Unreadable, {}, file.error};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes);
    if (!IsStore(document))
        return {FileState::Corrupt, {}, QStringLiteral("It is not a store.")};
    return {FileState::Valid, document.object(), {}};
}

// Keeps a corrupt store file for inspection under a name of its own.
bool SetAside(const QString& path, const QString& reason)
{
    const QString keptAs = path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    qWarning("The registry store %s is corrupt (%s); it is kept as %s and a new store is started.",
             qPrintable(path), qPrintable(reason), qPrintable(keptAs));
    return QFile::rename(path, keptAs);
}

// Replaces the file with `bytes` at once: "<file>.new" is written, flushed to disk and
// renamed over it, and the rename is flushed too. Only the holder of the lock writes, so
// the temporary file can have a fixed name: one that a killed writer left behind is
// replaced by the next write, and one that cannot be written whole is removed.
bool WriteAtomically(const QString& storePath, const QByteArray& bytes)
{
    // A store kept elsewhere through a symbolic link (a folder of dotfiles) stays there.
    const QFileInfo store(storePath);
    const QString path = store.isSymLink() ? store.symLinkTarget() : storePath;
    const QString temporaryPath = path + QStringLiteral(".new");
    QFile::remove(temporaryPath);
    QFile temporary(temporaryPath);
    const bool written = temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && temporary.write(bytes) == bytes.size() && temporary.flush() && ::fsync(temporary.handle()) == 0;
    temporary.close();
    if (!written || ::rename(EncodeFileName(temporaryPath).constData(), EncodeFileName(path).constData()) != 0) {
        QFile::remove(temporaryPath);
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// Waits at most `timeout` for the exclusive lock on the open file `fd`. The wait blocks in
// the kernel, which wakes the waiters each time the lock is released (trying again and
// again would let a launcher that writes often shut the others out). It blocks in a
// thread of its own, so that it can be given up: that thread locks a duplicate of `fd`,
// which shares its lock, and closes it once locked. A thread that was given up on still
// takes the lock when it is released, and frees it again as it closes the last
// descriptor of the file.
bool WaitForLock(int fd, std::chrono::milliseconds timeout)
{
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return false;
    std::promise<bool> locked;
    std::future<bool> result = locked.get_future();
    std::thread([duplicate, locked = std::move(locked)]() mutable {
        int status;
        while ((status = ::flock(duplicate, LOCK_EX)) != 0 && errno == EINTR) {
        }
        ::close(duplicate);
        locked.set_value(status == 0);
    }).detach();
    return result.wait_for(timeout) == std::future_status::ready && result.get();
}

// An exclusive lock shared by all processes, held while the object lives, if it could be
// taken within `timeout`. The kernel releases it when its holder dies, so a killed writer
// never blocks the others; a hung one blocks them only for the time-out.
class FileLock {
public:
    FileLock(const QString& path, std::chrono::milliseconds timeout)
        : m_file(::open(EncodeFileName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600))
    {
        if (m_file.isOpen() && ::flock(m_file.get(), LOCK_EX | LOCK_NB) == 0)
            m_held = true;
        else if (!m_file.isOpen() || errno != EWOULDBLOCK)
            m_failure = QString::fromLocal8Bit(std::strerror(errno));
        else if (!(m_held = WaitForLock(m_file.get(), timeout)))
            m_failure = QStringLiteral("another launcher holds it");
    }

    bool held() const { return m_held; }
    // Why the lock is not held.
    const QString& failure() const { return m_failure; }
    // Whether it is not held because its file cannot be opened or made, which no wait mends.
    bool cannotBeMade() const { return !m_file.isOpen(); }

private:
    FileDescriptor m_file;
    bool m_held = false;
    QString m_failure;
};

} // namespace

RegistryStore::RegistryStore(const QString& filePath) : m_filePath(filePath) {}

QString RegistryStore::DefaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Lumora/registry.json");
}

QJsonObject RegistryStore::load() const
{
    return ReadStoreFile(m_filePath).keys;
}

bool RegistryStore::update(const std::function<bool(QJsonObject&)>& change)
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        reportLastingProblem(QStringLiteral("its folder \"%1\" cannot be made").arg(folder));
        return false;
    }
    const QString lockPath = m_filePath + QStringLiteral(".lock");
    const FileLock lock(lockPath, kLockTimeout);
    if (!lock.held()) {
        qWarning("The registry store %s cannot be locked (%s); nothing is written.", qPrintable(m_filePath),
                 qPrintable(lock.failure()));
        if (lock.cannotBeMade())
            reportLastingProblem(QStringLiteral("its lock \"%1\" cannot be made (%2)").arg(lockPath, lock.failure()));
        return false;
    }
    StoreFile file = ReadStoreFile(m_filePath);
    if (file.state == FileState::Unreadable) {
        qWarning("The registry store %s cannot be read (%s); it is left as it is and nothing is written.",
                 qPrintable(m_filePath), qPrintable(file.reason));
        reportLastingProblem(QStringLiteral("it cannot be read (%1)").arg(file.reason));
        return false;
    }
    if (!change(file.keys))
        return false;
    // A store that could not be read back is never written.
    const QByteArray bytes = QJsonDocument(file.keys).toJson();
    if (bytes.size() > kMaxStoreBytes)
        return false;
    if (file.state == FileState::Corrupt && !SetAside(m_filePath, file.reason))
        return false;
    return WriteAtomically(m_filePath, bytes);
}

void RegistryStore::reportLastingProblem(const QString& problem)
{
    if (m_lastingProblemReported || !onLastingWriteProblem)
        return;
    m_lastingProblemReported = true;
    onLastingWriteProblem(QStringLiteral("The settings cannot be saved in \"%1\": %2. The window's place, the news read "
                                         "mark and the date of the last update are not kept until this is mended.")
                              .arg(m_filePath, problem));
}

bool RegistryStore::keyExists(const QString& keyPath) const
{
    return KeyExists(load(), keyPath);
}

bool RegistryStore::createKey(const QString& keyPath)
{
    return keyExists(keyPath) || update([&](QJsonObject& keys) {
        if (!KeyExists(keys, keyPath))
            keys.insert(NormalizedPath(keyPath), QJsonObject());
        return true;
    });
}

bool RegistryStore::deleteKey(const QString& keyPath)
{
    return update([&](QJsonObject& keys) {
        const QString path = NormalizedPath(keyPath);
        bool deleted = false;
        for (const QString& key : keys.keys()) {
            if (IsWithin(key, path)) {
                keys.remove(key);
                deleted = true;
            }
        }
        return deleted;
    });
}

RegistryStore::ValueType RegistryStore::valueType(const QString& keyPath, const QString& name) const
{
    return TypeOf(FindValue(load(), keyPath, name));
}

QJsonValue RegistryStore::readValue(const QString& keyPath, const QString& name, ValueType type) const
{
    const QJsonValue value = FindValue(load(), keyPath, name);
    if (value.isUndefined())
        throw LumoraError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (TypeOf(value) != type)
        throw LumoraError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value;
}

qint32 RegistryStore::readInteger(const QString& keyPath, const QString& name) const
{
    return readValue(keyPath, name, ValueType::Integer).toInt();
}

QString RegistryStore::readString(const QString& keyPath, const QString& name) const
{
    return readValue(keyPath, name, ValueType::String).toString();
}

void RegistryStore::writeInteger(const QString& keyPath, const QString& name, qint32 value)
{
    writeValues(keyPath, {{name, value}});
}

void RegistryStore::writeString(const QString& keyPath, const QString& name, const QString& value)
{
    writeValues(keyPath, {{name, value}});
}

void RegistryStore::writeIntegers(const QString& keyPath, const QList<std::pair<QString, qint32>>& values)
{
    QList<std::pair<QString, QJsonValue>> jsonValues;
    for (const auto& [name, value] : values)
        jsonValues.append({name, value});
    writeValues(keyPath, jsonValues);
}

void RegistryStore::writeValues(const QString& keyPath, const QList<std::pair<QString, QJsonValue>>& values)
{
    const bool written = update([&](QJsonObject& keys) {
        if (!KeyExists(keys, keyPath))
            return false;
        const QString key = Spelling(keys, NormalizedPath(keyPath));
        QJsonObject keyValues = keys.value(key).toObject();
        for (const auto& [name, value] : values)
            keyValues.insert(Spelling(keyValues, name), value);
        keys.insert(key, keyValues);
        return true;
    });
    if (!written && !values.isEmpty())
        throw LumoraError(QStringLiteral("Failed to set data for '%1'").arg(values.first().first));
}
