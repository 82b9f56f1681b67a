#include "platform/FileNames.h"

#include "platform/TextFile.h"

namespace {

// A byte that is no part of valid UTF-8 stands in a decoded name as this plus the byte.
constexpr char16_t kEscapedByteBase = 0xDC00;

// The length a UTF-8 sequence that starts with `lead` has, when it is valid.
qsizetype Utf8SequenceLength(uchar lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace

QString DecodeFileName(const QByteArray& bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        const QByteArray sequence = bytes.mid(at, Utf8SequenceLength(uchar(bytes[at])));
        if (IsValidUtf8(sequence)) {
            name += QString::fromUtf8(sequence);
            at += sequence.size();
        } else {
            name += QChar(kEscapedByteBase + uchar(bytes[at]));
            ++at;
        }
    }
    return name;
}

QByteArray EncodeFileName(const QString& path)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype at = 0; at < path.size(); ++at) {
        const char16_t c = path[at].unicode();
        // A low surrogate right after a high one is half of a character beyond U+FFFF.
        if (c < kEscapedByteBase + 0x80 || c > kEscapedByteBase + 0xFF || (at > 0 && path[at - 1].isHighSurrogate()))
            continue;
        bytes += QStringView(path).sliced(start, at - start).toUtf8();
        bytes += char(c - kEscapedByteBase);
        start = at + 1;
    }
    return bytes + QStringView(path).sliced(start).toUtf8();
}
