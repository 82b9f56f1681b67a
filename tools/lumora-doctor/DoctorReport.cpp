/*
 * Tallies and formats a doctor report. count tallies findings of one severity, and exitStatus
 * turns any error into status 1. FormatReportText and FormatReportJson both walk the findings in
 * their stored order: the text version for people, under topic headings with a closing summary,
 * and the JSON version for scripts, with the same counts.
 */
#include "DoctorReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Info: return QStringLiteral("info");
    case Severity::Warning: return QStringLiteral("warning");
    case Severity::Error: return QStringLiteral("error");
    }
    // Reached only for a value outside the three enumerators; such a finding gets an empty
    // severity name.
    return {};
}

QString Counted(qsizetype count, const QString& what)
{
    // Counted(1, "error") gives "1 error"; Counted(0, "error") and Counted(3, "error") give "0
    // errors" and "3 errors".
    return QStringLiteral("%1 %2%3").arg(count).arg(what, count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

qsizetype DoctorReport::count(Severity severity) const
{
    return std::count_if(findings.cbegin(), findings.cend(),
                         [&](const Finding& finding) { return finding.severity == severity; });
}

int DoctorReport::exitStatus() const
{
    return count(Severity::Error) > 0 ? 1 : 0;
}

QString FormatReportText(const DoctorReport& report)
{
    QString text = QStringLiteral("Package: %1\n").arg(report.packageFolder);
    QString topic;
    for (const Finding& finding : report.findings) {
        // A heading is written each time the topic differs from the previous finding's, so a topic
        // that recurs later is headed again. Findings with an empty topic before any other get no
        // heading.
        if (finding.topic != topic) {
            topic = finding.topic;
            text += u'\n' + topic + u'\n';
        }
        QString place = finding.file;
        if (finding.line > 0)
            place += u':' + QString::number(finding.line);
        // Problems are written as compilers write them; information names its file after it.
        if (finding.severity == Severity::Info)
            text += QStringLiteral("  info: ") + finding.message
                + (place.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(place)) + u'\n';
        else
            text += QStringLiteral("  ") + (place.isEmpty() ? QString() : place + QStringLiteral(": "))
                + SeverityName(finding.severity) + QStringLiteral(": ") + finding.message + u'\n';
        if (!finding.fix.isEmpty())
            text += QStringLiteral("    fix: ") + finding.fix + u'\n';
    }
    const qsizetype errors = report.count(Severity::Error);
    // With 2 errors and 1 warning the summary reads "2 errors, 1 warning: the launcher would not
    // start cleanly on this package."
    text += u'\n' + Counted(errors, QStringLiteral("error")) + QStringLiteral(", ")
        + Counted(report.count(Severity::Warning), QStringLiteral("warning"))
        + (errors > 0 ? QStringLiteral(": the launcher would not start cleanly on this package.\n")
                      : QStringLiteral(": the launcher would start cleanly on this package.\n"));
    return text;
}

QByteArray FormatReportJson(const DoctorReport& report)
{
    QJsonArray findings;
    for (const Finding& finding : report.findings) {
        findings.append(QJsonObject{{"severity", SeverityName(finding.severity)},
                                    {"topic", finding.topic},
                                    {"file", finding.file},
                                    {"line", finding.line},
                                    {"message", finding.message},
                                    {"fix", finding.fix}});
    }
    const QJsonObject document{{"package", report.packageFolder},
                               {"errors", report.count(Severity::Error)},
                               {"warnings", report.count(Severity::Warning)},
                               {"findings", findings}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}
