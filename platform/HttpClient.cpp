#include "platform/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using StartRequest = std::function<QNetworkReply*(QNetworkAccessManager&)>;

HttpReply Exchange(const StartRequest& start, std::chrono::milliseconds timeout)
{
    QNetworkAccessManager network;
    const std::unique_ptr<QNetworkReply> reply(start(network));

    // Timers, sockets and paint requests go on; clicks and keys stay queued until the
    // request has ended.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished()) {
        reply->abort();
        return {};
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports a status of 400 and above as an error too; any other error means that
    // the answer did not arrive whole.
    if (!status.isValid() || (reply->error() != QNetworkReply::NoError && status.toInt() < 400))
        return {};
    return {status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
}

} // namespace

HttpReply QtHttpClient::post(const QString& url, const HttpHeaders& headers,
                             const QByteArray& body, std::chrono::milliseconds timeout)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return Exchange([&](QNetworkAccessManager& network) { return network.post(request, body); },
                    timeout);
}

HttpReply QtHttpClient::get(const QString& url, std::chrono::milliseconds timeout)
{
    const QNetworkRequest request{QUrl(url)};
    return Exchange([&](QNetworkAccessManager& network) { return network.get(request); }, timeout);
}
