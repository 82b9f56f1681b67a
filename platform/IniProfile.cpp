/*
 * Parses INI text into sections and entries and answers lookups over them. load decodes a file and
 * hands it to ParseIni; readString finds the section with findSection, takes the first key that
 * matches and strips one pair of quotes.
 */
#include "platform/IniProfile.h"

#include "platform/RegularFile.h"
#include "platform/TextFile.h"

namespace {

QStringView TrimBlanks(QStringView text)
{
    // Only blanks and tabs count, so any other whitespace stays part of the text.
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

QString StripQuotes(const QString& value)
{
    // Both ends must hold the same quote: "'x'" gives x, while "\"x'" and a lone quote stay as
    // they are.
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front();
    return quoted ? value.mid(1, value.size() - 2) : value;
}

} // namespace

QList<IniSection> ParseIni(const QString& text)
{
    QList<IniSection> sections;
    const QStringList lines = SplitLines(text);
    for (int number = 1; number <= lines.size(); ++number) {
        const QStringView content = TrimBlanks(lines[number - 1]);
        const qsizetype close = content.lastIndexOf(u']');
        // The last ']' closes the name and anything after it is ignored: "[ Main ] ; note" names
        // the section "Main".
        if (content.startsWith(u'[') && close > 0) {
            sections.append({TrimBlanks(content.sliced(1, close - 1)).toString(), {}, number});
            continue;
        }
        // The first '=' splits, so "a = b=c" gives key "a" and value "b=c".
        const qsizetype equals = content.indexOf(u'=');
        if (equals < 0 || sections.isEmpty())
            continue;
        sections.last().entries.append({TrimBlanks(content.first(equals)).toString(),
                                        TrimBlanks(content.sliced(equals + 1)).toString(), number});
    }
    return sections;
}

IniProfile::IniProfile(QList<IniSection> sections) : m_sections(std::move(sections)) {}

IniProfile IniProfile::load(const QString& path)
{
    const FileContents file = ReadRegularFile(path, kMaxTextFileBytes);
    return file.ok() ? IniProfile(ParseIni(DecodeText(file.bytes))) : IniProfile();
}

bool IniProfile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

QString IniProfile::readString(const QString& section, const QString& key,
                               const QString& defaultValue) const
{
    if (const IniSection* found = findSection(section)) {
        // Only the first section of that name is searched, even when the file repeats it.
        for (const IniEntry& entry : found->entries) {
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return StripQuotes(entry.value);
        }
    }
    return defaultValue;
}

const IniSection* IniProfile::findSection(const QString& name) const
{
    for (const IniSection& section : m_sections) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}
