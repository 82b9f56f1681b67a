/*
 * Examines a package folder topic by topic and collects the findings into one DoctorReport.
 * ExaminePackage makes the folder absolute with a trailing slash, then runs the layout topic and
 * stops there when no package is found. Otherwise it runs the remaining topics in a fixed order
 * through Examination::run, which records the topic name and turns any std::exception into an
 * error finding, so one failing topic does not stop the rest. The checks read the package with the
 * launcher's own readers and report through error, warning and info, which all reach add and its
 * path relative to the package folder. The order matters: the translations topic reads the
 * language that the language topic stores in the examination.
 */
#include "PackageDoctor.h"

#include "Examination.h"

#include "launcher/ContentItems.h"
#include "launcher/online/PackageVersions.h"
#include "launcher/update/UpdateRules.h"
#include "platform/FolderListing.h"
#include "platform/LumoraError.h"
#include "platform/RegularFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Wraps each name in double quotes and joins them with commas: {"A", "B"} gives "A", "B" as one
// string.
QString Quoted(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(u'"' + name + u'"');
    return quoted.join(QStringLiteral(", "));
}

// Whether the layout was found; without it nothing else of the package can be read.
bool CheckLayout(Examination& examination)
{
    const PackageFolders& folders = examination.folders;
    // An empty AppFolder means discovery found neither layout; returning false makes
    // ExaminePackage end the examination after this topic.
    if (folders.AppFolder.isEmpty()) {
        examination.error({}, 0,
                          QStringLiteral("This is no package: it holds neither a bots folder (\"Bots\") nor a "
                                         "\"3rd-party files\" folder, so the launcher stops at start."),
                          QStringLiteral("Run the doctor on the folder that holds the bots folder, or make a "
                                         "package with lumora-doctor --new."));
        return false;
    }
    // Equal folders mean the bots live directly in the package folder, so there is no separate
    // bots folder to name.
    if (folders.BotsFolder == folders.AppFolder)
        examination.info({}, QStringLiteral("Layout: \"3rd-party files\" beside the launcher, the package folder "
                                            "holds the bots (the layout without a bots folder)"));
    else
        examination.info(folders.BotsFolder, QStringLiteral("Bots folder"));
    // A missing support files folder also ends the examination, since every topic after this one
    // reads from it.
    if (!FolderExists(folders.FilesFolder)) {
        examination.error(folders.FilesFolder, 0,
                          QStringLiteral("The support files folder is missing, so the launcher stops at start."),
                          QStringLiteral("Make it, with the appearance settings, language settings, translations "
                                         "and pictures, as the package template has them."));
        return false;
    }
    examination.info(folders.FilesFolder, QStringLiteral("Support files folder"));
    return true;
}

// Whether `note` holds a web address the help button can open.
void CheckUsageNote(Examination& examination, const QString& note)
{
    // The address is read with an empty fallback, so an empty result means the note holds no
    // address at all.
    const QString address = HelpUrlFromUsage(ReadFileBytes(note), QString());
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty())
        examination.info(note, QStringLiteral("Usage note: empty, the help button opens the maker's knowledge base"));
    else if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        examination.warning(note, 1,
                            QStringLiteral("The usage note's link \"%1\" is not a web address, so the help button "
                                           "opens nothing useful.").arg(address),
                            QStringLiteral("Write the address of the bot's help page (https://...) as the note's "
                                           "only line."));
    else
        examination.info(note, QStringLiteral("Usage note: the help button opens %1").arg(address));
}

void CheckEngine(Examination& examination, const QString& engine, const QString& role)
{
    // The engine is listed first, and an engine that is not executable then draws its own warning.
    examination.info(engine, role);
    if (!QFileInfo(engine).isExecutable())
        examination.warning(engine, 0, QStringLiteral("The engine is not executable, so no script starts."),
                            QStringLiteral("Make it executable: chmod +x \"%1\"").arg(engine));
}

