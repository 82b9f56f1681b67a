#pragma once

#include <QString>
#include <QStringList>

// The optional trace log "Debug-0.log" beside the executable: one entry per stage of
// the main window's creation, for finding the stage at which start-up stops on a
// user's machine. Off unless a debug switch is on the command line.

inline bool DebugEnabled = false;
inline QString DebugLogFile;

// Decides from the command line (all arguments from index 0, compared exactly) whether
// tracing is on and, when it is, starts the log afresh with one separator line.
// `executablePath` is the path the program was started through. Raises an error when
// the log cannot be created (a read-only folder, a full disk).
void InitDebugLog(const QStringList& arguments, const QString& executablePath);

// Forgets the log's path at the end of the run; the file stays on disk.
void FinalizeDebugLog();

// Appends one entry (the message, then the separator) when tracing is on: the file is
// opened, written and closed again, so every entry is on disk when the call returns.
// Raises an error when the file cannot be appended to, also when it was deleted or the
// disk is full; the log then ends with the entry before, never with part of this one.
void WriteDebugLog(const QString& message);

// "Debug-0.log" in the folder of `executablePath`.
QString GetDebugLogFileName(const QString& executablePath);
