#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1, at a port the system chooses, for tests of the
// online services. It runs on the test's own thread, so it serves while the code under
// test waits in its nested event loop. Each path answers as scripted, any other path
// with 404; every connection is closed after its answer.
class LoopbackHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Sent as the Content-Type header unless empty.
        QByteArray contentType = "text/plain; charset=utf-8";
        // How long the server waits before it answers.
        std::chrono::milliseconds delay{0};
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of a header (names compare case-insensitively), empty when missing.
        QByteArray header(const QByteArray& name) const;
    };

    LoopbackHttpServer();

    // The address of `path` ("/news") on this server.
    QString url(const QString& path) const;

    void answer(const QByteArray& path, const Answer& answer) { m_answers.insert(path, answer); }

    // The requests received so far, in order.
    const QList<Request>& received() const { return m_received; }

    // Called for each request as it arrives, before its answer is scheduled.
    std::function<void(const Request&)> onRequest;

private:
    void readRequest(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_received;
};
