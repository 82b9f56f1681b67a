#pragma once

#include <QString>

#include <optional>

// The package's interface language, from "Language-Settings.ini" in the support-files
// folder. Each value keeps its default unless the file has the section "Language".
struct LanguageSettings {
    qint32 languageId = 1033; // Windows locale identifier; selects the translation
    QString languageName = QStringLiteral("English");
    QString languageCode = QStringLiteral("en");
};

inline constexpr qint32 kPersianLanguageId = 1065;

// Reads "Language-Settings.ini" from `filesFolder` (which ends with "/"). A missing file
// or section gives the defaults; nothing is reported. "LanguageId" is decimal digits, or
// hexadecimal digits after "0x" or "$"; anything else (signs, blanks, other characters,
// values beyond 32 bits) gives 1033.
LanguageSettings ReadLanguageSettings(const QString& filesFolder);

// A "LanguageId" value as read above; none when it is not one.
std::optional<qint32> ParseLanguageId(const QString& text);
