/*
 * Installs a downloaded update into the package folder in a way that an interruption can undo.
 * Files are staged by index in the staging folder's "new" subfolder. install first checks every
 * target and its staged file, then writes a journal of the folders it will make and the files it
 * will replace. It then moves each old file into "old", moves the new one into place, and writes a
 * "committed" marker before discarding the staging folder. After an interruption, recover finishes
 * a committed installation by discarding, or rolls it back from the journal in reverse order. A
 * staging folder that is damaged, or whose journal cannot be read or lists a path it may not
 * touch, is renamed aside without changing anything else.
 */
#include "launcher/update/UpdateInstaller.h"

#include "launcher/update/UpdateRules.h"
#include "platform/FileDescriptor.h"
#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// First line of every journal. ReadJournal accepts this header or the format-1 header, and treats
// anything else as unreadable.
const QByteArray kJournalFormat = "lumora-update-journal 2";
// Journals of earlier launchers, which made no folders of their own, read the same way.
const QByteArray kFirstJournalFormat = "lumora-update-journal 1";
// Marks a folder line. File lines begin with a number, so the two kinds cannot be confused.
const QByteArray kFolderKeyword = "folder ";
// A journal lists a release's paths: far less than this.
constexpr qint64 kMaxJournalBytes = 64 << 20;

