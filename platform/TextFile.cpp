/*
 * Decodes package text files by their byte-order mark or by a UTF-8 validity test, falling back to
 * an ANSI code page, and reads, trims and splits them. ReadFileBytes turns the reason from
 * ReadRegularFile into a thrown LumoraError.
 */
#include "platform/TextFile.h"

#include "platform/LumoraError.h"
#include "platform/RegularFile.h"

#include <QStringDecoder>

bool HasByteOrderMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
        || bytes.startsWith("\xFE\xFF");
}

// The mark itself is dropped before decoding. The UTF-8 mark is tested first, then the
// little-endian UTF-16 one, then the big-endian one.
QString DecodeText(const QByteArray& bytes, const char* ansiCodePage)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : DecodeAnsi(bytes, ansiCodePage);
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Only valid UTF-8 survives decoding and encoding unchanged: anything invalid,
    // also a sequence cut off at the end, turns into replacement characters.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString DecodeAnsi(const QByteArray& bytes, const char* codePage)
{
    QStringDecoder ansi(codePage);
    return ansi.isValid() ? QString(ansi.decode(bytes)) : QString::fromLatin1(bytes);
}

QByteArray ReadFileBytes(const QString& path, qint64 maxBytes)
{
    FileContents file = ReadRegularFile(path, maxBytes);
    if (!file.ok())
        throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.error));
    return std::move(file.bytes);
}

QString TrimControls(const QString& text)
{
    // Every character with a code up to U+0020 counts, so "\t ab\r\n" gives "ab" and a string of
    // only blanks gives an empty one.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] <= u' ')
        ++first;
    while (last > first && text[last - 1] <= u' ')
        --last;
    return text.mid(first, last - first);
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != u'\r' && text[at] != u'\n')
            continue;
        lines.append(text.mid(start, at - start));
        // A CR followed by LF is a single break: "a\r\nb\n" gives "a" and "b", while "a\n\nb"
        // gives "a", "" and "b".
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
        start = at + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}
