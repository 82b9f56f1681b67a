#pragma once

#include <QByteArray>
#include <QString>

// File names are the file system's bytes, which need not be UTF-8 (a package unpacked
// from an archive made on Windows keeps its ANSI names). Every path the program hands to
// the system goes through EncodeFileName, so that such a name read from a folder reaches
// the same file.

// A file name's bytes as text, losslessly: valid UTF-8 is decoded, and each byte that is
// not part of valid UTF-8 becomes the lone surrogate U+DC00 + byte (U+DC80 to U+DCFF),
// which no decoded name holds. Such a name shows a replacement mark for each of these
// bytes, and EncodeFileName gives its bytes back.
QString DecodeFileName(const QByteArray& bytes);

// The file system's bytes of a path made by DecodeFileName (or of any other text).
QByteArray EncodeFileName(const QString& path);
