#pragma once

#include <QString>
#include <QStringList>

// Writes a small package tree below `root` from a short description: each entry is a
// path relative to `root`; a path ending in "/" is a folder, any other a file (its
// folders are made too), written with `content`. Entries are made in the given order,
// so the file system's listing order usually follows it.
void WritePackage(const QString& root, const QStringList& entries,
                  const QByteArray& content = QByteArray());

// Writes a complete support-files folder into `filesFolder`: "Custom-Settings.ini" with
// the default rows and every picture, bitmap and button image they name.
void WriteSupportFiles(const QString& filesFolder);

// Reads a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