void CheckCatalogue(Examination& examination)
{
    const PackageFolders& folders = examination.folders;
    // The bots come in the side bar's order, so names are reported in that order.
    const PackageCatalogue catalogue = ReadPackage(folders, examination.isPersian());
    const QString& botsFolderScript = catalogue.BotsFolderZbsFile;
    const QStringList& bots = catalogue.bots;

    QStringList names;
    bool hasScripts = false;
    for (const QString& bot : bots) {
        names.append(BotDisplayName(bot, folders.BotsFolder, botsFolderScript));
        const QStringList files = ListFiles(bot);
        // Records whether any bot folder holds a .zbs script; the missing-engine warning below
        // depends on it.
        hasScripts = hasScripts || !OrderItems(files, {QStringLiteral(".zbs")}).isEmpty();
        // A bot without a usage note is not reported; only a note that is found is checked.
        if (const QString note = FindUsageFile(files); !note.isEmpty())
            CheckUsageNote(examination, note);
    }
    if (bots.isEmpty())
        examination.warning(folders.BotsFolder, 0,
                            QStringLiteral("No bots: no folder in it holds a script (.zbs) or a workbook (.xlsx)."),
                            QStringLiteral("Put each bot in a folder of its own, with its scripts directly in it."));
    else
        examination.info({}, QStringLiteral("Bots in the side bar's order: %1").arg(Quoted(names)));
    // A non-empty account trace is reported on the first entry of `bots`, which the catalogue puts
    // first.
    if (!catalogue.accountTrace.isEmpty())
        examination.info(bots.first(), QStringLiteral("Account bot, listed first"));

    for (const QString& folder : ListSubFolders(folders.BotsFolder)) {
        // A subfolder is reported as "not a bot" only when it is not a bot, not the tutorials
        // folder and not a folder holding the support files; the added '/' keeps "Bots/A" from
        // matching "Bots/AB/...".
        if (!bots.contains(folder) && folder != catalogue.TutorialsFolder && !folders.FilesFolder.startsWith(folder + u'/'))
            examination.info(folder, QStringLiteral("Not a bot: it holds no script (.zbs) or workbook (.xlsx) "
                                                    "directly"));
    }

    const EngineExecutables& engines = catalogue.engines;
    if (!engines.ZbsEngineExe.isEmpty())
        CheckEngine(examination, engines.ZbsEngineExe,
                    QStringLiteral("Engine of the bots folder's own script \"%1\"").arg(LastPathComponent(botsFolderScript)));
    if (!engines.EngineExe.isEmpty())
        CheckEngine(examination, engines.EngineExe, QStringLiteral("Engine of the other scripts"));
    // With no scripts a missing engine is harmless, so the warning needs scripts and neither
    // engine.
    if (hasScripts && engines.EngineExe.isEmpty() && engines.ZbsEngineExe.isEmpty())
        examination.warning(folders.BotsFolder, 0,
                            QStringLiteral("There is no bot engine (a file ending in .exe), so clicking a script "
                                           "starts nothing."),
                            QStringLiteral("Put the package's bot engine in the bots folder."));
}

