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
//   journal      the paths being installed and whether each existed, and the folders
//                the installation makes, written (to a temporary name, synced, renamed)
//                before the first file or folder is touched
//   committed    made once every new file is in place
// An installation that was interrupted is finished or rolled back by Recover, which the
// program calls at start before it reads any package file: with "committed" the new files
// stay, otherwise every old file goes back and every added file and folder goes away.
//
// Nothing outside the package is ever written or removed. A path may only name a file,
// or nothing, in folders that lie inside the package when links are followed, and
// nothing is ever removed through a link. A staging folder that is not as the installer
// makes it (a link, another user's, a journal that cannot be read or whose paths lead
// outside the package or name folders) is damaged: it is set aside, renamed
// ".lumora-update.damaged-<time>", and nothing else is touched.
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
    // folder, naming a file or nothing, whose existing parts lie inside the package when
    // links are followed and are folders. Gives the reason in `error` when not.
    bool mayWrite(const QString& path, QString& error) const;

    // Installs the staged files: the `index`-th staged file replaces or adds `paths[index]`.
    // Either every file is installed and the staging folder removed, or, with the reason
    // in `error`, the package is left as it was.
    bool install(const QStringList& paths, QString& error);

    // Removes the staging folder and what it holds, the journal first; a damaged one is
    // set aside instead.
    void discard();

    enum class Recovery { Nothing, Finished, RolledBack, SetAside, Failed };
    // Finishes or rolls back an installation that was interrupted, and removes the
    // staging folder with any downloads left in it; `message` tells what was done, for
    // the log. SetAside: the staging folder was damaged and set aside, and `message` says
    // what was found and where it went. Failed (with the reason in `message`) leaves the
    // staging folder for a later start, when a file cannot be put back or the damaged
    // folder cannot be set aside.
    Recovery recover(QString& message);

private:
    QString staging(const QString& name) const;
    // Why the staging folder is not as the installer makes it; empty when it is.
    QString stagingDamage() const;
    // Renames the damaged staging folder aside: SetAside or Failed, told in `message`.
    Recovery setAside(const QString& damage, QString& message);

    QString m_packageFolder;
};
