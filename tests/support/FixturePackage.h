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

// Like WritePackage, with each entry's path given as the file system's bytes, which need
// not be valid UTF-8.
void WritePackageBytes(const QString& root, const QList<QByteArray>& entries,
                       const QByteArray& content = QByteArray());

// Makes `path` a file of `size` zero bytes that takes no room on disk.
void WriteSparseFile(const QString& path, qint64 size);

// A picture in `format` ("PNG", "BMP"), 24 x 24 unless told.
QByteArray PictureBytes(const char* format, int width = 24, int height = 24);

// A PNG whose header declares `width` x `height` pixels of 8-bit RGBA, followed by a few
// rows of data: what a decompression bomb shows its decoder first.
QByteArray PngDeclaringSize(quint32 width, quint32 height);
