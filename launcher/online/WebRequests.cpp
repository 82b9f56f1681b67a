/*
 * Sends the online services' requests through HttpClient and turns each reply into text. Both
 * requests hand their reply to ReplyText. It keeps only a 200 reply, decodes it by the charset its
 * content type names, and maps the site's empty-answer body to empty text. The remaining helpers
 * read the machine's hardware address and log-on name.
 */
#include "launcher/online/WebRequests.h"

#include "platform/HttpClient.h"
#include "platform/TextFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

using namespace std::chrono_literals;

constexpr auto kPostWait = 6s;
// A GET has no wait of its own: it ends when the answer is complete or the request gives
// up. Ours gives up 30 seconds after it started, whatever it is waiting for.
constexpr auto kGetWait = 30s;
constexpr std::size_t kMaxUserNameLength = 256;

QByteArray DeclaredCharset(const QByteArray& contentType)
{
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        // The parameter name matches in any case, and quotes around the value are dropped, so
        // charset="utf-8" gives utf-8.
        if (trimmed.toLower().startsWith("charset="))
            return trimmed.mid(8).replace('"', "");
    }
    return {};
}

QString DecodeReplyBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = DeclaredCharset(contentType);
    QStringDecoder declared(charset.constData());
    // A missing or unknown charset leaves the decoder invalid, so the body falls back to UTF-8.
    return declared.isValid() ? QString(declared.decode(body)) : QString::fromUtf8(body);
}

QString ReplyText(const HttpReply& reply)
{
    if (reply.status != 200)
        return {};
    const QString text = DecodeReplyBody(reply.body, reply.contentType);
    return text == u"\"\"" ? QString() : text;
}

} // namespace

QString HttpPostJson(HttpClient& http, const QString& url, const QByteArray& bodyUtf8)
{
    const HttpHeaders headers{{"Accept", "*/*"}, {"Content-Type", "application/json"}};
    return ReplyText(http.post(url, headers, bodyUtf8, kPostWait));
}

QString HttpGetText(HttpClient& http, const QString& url)
{
    return ReplyText(http.get(url, kGetWait));
}

QString MacFingerprint(const QStringList& hardwareAddresses)
{
    for (const QString& address : hardwareAddresses) {
        if (address.isEmpty())
            continue;
        // fromHex skips the separators. leftJustified with truncation keeps exactly four bytes,
        // padding a shorter address with zeros.
        QByteArray firstFour = QByteArray::fromHex(address.toLatin1()).leftJustified(4, '\0', true);
        std::reverse(firstFour.begin(), firstFour.end());
        return QString::fromLatin1(firstFour.toHex().toUpper());
    }
    return {};
}

QString UserNameFromSystem(const char* logOnName)
{
    if (!logOnName || std::strlen(logOnName) > kMaxUserNameLength)
        return {};
    return DecodeText(QByteArray(logOnName));
}
