#pragma once

#include <QList>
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
// take no lock: a write replaces the whole file at once ("<file>.new" beside it, flushed
// to disk, renamed over it), so a reader sees either the old or the new store, also when
// the writer is killed or the disk is full. Writes read, change and replace the file
// while holding an exclusive lock (flock on "<file>.lock"), so writers never lose each
// other's values. A writer waits for the lock at most 2 seconds: a launcher that holds it
// longer has hung, and the write fails.
//
// The file is read only when it is a regular file of at most 1 MiB, so a FIFO never
// blocks and a huge file never stalls the launcher. What is found in its place:
//  - a file that is not a store (cut short, binary, bad JSON, values of other types) or
//    something that is not a regular file (a FIFO, a folder): the store reads as empty;
//    the next write keeps it for inspection as "<file>.corrupt-<UTC time>" and starts a
//    new store;
//  - a file that cannot be read (no permission, larger than 1 MiB): the store reads as
//    empty and is left as it is, since it may well hold every installation's values;
//    writes fail until it is repaired or removed by hand.
// Writes also fail when the lock cannot be made or taken, when the folder is read-only
// or the disk full (the store is then unchanged), and when the store would grow beyond
// 1 MiB. A fault that fails every write until it is mended by hand (the lock or the
// folder cannot be made, the file cannot be read) is told once, through
// onLastingWriteProblem, so that it is not only seen as values that are not kept.
class RegistryStore {
public:
    enum class ValueType { None, Integer, String };

    explicit RegistryStore(const QString& filePath = DefaultFilePath());

    // Called with a message for the user at the first write that fails for a lasting fault.
    std::function<void(const QString& message)> onLastingWriteProblem;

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
    // Sets several integers of one key in one write: all of them or, raising the error of
    // the first, none.
    void writeIntegers(const QString& keyPath, const QList<std::pair<QString, qint32>>& values);

private:
    QJsonObject load() const;
    // The value, raising the read errors when it is missing or not of `type`.
    QJsonValue readValue(const QString& keyPath, const QString& name, ValueType type) const;
    // Applies `change` to the store's keys and replaces the file with the result, all
    // under the lock. False when the store cannot be read or written or `change`
    // returns false (then nothing is written).
    bool update(const std::function<bool(QJsonObject&)>& change);
    void writeValues(const QString& keyPath, const QList<std::pair<QString, QJsonValue>>& values);
    void reportLastingProblem(const QString& problem);

    QString m_filePath;
    bool m_lastingProblemReported = false;
};
