#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// Stored properties: a read-only INI file that overrides chosen properties of named
// objects. The file has one section per object, named by its objectName, holding one
// line per stored property:
//
//   [Label_ReadMore]
//   Font.Size=12
//   Hint=https://www.zunvy.example/en/news?from=ui&page=2
//
// The file is read as an INI profile (IniProfile.h): section and property names compare
// case-insensitively and the first of a repeated section or property counts. A value is
// everything after the first "=" to the end of the line, without the blanks around it;
// nothing is quoted or escaped, so any address can be written as it is. Lines without
// "=" are ignored, and ";" or "#" in front of a property's name makes it a comment. The
// text is decoded like the package's other text files (TextFile.h).

// One entry of the list of stored properties: an object and the properties stored for it.
struct StoredProperties {
    QString component;
    QStringList properties;
};

// Restores the listed properties that the file holds onto the objects of those names
// below `root`, in list order. "Font.Size" sets a widget's font point size and needs a
// whole number above 0; any other property is set as text by its name (a dynamic
// property unless the object's class declares it). A value that is no such number, an
// absent file, object or property leaves the current value. Raises "Cannot open file
// ..." when the file exists but cannot be read.
void RestoreProperties(const QString& iniPath, QObject& root, const QList<StoredProperties>& list);
