// The package's language: its language settings, the translation of the launcher's texts
// and the interface font, read with the launcher's own readers.
#include "Examination.h"

#include "launcher/package/LumoraLangZ.h"
#include "platform/FontTable.h"
#include "platform/IniProfile.h"
#include "platform/Localizer.h"
#include "platform/LumoraError.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QSet>

namespace {

const QString kLanguageSettings = QStringLiteral("Language-Settings.ini");
const QString kTranslations = QStringLiteral("Translations.ini");

QSet<QString> LauncherTextIdentifiers()
{
    QSet<QString> identifiers;
    for (const ResourceString& string : LumoraLangZ::DefaultStrings())
        identifiers.insert(string.identifier);
    return identifiers;
}

bool IsQuoted(const QString& value)
{
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
}

// The entries of one language's section: identifiers the launcher does not know and
// values that are not quoted (the launcher drops a value's first and last characters).
void CheckSectionEntries(Examination& examination, const QString& path, const IniSection& section)
{
    static const QSet<QString> known = LauncherTextIdentifiers();
    for (const IniEntry& entry : section.entries) {
        if (!known.contains(entry.key))
            examination.warning(path, entry.line,
                                QStringLiteral("[%1] \"%2\" is not one of the launcher's texts, so it shows nowhere.")
                                    .arg(section.name, entry.key),
                                QStringLiteral("Correct the identifier (they are case-sensitive, such as "
                                               "\"BotName\"), or remove the line."));
        if (!IsQuoted(entry.value))
            examination.warning(path, entry.line,
                                QStringLiteral("[%1] The value of \"%2\" is not in double quotes: the launcher drops "
                                               "its first and last characters.").arg(section.name, entry.key),
                                QStringLiteral("Write it as %1=\"%2\".").arg(entry.key, entry.value));
    }
}

// The package's own language: its section, and the launcher's texts it leaves out.
void CheckPackageLanguage(Examination& examination, const QString& path, const QMap<qint32, Translation>& languages)
{
    const LanguageSettings& language = examination.language;
    const auto section = languages.constFind(language.languageId);
    if (section == languages.cend()) {
        examination.error(path, 0,
                          QStringLiteral("There is no section [%1] for the package's language (%2): the launcher "
                                         "shows its own English texts.").arg(language.languageId).arg(language.languageName),
                          QStringLiteral("Add a section [%1] with the package's texts, as the package template has "
                                         "for 1033 (English) and 1065 (Persian).").arg(language.languageId));
        return;
    }
    QStringList missing;
    for (const ResourceString& string : LumoraLangZ::DefaultStrings()) {
        if (!section->contains(string.identifier))
            missing.append(string.identifier);
    }
    if (!missing.isEmpty())
        examination.warning(path, 0,
                            QStringLiteral("The section [%1] has no %2: the launcher shows its own English text%3.")
                                .arg(language.languageId).arg(missing.join(QStringLiteral(", ")))
                                .arg(missing.size() == 1 ? "" : "s"),
                            QStringLiteral("Add the missing texts to the section."));
}

} // namespace

void CheckLanguage(Examination& examination)
{
    const QString path = examination.supportFile(kLanguageSettings);
    const QString fix = QStringLiteral("Write a section [Language] with LanguageId (1033 for English, 1065 for "
                                       "Persian), LanguageName and LanguageCode, as the package template has.");
    examination.language = ReadLanguageSettings(examination.folders.FilesFolder);
    const IniProfile file = IniProfile::load(path);
    if (!QFileInfo::exists(path)) {
        examination.warning(path, 0, QStringLiteral("The file is missing: the launcher shows the package in English."), fix);
    } else if (!file.hasSection(QStringLiteral("Language"))) {
        examination.warning(path, 0, QStringLiteral("The file has no section [Language]: the launcher shows the "
                                                    "package in English."), fix);
    } else if (const QString id = file.readString(QStringLiteral("Language"), QStringLiteral("LanguageId"));
               !ParseLanguageId(id)) {
        examination.error(path, 0,
                          QStringLiteral("LanguageId \"%1\" is not a number: the launcher shows the package in "
                                         "English (1033).").arg(id),
                          QStringLiteral("Write the number in decimal (1065) or hexadecimal (0x429)."));
    }
    const LanguageSettings& language = examination.language;
    examination.info(path, QStringLiteral("Language: %1 (%2, \"%3\")")
                               .arg(language.languageName).arg(language.languageId).arg(language.languageCode));
}

void CheckTranslations(Examination& examination)
{
    const QString path = examination.supportFile(kTranslations);
    QByteArray bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const LumoraError& error) {
        examination.error(path, 0, QStringLiteral("The launcher stops at start: %1").arg(error.message()),
                          QStringLiteral("Put the translations of the launcher's texts there, with a section for "
                                         "the package's language, as the package template has."));
        return;
    }
    const QList<IniSection> sections = TranslationSections(bytes);
    QStringList languages;
    for (const IniSection& section : sections) {
        if (IsResourceStringsSection(section.name))
            continue;
        bool isNumber = false;
        section.name.toInt(&isNumber);
        if (!isNumber) {
            examination.error(path, section.line,
                              QStringLiteral("The section [%1] is not named by a language number: the launcher stops "
                                             "at start with \"'%1' is not a valid integer value\".").arg(section.name),
                              QStringLiteral("Name each section by its Windows language number, such as [1033] for "
                                             "English or [1065] for Persian."));
            continue;
        }
        languages.append(QStringLiteral("[%1] %2 texts").arg(section.name).arg(section.entries.size()));
        CheckSectionEntries(examination, path, section);
    }
    examination.info(path, QStringLiteral("Languages: %1").arg(languages.isEmpty() ? QStringLiteral("none")
                                                                                  : languages.join(QStringLiteral(", "))));
    try {
        CheckPackageLanguage(examination, path, ParseTranslations(bytes));
    } catch (const LumoraError&) {
        // The section that stops the launcher is reported above.
    }
}

void CheckFonts(Examination& examination)
{
    const QString name = examination.isPersian() ? QStringLiteral("font-fa-lang.ttf") : QStringLiteral("font-en-lang.ttf");
    const QString path = examination.supportFile(name);
    const QString fix = QStringLiteral("Put the package's interface font (TrueType or OpenType) there as %1.").arg(name);
    if (!QFileInfo::exists(path)) {
        examination.warning(path, 0, QStringLiteral("The interface font is missing: the window uses the system's font."), fix);
        return;
    }
    const QString face = GetFontFaceName(path);
    FontTable fonts;
    fonts.addFontFile(path);
    const bool loads = fonts.isRegistered(path);
    fonts.removeFontFile(path);
    if (face.isEmpty() || !loads) {
        examination.error(path, 0, QStringLiteral("The interface font cannot be loaded: the window uses the system's "
                                                  "font."), fix);
        return;
    }
    examination.info(path, QStringLiteral("Interface font: \"%1\"").arg(face));
}