void CheckLinksFile(Examination& examination, const QString& links)
{
    const QByteArray bytes = ReadFileBytes(links);
    // The file is parsed into tutorials and also split into raw lines, so a title on the last line
    // that parsing dropped can still be found.
    const QList<Tutorial> tutorials = ParseLinksFile(bytes);
    const QStringList lines = SplitLines(DecodeText(bytes));
    const int lastLine = int(lines.size());
    // The last-line warning is skipped when the last tutorial's link line is the last line,
    // because the loop below already reports that title taken as a link.
    if (lastLine > 0 && IsTutorialTitle(lines.last()) && (tutorials.isEmpty() || tutorials.last().line != lastLine - 1))
        examination.warning(links, lastLine,
                            QStringLiteral("The title \"%1\" is on the last line, with no link after it, so it is "
                                           "not shown.").arg(TrimControls(lines.last())),
                            QStringLiteral("Write its link on the line after it, or remove it."));
    for (const Tutorial& tutorial : tutorials) {
        // A link line that is itself a title, or is empty, is reported on the link's line, the one
        // after the tutorial's own.
        if (IsTutorialTitle(tutorial.target) || tutorial.target.isEmpty())
            examination.warning(links, tutorial.line + 1,
                                QStringLiteral("The tutorial \"%1\" takes the line after it as its link, which is %2.")
                                    .arg(tutorial.caption,
                                         tutorial.target.isEmpty() ? QStringLiteral("empty")
                                                                   : u'"' + tutorial.target + QStringLiteral("\", a title")),
                                QStringLiteral("Write its link (an address or a file) on line %1.").arg(tutorial.line + 1));
    }
    // The tutorial at index kMaxLinkedTutorials is the first one not shown, so its line is where
    // the warning points.
    if (tutorials.size() > kMaxLinkedTutorials)
        examination.warning(links, tutorials[kMaxLinkedTutorials].line,
                            QStringLiteral("It lists %1 tutorials; the page shows the first %2, so the ones from "
                                           "line %3 on are not shown.")
                                .arg(tutorials.size()).arg(kMaxLinkedTutorials).arg(tutorials[kMaxLinkedTutorials].line),
                            QStringLiteral("Keep at most %1 tutorials.").arg(kMaxLinkedTutorials));
    if (tutorials.isEmpty())
        examination.warning(links, 0, QStringLiteral("It lists no tutorial, so \"How to Use\" shows an empty page."),
                            QStringLiteral("Write each tutorial as a title line starting with \"Video\" or \"PDF\", "
                                           "and its link on the next line."));
    else
        examination.info(links, QStringLiteral("Tutorials listed: %1").arg(std::min<qsizetype>(tutorials.size(), kMaxLinkedTutorials)));
}

void CheckTutorials(Examination& examination)
{
    // The catalogue is read again for its tutorials folder; an empty path means there is none.
    const QString folder = ReadPackage(examination.folders, examination.isPersian()).TutorialsFolder;
    if (folder.isEmpty()) {
        examination.warning({}, 0,
                            QStringLiteral("There is no tutorials folder, so \"How to Use\" shows an empty page."),
                            QStringLiteral("Make a folder \"Tutorials\" beside the bots folder, with videos and "
                                           "guides or a links.txt."));
        return;
    }
    const QStringList files = ListFiles(folder);
    // A links file takes over the page, so the folder's own videos and guides are not counted when
    // one is found.
    if (const QString links = FindLinksFile(files); !links.isEmpty()) {
        CheckLinksFile(examination, links);
        return;
    }
    const QStringList items = OrderItems(files, kTutorialKinds);
    // Items are counted in the order OrderItems gives, and the page shows only the first
    // kMaxFolderTutorials of them.
    if (items.size() > kMaxFolderTutorials)
        examination.warning(folder, 0,
                            QStringLiteral("It holds %1 videos and guides; the page shows the first %2.")
                                .arg(items.size()).arg(kMaxFolderTutorials),
                            QStringLiteral("Keep at most %1, or list the tutorials in a links.txt.").arg(kMaxFolderTutorials));
    examination.info(folder, QStringLiteral("Tutorials folder, videos and guides shown: %1")
                                 .arg(std::min<qsizetype>(items.size(), kMaxFolderTutorials)));
}

