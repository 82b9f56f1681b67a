#pragma once

#include <QString>

// The path through which the program was started, made absolute but with symbolic
// links kept: a package holds a link to the one installed launcher, and the package
// is the folder of that link, not of the binary it points to. `argv0` is the first
// command-line argument; a bare name is looked up in PATH as the shell did. Falls back
// to the binary's own path when the invoked path cannot be worked out.
QString InvokedExecutablePath(const QString& argv0);

// The folder part of a path, with a trailing "/".
QString FolderWithDelimiter(const QString& filePath);
