#include "support/FixturePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
