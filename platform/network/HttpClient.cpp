#include "platform/HttpClient.h"

#include "platform/FileDescriptor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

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

// libcurl's handles are all `void`: one deleter each.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request as the transfer thread carries it out.
struct Transfer {
    QByteArray url;
    HttpHeaders headers;
    std::optional<QByteArray> postBody;
    std::chrono::milliseconds timeout;

    // Set by the waiting thread when the transfer must end now; waking the transfer
    // thread up makes it see that at once.
    std::atomic<bool> cancelled{false};
    std::unique_ptr<CURLM, MultiDeleter> multi{curl_multi_init()};

    void cancel()
    {
        cancelled = true;
        curl_multi_wakeup(multi.get());
    }

    QByteArray body{};
    bool tooLong = false;
    HttpReply reply{};

    // A download: the body goes to this file instead, up to `maxBytes`, and the transfer
    // ends when nothing arrives for `stallTimeout`.
    int sinkFd = -1;
    qint64 maxBytes = kMaxReplyBytes;
    std::chrono::milliseconds stallTimeout{0};
    std::atomic<qint64> received{0};
    bool writeFailed = false;
    CURLcode result = CURLE_OK;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* transfer)
{
    auto& t = *static_cast<Transfer*>(transfer);
    const qint64 bytes = qint64(size * count);
    if (t.received + bytes > t.maxBytes) {
        t.tooLong = true;
        return 0; // ends the transfer
    }
    if (t.sinkFd < 0) {
        t.body.append(data, qsizetype(bytes));
    } else if (!WriteAll(t.sinkFd, data, bytes)) {
        t.writeFailed = true;
        return 0;
    }
    t.received += bytes;
    return size * count;
}

// Carries out the transfer, on the thread that calls it, until it ends or is cancelled.
void Perform(Transfer& t)
{
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl || !t.multi)
        return;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    // curl would otherwise announce a large body and wait for the server's go-ahead.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    for (const auto& [name, value] : t.headers)
        headers.reset(curl_slist_append(headers.release(), QByteArray(name + ": " + value).constData()));

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     t.url.startsWith("https:") ? "https" : "http,https");
    if (t.stallTimeout.count() > 0) {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(t.stallTimeout.count()));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max<qint64>(1, t.stallTimeout.count() / 1000)));
    } else {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(t.timeout.count()));
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (t.postBody) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.postBody->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.postBody->constData());
    }

    curl_multi_add_handle(t.multi.get(), c);
    int running = 1;
    while (running && !t.cancelled) {
        if (curl_multi_perform(t.multi.get(), &running) != CURLM_OK)
            break;
        if (running)
            curl_multi_poll(t.multi.get(), nullptr, 0, 1000, nullptr);
    }
    int queued = 0;
    const CURLMsg* message = curl_multi_info_read(t.multi.get(), &queued);
    if (message && message->msg == CURLMSG_DONE)
        t.result = message->data.result;
    const bool whole = !t.cancelled && !t.tooLong && message && message->msg == CURLMSG_DONE
        && message->data.result == CURLE_OK;
    curl_multi_remove_handle(t.multi.get(), c);
    if (!whole)
        return;
    long status = 0;
    const char* contentType = nullptr;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType);
    t.reply = {int(status), QByteArray(contentType), std::move(t.body)};
}

// Runs the transfer on a thread of its own while this thread's event loop goes on with
// timers, sockets and painting. A request drops the user's input meanwhile; a download
// instead asks `progress` now and then whether to go on.
HttpReply Exchange(Transfer& transfer, const std::function<bool()>& progress = {})
{
    QEventLoop loop;
    std::thread worker([&] {
        Perform(transfer);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer ticks;
    std::optional<InputDropper> dropInput;
    if (progress) {
        QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
            if (!progress())
                transfer.cancel();
        });
        ticks.start(100ms);
    } else {
        // libcurl keeps the time-out itself; this only makes sure that nothing outlives it.
        QTimer::singleShot(transfer.timeout + 1s, &loop, [&] { transfer.cancel(); });
        dropInput.emplace();
    }
    loop.exec();
    dropInput.reset();
    // The loop also ends when the program quits: the transfer then ends at once.
    transfer.cancel();
    worker.join();
    return transfer.reply;
}

} // namespace

CurlHttpClient::CurlHttpClient()
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpReply CurlHttpClient::post(const QString& url, const HttpHeaders& headers,
                               const QByteArray& body, std::chrono::milliseconds timeout)
{
    Transfer transfer{QUrl(url).toEncoded(), headers, body, timeout};
    return Exchange(transfer);
}

HttpReply CurlHttpClient::get(const QString& url, std::chrono::milliseconds timeout)
{
    Transfer transfer{QUrl(url).toEncoded(), {}, std::nullopt, timeout};
    return Exchange(transfer);
}

HttpDownload CurlHttpClient::download(const QString& url, const QString& path, qint64 maxBytes,
                                      std::chrono::milliseconds stallTimeout,
                                      const std::function<bool(qint64 received)>& progress)
{
    using End = HttpDownload::End;
    const FileDescriptor file(::open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.isOpen())
        return {End::WriteFailed};
    Transfer transfer{QUrl(url).toEncoded(), {}, std::nullopt, 0ms};
    transfer.sinkFd = file.get();
    transfer.maxBytes = maxBytes;
    transfer.stallTimeout = stallTimeout;
    bool cancelled = false;
    const HttpReply reply = Exchange(transfer, [&] {
        cancelled = !progress(transfer.received);
        return !cancelled;
    });
    const qint64 bytes = transfer.received;
    if (cancelled)
        return {End::Cancelled, 0, bytes};
    if (transfer.writeFailed || (reply.status == 200 && ::fsync(file.get()) != 0))
        return {End::WriteFailed, 0, bytes};
    if (transfer.tooLong)
        return {End::TooLarge, 0, bytes};
    if (transfer.result == CURLE_OPERATION_TIMEDOUT)
        return {End::Stalled, 0, bytes};
    if (reply.status != 200)
        return {End::Failed, reply.status, bytes};
    if (!progress(bytes))
        return {End::Cancelled, 0, bytes};
    return {End::Done, 200, bytes};
}
