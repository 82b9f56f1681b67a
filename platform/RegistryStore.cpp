#include "platform/RegistryStore.h"

#include "platform/LumoraError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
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
    const double number = value.toDouble(0.5);
    return value.isDouble() && number == qint32(number) && number >= INT32_MIN
        && number <= INT32_MAX;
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

enum class FileState { Missing, Unreadable, Corrupt, Valid };

struct StoreFile {
    FileState state;
    QJsonObject keys;
};

StoreFile ReadStoreFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {FileState::Missing, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {FileState::Unreadable, {}};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!IsStore(document))
        return {FileState::Corrupt, {}};
    return {FileState::Valid, document.object()};
}

// Keeps a corrupt store file for inspection under a name of its own.
bool SetAside(const QString& path)
{
    const QString keptAs = path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    qWarning("The registry store %s is corrupt; it is kept as %s and a new store is started.",
             qPrintable(path), qPrintable(keptAs));
    return QFile::rename(path, keptAs);
}

// Replaces the file with `bytes` at once: a temporary file beside it is written, flushed
// to disk and renamed over it, and the rename is flushed too.
bool WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || ::fsync(file.handle()) != 0 || !file.commit())
        return false;
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// An exclusive lock shared by all processes, held while the object lives. The kernel
// releases it when its holder dies, so a killed writer never blocks the others.
class FileLock {
public:
    explicit FileLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        int result = -1;
        while (m_fd >= 0 && (result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        m_held = result == 0;
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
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
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return false;
    const FileLock lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.held())
        return false;
    StoreFile file = ReadStoreFile(m_filePath);
    if (file.state == FileState::Unreadable || !change(file.keys))
        return false;
    if (file.state == FileState::Corrupt && !SetAside(m_filePath))
        return false;
    return WriteAtomically(m_filePath, QJsonDocument(file.keys).toJson());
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
    writeValue(keyPath, name, value);
}

void RegistryStore::writeString(const QString& keyPath, const QString& name, const QString& value)
{
    writeValue(keyPath, name, value);
}

void RegistryStore::writeValue(const QString& keyPath, const QString& name, const QJsonValue& value)
{
    const bool written = update([&](QJsonObject& keys) {
        if (!KeyExists(keys, keyPath))
            return false;
        const QString key = Spelling(keys, NormalizedPath(keyPath));
        QJsonObject values = keys.value(key).toObject();
        values.insert(Spelling(values, name), value);
        keys.insert(key, values);
        return true;
    });
    if (!written)
        throw LumoraError(QStringLiteral("Failed to set data for '%1'").arg(name));
}
