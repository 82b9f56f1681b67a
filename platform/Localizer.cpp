#include "platform/Localizer.h"

#include "platform/IniProfile.h"
#include "platform/LumoraError.h"
#include "platform/TextFile.h"

namespace {

// The ANSI code page of a Windows locale: mostly that of its primary language (the low
// ten bits), except for the locales written in another script than the rest of their
// language; Western European for the languages not listed.
const char* AnsiCodePage(qint32 localeId)
{
    switch (localeId) {
    case 0x0404: case 0x0C04: case 0x1404: // Chinese of Taiwan, Hong Kong and Macao
        return "Big5";
    case 0x082C: case 0x0843: case 0x0C1A: case 0x201A: // Azeri, Uzbek, Serbian, Bosnian
        return "windows-1251";                             // in Cyrillic
    }
    switch (localeId & 0x3FF) {
    case 0x04: // Chinese
        return "GBK";
    // Czech, Hungarian, Polish, Romanian, Croatian and Serbian, Slovak, Albanian, Slovenian
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
        return "windows-1250";
    // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44:
    case 0x50:
        return "windows-1251";
    case 0x08: // Greek
        return "windows-1253";
    case 0x1F: case 0x2C: case 0x43: // Turkish, Azeri, Uzbek
        return "windows-1254";
    case 0x0D: // Hebrew
        return "windows-1255";
    case 0x01: case 0x20: case 0x29: // Arabic, Urdu, Persian
        return "windows-1256";
    case 0x25: case 0x26: case 0x27: // Estonian, Latvian, Lithuanian
        return "windows-1257";
    case 0x2A: // Vietnamese
        return "windows-1258";
    case 0x1E: // Thai
        return "windows-874";
    case 0x11: // Japanese
        return "windows-31j";
    case 0x12: // Korean
        return "windows-949";
    }
    return "windows-1252";
}

// Decodes a section that was parsed with every byte read as one Latin-1 character.
IniSection DecodeSection(IniSection section, const char* codePage)
{
    QByteArray sectionBytes;
    for (const IniEntry& entry : section.entries)
        sectionBytes += entry.key.toLatin1() + entry.value.toLatin1();
    const bool utf8 = IsValidUtf8(sectionBytes);
    const auto decode = [&](const QString& latin1) {
        const QByteArray bytes = latin1.toLatin1();
        return utf8 ? QString::fromUtf8(bytes) : DecodeAnsi(bytes, codePage);
    };
    for (IniEntry& entry : section.entries) {
        entry.key = decode(entry.key);
        entry.value = decode(entry.value);
    }
    return section;
}

QString UnescapeValue(const QString& value)
{
    const QStringView inner =
        value.size() < 2 ? QStringView() : QStringView(value).sliced(1, value.size() - 2);
    QString text;
    for (qsizetype at = 0; at < inner.size(); ++at) {
        const QStringView rest = inner.sliced(at);
        if (rest.startsWith(u" \\n")) {
            text += u"\r\n";
            at += 2;
        } else if (rest.startsWith(u"\\\\n")) {
            text += u"\\n";
            at += 2;
        } else {
            text += inner[at];
        }
    }
    return text;
}

} // namespace

void ResourceStringRepository::registerProduct(const QString& product,
                                               const QList<ResourceString>& strings)
{
    QHash<QString, QString>& defaults = m_products[product];
    defaults.clear();
    for (const ResourceString& string : strings)
        defaults.insert(string.identifier, string.defaultText);
}

void ResourceStringRepository::unregisterProduct(const QString& product)
{
    m_products.remove(product);
}

QString ResourceStringRepository::text(const QString& identifier) const
{
    for (const QHash<QString, QString>& defaults : m_products) {
        const auto found = defaults.constFind(identifier);
        if (found != defaults.cend())
            return m_translation.value(identifier, *found);
    }
    return QString();
}

void ResourceStringRepository::addListener(LocalizerListener* listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void ResourceStringRepository::removeListener(LocalizerListener* listener)
{
    m_listeners.removeAll(listener);
}

void ResourceStringRepository::applyTranslation(const Translation& translation)
{
    m_translation = translation;
    // A copy, so that a listener may remove itself while it is told.
    const QList<LocalizerListener*> listeners = m_listeners;
    for (LocalizerListener* listener : listeners)
        listener->TranslationChanged();
}

ResourceStringRepository& ResourceStrings()
{
    static ResourceStringRepository repository;
    return repository;
}

Localizer::Localizer(ResourceStringRepository& repository) : m_repository(repository) {}

void Localizer::setFileName(const QString& fileName)
{
    m_fileName = fileName;
}

void Localizer::activate()
{
    m_languages = ParseTranslations(ReadFileBytes(m_fileName));
}

void Localizer::setLocale(qint32 localeId)
{
    const std::optional<qint32> selected =
        m_languages.contains(localeId) ? std::optional(localeId) : std::nullopt;
    if (selected == m_locale)
        return;
    m_locale = selected;
    translate();
}

void Localizer::translate()
{
    m_repository.applyTranslation(m_locale ? m_languages.value(*m_locale) : Translation());
}

QList<IniSection> TranslationSections(const QByteArray& bytes)
{
    // Without a byte-order mark each section has its own encoding. Latin-1 keeps every
    // byte as it is (and the parser trims only blanks and tabs), so the file is split
    // into sections first and each section decoded afterwards.
    if (HasByteOrderMark(bytes))
        return ParseIni(DecodeText(bytes));
    QList<IniSection> sections = ParseIni(QString::fromLatin1(bytes));
    for (IniSection& section : sections)
        section = DecodeSection(section, AnsiCodePage(section.name.toInt()));
    return sections;
}

bool IsResourceStringsSection(const QString& name)
{
    return name.compare(kCustomResourceStrings, Qt::CaseInsensitive) == 0;
}

QMap<qint32, Translation> ParseTranslations(const QByteArray& bytes)
{
    QMap<qint32, Translation> languages;
    for (const IniSection& section : TranslationSections(bytes)) {
        if (IsResourceStringsSection(section.name))
            continue;
        bool isNumber = false;
        const qint32 localeId = section.name.toInt(&isNumber);
        if (!isNumber)
            throw LumoraError(
                QStringLiteral("'%1' is not a valid integer value").arg(section.name));
        Translation& texts = languages[localeId];
        for (const IniEntry& entry : section.entries) {
            if (!texts.contains(entry.key))
                texts.insert(entry.key, UnescapeValue(entry.value));
        }
    }
    return languages;
}
