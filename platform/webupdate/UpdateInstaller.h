#pragma once

#include <QString>
#include <QStringList>

// Replaces a set of a package's files by downloaded ones so that, whenever the process
// ends (a crash, kill -9, a power cut, a full disk), the package holds either all the
// old files or all the new ones.
//
// Everything happens in the staging folder ".lumora-update/" inside the package, on the
// package's own file system, so that each replacement is a rename:
//   new/<n>      the downloaded file for the n-th path, checked before installing
//   old/<n>      the file it replaced, kept until the installation is complete
//   journal      the paths being installed and whether each existed, written (to a
//                temporary name, synced, renamed) before the first file is touched
//   committed    made once every new file is in place
// An installation that was interrupted is finished or rolled back by Recover, which the
// program calls at start before it reads any package file: with "committed" the new files
// stay, otherwise every old file goes back and every added file goes away.
class UpdateInstaller {
public:
    // `packageFolder` ends with "/".
    explicit UpdateInstaller(const QString& packageFolder);

    static QString StagingFolderName() { return QStringLiteral(".lumora-update"); }

    // Empties the staging folder for a new set of downloads and makes new/; false when it
    // cannot be made.
    bool beginStaging();
    // Where the download for the `index`-th path goes.
    QString stagedFile(int index) const;

    // Whether `path` (relative) may be written: a safe relative path, outside the staging
    // folder, whose existing folders and file lie inside the package when links are
    // followed. Gives the reason in `error` when not.
    bool mayWrite(const QString& path, QString& error) const;

    // Installs the staged files: the `index`-th staged file replaces or adds `paths[index]`.
    // Either every file is installed and the staging folder removed, or, with the reason
    // in `error`, the package is left as it was.
    bool install(const QStringList& paths, QString& error);

    // Removes the staging folder and what it holds, the journal first.
    void discard();

    enum class Recovery { Nothing, Finished, RolledBack, Failed };
    // Finishes or rolls back an installation that was interrupted, and removes the
    // staging folder with any downloads left in it. Failed (with the reason in `error`)
    // leaves the staging folder for a later start, when the journal cannot be read or a
    // file cannot be put back.
    Recovery recover(QString& error);

private:
    QString staging(const QString& name) const;

    QString m_packageFolder;
};
