#pragma once

#include <QString>
#include <QStringList>

// Folder listings as the launcher uses them everywhere: not recursive, hidden entries
// included, in the order the file system enumerates them (never sorted), each entry
// the folder joined to the entry's name with exactly one "/".
//
// A folder that does not exist raises a path-not-found error; one that exists but
// cannot be read lists as empty.

// Every entry that is not a folder (files, broken links, devices).
QStringList ListFiles(const QString& folder);

// Every folder entry; a link counts when its target is an existing folder.
QStringList ListSubFolders(const QString& folder);

// Whether the path names an existing folder (through links).
bool FolderExists(const QString& path);

// The extension from the last dot of the file name on, lower-cased (".pdf"); empty
// when the name has no dot.
QString LowerExtension(const QString& filePath);

// The file name without the part from its last dot on.
QString BaseName(const QString& filePath);

// The last component of a path.
QString LastPathComponent(const QString& path);
