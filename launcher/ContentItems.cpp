/*
 * Turns a folder's listing and its text files into what the content page shows: items ordered by
 * kind, the usage note's help address, a target's extension, the engine and arguments for a
 * script, and tutorials read from a links file.
 */
#include "launcher/ContentItems.h"

#include "platform/FolderListing.h"
#include "platform/TextFile.h"

QStringList OrderItems(const QStringList& files, const QStringList& kinds)
{
    QStringList items;
    // Kinds form the outer loop, so a file matching no kind is dropped and, for kinds {".pdf",
    // ".zbs"}, b.pdf comes before a.zbs whatever the listing order.
    for (const QString& kind : kinds) {
        for (const QString& file : files) {
            if (LowerExtension(file) == kind)
                items.append(file);
        }
    }
    return items;
}

QString FindUsageFile(const QStringList& files)
{
    for (const QString& file : files) {
        if (LowerExtension(file) == u".txt" && file.contains(u"sage", Qt::CaseSensitive))
            return file;
    }
    return {};
}

QString HelpUrlFromUsage(const QByteArray& usageNote, const QString& knowledgeBase)
{
    // These three bytes are the UTF-8 byte-order mark; cutting them before decoding keeps them out
    // of the address.
    const QByteArray text = usageNote.startsWith("\xEF\xBB\xBF") ? usageNote.mid(3) : usageNote;
    const QString joined = SplitLines(QString::fromUtf8(text)).join(QString());
    if (joined.isEmpty())
        return knowledgeBase;
    if (joined.toLower().contains(u"?from=ui"))
        return joined;
    return joined + QStringLiteral("?from=ui");
}

QString TargetExtension(const QString& target)
{
    const qsizetype delimiter =
        std::max({target.lastIndexOf('/'), target.lastIndexOf('\\'), target.lastIndexOf(':')});
    const qsizetype dot = target.lastIndexOf('.');
    return dot > delimiter ? target.mid(dot).toLower() : QString();
}

QString EngineForScript(const QString& script, const QString& botsFolder,
                        const QString& zbsEngineExe, const QString& engineExe)
{
    const QString botsFolderWithDelimiter = botsFolder.endsWith('/') ? botsFolder : botsFolder + '/';
    // Compares the script's folder, up to and including its last '/', with the bots folder plus
    // '/', so a script in a subfolder of it gets engineExe.
    const bool inBotsFolder = script.left(script.lastIndexOf('/') + 1) == botsFolderWithDelimiter;
    return inBotsFolder && !zbsEngineExe.isEmpty() ? zbsEngineExe : engineExe;
}

QStringList EngineArguments(const QString& script)
{
    return {QStringLiteral("-zbsFile"), script};
}

QString FindLinksFile(const QStringList& files)
{
    for (const QString& file : files) {
        if (LastPathComponent(file).toLower() == u"links.txt")
            return file;
    }
    return {};
}

bool IsTutorialTitle(const QString& line)
{
    const QString lower = TrimControls(line).toLower();
    return lower.startsWith(u"pdf") || lower.startsWith(u"video");
}

QList<Tutorial> ParseLinksFile(const QByteArray& bytes)
{
    const QStringList lines = SplitLines(DecodeText(bytes));
    QList<Tutorial> tutorials;
    for (int at = 0; at + 1 < lines.size(); ++at) {
        if (!IsTutorialTitle(lines[at]))
            continue;
        const QString title = TrimControls(lines[at]);
        // The last field, at + 1, is the title's line counted from 1, which is also the index of
        // its link line.
        tutorials.append({title, TrimControls(lines[at + 1]), title.toLower().startsWith(u"pdf"), at + 1});
        ++at; // the link line is not examined further
    }
    return tutorials;
}
