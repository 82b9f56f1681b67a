#include "support/FixturePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "resources/SettingsDefaults.h"

#include <stdexcept>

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
