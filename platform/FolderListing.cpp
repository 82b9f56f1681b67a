#include "platform/FolderListing.h"

#include "platform/LumoraError.h"

#include <QFile>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path ToFsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString Joined(const QString& folder, const fs::path& name)
{
    const QString entry = QFile::decodeName(name.native().c_str());
    return folder.endsWith('/') ? folder + entry : folder + '/' + entry;
}

// Lists the entries for which `wanted(isFolder)` holds.
template <typename Wanted>
QStringList ListEntries(const QString& folder, Wanted wanted)
{
    std::error_code error;
    fs::directory_iterator it(ToFsPath(folder), error);
    if (error) {
        if (error.value() == ENOENT || error.value() == ENOTDIR)
            throw LumoraError(QStringLiteral("The system cannot find the path specified: \"%1\"")
                                  .arg(folder));
        return {};
    }
    QStringList entries;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code statError;
        if (wanted(it->is_directory(statError)))
            entries.append(Joined(folder, it->path().filename()));
    }
    return entries;
}

} // namespace

QStringList ListFiles(const QString& folder)
{
    return ListEntries(folder, [](bool isFolder) { return !isFolder; });
}

QStringList ListSubFolders(const QString& folder)
{
    return ListEntries(folder, [](bool isFolder) { return isFolder; });
}

bool FolderExists(const QString& path)
{
    std::error_code error;
    return !path.isEmpty() && fs::is_directory(ToFsPath(path), error);
}

QString LastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QString LowerExtension(const QString& filePath)
{
    const QString name = LastPathComponent(filePath);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString BaseName(const QString& filePath)
{
    const QString name = LastPathComponent(filePath);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}
