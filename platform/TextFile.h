#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files of a package, which are usually made on Windows: a byte-order mark selects
// UTF-8 or UTF-16 (little or big endian); without one the bytes are UTF-8 when they are
// valid UTF-8, otherwise the ANSI code page given (Windows-1252 unless a language needs
// another, such as "windows-1256" for Persian).
QString DecodeText(const QByteArray& bytes, const char* ansiCodePage = "windows-1252");

// Whether the bytes are valid UTF-8 (plain ASCII is).
bool IsValidUtf8(const QByteArray& bytes);

// Decodes bytes in an ANSI code page such as "windows-1256"; as Latin-1 when this system
// does not know the code page.
QString DecodeAnsi(const QByteArray& bytes, const char* codePage);

// Whether the bytes start with a UTF-8 or UTF-16 byte-order mark.
bool HasByteOrderMark(const QByteArray& bytes);

// The largest package text file read: settings, translations, links, usage notes and
// version files are a few kilobytes.
inline constexpr qint64 kMaxTextFileBytes = 8 << 20;

// Reads a whole regular file of at most `maxBytes` bytes. Raises "Cannot open file
// "<path>". <reason>" when it cannot: also when it is no regular file or larger.
QByteArray ReadFileBytes(const QString& path, qint64 maxBytes = kMaxTextFileBytes);

// Trims what the classic Trim does: blanks and control characters (every character up to
// and including the blank) at both ends.
QString TrimControls(const QString& text);

// Splits text into lines at CR, LF or CR LF. Empty lines count; a line break at the
// very end adds no empty line.
QStringList SplitLines(const QString& text);
