#include "platform/webupdate/UpdateInstaller.h"

#include "platform/FileDescriptor.h"
#include "platform/FileNames.h"
#include "platform/webupdate/UpdateRules.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

const QByteArray kJournalFormat = "lumora-update-journal 1";

bool Exists(const QString& path)
{
    struct stat info {};
    return ::lstat(EncodeFileName(path).constData(), &info) == 0;
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames and makes the rename durable in the folder it lands in.
bool Rename(const QString& from, const QString& to)
{
    if (::rename(EncodeFileName(from).constData(), EncodeFileName(to).constData()) != 0)
        return false;
    SyncFolderOf(to);
    return true;
}

// Makes the folders of `path` below `root` that are missing.
bool MakeFoldersFor(const QString& root, const QString& relativePath)
{
    const QStringList parts = relativePath.split(u'/');
    QString folder = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += parts[i] + u'/';
        if (::mkdir(EncodeFileName(folder).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Writes a whole file to a temporary name beside it, syncs it and renames it into place.
bool WriteFileDurably(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".tmp");
    {
        const FileDescriptor file(::open(EncodeFileName(temporary).constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file.isOpen() || !WriteAll(file.get(), bytes.constData(), bytes.size()) || ::fsync(file.get()) != 0)
            return false;
    }
    return Rename(temporary, path);
}

struct JournalEntry {
    int index = 0;
    bool existed = false;
    QString path;
};

QByteArray WriteJournal(const QList<JournalEntry>& entries)
{
    QByteArray text = kJournalFormat + '\n';
    for (const JournalEntry& entry : entries)
        text += QByteArray::number(entry.index) + ' ' + (entry.existed ? '1' : '0') + ' ' + entry.path.toUtf8() + '\n';
    return text;
}

std::optional<QList<JournalEntry>> ReadJournal(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.value(0) != kJournalFormat || !lines.endsWith(QByteArray()))
        return std::nullopt; // a journal is only ever renamed into place whole
    lines.removeFirst();
    lines.removeLast();
    QList<JournalEntry> entries;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        bool isIndex = false;
        const int index = fields.value(0).toInt(&isIndex);
        const QString path = QString::fromUtf8(line.mid(fields.value(0).size() + 3));
        if (fields.size() < 3 || !isIndex || (fields[1] != "0" && fields[1] != "1") || !SafeRelativePath(path))
            return std::nullopt;
        entries.append({index, fields[1] == "1", path});
    }
    return entries;
}

} // namespace

UpdateInstaller::UpdateInstaller(const QString& packageFolder) : m_packageFolder(packageFolder) {}

QString UpdateInstaller::staging(const QString& name) const
{
    return m_packageFolder + StagingFolderName() + u'/' + name;
}

bool UpdateInstaller::beginStaging()
{
    discard();
    return QDir().mkpath(staging(QStringLiteral("new")));
}

QString UpdateInstaller::stagedFile(int index) const
{
    return staging(QStringLiteral("new/%1").arg(index));
}

bool UpdateInstaller::mayWrite(const QString& path, QString& error) const
{
    if (!SafeRelativePath(path) || path.section(u'/', 0, 0) == StagingFolderName()) {
        error = QStringLiteral("\"%1\" is not a path inside the package").arg(path);
        return false;
    }
    // Follows links in what exists of the path: the folders, and the file itself.
    const QString package = QFileInfo(m_packageFolder).canonicalFilePath() + u'/';
    QString existing = m_packageFolder + path;
    while (!Exists(existing))
        existing = QFileInfo(existing).absolutePath();
    const QString resolved = QFileInfo(existing).canonicalFilePath() + u'/';
    if (package.size() < 2 || !resolved.startsWith(package)) {
        error = QStringLiteral("\"%1\" leads outside the package").arg(path);
        return false;
    }
    return true;
}

bool UpdateInstaller::install(const QStringList& paths, QString& error)
{
    QList<JournalEntry> entries;
    for (int index = 0; index < paths.size(); ++index) {
        if (!mayWrite(paths[index], error))
            return false;
        if (!Exists(stagedFile(index))) {
            error = QStringLiteral("\"%1\" was not downloaded").arg(paths[index]);
            return false;
        }
        entries.append({index, Exists(m_packageFolder + paths[index]), paths[index]});
    }
    if (!QDir().mkpath(staging(QStringLiteral("old")))
        || !WriteFileDurably(staging(QStringLiteral("journal")), WriteJournal(entries))) {
        error = QStringLiteral("The update cannot be prepared: %1").arg(SystemError());
        return false;
    }
    for (const JournalEntry& entry : entries) {
        const QString target = m_packageFolder + entry.path;
        const QString old = staging(QStringLiteral("old/%1").arg(entry.index));
        const bool replaced = MakeFoldersFor(m_packageFolder, entry.path)
            && (!entry.existed || Rename(target, old)) && Rename(stagedFile(entry.index), target);
        if (!replaced) {
            error = QStringLiteral("\"%1\" cannot be replaced: %2").arg(entry.path, SystemError());
            QString rollbackError;
            recover(rollbackError);
            return false;
        }
    }
    if (!WriteFileDurably(staging(QStringLiteral("committed")), {})) {
        error = QStringLiteral("The update cannot be completed: %1").arg(SystemError());
        QString rollbackError;
        recover(rollbackError);
        return false;
    }
    discard();
    return true;
}

// The journal goes first: without it, what is left is only ever removed, so an
// interruption here cannot roll back a part of a completed installation.
void UpdateInstaller::discard()
{
    const QString journal = staging(QStringLiteral("journal"));
    if (::unlink(EncodeFileName(journal).constData()) == 0)
        SyncFolderOf(journal);
    QDir(m_packageFolder + StagingFolderName()).removeRecursively();
}

UpdateInstaller::Recovery UpdateInstaller::recover(QString& error)
{
    if (!Exists(m_packageFolder + StagingFolderName()))
        return Recovery::Nothing;
    const QString journalPath = staging(QStringLiteral("journal"));
    if (!Exists(journalPath)) {
        discard(); // downloads of an update that never began to install
        return Recovery::Nothing;
    }
    if (Exists(staging(QStringLiteral("committed")))) {
        discard();
        return Recovery::Finished;
    }
    QFile journalFile(journalPath);
    const std::optional<QList<JournalEntry>> entries =
        journalFile.open(QIODevice::ReadOnly) ? ReadJournal(journalFile.readAll()) : std::nullopt;
    if (!entries) {
        error = QStringLiteral("The journal of an interrupted update cannot be read: %1").arg(journalPath);
        return Recovery::Failed;
    }
    // Each step can be repeated: an interruption of the rollback is rolled back again.
    for (auto entry = entries->crbegin(); entry != entries->crend(); ++entry) {
        const QString target = m_packageFolder + entry->path;
        const QString old = staging(QStringLiteral("old/%1").arg(entry->index));
        if (entry->existed && Exists(old)) {
            if (!Rename(old, target)) {
                error = QStringLiteral("\"%1\" cannot be put back: %2").arg(entry->path, SystemError());
                return Recovery::Failed;
            }
        } else if (!entry->existed && !Exists(stagedFile(entry->index)) && Exists(target)) {
            if (::unlink(EncodeFileName(target).constData()) != 0) {
                error = QStringLiteral("\"%1\" cannot be removed: %2").arg(entry->path, SystemError());
                return Recovery::Failed;
            }
            SyncFolderOf(target);
        }
    }
    discard();
    return Recovery::RolledBack;
}
