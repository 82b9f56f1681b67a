#include "platform/ExecutablePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString InvokedExecutablePath(const QString& argv0)
{
    QString invoked;
    if (argv0.contains('/'))
        invoked = QDir::cleanPath(QDir::current().absoluteFilePath(argv0));
    else if (!argv0.isEmpty())
        invoked = QStandardPaths::findExecutable(argv0);
    if (!invoked.isEmpty() && QFileInfo(invoked).isFile())
        return invoked;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString FolderWithDelimiter(const QString& filePath)
{
    return filePath.left(filePath.lastIndexOf('/') + 1);
}
