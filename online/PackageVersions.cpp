#include "online/PackageVersions.h"

#include "platform/TextFile.h"

#include <QFile>

namespace {

// The file's lines; none when it does not exist.
QStringList VersionFileLines(const QString& path)
{
    if (!QFile::exists(path))
        return {};
    return SplitLines(DecodeText(ReadFileBytes(path)));
}

} // namespace

PackageVersions ReadPackageVersions(const QString& folder)
{
    PackageVersions versions;
    const QStringList minorLines = VersionFileLines(folder + "package-minor-version.txt");
    if (!minorLines.isEmpty() && !minorLines.first().isEmpty())
        versions.minor = minorLines.first();
    const QStringList majorLines = VersionFileLines(folder + "package-major-version.txt");
    if (!majorLines.isEmpty())
        versions.major = majorLines.join(QString());
    return versions;
}
