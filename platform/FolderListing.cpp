/*
 * Lists folder entries through readdir, sorting each into folders and everything else, and answers
 * small questions about paths. Paths go to the system through EncodeFileName and entry names come
 * back through DecodeFileName. ListFiles and ListSubFolders differ only in the predicate passed to
 * ListEntries.
 */
#include "platform/FolderListing.h"

#include "platform/LumoraError.h"
#include "platform/RegularFile.h"
#include "platform/TextFile.h"

#include <memory>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Closes the directory stream when ListEntries returns.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Whether an entry is a folder, following links as a folder's path would.
bool IsFolder(DIR* dir, const dirent* entry)
{
    // d_type answers most entries without a system call; only links and DT_UNKNOWN need fstatat.
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    // Flags of 0 follow links, so a link to a folder counts as a folder, and a broken link fails
    // the stat and counts as no folder.
    return fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// Lists the entries for which `wanted(isFolder)` holds, with readdir: the listing is
// where a scan of many bot folders spends its time.
template <typename Wanted>
QStringList ListEntries(const QString& folder, Wanted wanted)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(EncodeFileName(folder).constData()));
    if (!dir) {
        // errno is read straight after opendir fails: only a missing path raises, and any other
        // failure, such as no permission, lists as empty.
        if (errno == ENOENT || errno == ENOTDIR)
            throw LumoraError(QStringLiteral("The system cannot find the path specified: \"%1\"")
                                  .arg(folder));
        return {};
    }
    // "a" and "a/" both give the prefix "a/", so the entry "b" becomes "a/b".
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    QStringList entries;
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (wanted(IsFolder(dir.get(), entry)))
            entries.append(prefix + DecodeFileName(entry->d_name));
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
    struct stat status;
    return !path.isEmpty() && stat(EncodeFileName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

void RequireRegularFile(const QString& path)
{
    struct stat status;
    const bool found = stat(EncodeFileName(path).constData(), &status) == 0;
    // A successful stat means the item exists but is no regular file; otherwise the reason is the
    // system's text for the stat failure.
    if (!found || !S_ISREG(status.st_mode))
        throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(path, found ? NotRegularFileReason() : QString::fromLocal8Bit(std::strerror(errno))));
}

QString LastPathComponent(const QString& path)
{
    // Without a slash, lastIndexOf gives -1, and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf('/') + 1);
}

QString LowerExtension(const QString& filePath)
{
    const QString name = LastPathComponent(filePath);
    const qsizetype dot = name.lastIndexOf('.');
    // "Notes.TXT" gives ".txt", and ".profile" gives ".profile" itself.
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString BaseName(const QString& filePath)
{
    const QString name = LastPathComponent(filePath);
    const qsizetype dot = name.lastIndexOf('.');
    // "archive.tar.gz" gives "archive.tar", and ".profile" gives an empty name.
    return dot < 0 ? name : name.left(dot);
}
