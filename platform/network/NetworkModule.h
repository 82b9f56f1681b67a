#pragma once

#include "platform/ClientIdentity.h"
#include "platform/HttpClient.h"

#include <memory>

// The network module ("liblumora-network.so"): web requests through libcurl and the
// machine's network adapters through Qt Network, with their chains of libraries.
struct NetworkModule {
    std::unique_ptr<HttpClient> (*makeHttpClient)();
    std::unique_ptr<ClientIdentity> (*makeIdentity)();
};

// The program's web requests: the network module is loaded at the first request. A
// module that cannot be loaded is reported on the standard error, and every request is
// answered as one that found no connection, as requests never throw.
class OnDemandHttpClient final : public HttpClient {
public:
    HttpReply post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                   std::chrono::milliseconds timeout) override;
    HttpReply get(const QString& url, std::chrono::milliseconds timeout) override;
    HttpDownload download(const QString& url, const QString& path, qint64 maxBytes,
                          std::chrono::milliseconds stallTimeout,
                          const std::function<bool(qint64 received)>& progress) override;

private:
    // Null when the module cannot be loaded.
    HttpClient* client();

    std::unique_ptr<HttpClient> m_client;
};

// The client's identity: the network module is loaded at the first question. Without the
// module (reported on the standard error), the system tells nothing.
class OnDemandIdentity final : public ClientIdentity {
public:
    QByteArray logOnName() override;
    QStringList adapterAddresses() override;

private:
    // Null when the module cannot be loaded.
    ClientIdentity* identity();

    std::unique_ptr<ClientIdentity> m_identity;
};
