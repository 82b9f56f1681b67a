/*
 * Wraps the Qt file calls the package maker needs and turns each refusal into a std::runtime_error
 * whose message names the action, the path and the reason. Every failure goes through the one Fail
 * helper. WriteTextLines builds its bytes in memory before handing them to WriteBytes.
 */
#include "Files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <stdexcept>

namespace {

// Formats the message as Cannot <what> "<path>": <reason>, and never returns.
[[noreturn]] void Fail(const QString& what, const QString& path, const QString& reason)
{
    throw std::runtime_error(QString("Cannot %1 \"%2\": %3").arg(what, path, reason).toStdString());
}

} // namespace

QString MakeFolder(const QString& parent, const QString& name)
{
    const QString path = QDir(parent).filePath(name);
    // QDir::mkpath also returns true when the folder already exists, so an existing folder is
    // reused rather than reported.
    if (!QDir().mkpath(path))
        Fail("create the folder", path, "mkpath failed");
    return path;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Three failures lead to the same error: the file cannot be opened for writing (opening
    // truncates an existing file), fewer bytes were written than given, or the flush fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        Fail("write", path, file.errorString());
}

void WriteTextLines(const QString& path, const QStringList& lines, bool utf8Bom)
{
    // The mark is the three-byte UTF-8 encoding of U+FEFF, placed before the first line.
    QByteArray bytes = utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    // Every line, the last one included, gets CR LF; an empty list writes an empty file, or only
    // the mark.
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    WriteBytes(path, bytes);
}

void CopyFileTo(const QString& source, const QString& target)
{
    QFile file(source);
    // QFile::copy refuses to overwrite an existing target, so copying onto a file left over from
    // an earlier run fails here.
    if (!file.copy(target)) // keeps the permissions too
        Fail("copy to", target, file.errorString());
}

void SaveImage(const QImage& image, const QString& path)
{
    // The extension, upper-cased, names the format for QImage::save: a path ending in .png gives
    // PNG, one ending in .bmp gives BMP.
    const QByteArray format = QFileInfo(path).suffix().toUpper().toLatin1();
    // Windows bitmaps carry no alpha channel: 24-bit colour, as the readers expect.
    const QImage toSave = format == "BMP" ? image.convertToFormat(QImage::Format_RGB888) : image;
    if (!toSave.save(path, format.constData()))
        Fail("save the picture", path, "QImage::save failed");
}
