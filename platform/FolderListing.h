#pragma once

#include "platform/FileNames.h"

#include <QString>
#include <QStringList>

// Folder listings as the launcher uses them everywhere: not recursive, hidden entries
// included, in the order the file system enumerates them (never sorted), each entry
// the folder joined to the entry's name with exactly one "/".
//
// A folder that does not exist raises a path-not-found error; one that exists but
// cannot be read lists as empty.
//
// Entry names are the file system's bytes, which need not be UTF-8 (a package unpacked
// from an archive made on Windows keeps its ANSI names): see DecodeFileName.

// Every entry that is not a folder (files, broken links, devices).
QStringList ListFiles(const QString& folder);

// Every folder entry; a link counts when its target is an existing folder.
QStringList ListSubFolders(const QString& folder);

// Whether the path names an existing folder (through links).
bool FolderExists(const QString& path);

// Raises "Cannot open file "<path>". <reason>" unless the path names an existing regular
// file (through links): an item that is gone, or that is a folder or a device.
void RequireRegularFile(const QString& path);

// The extension from the last dot of the file name on, lower-cased (".pdf"); empty
// when the name has no dot.
QString LowerExtension(const QString& filePath);

// The file name without the part from its last dot on.
QString BaseName(const QString& filePath);

// The last component of a path.
QString LastPathComponent(const QString& path);
