#pragma once

#include <QByteArray>
#include <QString>

// Files that come from outside the program (a package, a user's workbook, the per-user
// store) are read only when they are regular files of a bounded size: a FIFO or a
// terminal would block the window for ever, and a link to /dev/zero, or a file of
// gigabytes, would never end or fill the memory.

// What reading a file gave: its bytes, or why it could not be read.
struct FileContents {
    QByteArray bytes;
    QString error;    // empty when the bytes were read, else the reason ("It is not a regular file.")

    bool ok() const { return error.isEmpty(); }
};

// Reads the whole regular file at `path` (links are followed) when it holds at most
// `maxBytes` bytes. Never blocks on a FIFO or a device.
FileContents ReadRegularFile(const QString& path, qint64 maxBytes);

// The reason given for a path that names something else: "It is not a regular file."
QString NotRegularFileReason();

// Whether `path` names a regular file (links are followed).
bool IsRegularFile(const QString& path);

// Opens `path` for writing, with `flags` such as O_APPEND, O_CREAT or O_TRUNC, only when it
// names a regular file (or nothing, with O_CREAT): never through a link at its last part,
// since a package could link its log to a file of the user's, and never blocking on a
// FIFO or opening a device; O_TRUNC is applied once the file is known to be regular.
// Gives the open descriptor, or -1 with the reason in `error`.
int OpenRegularFileForWriting(const QString& path, int flags, QString& error);
