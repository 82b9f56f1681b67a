/*
 * Tests the launcher's web requests against servers on loopback. HttpPostJson and HttpGetText on a
 * CurlHttpClient run against a LoopbackHttpServer that answers set paths, and the client's own
 * post and get run against a RawHttpServer that plays scripted misbehaviour on the socket. Most
 * tables run each case once per method, and slowAnswer shows that the two methods wait for
 * different times. Further slots check that window input is dropped while a request is pending.
 * Table data also covers the helpers MacFingerprint and UserNameFromSystem.
 */
#include "launcher/online/WebRequests.h"
#include "platform/ClientIdentity.h"
#include "platform/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/PaintCounter.h"
#include "support/RawHttpServer.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

using namespace std::chrono_literals;
using Async = QWindowSystemInterface::AsynchronousDelivery;

namespace {

// Longer than a POST may wait, far shorter than a GET may.
constexpr auto kSlowerThanPostWait = 6500ms;

// Sends the fixed JSON body for "POST" and a plain GET for any other method, each with a new
// client. It returns what the helper made of the reply, so each row sees the text the launcher
// would see.
QString Request(const QByteArray& method, const QString& url)
{
    CurlHttpClient http;
    return method == "POST" ? HttpPostJson(http, url, R"({"product":"Zunvy"})")
                            : HttpGetText(http, url);
}

// An address on loopback where nothing listens.
QString RefusedUrl()
{
    // Listening without a port lets the system pick a free one; closing right after leaves that
    // port with no listener, so connecting to the returned URL is refused rather than left
    // waiting.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}


// Queues input the way the window system does.
void QueueInput(QWidget* target, const QString& input)
{
    // Events go to the top-level window's platform handle, as real input would; Async queues them
    // for the event loop instead of delivering them at once, so they arrive while a request runs.
    QWindow* window = target->window()->windowHandle();
    if (input == "click") {
        // The button's centre is mapped into window coordinates and then into screen coordinates,
        // since the window system interface takes both.
        const QPointF local = target->mapTo(target->window(), target->rect().center());
        const QPointF global = window->mapToGlobal(local);
        QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, QEvent::MouseButtonPress);
        // The release reports no buttons held, with LeftButton as the button that changed.
        QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton,
                                                        Qt::LeftButton, QEvent::MouseButtonRelease);
    } else {
        // Any other input is a Space press and release, which clicks a focused QPushButton.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<Async>(window, type, Qt::Key_Space,
                                                          Qt::NoModifier, QStringLiteral(" "));
    }
}

using Behaviour = std::function<void(RawHttpServer::Connection&)>;

// HTTP chunked framing: the size in hex, CRLF, the data, CRLF; for the 64 KiB piece below the size
// line reads 10000.
QByteArray Chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// A reply that goes on for ever, as fast as the client takes it.
Behaviour Endless(const QByteArray& head)
{
    // The head is sent once, then pieces follow for as long as send succeeds, so the reply never
    // ends from the server's side.
    return [head](RawHttpServer::Connection& connection) {
        const QByteArray piece(64 * 1024, 'x');
        // Whether to frame each piece as a chunk is read from the head's own text.
        const bool chunked = head.contains("chunked");
        if (connection.send(head))
            while (connection.send(chunked ? Chunk(piece) : piece)) {
            }
    };
}

} // namespace

// Registers the std::function type so QTest::addColumn<Behaviour> and QFETCH can carry it in rows.
Q_DECLARE_METATYPE(Behaviour)

class TestWebRequests : public QObject {
    Q_OBJECT

private slots:
    void answer_data();
    void answer();
    void slowAnswer_data();
    void slowAnswer();
    void unreachable_data();
    void unreachable();
    void hostileReplies_data();
    void hostileReplies();
    void postAsReceived();
    void getAsReceived();
    void inputDroppedWhileRequestPending_data();
    void inputDroppedWhileRequestPending();
    void macFingerprint_data();
    void macFingerprint();
    void thisMachinesFingerprint();
    void userName_data();
    void userName();
};

