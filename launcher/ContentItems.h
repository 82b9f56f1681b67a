#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the content page makes of a folder's files: the items in kind order, the usage
// note with its help address, the tutorials of a links file, and which engine starts
// a script.

// The item kinds of a bot's page and of the tutorials page, in the order they are shown.
inline const QStringList kBotItemKinds = {".m4v", ".mp4", ".pdf", ".xlsx", ".zbs"};
inline const QStringList kTutorialKinds = {".m4v", ".mp4", ".pdf"};

// The files of `kinds` (lower-cased extensions), kind by kind, in listing order within
// a kind.
QStringList OrderItems(const QStringList& files, const QStringList& kinds);

// The usage note among a folder's files: the first ".txt" (in any case) whose full path
// holds "sage" (in exactly that case); empty when there is none.
QString FindUsageFile(const QStringList& files);

// The help address that a usage note holds: its lines joined without their line breaks
// (UTF-8, a byte-order mark dropped), with "?from=ui" appended unless it is already there
// in any case. An empty note gives `knowledgeBase`.
QString HelpUrlFromUsage(const QByteArray& usageNote, const QString& knowledgeBase);

// The extension of an item's target (a path or a link): from the last "." after the
// last path delimiter or ":", lower-cased; empty without one.
QString TargetExtension(const QString& target);

// The engine that starts `script`: the bots folder's own engine for a script lying
// directly in the bots folder when there is one, otherwise the package's engine.
QString EngineForScript(const QString& script, const QString& botsFolder,
                        const QString& zbsEngineExe, const QString& engineExe);

// The arguments an engine is started with: -zbsFile and the script's path. The path is
// an argument of its own, whatever characters its name holds.
QStringList EngineArguments(const QString& script);

// The tutorials page shows at most this many tutorials of a links file, or of the
// tutorials folder's own videos and guides without one.
inline constexpr int kMaxLinkedTutorials = 8;
inline constexpr int kMaxFolderTutorials = 9;

// The tutorials folder's links file: the first file named "links.txt" in any case;
// empty when there is none.
QString FindLinksFile(const QStringList& files);

struct Tutorial {
    QString caption; // the title line as written, trimmed
    QString target;  // the trimmed line after it
    bool isPdf = false;
    int line = 0;    // the title's line, counted from 1
};

// Whether a line of a links file is a tutorial's title: trimmed, it starts with "video"
// or "pdf" in any case.
bool IsTutorialTitle(const QString& line);

// The tutorials of a "links.txt": each title line takes the next line as its link; a
// title on the last line and every other line are ignored.
QList<Tutorial> ParseLinksFile(const QByteArray& bytes);
