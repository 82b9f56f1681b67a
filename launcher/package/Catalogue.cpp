/*
 * Locates a package's folders beside the launcher and collects its scripts, engines, tutorials and
 * bot folders. DiscoverPackageFolders fixes the layout. ReadPackage then runs the other finders
 * over it in order, sharing one bots list and one tutorials folder. The bots folder itself comes
 * first when it holds a script, ScanBotFolders appends sub-folders after it, and PromoteAccountBot
 * finally swaps the account bot to the front.
 */
#include "launcher/package/Catalogue.h"

#include "platform/FolderListing.h"

namespace {

// Tried in this order; the third name joins its words with a zero-width non-joiner instead of a
// blank.
const QStringList kBotsFolderNames = {
    QStringLiteral("Bots"),
    QStringLiteral("ربات ها"),
    QStringLiteral("ربات\u200Cها"),
};

// Unlike the bots folder, the Persian tutorials names are tried first.
const QStringList kTutorialsFolderNames = {
    QStringLiteral("آموزش ها"),
    QStringLiteral("آموزش\u200Cها"),
    QStringLiteral("Tutorials"),
};

const QString kSupportFolder = QStringLiteral("3rd-party files");
// Appended to the bots folder in the usual layout, and to the executable folder in the fallback
// layout.
const QString kSupportFilesPath = QStringLiteral("3rd-party files/Lumora Files/");
const QString kAccountMarker = QStringLiteral("_Account");
const QString kPersianAccountMarker = QStringLiteral("_اکانت");

// Containment that never matches an empty needle.
bool ContainsIgnoringCase(const QString& text, const QString& needle)
{
    return !needle.isEmpty() && text.contains(needle, Qt::CaseInsensitive);
}

QString WithTrailingDelimiter(const QString& path)
{
    return path.endsWith('/') ? path : path + '/';
}

} // namespace

PackageFolders DiscoverPackageFolders(const QString& executableFolder)
{
    for (const QString& name : kBotsFolderNames) {
        const QString botsFolder = executableFolder + name;
        // The first existing name wins. BotsFolder has no trailing slash, so a "/" goes before the
        // files path.
        if (FolderExists(botsFolder))
            return {executableFolder, botsFolder, botsFolder + '/' + kSupportFilesPath};
    }
    if (FolderExists(executableFolder + kSupportFolder))
        return {executableFolder, executableFolder, executableFolder + kSupportFilesPath};
    // With neither layout found, all three paths are empty.
    return {};
}

QString FindBotsFolderScript(const QString& botsFolder)
{
    for (const QString& file : ListFiles(botsFolder)) {
        if (LowerExtension(file) == u".zbs")
            return file;
    }
    return {};
}

EngineExecutables ClassifyEngineExecutables(const QString& botsFolder,
                                            const QString& botsFolderScript)
{
    // For a script a.b.zbs the key is "a": the script name loses its last dotted part
    // once more.
    const QString scriptName = botsFolderScript.isEmpty() ? QString() : BaseName(botsFolderScript);
    const qsizetype dot = scriptName.lastIndexOf('.');
    const QString scriptKey = dot < 0 ? scriptName : scriptName.left(dot);

    EngineExecutables engines;
    for (const QString& file : ListFiles(botsFolder)) {
        if (LowerExtension(file) != u".exe")
            continue;
        const QString base = BaseName(file);
        if (ContainsIgnoringCase(base, QString::fromLatin1(kLauncherBaseName)))
            continue;
        // With no script the key is empty, which never matches, so each remaining executable can
        // only become EngineExe.
        if (ContainsIgnoringCase(base, scriptKey)) {
            // Only the first match in listing order is kept for each engine; later candidates are
            // ignored.
            if (engines.ZbsEngineExe.isEmpty())
                engines.ZbsEngineExe = file;
        } else if (engines.EngineExe.isEmpty()) {
            engines.EngineExe = file;
        }
    }
    return engines;
}

QString FindTutorialsFolder(const QString& appFolder)
{
    for (const QString& name : kTutorialsFolderNames) {
        if (FolderExists(appFolder + name))
            return appFolder + name;
    }
    return {};
}

void ScanBotFolders(const QString& botsFolder, QString& tutorialsFolder, QStringList& botFolders)
{
    for (const QString& folder : ListSubFolders(botsFolder)) {
        for (const QString& file : ListFiles(folder)) {
            const QString extension = LowerExtension(file);
            if (extension == u".mp4" || extension == u".m4v") {
                // A video only marks the folder and the file loop goes on, so the same folder can
                // still be added as a bot.
                if (tutorialsFolder.isEmpty())
                    tutorialsFolder = folder;
            } else if (extension == u".zbs" || extension == u".xlsx") {
                botFolders.append(folder);
                // One script or workbook is enough, and the break keeps the folder from being
                // appended twice.
                break;
            }
        }
    }
}

QStringList PromoteAccountBot(QStringList& botFolders, bool isPersian)
{
    const QString& marker = isPersian ? kPersianAccountMarker : kAccountMarker;
    for (qsizetype index = 0; index < botFolders.size(); ++index) {
        const QString name = LastPathComponent(botFolders[index]);
        if (!name.contains(marker, Qt::CaseSensitive))
            continue;
        const QStringList trace = isPersian
            ? QStringList{QStringLiteral("J-fa=") + name}
            : QStringList{QStringLiteral("J-en=%1").arg(index), QStringLiteral("J-en=") + name};
        // This is an exchange, not a move: the former first entry takes the account bot's old
        // place.
        if (index > 0)
            botFolders.swapItemsAt(0, index);
        return trace;
    }
    return {};
}

QString BotDisplayName(const QString& botFolder, const QString& botsFolder,
                       const QString& botsFolderScript)
{
    // Both paths get a trailing slash and are compared case-insensitively, so "Bots" and "bots/"
    // match.
    if (!botsFolderScript.isEmpty()
        && WithTrailingDelimiter(botFolder).toLower() == WithTrailingDelimiter(botsFolder).toLower())
        return BaseName(botsFolderScript);
    return LastPathComponent(botFolder);
}

PackageCatalogue ReadPackage(const PackageFolders& folders, bool isPersian,
                             const std::function<void(const QString& stage)>& stageDone)
{
    const auto done = [&](const QString& stage) {
        if (stageDone)
            stageDone(stage);
    };
    PackageCatalogue catalogue;
    catalogue.BotsFolderZbsFile = FindBotsFolderScript(folders.BotsFolder);
    // The bots folder counts as a bot only when it holds a script. It goes in before the
    // sub-folders, so it leads the list unless an account bot is swapped ahead of it.
    if (!catalogue.BotsFolderZbsFile.isEmpty())
        catalogue.bots.append(folders.BotsFolder);
    done(QStringLiteral("Read zbs Files"));
    catalogue.engines = ClassifyEngineExecutables(folders.BotsFolder, catalogue.BotsFolderZbsFile);
    done(QStringLiteral("Read exe Files"));
    // The tutorials folder beside the executable is looked up first, so a video sub-folder is used
    // only when none exists.
    catalogue.TutorialsFolder = FindTutorialsFolder(folders.AppFolder);
    ScanBotFolders(folders.BotsFolder, catalogue.TutorialsFolder, catalogue.bots);
    done(QStringLiteral("Read Directories"));
    // Runs after the scan so the whole list, including the bots folder, is searched; no stage is
    // reported for it.
    catalogue.accountTrace = PromoteAccountBot(catalogue.bots, isPersian);
    return catalogue;
}