// Each case is added once for POST and once for GET. Only status 200 yields text. An exact "" body
// reads as no answer, while the same marker followed by CRLF is kept verbatim. Text is decoded by
// its declared charset, quoted or not and in any case, and as UTF-8 when none or an unknown one is
// declared. A body of exactly kMaxReplyBytes comes back whole; one byte more gives an empty
// string.
void TestWebRequests::answer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QByteArray utf8 = "text/plain; charset=utf-8";
    const struct {
        const char* name;
        int status;
        QByteArray contentType;
        QByteArray body;
        QString expected;
    } cases[] = {
        {"200 with a body", 200, utf8, "Hello, world", "Hello, world"},
        {"404", 404, utf8, "Not found", ""},
        {"500", 500, utf8, "Server error", ""},
        {"another success status", 201, utf8, "Created", ""},
        {"empty body", 200, utf8, "", ""},
        {"the no-answer marker", 200, utf8, R"("")", ""},
        {"quotes around text", 200, utf8, R"("ok")", R"("ok")"},
        {"the marker and a line break", 200, utf8, "\"\"\r\n", "\"\"\r\n"},
        {"UTF-8 without a declared charset", 200, "text/plain", "Gr\xC3\xBC\xC3\x9F", u"Grüß"_qs},
        {"no content type", 200, "", "Gr\xC3\xBC\xC3\x9F", u"Grüß"_qs},
        {"declared Windows-1252", 200, "text/plain; charset=windows-1252", "\xE9t\xE9 \x80",
         u"été €"_qs},
        {"declared charset quoted, any case", 200, "text/html; Charset=\"ISO-8859-1\"", "\xE9",
         u"é"_qs},
        {"unknown charset", 200, "text/plain; charset=x-unknown", "\xC3\xA9", u"é"_qs},
        {"the longest reply taken", 200, utf8, QByteArray(kMaxReplyBytes, 'x'),
         QString(kMaxReplyBytes, u'x')},
        {"a reply longer than that", 200, utf8, QByteArray(kMaxReplyBytes + 1, 'x'), ""},
    };
    // Row names join method and case, for example "GET 404".
    for (const QByteArray method : {"POST", "GET"}) {
        for (const auto& c : cases) {
            QTest::addRow("%s %s", method.constData(), c.name)
                << method << c.status << c.contentType << c.body << c.expected;
        }
    }
}

void TestWebRequests::answer()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    LoopbackHttpServer server;
    server.answer("/reply", {status, body, contentType});

    QCOMPARE(Request(method, server.url("/reply")), expected);
    // Exactly one request reaches the server, so a rejected reply is not retried.
    QCOMPARE(server.received().size(), 1);
}

// The server holds its answer for 6500 ms: POST returns an empty string before then, while GET
// still gets the body.
void TestWebRequests::slowAnswer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("expected");

    QTest::newRow("POST gives up") << QByteArray("POST") << QString();
    QTest::newRow("GET waits") << QByteArray("GET") << QStringLiteral("late");
}

void TestWebRequests::slowAnswer()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, expected);

    LoopbackHttpServer server;
    server.answer("/slow", {.body = "late", .delay = kSlowerThanPostWait});

    QCOMPARE(Request(method, server.url("/slow")), expected);
}

void TestWebRequests::unreachable_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");

    // An empty URL and a refused port must both end in an empty string; RefusedUrl runs once per
    // row, so each row gets its own port.
    for (const QByteArray method : {"POST", "GET"}) {
        QTest::addRow("%s refused", method.constData()) << method << RefusedUrl();
        QTest::addRow("%s no address", method.constData()) << method << QString();
    }
}

void TestWebRequests::unreachable()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, url);

    QCOMPARE(Request(method, url), QString());
}

