#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Font files registered for this run of the program only (never installed): while
// registered, their faces are available by name to every font of the program. A file
// registered twice needs two releases.
class FontTable {
public:
    // Registers the file; a file that is missing, no regular file, larger than 64 MB or
    // holds no font is not registered.
    void addFontFile(const QString& path);

    // Releases one registration of the file; without one nothing happens.
    void removeFontFile(const QString& path);

    bool isRegistered(const QString& path) const;

private:
    QHash<QString, QList<int>> m_fontIds; // path → one application-font id per registration
};

// The face (family) name of the last font that the file describes, as fonts name it:
// with a font collection, the last face in the file. Empty when the file is missing or
// holds no font. Leaves the registered fonts as it found them.
QString GetFontFaceName(const QString& path);
