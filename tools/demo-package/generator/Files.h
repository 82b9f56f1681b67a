#pragma once

#include <QString>
#include <QStringList>

class QByteArray;
class QImage;

// File helpers of the package maker. Each throws std::runtime_error naming the file
// when the system refuses, so a half-made package never passes for a whole one.

// Creates `parent`/`name` (and any missing parents) and returns its path.
QString MakeFolder(const QString& parent, const QString& name);

void WriteBytes(const QString& path, const QByteArray& bytes);

// Packages are made on Windows, so their text files end each line with CR LF.
// `utf8Bom` marks the file as UTF-8 for readers that would otherwise guess a code page.
void WriteTextLines(const QString& path, const QStringList& lines, bool utf8Bom = false);

// Copies a file, keeping its permissions (engines stay executable).
void CopyFileTo(const QString& source, const QString& target);

// Saves in the format the file name's extension names (".png", ".bmp").
void SaveImage(const QImage& image, const QString& path);