// However a site answers, a request ends within its time-out, takes at most the longest
// reply, and leaves no connection behind that goes on reading.
void TestWebRequests::hostileReplies_data()
{
    QTest::addColumn<Behaviour>("behave");
    QTest::addColumn<QString>("expected");

    // Status line and content type shared by the scripted replies; each row appends its own
    // framing headers and the blank line that ends the head.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";
    // Wraps a fixed reply in a Behaviour that sends it once and returns.
    const auto answer = [](const QByteArray& reply) {
        return Behaviour([reply](RawHttpServer::Connection& c) { c.send(reply); });
    };

    QTest::newRow("endless chunked reply") << Endless(ok + "Transfer-Encoding: chunked\r\n\r\n") << "";
    // The announced length is far above kMaxReplyBytes, so waiting for the end of the body cannot
    // finish the request.
    QTest::newRow("endless reply of an announced length")
        << Endless(ok + "Content-Length: 100000000000\r\n\r\n") << "";
    QTest::newRow("endless reply without a length") << Endless(ok + "Connection: close\r\n\r\n") << "";
    // 100 bytes announced, one sent per second: the 2 s time-out must end the request long before
    // the body is complete.
    QTest::newRow("a byte a second") << Behaviour([ok](RawHttpServer::Connection& c) {
        if (c.send(ok + "Content-Length: 100\r\n\r\n"))
            while (c.send("x") && c.pause(std::chrono::seconds(1))) {
            }
    }) << "";
    // Header lines of 1000 bytes follow one another without end, so the reply never reaches a
    // body.
    QTest::newRow("headers without end") << Behaviour([ok](RawHttpServer::Connection& c) {
        if (c.send(ok))
            while (c.send("X-More: " + QByteArray(1000, 'y') + "\r\n")) {
            }
    }) << "";
    // Accepts the connection and sends nothing for a minute; only the time-out can end the
    // request.
    QTest::newRow("nothing at all") << Behaviour([](RawHttpServer::Connection& c) {
        c.pause(std::chrono::minutes(1));
    }) << "";
    // Four of 100 announced bytes, then the connection is reset after 100 ms.
    QTest::newRow("reset in the middle of the body") << Behaviour([ok](RawHttpServer::Connection& c) {
        c.send(ok + "Content-Length: 100\r\n\r\nhalf");
        c.pause(std::chrono::milliseconds(100));
        c.reset();
    }) << "";
    QTest::newRow("closed in the middle of the body")
        << answer(ok + "Content-Length: 100\r\n\r\nhalf") << "";
    // Every connection gets a redirect to /again, which leads to the same answer again; the
    // expected empty text means following it yields no answer.
    QTest::newRow("redirect in a circle") << Behaviour([](RawHttpServer::Connection& c) {
        c.send("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
    }) << "";
    // A redirect to a file: URL must not yield that file's contents.
    QTest::newRow("redirect to a local file")
        << answer("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n")
        << "";
    // The length 8 is given because the literal holds a NUL that would otherwise end it; the body
    // is expected back as its UTF-8 decoding, bytes and all.
    const QByteArray binary("a\0b\xff\xfe c\xc3", 8);
    QTest::newRow("NUL bytes and invalid UTF-8")
        << answer(ok + "Content-Length: 8\r\n\r\n" + binary) << QString::fromUtf8(binary);
}

void TestWebRequests::hostileReplies()
{
    QFETCH(Behaviour, behave);
    QFETCH(QString, expected);
    using namespace std::chrono;
    // The time-out handed to the client; the elapsed-time check below allows one second beyond it.
    constexpr auto kTimeout = 2s;

    // A new server and client per method, so each byte count and connection end belong to one
    // request.
    for (const QByteArray method : {"POST", "GET"}) {
        RawHttpServer server(behave);
        CurlHttpClient http;
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = method == "POST"
            ? http.post(server.url(), {}, "{}", kTimeout)
            : http.get(server.url(), kTimeout);
        // Taken on the steady clock right after the call, to compare with when the server saw the
        // connection end.
        const auto returnedAt = steady_clock::now();
        // The elapsed time must stay below the 2000 ms time-out plus 1000 ms of grace.
        QVERIFY2(clock.elapsed() < duration_cast<milliseconds>(kTimeout).count() + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        // A body counts only with status 200; any other status compares as empty.
        QCOMPARE(reply.status == 200 ? QString::fromUtf8(reply.body) : QString(), expected);
        // What the client took is bounded by the longest reply and the buffers of the
        // connection, and the connection ends with the request.
        QVERIFY2(server.bytesSent() < 32 * kMaxReplyBytes, qPrintable(QString::number(server.bytesSent())));
        // Waits up to 2 s for the server to see the connection closed, then requires that to have
        // happened within 1 s of the call returning.
        QTRY_VERIFY_WITH_TIMEOUT(server.connectionEnded(), 2000);
        QVERIFY(server.connectionEndedAt() - returnedAt < 1s);
    }
}

void TestWebRequests::postAsReceived()
{
    LoopbackHttpServer server;
    server.answer("/plugin/UiHandle", {.body = "OK"});
    const QByteArray body = R"({"user":"Zoë","lang":"فارسی"})";

    CurlHttpClient http;
    QCOMPARE(HttpPostJson(http, server.url("/plugin/UiHandle"), body), u"OK"_qs);

    // value(0) gives a default Request when nothing arrived, so the checks fail instead of reading
    // past the list.
    const LoopbackHttpServer::Request received = server.received().value(0);
    QCOMPARE(received.method, "POST");
    QCOMPARE(received.path, "/plugin/UiHandle");
    QCOMPARE(received.header("Accept"), "*/*");
    QCOMPARE(received.header("Content-Type"), "application/json");
    // The body, non-ASCII text included, arrives byte for byte as passed.
    QCOMPARE(received.body, body);
}

void TestWebRequests::getAsReceived()
{
    LoopbackHttpServer server;
    // The trailing CRLF is kept in what HttpGetText returns, so no trimming takes place.
    server.answer("/updates/package-major-version.txt", {.body = "2.3\r\n"});

    CurlHttpClient http;
    QCOMPARE(HttpGetText(http, server.url("/updates/package-major-version.txt")), u"2.3\r\n"_qs);

    const LoopbackHttpServer::Request received = server.received().value(0);
    QCOMPARE(received.method, "GET");
    QCOMPARE(received.path, "/updates/package-major-version.txt");
    // A GET carries no body.
    QCOMPARE(received.body, QByteArray());
}

void TestWebRequests::inputDroppedWhileRequestPending_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("input");

    QTest::newRow("click during a POST") << QByteArray("POST") << QStringLiteral("click");
    QTest::newRow("Space key during a GET") << QByteArray("GET") << QStringLiteral("key");
}

void TestWebRequests::inputDroppedWhileRequestPending()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, input);

    QWidget window;
    window.resize(240, 120);
    auto* button = new QPushButton(QStringLiteral("Start"), &window);
    button->setGeometry(20, 20, 120, 40);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    PaintCounter counter(button);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus on the button makes the Space key a click, so the key row tests the same thing as the
    // click row.
    button->setFocus();

    LoopbackHttpServer server;
    server.answer("/slow", {.body = "done", .delay = 500ms});
    // The request is pending from its arrival at the server until the answer.
    server.onRequest = [&](const LoopbackHttpServer::Request&) {
        // Input is queued and a repaint requested while the request waits out the server's 500 ms
        // delay; paints is reset here so only paints from this moment on count.
        QueueInput(button, input);
        counter.paints = 0;
        button->update();
    };

    QCOMPARE(Request(method, server.url("/slow")), u"done"_qs);
    // A paint during the wait shows that the event loop kept running while the request was
    // pending.
    QVERIFY(counter.paints > 0);
    // Dropped, not replayed: nothing arrives once the request has ended either.
    QTest::qWait(200);
    // Zero clicks means the queued events never reached the button.
    QCOMPARE(clicks, 0);
}

