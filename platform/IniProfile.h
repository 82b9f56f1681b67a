#pragma once

#include <QList>
#include <QString>

// INI files read the way the Windows profile functions read them. A section starts at a
// line "[name]"; its entries are the following "key=value" lines up to the next section.
// Section names, keys and values are trimmed of blanks and tabs; lines before the first
// section and lines without "=" (blank lines, comments) are skipped.

struct IniEntry {
    QString key;
    QString value;
    int line = 0; // where it is written, counted from 1
};

struct IniSection {
    QString name;
    QList<IniEntry> entries;
    int line = 0; // of the "[name]" line, counted from 1
};

// The sections of INI text in file order, with their entries in file order.
QList<IniSection> ParseIni(const QString& text);

// One INI file, looked up as the profile functions do: section names and keys compare
// case-insensitively and the first match wins; a missing file reads as empty.
class IniProfile {
public:
    explicit IniProfile(QList<IniSection> sections = {});

    // Reads a file in the encoding of the package's text files; a missing or unreadable
    // file, or one that is no regular file or larger than a text file may be, gives an
    // empty profile.
    static IniProfile load(const QString& path);

    bool hasSection(const QString& section) const;

    // The value of `key` in `section` without one pair of enclosing quotes (single or
    // double); `defaultValue` when the section or the key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;

private:
    const IniSection* findSection(const QString& name) const;

    QList<IniSection> m_sections;
};
