#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

// An HTTP answer. `status` is 0 when no whole answer came: no connection, a transfer
// broken off, or the time allowed ran out.
struct HttpReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// How a download ended; `status` is the HTTP status when a whole answer came, else 0.
struct HttpDownload {
    enum class End { Done, Failed, Stalled, TooLarge, WriteFailed, Cancelled };
    End end = End::Failed;
    int status = 0;
    qint64 bytes = 0;
};

// Web requests. They are synchronous for the caller and never throw. While one is
// pending the windows keep painting, but clicks and keys given to them are dropped.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Sends `body` with the given request headers; gives up after `timeout`.
    virtual HttpReply post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                           std::chrono::milliseconds timeout) = 0;

    // Fetches `url`; gives up after `timeout`.
    virtual HttpReply get(const QString& url, std::chrono::milliseconds timeout) = 0;

    // Streams the body of `url` into the file `path` (created, or emptied), never holding
    // it in memory whole. There is no limit on the whole transfer, so a large file on a
    // slow line finishes; it gives up when nothing arrives for `stallTimeout`, or beyond
    // `maxBytes`. `progress` is called on the caller's thread now and then with the bytes
    // received so far; answering false cancels. Unlike the other requests, a download
    // leaves the user's input alone, so that a modal window can offer to cancel it.
    virtual HttpDownload download(const QString& url, const QString& path, qint64 maxBytes,
                                  std::chrono::milliseconds stallTimeout,
                                  const std::function<bool(qint64 received)>& progress) = 0;
};

// The longest reply body taken; a longer one counts as no answer. The site's answers are
// short texts, and a reply without end must not fill the memory or the notice.
inline constexpr qint64 kMaxReplyBytes = 1 << 20;

// Requests through libcurl, on a thread of their own, waited for in a nested event loop
// that drops user input. Each request has a connection of its own, so nothing (cookies,
// connections) carries over from one request to the next. The time-out bounds the whole
// exchange (name look-up, connecting, sending, receiving) whatever the site sends: a
// reply without end, a byte a second, headers without end. Only http and https are
// spoken; redirects are followed, at most ten, and from https only to https.
//
// (QtNetwork cannot keep these bounds: its network thread reads an endless reply in one
// loop that an abort never reaches, and waits for it when the request is dropped.)
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();

    HttpReply post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                   std::chrono::milliseconds timeout) override;
    HttpReply get(const QString& url, std::chrono::milliseconds timeout) override;
    HttpDownload download(const QString& url, const QString& path, qint64 maxBytes,
                          std::chrono::milliseconds stallTimeout,
                          const std::function<bool(qint64 received)>& progress) override;
};
