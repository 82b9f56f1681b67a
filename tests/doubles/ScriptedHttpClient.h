#pragma once

#include "platform/HttpClient.h"

#include <QHash>
#include <QList>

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

    // Scripts a UTF-8 text answer.
    void answer(const QString& url, const QByteArray& body, int status = 200)
    {
        replies.insert(url, {status, "text/plain; charset=utf-8", body});
    }

    HttpReply post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                   std::chrono::milliseconds timeout) override
    {
        requests.append({"POST", url, headers, body, timeout});
        return replies.value(url);
    }

    HttpReply get(const QString& url, std::chrono::milliseconds timeout) override
    {
        requests.append({"GET", url, {}, {}, timeout});
        return replies.value(url);
    }
};