// The first non-empty address counts, and its first four bytes are written last first in
// upper-case hex: 00:1A:2B:3C:4D:5E gives 3C2B1A00. Bytes past the fourth are ignored, and missing
// ones count as 00, so 12:34 gives 00003412. With no non-empty address the result is empty.
void TestWebRequests::macFingerprint_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first four bytes, last first") << QStringList{"00:1A:2B:3C:4D:5E"} << "3C2B1A00";
    QTest::newRow("lower-case digits") << QStringList{"0a:1b:2c:3d:4e:5f"} << "3D2C1B0A";
    QTest::newRow("empty address skipped")
        << QStringList{"", "00:1A:2B:3C:4D:5E"} << "3C2B1A00";
    QTest::newRow("only the first address counts")
        << QStringList{"AA:BB:CC:DD:EE:FF", "00:1A:2B:3C:4D:5E"} << "DDCCBBAA";
    QTest::newRow("a long address") << QStringList{"80:00:02:08:FE:80:00:00:00:00:00:00"}
                                    << "08020080";
    QTest::newRow("a short address") << QStringList{"12:34"} << "00003412";
    QTest::newRow("no adapter") << QStringList{} << "";
    QTest::newRow("no adapter with an address") << QStringList{"", ""} << "";
}

void TestWebRequests::macFingerprint()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, expected);

    QCOMPARE(MacFingerprint(addresses), expected);
}

void TestWebRequests::thisMachinesFingerprint()
{
    // The real adapters differ per machine, so only the form is checked: empty, or eight
    // upper-case hex digits.
    const QString fingerprint = MacFingerprint(SystemIdentity().adapterAddresses());
    QVERIFY2(fingerprint.isEmpty()
                 || QRegularExpression(u"^[0-9A-F]{8}$"_qs).match(fingerprint).hasMatch(),
             qPrintable(fingerprint));
}

// Up to 256 characters are taken, and 257 are refused with an empty string; bytes that are not
// valid UTF-8 are read as Windows-1252, so both encodings give the same name.
void TestWebRequests::userName_data()
{
    QTest::addColumn<QByteArray>("logOnName");
    QTest::addColumn<QString>("expected");

    const QByteArray twenty = "abcdefghijklmnopqrst";
    QTest::newRow("20 characters") << twenty << QString::fromLatin1(twenty);
    QTest::newRow("256 characters") << QByteArray(256, 'u') << QString(256, u'u');
    QTest::newRow("257 characters, refused") << QByteArray(257, 'u') << QString();
    QTest::newRow("UTF-8") << QByteArray("zo\xC3\xAB") << u"zoë"_qs;
    QTest::newRow("Windows-1252") << QByteArray("zo\xEB") << u"zoë"_qs;
}

void TestWebRequests::userName()
{
    QFETCH(QByteArray, logOnName);
    QFETCH(QString, expected);

    QCOMPARE(UserNameFromSystem(logOnName.constData()), expected);
    // A null name also gives an empty string.
    QCOMPARE(UserNameFromSystem(nullptr), QString());
}

QTEST_MAIN(TestWebRequests)
#include "tst_webrequests.moc"
