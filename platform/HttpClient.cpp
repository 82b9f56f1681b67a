#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QEvent>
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

// Swallows clicks, keys and wheel turns meant for any window while it exists. Input
// given to a window that does not respond is lost, not replayed later: a click queued
// during a request must not start a bot once the request has ended.
class InputDropper final : public QObject {
public:
    InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
};

HttpReply Exchange(const StartRequest& start, std::chrono::milliseconds timeout)
{
    QNetworkAccessManager network;
    const std::unique_ptr<QNetworkReply> reply(start(network));

    // Timers, sockets and paint requests go on; clicks and keys are dropped.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLong = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 announced) {
                         if (received > kMaxReplyBytes || announced > kMaxReplyBytes) {
                             tooLong = true;
                             reply->abort();
                         }
                     });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        const InputDropper dropInput;
        loop.exec();
    }
    if (!reply->isFinished() || tooLong) {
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
