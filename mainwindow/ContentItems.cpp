#include "mainwindow/ContentItems.h"

#include "platform/FolderListing.h"
#include "platform/TextFile.h"

QStringList OrderItems(const QStringList& files, const QStringList& kinds)
{
    QStringList items;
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
    const bool inBotsFolder = script.left(script.lastIndexOf('/') + 1) == botsFolderWithDelimiter;
    return inBotsFolder && !zbsEngineExe.isEmpty() ? zbsEngineExe : engineExe;
}

QStringList EngineArguments(const QString& script)
{
    return {QStringLiteral("-zbsFile"), script};
}

QList<Tutorial> ParseLinksFile(const QByteArray& bytes)
{
    const QStringList lines = SplitLines(DecodeText(bytes));
    QList<Tutorial> tutorials;
    for (qsizetype at = 0; at + 1 < lines.size(); ++at) {
        const QString title = TrimControls(lines[at]);
        const QString lower = title.toLower();
        const bool isPdf = lower.startsWith(u"pdf");
        if (!isPdf && !lower.startsWith(u"video"))
            continue;
        tutorials.append({title, TrimControls(lines[at + 1]), isPdf});
        ++at; // the link line is not examined further
    }
    return tutorials;
}
