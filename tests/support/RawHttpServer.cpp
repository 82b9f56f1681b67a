/*
 * Runs a loopback HTTP server whose replies a test scripts. serve() runs on a thread of its own,
 * accepts one connection at a time, reads its request, and hands a Connection to `behave`, which
 * writes through send(), waits through pause() or ends with reset(). The atomics are shared with
 * the test's thread: m_stopping makes every loop give up within one short poll, and m_bytesSent,
 * m_connectionEnded and m_endedAt report what the client took and when it hung up.
 */
#include "support/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads the request's head and as much of its body as it announces, or gives up after
// a second: the tests' clients send small requests at once.
void ReadRequest(int fd)
{
    QByteArray request;
    // Negative until the head is complete; from then on, the total of head plus announced body.
    // For example, a head ending at offset 100 with "Content-Length: 20" gives 100 + 4 + 20 = 124.
    qsizetype wanted = -1;
    while (wanted < 0 || request.size() < wanted) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0)
            return;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, got);
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (wanted < 0 && headEnd >= 0) {
            // Searches a lowercased copy, which has the same size, so the offset also holds in
            // `request`; 15 is the length of "content-length:". A match past the head belongs to
            // the body and counts as no length.
            const qsizetype at = request.toLower().indexOf("content-length:");
            const qsizetype length = at >= 0 && at < headEnd
                ? request.mid(at + 15, request.indexOf("\r\n", at) - at - 15).trimmed().toLongLong()
                : 0;
            wanted = headEnd + 4 + length;
        }
    }
}

} // namespace

bool RawHttpServer::Connection::send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Checked on every round, and polls time out after 100 ms, so a client that stops reading
        // cannot keep the destructor waiting.
        if (m_server.m_stopping)
            return false;
        pollfd ready{m_fd, POLLOUT, 0};
        if (::poll(&ready, 1, 100) == 0)
            continue;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE; a
        // short write leaves the rest for the next round.
        const ssize_t written = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (written <= 0)
            return false;
        sent += written;
        m_server.m_bytesSent += written;
    }
    return true;
}

bool RawHttpServer::Connection::pause(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        if (m_server.m_stopping)
            return false;
        // POLLRDHUP reports the client closing its side; the 10 ms polls also re-check m_stopping.
        pollfd closed{m_fd, POLLRDHUP, 0};
        if (::poll(&closed, 1, 10) > 0)
            return false;
    }
    return true;
}

void RawHttpServer::Connection::reset()
{
    // A zero linger time makes close() send a reset; m_reset keeps serve() from the orderly
    // shutdown.
    const linger abortive{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    m_reset = true;
}

RawHttpServer::RawHttpServer(std::function<void(Connection&)> behave) : m_behave(std::move(behave))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back, so m_port is set
    // before the thread starts.
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(m_listener, 8);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RawHttpServer::~RawHttpServer()
{
    // Seen by serve(), send() and pause(), so the thread finishes its current connection and
    // returns before join().
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

QString RawHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void RawHttpServer::serve()
{
    while (!m_stopping) {
        pollfd ready{m_listener, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Cleared before the next connection is served, so connectionEnded() speaks of the latest
        // connection.
        m_connectionEnded = false;
        ReadRequest(fd);
        Connection connection(*this, fd);
        m_behave(connection);
        if (!connection.m_reset) {
            // An orderly close: wait until the client has closed its side too, so that
            // the moment the connection ended is the client's.
            ::shutdown(fd, SHUT_WR);
            char sink[4096];
            for (;;) {
                pollfd readable{fd, POLLIN, 0};
                // A 50 ms poll timeout only loops back; the wait ends on an error, on stopping, or
                // when the client's end of file or an error makes recv() return zero or less.
                if (m_stopping || ::poll(&readable, 1, 50) < 0)
                    break;
                if (readable.revents && ::recv(fd, sink, sizeof sink, 0) <= 0)
                    break;
            }
        }
        ::close(fd);
        // Stored before the flag, so a test that sees connectionEnded() true reads this
        // connection's time.
        m_endedAt = std::chrono::steady_clock::now();
        m_connectionEnded = true;
    }
}
