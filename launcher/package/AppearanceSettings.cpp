#include "launcher/package/AppearanceSettings.h"

#include "platform/FolderListing.h"
#include "platform/LumoraError.h"
#include "platform/TextFile.h"

#include <QColor>
#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cctype>

namespace {

// A settings file holds some forty short rows. A larger one is no settings file: a file
// of line breaks alone would make millions of rows.
constexpr qint64 kMaxSettingsFileBytes = 64 << 10;
// Pictures of a package are backgrounds and icons; the decoder has its own bound on the
// memory a picture may take once decoded.
constexpr qint64 kMaxPictureFileBytes = 32 << 20;

// Unless told otherwise, a reader asks every image-format plugin (each a library loaded
// on first use) whether it reads the format, even one that Qt reads itself (PNG, BMP).
void AskOnlyTheFormatsOwnHandler(QImageReader& reader)
{
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
}

// Whether pictures of `format` can be read, asked of that format's handler alone: the list
// of all readable formats would load every image-format plugin.
bool IsReadableFormat(const QByteArray& format)
{
    QBuffer nothing;
    QImageReader reader(&nothing, format);
    AskOnlyTheFormatsOwnHandler(reader);
    reader.canRead();
    return reader.error() != QImageReader::UnsupportedFormatError;
}

// Decodes `path` as `format`; content that does not decode raises `invalidContent`, or
// the decoder's own message when that is empty.
QImage Decode(const QString& path, const QByteArray& format, const QString& invalidContent = {})
{
    QByteArray bytes = ReadFileBytes(path, kMaxPictureFileBytes);
    QBuffer file(&bytes);
    QImageReader reader(&file, format);
    AskOnlyTheFormatsOwnHandler(reader);
    QImage image = reader.read();
    if (image.isNull())
        throw LumoraError(invalidContent.isEmpty() ? reader.errorString() : invalidContent);
    return image;
}

} // namespace

QList<SettingsRow> ParseSettingsFile(const QByteArray& bytes)
{
    QList<SettingsRow> rows;
    for (const QString& line : SplitLines(DecodeText(bytes))) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            rows.append({QString(), line});
        else
            rows.append({line.left(equals), line.mid(equals + 1)});
    }
    return rows;
}

QList<SettingsRow> ReadSettingsFile(const QString& path)
{
    return ParseSettingsFile(ReadFileBytes(path, kMaxSettingsFileBytes));
}

QString SettingAt(const QList<SettingsRow>& rows, int row)
{
    if (rows.isEmpty())
        return {};
    if (row < 0 || row >= rows.size())
        throw LumoraError(QStringLiteral("List index out of bounds (%1)").arg(row));
    return rows[row].value;
}

std::uint32_t ColorFromHex(const QString& text)
{
    if (text.size() != 6)
        return 0;
    const QString literal = QStringLiteral("$00") + text.mid(4, 2) + text.mid(2, 2) + text.mid(0, 2);
    const bool allHexDigits = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 128 && std::isxdigit(c.unicode());
    });
    if (!allHexDigits)
        throw LumoraError(QStringLiteral("'%1' is not a valid integer value").arg(literal));
    return literal.mid(3).toUInt(nullptr, 16);
}

QColor ToQColor(std::uint32_t colorValue)
{
    return QColor(int(colorValue & 0xFF), int((colorValue >> 8) & 0xFF), int((colorValue >> 16) & 0xFF));
}

QImage LoadPicture(const QString& path)
{
    const QString extension = LowerExtension(path).mid(1);
    if (extension.isEmpty() || !IsReadableFormat(extension.toLatin1()))
        throw LumoraError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    return Decode(path, extension.toLatin1());
}

QImage LoadBitmap(const QString& path)
{
    return Decode(path, "bmp", QStringLiteral("Bitmap image is not valid"));
}

QImage LoadButtonPicture(const QString& path)
{
    return Decode(path, "png");
}

QList<QImage> LoadButtonImages(const QString& path)
{
    const QImage picture = LoadButtonPicture(path);
    if (picture.width() < kButtonImageSize || picture.height() < kButtonImageSize)
        throw LumoraError(QStringLiteral("Invalid image size"));
    QList<QImage> entries;
    for (int x = 0; x + kButtonImageSize <= picture.width(); x += kButtonImageSize)
        entries.append(picture.copy(x, 0, kButtonImageSize, kButtonImageSize));
    return entries;
}
