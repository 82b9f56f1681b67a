#pragma once

#include "platform/HttpClient.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <functional>

// Records every request instead of sending it and answers from a script by URL; a URL
// without an answer gets none, as when the site cannot be reached.
class ScriptedHttpClient final : public HttpClient {
public:
    struct Request {
        QByteArray method;
        QString url;
        HttpHeaders headers;
        QByteArray body;
        std::chrono::milliseconds timeout;
    };

    QList<Request> requests;
    QHash<QString, HttpReply> replies;
    // Called with each request before it is answered, while it is pending.
    std::function<void(const Request&)> onRequest;

    // Scripts a UTF-8 text answer.
    void answer(const QString& url, const QByteArray& body, int status = 200)
    {
        replies.insert(url, {status, "text/plain; charset=utf-8", body});
    }

    HttpReply post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                   std::chrono::milliseconds timeout) override
    {
        return Answer({"POST", url, headers, body, timeout});
    }

    HttpReply get(const QString& url, std::chrono::milliseconds timeout) override
    {
        return Answer({"GET", url, {}, {}, timeout});
    }

    // Writes the scripted body to `path` in one go; a URL without an answer fails.
    HttpDownload download(const QString& url, const QString& path, qint64 maxBytes,
                          std::chrono::milliseconds,
                          const std::function<bool(qint64 received)>& progress) override
    {
        const HttpReply reply = Answer({"GET", url, {}, {}, {}});
        if (reply.status != 200)
            return {HttpDownload::End::Failed, reply.status};
        if (reply.body.size() > maxBytes)
            return {HttpDownload::End::TooLarge};
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(reply.body) != reply.body.size())
            return {HttpDownload::End::WriteFailed};
        if (!progress(reply.body.size()))
            return {HttpDownload::End::Cancelled};
        return {HttpDownload::End::Done, 200, reply.body.size()};
    }

private:
    HttpReply Answer(const Request& request)
    {
        requests.append(request);
        if (onRequest)
            onRequest(request);
        return replies.value(request.url);
    }
};