void CheckVersions(Examination& examination)
{
    // Each missing version file draws its own warning, and the versions are still read below with
    // the launcher's fallback.
    for (const QString& name : {QStringLiteral("package-minor-version.txt"), QStringLiteral("package-major-version.txt")}) {
        if (!QFileInfo::exists(examination.packageFile(name)))
            examination.warning(examination.packageFile(name), 0,
                                QStringLiteral("The version file is missing: the launcher takes the version 0.0."),
                                QStringLiteral("Write the version on its first line, such as 1.0."));
    }
    const PackageVersions versions = ReadPackageVersions(examination.folders.AppFolder);
    const QString major = examination.packageFile(QStringLiteral("package-major-version.txt"));
    const QString fix = QStringLiteral("Write the major version as two numbers with a dot between, such as 1.0.");
    // Comparing the major version with "0.0" yields the launcher's problem codes: 1 gives a
    // warning, 2 names the first part and any other code names the second.
    for (int problem : CompareMajorVersions(versions.major, QStringLiteral("0.0")).problems) {
        if (problem == 1)
            examination.warning(major, 0,
                                QStringLiteral("The major version is 0.0: the launcher warns \"Version Check Problem "
                                               "1\" when the site's is 0.0 too."), fix);
        else
            examination.error(major, 0,
                              QStringLiteral("The %1 part of the major version \"%2\" is not a number: the launcher "
                                             "warns \"Version Check Problem %3\" when it checks for a new version.")
                                  .arg(problem == 2 ? "first" : "second", versions.major).arg(problem),
                              fix);
    }
    // Reported in every case, with the minor version first and the major one in brackets.
    examination.info({}, QStringLiteral("Version: %1 (major %2)").arg(versions.minor, versions.major));
}

// The maker's public key, and a release's control file when the folder holds one.
void CheckUpdates(Examination& examination)
{
    const QString keyFile = examination.supportFile(QStringLiteral("update-key.pub"));
    QByteArray key;
    // The key is kept in `key` only when it reads as 32 bytes; an empty key leaves the signature
    // of the control file unchecked below.
    if (!QFileInfo::exists(keyFile)) {
        examination.warning(keyFile, 0,
                            QStringLiteral("There is no update key, so the launcher also installs updates that are "
                                           "not signed."),
                            QStringLiteral("Make a key pair with \"lumora-update keygen\" and put the public key here."));
    } else if (key = ReadKeyFile(ReadFileBytes(keyFile), 32); key.isEmpty()) {
        examination.error(keyFile, 1, QStringLiteral("The update key is damaged, so the launcher refuses every update."),
                          QStringLiteral("Copy the public key file that \"lumora-update keygen\" made."));
    } else {
        examination.info(keyFile, QStringLiteral("Update key: updates must be signed with its secret key"));
    }

    const QString control = examination.packageFile(QStringLiteral("update-rules.inf"));
    // A control file is optional; without one the update topic ends after the key.
    if (!QFileInfo::exists(control))
        return;
    QString error;
    // A rules file that cannot be read gets the reader's own reason in its error, and the file
    // checks are skipped.
    const std::optional<UpdateRules> rules = ReadUpdateRules(ReadFileBytes(control), error);
    const QString sign = QStringLiteral("Sign the release again with \"lumora-update sign\".");
    if (!rules) {
        examination.error(control, 0, QStringLiteral("The control file is refused: %1").arg(error), sign);
        return;
    }
    // The signature is verified only with a usable key, and the message depends on whether there
    // is any signature at all.
    if (!key.isEmpty() && !VerifyUpdateRules(*rules, key))
        examination.error(control, 0,
                          rules->signature.isEmpty() ? QStringLiteral("The control file is not signed, so the launcher refuses it.")
                                                     : QStringLiteral("The control file's signature is not made with the "
                                                                      "package's update key, so the launcher refuses it."),
                          sign);
    for (const UpdateFile& file : rules->files) {
        const QString path = examination.packageFile(file.path);
        if (!IsRegularFile(path))
            examination.warning(path, 0, QStringLiteral("The control file lists this file, which is missing."), sign);
        else if (QFileInfo(path).size() != file.size || FileSha256(path) != file.sha256)
            examination.warning(path, 0, QStringLiteral("The file differs from what the control file lists."), sign);
    }
    examination.info(control, QStringLiteral("Release %1 of %2, %3 files")
                                  .arg(rules->release).arg(rules->date.toString(Qt::ISODate)).arg(rules->files.size()));
}

