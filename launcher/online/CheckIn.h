#pragma once

#include "platform/MessageBoxes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The check-in report of a run and what the site's answer asks for, as plain values.

// The check-in address on the maker's web site.
QString CheckInUrl();

// The report: {"bot_name":"…", "lang":"…", "sys_user":"…", "mac_add":"…"} (see JsonBody).
QByteArray CheckInBody(const QString& productName, const QString& languageName,
                       const QString& userName, const QString& adapterFingerprint);

// A message from the site for the user.
struct ServerMessage {
    QString caption; // "Error", "Warning" or "Information"
    QString text;
    MessageIcon icon;
};

struct CheckInAnswer {
    QList<ServerMessage> messages; // in the order they are shown
    QString updateRulesUrl;        // empty unless the answer names "update-rules.inf"
};

// Reads an answer: "error:", "warning:" and "info:" at its start (in any case) each give
// a message with the rest of the answer; an answer that contains "update-rules.inf" (in
// any case) is, whole and with each "\/" made "/", the update-control address. The tests
// are independent: one answer may give a message and the address.
CheckInAnswer ReadCheckInAnswer(const QString& answer);

// The address of the published major version, beside the update-control file.
QString MajorVersionUrl(const QString& updateRulesUrl);

// A version file's text without its CR LF pairs ("2.3\r\n" gives "2.3").
QString WithoutCrLf(const QString& text);
