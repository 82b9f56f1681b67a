#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the doctor found in a package, in the order it looked.

enum class Severity {
    Info,    // what the launcher will use: the layout, the bots, the engines, ...
    Warning, // works, but is probably not what the maker meant
    Error,   // the launcher stops at start, fails later, or shows the package wrongly
};

struct Finding {
    Severity severity = Severity::Info;
    QString topic;   // "layout", "settings", "translations", ...
    QString file;    // relative to the package folder; empty for the package as a whole
    int line = 0;    // in `file`, counted from 1; 0 for the whole file
    QString message;
    QString fix;     // what to do about it; empty for information
};

struct DoctorReport {
    QString packageFolder; // absolute, ends with "/"
    QList<Finding> findings;

    qsizetype count(Severity severity) const;
    // 0 when the launcher would start cleanly on the package, 1 when it has errors.
    int exitStatus() const;
};

// For people: the findings under their topics, each "file:line: severity: message" with
// its fix on the next line, and a closing count.
QString FormatReportText(const DoctorReport& report);

// For scripts: {"package", "errors", "warnings", "findings": [{"severity", "topic",
// "file", "line", "message", "fix"}]}, with "file" and "fix" empty and "line" 0 when
// there is none.
QByteArray FormatReportJson(const DoctorReport& report);
