/*
 * Builds a package by copying the template tree into a sibling folder named after the target plus
 * ".partial", writing the package's name into that copy's translations and appearance settings,
 * and linking the launcher into it. Only when every step succeeds is the partial folder renamed
 * onto the target. Every failure raises LumoraError through Fail, and MakeNewPackage then removes
 * the partial folder and rethrows. EditLines is the one line rewriter that NamePackage uses for
 * both files. FindPackageTemplate and ProductNameOf stand alone, and ProductNameOf is also used
 * when the settings are edited.
 */
#include "NewPackage.h"

#include "launcher/SettingsDefaults.h"
#include "launcher/package/Catalogue.h"
#include "platform/LumoraError.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

namespace {

// The support files folder inside a package, ending in a slash so file names can be appended
// directly; a folder counts as a template only when it has this folder.
const QString kSupportFiles = QStringLiteral("Bots/3rd-party files/Lumora Files/");

void Fail(const QString& message)
{
    throw LumoraError(message);
}

// Recreates `from` under `to`, hidden entries included, keeping each entry's path relative to
// `from`; the first folder or file that cannot be made raises LumoraError and stops the copy.
void CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        Fail(QStringLiteral("Cannot make the folder \"%1\".").arg(to));
    QDirIterator entries(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString target = to + u'/' + QDir(from).relativeFilePath(entry.filePath());
        const bool made = entry.isDir() ? QDir().mkpath(target) : QFile::copy(entry.filePath(), target);
        if (!made)
            Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(entry.filePath(), target));
    }
}

// Rewrites a text file of the package line by line, keeping its byte-order mark and its
// CR LF line ends.
void EditLines(const QString& path, const std::function<QString(const QString&)>& edit)
{
    // Every decoded line goes through `edit`; QSaveFile replaces the file only on commit, so a
    // failed write leaves the old contents in place.
    const QByteArray bytes = ReadFileBytes(path);
    QStringList lines = SplitLines(DecodeText(bytes));
    for (QString& line : lines)
        line = edit(line);
    QSaveFile file(path);
    // The mark is written back only when the original bytes began with one; the lines are rejoined
    // with CR LF, and one more CR LF ends the file.
    const QByteArray mark = HasByteOrderMark(bytes) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    if (!file.open(QIODevice::WriteOnly) || file.write(mark + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0
        || !file.commit())
        Fail(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

void NamePackage(const QString& package, const QString& name)
{
    EditLines(package + kSupportFiles + QStringLiteral("Translations.ini"), [&](const QString& line) {
        // The key is the text before the first '=', with spaces trimmed, so every BotName line in
        // every language section is replaced: "Zunvy Demo" gives BotName="Zunvy Demo".
        return line.section(u'=', 0, 0).trimmed() == u"BotName" ? QStringLiteral("BotName=\"%1\"").arg(name) : line;
    });
    const QString productRow = DefaultSettingsRow(SettingRow::ProductName).key;
    EditLines(package + kSupportFiles + QStringLiteral("Custom-Settings.ini"), [&](const QString& line) {
        // Only lines that begin exactly with the key followed by '=' match, so an indented line is
        // kept as it is; the value is the product name, such as zunvy_demo.
        return line.startsWith(productRow + u'=') ? productRow + u'=' + ProductNameOf(name) : line;
    });
}

} // namespace

QString FindPackageTemplate(const QString& programFolder)
{
    // The installed location is tried first; a candidate counts only when its support files folder
    // exists, and cleanPath folds away the "..".
    for (const QString& candidate : {programFolder + QStringLiteral("/../share/lumora/package-template"),
                                     programFolder + QStringLiteral("/package-template")}) {
        if (QFileInfo(candidate + u'/' + kSupportFiles).isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QString ProductNameOf(const QString& packageName)
{
    QString product;
    // Splits only on spaces, skipping empty words, and keeps each word's letters and digits:
    // "Zunvy  Demo-2!" gives "zunvy" and "demo2", so "zunvy_demo2"; a word with none, like "&", is
    // dropped, so "A & B" gives "a_b".
    for (const QString& word : packageName.toLower().split(u' ', Qt::SkipEmptyParts)) {
        QString letters;
        for (QChar c : word) {
            if (c.isLetterOrNumber())
                letters += c;
        }
        if (!letters.isEmpty())
            product += (product.isEmpty() ? QString() : QStringLiteral("_")) + letters;
    }
    return product;
}

void MakeNewPackage(const QString& name, const QString& folder, const QString& templateFolder,
                    const QString& launcher)
{
    // Refuses a blank name and any name with a control character such as a line break, since the
    // name is written into single lines of the settings files.
    if (name.trimmed().isEmpty() || std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        Fail(QStringLiteral("The package's name must be one line of text, not \"%1\".").arg(name));
    const QString target = QDir(folder).absolutePath();
    // The target may be missing or an empty folder; hidden entries count, so a folder holding only
    // a dot file is refused.
    if (QFileInfo::exists(target) && !(QFileInfo(target).isDir() && QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        Fail(QStringLiteral("\"%1\" already exists and is not an empty folder.").arg(target));
    if (!QFileInfo(launcher).isExecutable())
        Fail(QStringLiteral("There is no launcher at \"%1\" to link the package to.").arg(launcher));

    const QString partial = target + QStringLiteral(".partial");
    // removeRecursively returns true when there is no leftover folder, so this fails only when a
    // leftover exists and cannot be removed.
    if (!QDir(partial).removeRecursively())
        Fail(QStringLiteral("Cannot remove the leftover folder \"%1\".").arg(partial));
    try {
        CopyTree(templateFolder, partial);
        NamePackage(partial + u'/', name);
        if (!QFile::link(launcher, partial + u'/' + QString::fromLatin1(kLauncherBaseName)))
            Fail(QStringLiteral("Cannot link the launcher into \"%1\".").arg(partial));
        // An empty target folder is removed first, because rename does not move a folder onto an
        // existing one.
        if ((QFileInfo::exists(target) && !QDir().rmdir(target)) || !QDir().rename(partial, target))
            Fail(QStringLiteral("Cannot move the new package to \"%1\".").arg(target));
    } catch (const LumoraError&) {
        // Any LumoraError from the steps above removes the partial folder before it is rethrown,
        // so a failed make leaves no half-built package behind.
        QDir(partial).removeRecursively();
        throw;
    }
}
