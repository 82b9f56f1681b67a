#pragma once

#include "platform/IniProfile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The program's translatable texts: components register their resource strings (an
// identifier with a default text) under a product name, a localizer applies a
// translation, and listeners are told so that they can show the new texts.

// Told, on the GUI thread, each time a translation has been applied.
class LocalizerListener {
public:
    virtual void TranslationChanged() = 0;

protected:
    ~LocalizerListener() = default;
};

struct ResourceString {
    QString identifier;
    QString defaultText;
};

// Identifier → translated text.
using Translation = QHash<QString, QString>;

// The product name of the launcher's own resource strings. In "Translations.ini" a
// section of this name is not a language.
inline constexpr QLatin1StringView kCustomResourceStrings("Custom Resource Strings");

// The registered resource strings and the translation applied to them. A translation
// may hold identifiers that nobody registered (a package can translate components this
// program does not have): they are kept, show nowhere, and apply once such an
// identifier is registered.
class ResourceStringRepository {
public:
    // Registers a product's strings, replacing any registered before under that name.
    void registerProduct(const QString& product, const QList<ResourceString>& strings);
    void unregisterProduct(const QString& product);

    // The applied translation's text for `identifier` when it has one, else the default
    // text; empty when nobody registered the identifier. Identifiers are case-sensitive.
    QString text(const QString& identifier) const;

    void addListener(LocalizerListener* listener);
    void removeListener(LocalizerListener* listener);

    // Makes `translation` the applied one and tells every listener.
    void applyTranslation(const Translation& translation);

private:
    QHash<QString, QHash<QString, QString>> m_products; // product → identifier → default
    Translation m_translation;
    QList<LocalizerListener*> m_listeners;
};

// The program's one repository, where components register their strings before the
// main window exists.
ResourceStringRepository& ResourceStrings();

// Translates a repository's strings from a translation file.
class Localizer {
public:
    explicit Localizer(ResourceStringRepository& repository = ResourceStrings());

    void setFileName(const QString& fileName);

    // Loads the file (see ParseTranslations). Raises "Cannot open file "<name>". <reason>"
    // when it cannot be read.
    void activate();

    // Selects the language of `localeId`, or none when the file has no section for it.
    // When the selection changes, the translation is applied (see translate).
    void setLocale(qint32 localeId);

    // Applies the selected language (the default texts when none is selected) and tells
    // the repository's listeners.
    void translate();

private:
    ResourceStringRepository& m_repository;
    QString m_fileName;
    QMap<qint32, Translation> m_languages;
    std::optional<qint32> m_locale;
};

// The languages of a "Translations.ini" file by Windows locale identifier. Every section
// but "Custom Resource Strings" is one language, named by its locale in decimal; a
// section with another name raises "'<name>' is not a valid integer value". A value's
// first and last characters (its enclosing quotes) are dropped; inside, " \n" (blank,
// backslash, n) is a line break (CR LF) and "\\n" is a backslash followed by "n". A file with a UTF-8 or UTF-16 byte-order mark is read in
// that encoding; otherwise each section is read as UTF-8 when its bytes are valid UTF-8
// and in the ANSI code page of its locale when not. A language or identifier given twice
// keeps its first text.
QMap<qint32, Translation> ParseTranslations(const QByteArray& bytes);

// The sections of a "Translations.ini" file as written, each decoded as described above:
// values keep their enclosing quotes and escapes, entries their line numbers.
QList<IniSection> TranslationSections(const QByteArray& bytes);

// Whether a section of "Translations.ini" is the launcher's own, which is not a language.
bool IsResourceStringsSection(const QString& name);
