#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class HttpClient;

// The online services' web requests. The reply is text; empty text means that no usable
// answer came: no connection, a time-out, a status other than 200, or a body of exactly
// "" (two double quotes), which the site sends when it has nothing to say. Replies are
// decoded by the charset they declare, as UTF-8 when they declare none that is known.

// Posts a UTF-8 JSON body; waits at most 6 seconds for the answer.
QString HttpPostJson(HttpClient& http, const QString& url, const QByteArray& bodyUtf8);

// Fetches a text; waits at most 30 seconds for the whole answer.
QString HttpGetText(HttpClient& http, const QString& url);

// The client's fingerprint: the first four bytes of the first adapter's hardware address
// that is not empty, last byte first, as 8 upper-case hex digits ("00:1A:2B:3C:4D:5E"
// gives "3C2B1A00"); empty when no adapter has an address. `hardwareAddresses` are the
// adapters' addresses in the system's order, as hex bytes with any separators. An
// address shorter than four bytes counts as padded with zero bytes.
QString MacFingerprint(const QStringList& hardwareAddresses);

// The user's log-on name from the system's 8-bit name: UTF-8 when valid, otherwise
// Windows-1252. Empty when there is none or it is longer than 256 bytes, the most a
// user name may have on Windows.
QString UserNameFromSystem(const char* logOnName);
