#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// A server on 127.0.0.1 for replies that a well-behaved server never sends: without end,
// a byte a second, cut off, redirected in circles. It runs on a thread of its own, so
// it writes as fast as the connection takes its bytes, whatever the client's thread
// does, and the test can see how much the client really took. Each connection's
// request is read, then `behave` writes the reply through the connection.
class RawHttpServer {
public:
    class Connection {
    public:
        // Writes all of `bytes`, waiting while the client does not read; false once the
        // client has closed the connection or the server is stopping.
        bool send(const QByteArray& bytes);
        // Waits; false, and sooner, when the client closes the connection or the server
        // is stopping.
        bool pause(std::chrono::milliseconds time);
        // Ends the connection with a TCP reset instead of an orderly close.
        void reset();

    private:
        friend class RawHttpServer;
        Connection(RawHttpServer& server, int fd) : m_server(server), m_fd(fd) {}
        RawHttpServer& m_server;
        int m_fd;
        bool m_reset = false;
    };

    explicit RawHttpServer(std::function<void(Connection&)> behave);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // The address of `path` on this server.
    QString url(const QString& path = QStringLiteral("/")) const;

    // Bytes of replies the clients' connections took so far.
    qint64 bytesSent() const { return m_bytesSent; }
    // Whether the last connection has ended, and when.
    bool connectionEnded() const { return m_connectionEnded; }
    std::chrono::steady_clock::time_point connectionEndedAt() const { return m_endedAt; }

private:
    void serve();

    std::function<void(Connection&)> m_behave;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_bytesSent{0};
    std::atomic<bool> m_connectionEnded{false};
    std::atomic<std::chrono::steady_clock::time_point> m_endedAt{};
    std::thread m_thread;
};