void CheckLauncherLink(Examination& examination)
{
    const QString launcher = examination.packageFile(QString::fromLatin1(kLauncherBaseName));
    const QFileInfo link(launcher);
    const QString fix = QStringLiteral("Link the installed launcher into the package: ln -sfn /usr/bin/Lumora \"%1\"").arg(launcher);
    // QFileInfo::exists follows the link, so a link to a missing target is a link that does not
    // exist; this case must come before the plain missing case.
    if (link.isSymLink() && !link.exists())
        examination.error(launcher, 0, QStringLiteral("The link to the launcher is broken: it leads to %1.")
                                           .arg(link.symLinkTarget()), fix);
    else if (!link.exists())
        examination.warning({}, 0, QStringLiteral("There is no launcher in the package: it is started through a link "
                                                  "named \"%1\" in the package folder.").arg(kLauncherBaseName), fix);
    else
        examination.info(launcher, link.isSymLink() ? QStringLiteral("Launcher: a link to %1").arg(link.symLinkTarget())
                                                    : QStringLiteral("Launcher"));
}

} // namespace

void Examination::run(const QString& topic, const std::function<void()>& checks)
{
    // The topic is stamped onto every finding added until the next run call.
    m_topic = topic;
    try {
        // Findings already added before an exception are kept, and the exception adds one more
        // error under the same topic.
        checks();
    } catch (const std::exception& error) {
        add(Severity::Error, {}, 0, QStringLiteral("The doctor could not finish: %1").arg(ErrorText(error)),
            QStringLiteral("Correct what the message names and run the doctor again."));
    }
}

void Examination::error(const QString& path, int line, const QString& message, const QString& fix)
{
    add(Severity::Error, path, line, message, fix);
}

void Examination::warning(const QString& path, int line, const QString& message, const QString& fix)
{
    add(Severity::Warning, path, line, message, fix);
}

void Examination::info(const QString& path, const QString& message)
{
    add(Severity::Info, path, 0, message, {});
}

QString Examination::relative(const QString& path) const
{
    // The package folder ends with '/', so "/p/Bots/x" becomes "Bots/x"; any path outside it, and
    // an empty path, is kept as it is.
    return path.startsWith(m_report.packageFolder) ? path.mid(m_report.packageFolder.size()) : path;
}

void Examination::add(Severity severity, const QString& path, int line, const QString& message, const QString& fix)
{
    m_report.findings.append({severity, m_topic, relative(path), line, message, fix});
}

DoctorReport ExaminePackage(const QString& packageFolder)
{
    // The trailing slash keeps relative from leaving a leading '/' and from matching a sibling
    // folder such as "/p2" for "/p".
    QString folder = QDir(packageFolder).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    DoctorReport report{folder, {}};
    Examination examination(report);
    // Stays false when the layout topic throws, so an exception there also ends the examination.
    bool found = false;
    examination.run(QStringLiteral("layout"), [&] {
        examination.folders = DiscoverPackageFolders(report.packageFolder);
        found = CheckLayout(examination);
    });
    if (!found)
        return report;
    // Topics after the layout run in this order; language comes before translations because the
    // translations check reads the stored language.
    examination.run(QStringLiteral("settings"), [&] { CheckAppearanceSettings(examination); });
    examination.run(QStringLiteral("language"), [&] { CheckLanguage(examination); });
    examination.run(QStringLiteral("translations"), [&] { CheckTranslations(examination); });
    examination.run(QStringLiteral("font"), [&] { CheckFonts(examination); });
    examination.run(QStringLiteral("bots"), [&] { CheckCatalogue(examination); });
    examination.run(QStringLiteral("tutorials"), [&] { CheckTutorials(examination); });
    examination.run(QStringLiteral("versions"), [&] { CheckVersions(examination); });
    examination.run(QStringLiteral("updates"), [&] { CheckUpdates(examination); });
    examination.run(QStringLiteral("launcher"), [&] { CheckLauncherLink(examination); });
    return report;
}
