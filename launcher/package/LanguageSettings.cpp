/*
 * Reads the package's language from an INI file. ReadLanguageSettings returns the defaults when
 * the "Language" section is absent; otherwise it reads each of the three values, and each one
 * falls back to its own default. The id goes through ParseLanguageId, which accepts only plain
 * decimal digits or prefixed hexadecimal digits.
 */
#include "launcher/package/LanguageSettings.h"

#include "platform/IniProfile.h"

#include <algorithm>

std::optional<qint32> ParseLanguageId(const QString& text)
{
    QStringView digits = text;
    int base = 10;
    if (digits.startsWith(u'$') || digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.sliced(digits.startsWith(u'$') ? 1 : 2);
        base = 16;
    }
    // Checked by hand: QString::toInt would also take blanks, signs and a second "0x".
    const QStringView allowed = QStringView(u"0123456789abcdef").first(base);
    // A bare "$" or "0x" leaves no digits, so it fails here.
    bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [&](QChar c) {
        return allowed.contains(c.toLower());
    });
    // toInt still fails on values beyond 32 bits, such as "$100000000", so they give none.
    const qint32 value = ok ? digits.toInt(&ok, base) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

LanguageSettings ReadLanguageSettings(const QString& filesFolder)
{
    const IniProfile file = IniProfile::load(filesFolder + QStringLiteral("Language-Settings.ini"));
    const QString section = QStringLiteral("Language");
    LanguageSettings settings;
    if (!file.hasSection(section))
        return settings;
    // A value that ParseLanguageId rejects keeps the default id.
    settings.languageId = ParseLanguageId(file.readString(section, QStringLiteral("LanguageId")))
                              .value_or(settings.languageId);
    settings.languageName =
        file.readString(section, QStringLiteral("LanguageName"), settings.languageName);
    settings.languageCode =
        file.readString(section, QStringLiteral("LanguageCode"), settings.languageCode);
    return settings;
}
