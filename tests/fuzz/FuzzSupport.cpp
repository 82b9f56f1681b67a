/*
 * Shared helpers for the fuzz targets: one temporary folder that WriteFuzzFile fills and
 * ClearFuzzFolder empties, and one QApplication kept for the whole process.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString FuzzFolder()
{
    static const QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("cannot make a temporary folder: %s", qPrintable(folder.errorString()));
    return folder.path() + u'/';
}

void WriteFuzzFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write also counts as a failure, so no target reads a partly written file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

void ClearFuzzFolder()
{
    QDir folder(FuzzFolder());
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QFile::remove(folder.filePath(name));
}

void EnsureFuzzApplication()
{
    // These are static because QApplication keeps referring to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    // Set before construction, since the platform is chosen when QApplication is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv); // lives until the process ends
}
