#pragma once

#include <QDateTime>
#include <QString>

// "Update.log" in the package's support files: one line for each check, download,
// installation and recovery of the update component, "dd/MM/yyyy hh:mm <what happened>".
// A line is appended whole, in one write. What it tells may come from a hostile control
// file, so its control characters (a CR, a NUL) are written as "\xNN" and every line
// stays one line. The log is written only when it is a regular file or missing, never
// through a link.
inline QString UpdateLogName()
{
    return QStringLiteral("Update.log");
}

void AppendUpdateLog(const QString& logFileName, const QDateTime& when, const QString& text);

// `text` with every control character and line separator written as "\xNN".
QString EscapeControlCharacters(const QString& text);
