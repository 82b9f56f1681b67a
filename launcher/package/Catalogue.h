#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the launcher learns from the folders beside it: where the package's folders
// are, which sub-folders are bots, which executables are bot engines. Plain functions
// on values, and ReadPackage that puts them together as the window and the doctor read
// a package; the main window keeps the results in its unit state.

// The launcher's own base name: an engine candidate whose name contains it is skipped.
inline constexpr char kLauncherBaseName[] = "Lumora";

struct PackageFolders {
    QString AppFolder;   // ends with "/"; empty when no package folder was found
    QString BotsFolder;  // no trailing "/", except in the fallback layout (== AppFolder)
    QString FilesFolder; // ends with "/"
};

// Looks for the bots folder ("Bots" or one of its Persian names) or, failing that, the
// fallback layout with "3rd-party files" directly beside the executable.
// `executableFolder` ends with "/".
PackageFolders DiscoverPackageFolders(const QString& executableFolder);

// The first script directly in the bots folder, in listing order; empty when none.
QString FindBotsFolderScript(const QString& botsFolder);

struct EngineExecutables {
    QString ZbsEngineExe; // dedicated to the bots folder's own script
    QString EngineExe;    // the package's general engine
};

// Sorts the ".exe" files of the bots folder into the two engines. `botsFolderScript` is
// the bots folder's own script (may be empty).
EngineExecutables ClassifyEngineExecutables(const QString& botsFolder,
                                            const QString& botsFolderScript);

// The tutorials folder beside the executable, Persian names first; empty when none.
QString FindTutorialsFolder(const QString& appFolder);

// Appends every bots sub-folder that holds a script or a workbook directly to
// `botFolders`. The first sub-folder holding a video becomes the tutorials folder when
// `tutorialsFolder` is still empty.
void ScanBotFolders(const QString& botsFolder, QString& tutorialsFolder, QStringList& botFolders);

// Brings the first folder whose name holds the account marker ("_اکانت" in Persian,
// "_Account" otherwise) to the front by exchanging it with the first entry. Returns the
// trace messages of the match (none without one).
QStringList PromoteAccountBot(QStringList& botFolders, bool isPersian);

// The side-bar caption of a bot folder: the bots folder's own script name for the bots
// folder itself, otherwise the folder's name.
QString BotDisplayName(const QString& botFolder, const QString& botsFolder,
                       const QString& botsFolderScript);

// A package's bots, engines and tutorials, as the launcher lists them.
struct PackageCatalogue {
    QString BotsFolderZbsFile;  // the bots folder's own script; empty when none
    EngineExecutables engines;
    QString TutorialsFolder;
    QStringList bots;           // the side bar's order: the account bot first
    QStringList accountTrace;   // PromoteAccountBot's trace messages
};

// Reads the catalogue of the package in `folders` in the launcher's order: the bots
// folder's script, the engines, the tutorials folder and the bot folders, the account
// bot. `stageDone` hears the name of the first three steps as each ends ("Read zbs
// Files", "Read exe Files", "Read Directories").
PackageCatalogue ReadPackage(const PackageFolders& folders, bool isPersian,
                             const std::function<void(const QString& stage)>& stageDone = {});