// Uses lstat, so a link is described itself and never followed. It gives none when the path cannot
// be examined for any reason, not only when it is absent.
std::optional<struct stat> Status(const QString& path)
{
    struct stat info {};
    if (::lstat(EncodeFileName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// True for a dangling link too, since Status does not follow links.
bool Exists(const QString& path)
{
    return Status(path).has_value();
}

// Reads errno, so it must come straight after the failing call, before another call can change
// errno.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames and makes the rename durable in the folder it lands in.
bool Rename(const QString& from, const QString& to)
{
    if (::rename(EncodeFileName(from).constData(), EncodeFileName(to).constData()) != 0)
        return false;
    // Syncing the destination folder makes the new directory entry survive a crash.
    SyncFolderOf(to);
    return true;
}

bool MakeFolder(const QString& path)
{
    // EEXIST counts as success whatever the existing entry is, so an existing folder is simply
    // reused.
    return ::mkdir(EncodeFileName(path).constData(), 0755) == 0 || errno == EEXIST;
}

// Writes a whole file to a temporary name beside it, syncs it and renames it into place.
bool WriteFileDurably(const QString& path, const QByteArray& bytes)
{
    // A leftover ".tmp" from an earlier interrupted write is truncated by O_TRUNC and reused.
    const QString temporary = path + QStringLiteral(".tmp");
    {
        QString error;
        const FileDescriptor file(OpenRegularFileForWriting(temporary, O_CREAT | O_TRUNC, error));
        // fsync runs before the rename, so the final name never points at contents that are not
        // yet on disk. The descriptor closes at the end of the block, before the rename.
        if (!file.isOpen() || !WriteAll(file.get(), bytes.constData(), bytes.size()) || ::fsync(file.get()) != 0)
            return false;
    }
    return Rename(temporary, path);
}

// Removes `name` of the folder `parent` and, when it is a folder, everything in it. A link
// is removed itself, never what it leads to; folders are opened by descriptor, so that no
// part of a path is looked up again once checked.
bool RemoveEntry(int parent, const QByteArray& name)
{
    struct stat info {};
    // A name that is already gone counts as removed, so repeating a removal still succeeds. Any
    // other error gives false.
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode)) {
        const FileDescriptor folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // fdopendir takes over the descriptor it is given, and closedir closes it. So it gets a
        // duplicate, and `folder` keeps its own descriptor for the removals relative to it below.
        DIR* listing = folder.isOpen() ? ::fdopendir(::dup(folder.get())) : nullptr;
        if (!listing)
            return false;
        // Names are collected first and removed only after the listing is closed, so the folder is
        // never changed while it is being read.
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray entryName(entry->d_name);
            if (entryName != "." && entryName != "..")
                names.append(entryName);
        }
        ::closedir(listing);
        // The children's results are ignored. A child left behind makes the unlinkat of this
        // folder fail, and that failure is what gets reported.
        for (const QByteArray& entryName : names)
            RemoveEntry(folder.get(), entryName);
    }
    return ::unlinkat(parent, name.constData(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

bool RemoveTree(const QString& path)
{
    const QFileInfo info(path);
    // Only the parent is opened by path; everything below it goes by descriptor. For "/a/b" the
    // parent is "/a" and the name is "b".
    const FileDescriptor parent(::open(EncodeFileName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent.isOpen() && RemoveEntry(parent.get(), EncodeFileName(info.fileName()));
}

// `index` names both the staged file new/<index> and the backup old/<index>. `existed` decides
// what a rollback does: put the backup back, or remove the new file.
struct JournalEntry {
    int index = 0;
    bool existed = false;
    QString path;
};

struct Journal {
    QStringList folders; // made by the installation, outermost first
    QList<JournalEntry> files;
};

QByteArray WriteJournal(const Journal& journal)
{
    // The layout is the header line, then one "folder <path>" line per folder, then one "<index>
    // <0|1> <path>" line per file, each ending in a newline. Index 3 of an existing "bin/run"
    // gives "3 1 bin/run".
    QByteArray text = kJournalFormat + '\n';
    for (const QString& folder : journal.folders)
        text += kFolderKeyword + folder.toUtf8() + '\n';
    for (const JournalEntry& entry : journal.files)
        text += QByteArray::number(entry.index) + ' ' + (entry.existed ? '1' : '0') + ' ' + entry.path.toUtf8() + '\n';
    return text;
}

std::optional<Journal> ReadJournal(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // Splitting a text that ends in "\n" leaves an empty last element, so a missing empty element
    // means the text does not end with a newline.
    if ((lines.value(0) != kJournalFormat && lines.value(0) != kFirstJournalFormat) || !lines.endsWith(QByteArray()))
        return std::nullopt; // a journal is only ever renamed into place whole
    lines.removeFirst();
    // Drops the header and the empty element after the final newline.
    lines.removeLast();
    Journal journal;
    for (const QByteArray& line : lines) {
        if (line.startsWith(kFolderKeyword)) {
            journal.folders.append(QString::fromUtf8(line.mid(kFolderKeyword.size())));
            continue;
        }
        const QList<QByteArray> fields = line.split(' ');
        bool isIndex = false;
        const int index = fields.value(0).toInt(&isIndex);
        // An empty line, an index that is not a number, or a flag other than 0 or 1 makes the
        // whole journal unreadable.
        if (fields.size() < 3 || !isIndex || (fields[1] != "0" && fields[1] != "1"))
            return std::nullopt;
        // The path is cut from the line, not taken from the fields, so spaces in it survive. For
        // "3 1 my file" it starts at 1 + 3 = 4, giving "my file".
        journal.files.append({index, fields[1] == "1", QString::fromUtf8(line.mid(fields[0].size() + 3))});
    }
    return journal;
}

enum class Kind { File, Folder };

// Why the installer may not write or remove `path` (relative) as a `kind`; empty when it
// may. Every part that exists, links followed, must lie inside the package and outside
// its staging folder; the parts before the last must be folders, and the last, when it
// exists, of the kind asked for.
QString PathProblem(const QString& package, const QString& path, Kind kind)
{
    const QString staging = UpdateInstaller::StagingFolderName();
    // Rejecting a first part equal to the staging name keeps the installer out of its own staging
    // folder.
    if (!SafeRelativePath(path) || path.section(u'/', 0, 0) == staging)
        return QStringLiteral("\"%1\" is not a path inside the package").arg(path);
    // canonicalFilePath resolves links and gives an empty string for a path that is missing, which
    // makes this "/". The size check below rejects that.
    const QString packageRoot = QFileInfo(package).canonicalFilePath() + u'/';
    const QString stagingRoot = packageRoot + staging + u'/';
    const QStringList parts = path.split(u'/');
    QString current = package;
    // Walks the path one part at a time and checks each existing prefix with links resolved: for
    // "lib/x.so", first "lib" and then "lib/x.so".
    for (qsizetype i = 0; i < parts.size(); ++i) {
        current += parts[i];
        if (!Exists(current))
            return {}; // the rest is made by the installation
        // The trailing "/" makes the prefix test match whole names: "/pkg-other/" does not start
        // with "/pkg/". A dangling link passes Exists but resolves to "/", which is rejected.
        const QString resolved = QFileInfo(current).canonicalFilePath() + u'/';
        if (packageRoot.size() < 2 || resolved.size() < 2 || !resolved.startsWith(packageRoot) || resolved.startsWith(stagingRoot))
            return QStringLiteral("\"%1\" leads outside the package").arg(path);
        const QFileInfo target(resolved.chopped(1));
        const QString here = parts.mid(0, i + 1).join(u'/');
        if (i + 1 < parts.size() && !target.isDir())
            return QStringLiteral("\"%1\" lies in \"%2\", which is not a folder").arg(path, here);
        // isFile and isDir follow links, so a link to a file inside the package counts as a file.
        if (i + 1 == parts.size() && kind == Kind::File && !target.isFile())
            return QStringLiteral("\"%1\" is a folder or a special file, which only a file may replace").arg(path);
        if (i + 1 == parts.size() && kind == Kind::Folder && !target.isDir())
            return QStringLiteral("\"%1\" is not a folder").arg(path);
        current += u'/';
    }
    return {};
}

// The folders of `paths` that do not exist yet, outermost first.
QStringList MissingFolders(const QString& package, const QStringList& paths)
{
    QStringList folders;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QStringList parts = path.split(u'/');
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString folder = parts.mid(0, i).join(u'/');
            if (!seen.contains(folder) && !Exists(package + folder))
                folders.append(folder);
            seen.insert(folder);
        }
    }
    return folders;
}

} // namespace

UpdateInstaller::UpdateInstaller(const QString& packageFolder) : m_packageFolder(packageFolder) {}

// m_packageFolder is joined without a separator, so it must end with "/".
QString UpdateInstaller::staging(const QString& name) const
{
    return m_packageFolder + StagingFolderName() + u'/' + name;
}

// Checks the staging folder and its four known entries with lstat. Each entry that is present must
// be of its kind, must not be a link, and must belong to the effective user. Absent entries are
// not damage, and other contents are not examined.
QString UpdateInstaller::stagingDamage() const
{
    const auto damage = [](const QString& name, const struct stat& info, bool folder) {
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("%1 is a link").arg(name);
        if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
            return QStringLiteral("%1 is not a %2").arg(name, folder ? QStringLiteral("folder") : QStringLiteral("file"));
        if (info.st_uid != ::geteuid())
            return QStringLiteral("%1 belongs to another user").arg(name);
        return QString();
    };
    const std::optional<struct stat> folder = Status(m_packageFolder + StagingFolderName());
    if (!folder)
        return {};
    if (const QString found = damage(QStringLiteral("it"), *folder, true); !found.isEmpty())
        return found;
    struct Part {
        QString name;
        bool folder;
    };
    const Part parts[] = {{QStringLiteral("journal"), false}, {QStringLiteral("committed"), false},
                          {QStringLiteral("old"), true}, {QStringLiteral("new"), true}};
    for (const Part& part : parts) {
        const std::optional<struct stat> entry = Status(staging(part.name));
        if (const QString found = entry ? damage(QStringLiteral("its ") + part.name, *entry, part.folder) : QString();
            !found.isEmpty())
            return found;
    }
    return {};
}

UpdateInstaller::Recovery UpdateInstaller::setAside(const QString& damage, QString& message)
{
    const QString folder = m_packageFolder + StagingFolderName();
    // The name carries the UTC time to the second. While the name is taken, a suffix "-2", "-3"
    // and so on is tried instead.
    const QString base = folder + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = base;
    for (int n = 2; Exists(aside); ++n)
        aside = base + QStringLiteral("-%1").arg(n);
    // The folder is renamed, not removed, so nothing inside it is lost. A later recover finds no
    // staging folder and returns Nothing.
    if (!Rename(folder, aside)) {
        message = QStringLiteral("The folder \"%1\" of an interrupted update is damaged (%2) and cannot be set aside: %3")
                      .arg(folder, damage, SystemError());
        return Recovery::Failed;
    }
    message = QStringLiteral("The folder \"%1\" of an interrupted update was not made by the launcher (%2). "
                             "It was set aside as \"%3\", and nothing else was changed.")
                  .arg(folder, damage, QFileInfo(aside).fileName());
    return Recovery::SetAside;
}

bool UpdateInstaller::beginStaging()
{
    // discard first clears an earlier staging folder or sets a damaged one aside. MakeFolder
    // accepts an existing entry, so the final damage check catches a folder that could not be set
    // aside.
    discard();
    return MakeFolder(m_packageFolder + StagingFolderName()) && MakeFolder(staging(QStringLiteral("new")))
        && stagingDamage().isEmpty();
}

QString UpdateInstaller::stagedFile(int index) const
{
    // Index 4 gives <package><staging>/new/4.
    return staging(QStringLiteral("new/%1").arg(index));
}

bool UpdateInstaller::mayWrite(const QString& path, QString& error) const
{
    error = PathProblem(m_packageFolder, path, Kind::File);
    return error.isEmpty();
}

bool UpdateInstaller::install(const QStringList& paths, QString& error)
{
    if (const QString damage = stagingDamage(); !damage.isEmpty()) {
        error = QStringLiteral("the staging folder is damaged: %1").arg(damage);
        return false;
    }
    // The missing folders are found before anything changes. So the journal lists only the folders
    // this installation makes, outermost first, and a rollback removes them innermost first.
    Journal journal{MissingFolders(m_packageFolder, paths), {}};
    for (int index = 0; index < paths.size(); ++index) {
        // Every path and staged file is checked before the journal is written, so a failure in
        // this loop leaves the package unchanged.
        if (!mayWrite(paths[index], error))
            return false;
        const std::optional<struct stat> staged = Status(stagedFile(index));
        if (!staged || !S_ISREG(staged->st_mode)) {
            error = QStringLiteral("\"%1\" was not downloaded").arg(paths[index]);
            return false;
        }
        journal.files.append({index, Exists(m_packageFolder + paths[index]), paths[index]});
    }
    // Once the journal is durable, an interruption at any later point leaves recover enough to
    // roll back.
    if (!MakeFolder(staging(QStringLiteral("old")))
        || !WriteFileDurably(staging(QStringLiteral("journal")), WriteJournal(journal))) {
        error = QStringLiteral("The update cannot be prepared: %1").arg(SystemError());
        return false;
    }
    // A rollback goes through recover, which reads the journal just written. recover's own message
    // is dropped, so the caller sees only `problem`.
    const auto rollBack = [&](const QString& problem) {
        error = problem;
        QString rollbackMessage;
        recover(rollbackMessage);
        return false;
    };
    for (const QString& folder : journal.folders) {
        if (!MakeFolder(m_packageFolder + folder))
            return rollBack(QStringLiteral("\"%1\" cannot be made: %2").arg(folder, SystemError()));
    }
    for (const JournalEntry& entry : journal.files) {
        const QString target = m_packageFolder + entry.path;
        // The old file moves into old/<index> before the new one takes its name, so at every
        // moment the previous version is in one of the two places.
        if ((entry.existed && !Rename(target, staging(QStringLiteral("old/%1").arg(entry.index))))
            || !Rename(stagedFile(entry.index), target))
            return rollBack(QStringLiteral("\"%1\" cannot be replaced: %2").arg(entry.path, SystemError()));
    }
    // The empty "committed" marker is the point of no return: once it is durable, recover
    // completes the installation instead of rolling it back.
    if (!WriteFileDurably(staging(QStringLiteral("committed")), {}))
        return rollBack(QStringLiteral("The update cannot be completed: %1").arg(SystemError()));
    discard();
    return true;
}

// The journal goes first: without it, what is left is only ever removed, so an
// interruption here cannot roll back a part of a completed installation.
void UpdateInstaller::discard()
{
    // A damaged staging folder is only renamed aside, never removed, and the message is dropped
    // here.
    if (const QString damage = stagingDamage(); !damage.isEmpty()) {
        QString message;
        setAside(damage, message);
        return;
    }
    const QString journal = staging(QStringLiteral("journal"));
    // A failed unlink, for example when there is no journal, does not stop the removal below.
    if (::unlink(EncodeFileName(journal).constData()) == 0)
        SyncFolderOf(journal);
    // Anything RemoveTree leaves behind is a staging folder without a journal, which the next
    // recover discards again.
    RemoveTree(m_packageFolder + StagingFolderName());
}

UpdateInstaller::Recovery UpdateInstaller::recover(QString& message)
{
    if (!Exists(m_packageFolder + StagingFolderName()))
        return Recovery::Nothing;
    if (const QString damage = stagingDamage(); !damage.isEmpty())
        return setAside(damage, message);
    const QString journalPath = staging(QStringLiteral("journal"));
    if (!Exists(journalPath)) {
        discard(); // downloads of an update that never began to install
        return Recovery::Nothing;
    }
    // "committed" is written only after every file is in place, so all that remains is the
    // cleanup.
    if (Exists(staging(QStringLiteral("committed")))) {
        discard();
        message = QStringLiteral("An interrupted installation was completed");
        return Recovery::Finished;
    }
    // The size limit stops an oversized journal from being read whole. A read failure, like a
    // malformed journal, sets the folder aside.
    const FileContents journalFile = ReadRegularFile(journalPath, kMaxJournalBytes);
    const std::optional<Journal> journal = journalFile.ok() ? ReadJournal(journalFile.bytes) : std::nullopt;
    if (!journal)
        return setAside(QStringLiteral("its journal cannot be read"), message);
    // The journal comes from disk, so every path in it is checked again before anything moves. A
    // single bad path leaves the package untouched.
    for (const QString& folder : journal->folders) {
        if (const QString problem = PathProblem(m_packageFolder, folder, Kind::Folder); !problem.isEmpty())
            return setAside(QStringLiteral("its journal lists a path it may not touch: %1").arg(problem), message);
    }
    for (const JournalEntry& entry : journal->files) {
        if (const QString problem = PathProblem(m_packageFolder, entry.path, Kind::File); !problem.isEmpty())
            return setAside(QStringLiteral("its journal lists a path it may not touch: %1").arg(problem), message);
    }
    // Each step can be repeated: an interruption of the rollback is rolled back again.
    for (auto entry = journal->files.crbegin(); entry != journal->files.crend(); ++entry) {
        const QString target = m_packageFolder + entry->path;
        const QString old = staging(QStringLiteral("old/%1").arg(entry->index));
        // A replaced file is restored only while its backup is still in old/. If the backup is
        // gone, the file was either never moved or already put back by an earlier rollback.
        if (entry->existed && Exists(old)) {
            if (!Rename(old, target)) {
                message = QStringLiteral("\"%1\" cannot be put back: %2").arg(entry->path, SystemError());
                return Recovery::Failed;
            }
        } else if (!entry->existed && !Exists(stagedFile(entry->index)) && Exists(target)) {
            // A new file is removed only when new/<index> is gone, meaning it was moved into
            // place. If the staged copy still exists, the target was never written.
            if (::unlink(EncodeFileName(target).constData()) != 0) {
                message = QStringLiteral("\"%1\" cannot be removed: %2").arg(entry->path, SystemError());
                return Recovery::Failed;
            }
            SyncFolderOf(target);
        }
    }
    // The folders the installation made, innermost first; one that now holds something
    // else is kept.
    for (auto folder = journal->folders.crbegin(); folder != journal->folders.crend(); ++folder) {
        const QString path = m_packageFolder + *folder;
        // A folder that is already gone, or that is not empty, just fails rmdir, so repeating the
        // rollback does no harm.
        if (::rmdir(EncodeFileName(path).constData()) == 0)
            SyncFolderOf(path);
    }
    // An interruption before this point repeats the whole rollback, and each of its steps checks
    // before it acts.
    discard();
    message = QStringLiteral("An interrupted installation was rolled back: the package is as it was before it");
    return Recovery::RolledBack;
}
