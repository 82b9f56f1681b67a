#pragma once

#include <QString>

#include <functional>

class QJsonObject;
class QJsonValue;

// The per-user registry: typed values (32-bit integers and strings) under key paths
// such as "SOFTWARE\Zunvy\Qelto\|home|u|Bots Pack|\Settings".
//
// Paths use "\" between their parts; empty parts are ignored, so a doubled or trailing
// "\" changes nothing. Key paths and value names compare case-insensitively and keep the
// spelling they were first written with. A key exists once it or one of its sub-keys has
// been created.
//
// The store is one JSON file (by default "Lumora/registry.json" in the user's XDG config
// folder) that maps each created key's path to an object of its values; an integer is a
// JSON number, a string a JSON string (the file escapes each "\" as "\\"):
//
//   { "SOFTWARE\\Zunvy\\Qelto\\|home|u|Bots Pack|\\Settings":
//       { "MainForm_Top": 120, "MainForm_Left": 80 } }
//
// Every operation reads the file afresh, so several launchers share one store. Reads
// take no lock: a write replaces the whole file at once (temporary file beside it,
// flushed to disk, renamed over it), so a reader sees either the old or the new store,
// also when the writer is killed (which may leave its temporary file behind on a file
// system without anonymous temporary files). Writes read, change and replace the file while
// holding an exclusive lock (flock on "<file>.lock"), so writers never lose each other's
// values; a writer waits for the lock.
//
// A store file that is not a store (bad JSON, values of other types) reads as empty.
// The next write keeps it for inspection as "<file>.corrupt-<UTC time>" and starts a
// new store. A store file that exists but cannot be read also reads as empty; writes
// then fail rather than replace it.
class RegistryStore {
public:
    enum class ValueType { None, Integer, String };

    explicit RegistryStore(const QString& filePath = DefaultFilePath());

    // "<XDG config folder>/Lumora/registry.json".
    static QString DefaultFilePath();

    // Whether the key exists (opening it for reading).
    bool keyExists(const QString& keyPath) const;
    // Opens the key, creating it when it does not exist; false when it cannot be written.
    bool createKey(const QString& keyPath);
    // Deletes the key with its values and sub-keys; false when there was nothing to
    // delete or the store cannot be written.
    bool deleteKey(const QString& keyPath);

    // The type of a value; None when the key or the value does not exist.
    ValueType valueType(const QString& keyPath, const QString& name) const;
    // Raise "Failed to get data for '<name>'" when the value does not exist and
    // "Invalid data type for '<name>'" when it has the other type.
    qint32 readInteger(const QString& keyPath, const QString& name) const;
    QString readString(const QString& keyPath, const QString& name) const;
    // Set a value, replacing any earlier one of either type. Raise "Failed to set data
    // for '<name>'" when the key does not exist or the store cannot be written.
    void writeInteger(const QString& keyPath, const QString& name, qint32 value);
    void writeString(const QString& keyPath, const QString& name, const QString& value);

private:
    QJsonObject load() const;
    // The value, raising the read errors when it is missing or not of `type`.
    QJsonValue readValue(const QString& keyPath, const QString& name, ValueType type) const;
    // Applies `change` to the store's keys and replaces the file with the result, all
    // under the lock. False when the store cannot be read or written or `change`
    // returns false (then nothing is written).
    bool update(const std::function<bool(QJsonObject&)>& change);
    void writeValue(const QString& keyPath, const QString& name, const QJsonValue& value);

    QString m_filePath;
};
