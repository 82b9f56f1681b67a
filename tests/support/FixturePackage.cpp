#include "support/FixturePackage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include "launcher/SettingsDefaults.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

void WritePackage(const QString& root, const QStringList& entries, const QByteArray& content)
{
    for (const QString& entry : entries) {
        const QString path = root + '/' + entry;
        if (entry.endsWith('/')) {
            if (!QDir().mkpath(path))
                throw std::runtime_error("cannot make folder " + path.toStdString());
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteSupportFiles(const QString& filesFolder)
{
    QDir().mkpath(filesFolder);
    QByteArray settings;
    for (const SettingsRow& row : DefaultSettingsRows()) {
        settings += (row.key + '=' + row.value).toUtf8() + "\r\n";
        const QString extension = QFileInfo(row.value).suffix().toLower();
        if (extension != u"png" && extension != u"bmp")
            continue;
        QImage picture(24, 24, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        if (!picture.save(filesFolder + '/' + row.value, extension == u"png" ? "PNG" : "BMP"))
            throw std::runtime_error("cannot write " + row.value.toStdString());
    }
    WritePackage(filesFolder, {"Custom-Settings.ini"}, settings);
    WritePackage(filesFolder, {"Translations.ini"}, "[1033]\r\nBotName=\"Fixture Bots\"\r\n");
}

void WritePackageBytes(const QString& root, const QList<QByteArray>& entries, const QByteArray& content)
{
    const QByteArray rootBytes = QFile::encodeName(root);
    for (const QByteArray& entry : entries) {
        // Every folder on the way, then the file itself unless the entry is a folder.
        for (qsizetype slash = entry.indexOf('/'); slash >= 0; slash = entry.indexOf('/', slash + 1)) {
            const QByteArray folder = rootBytes + '/' + entry.left(slash);
            if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot make folder " + folder.toStdString());
        }
        if (entry.endsWith('/'))
            continue;
        const QByteArray path = rootBytes + '/' + entry;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
        if (fd >= 0)
            ::close(fd);
        if (!written)
            throw std::runtime_error("cannot write " + path.toStdString());
    }
}

void WriteSparseFile(const QString& path, qint64 size)
{
    WritePackage(QFileInfo(path).path(), {QFileInfo(path).fileName()});
    if (!QFile::resize(path, size))
        throw std::runtime_error("cannot resize " + path.toStdString());
}

QByteArray PictureBytes(const char* format, int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

QByteArray PngDeclaringSize(quint32 width, quint32 height)
{
    const auto bigEndian = [](quint32 value) {
        const quint32 stored = qToBigEndian(value);
        return QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored);
    };
    // A chunk: the data's length, the type, the data, and the CRC of type and data.
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        const QByteArray typed = type + data;
        return bigEndian(quint32(data.size())) + typed
            + bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    };
    // 8 bits per sample, RGBA, deflate, adaptive filtering, no interlacing.
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The first rows of data, all zero: a zlib stream (qCompress puts its length first).
    const QByteArray rows = qCompress(QByteArray(1 << 16, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header) + chunk("IDAT", rows) + chunk("IEND", {});
}
