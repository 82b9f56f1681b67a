/*
 * Puts the HTTP client and the client identity behind wrappers that load the network module at
 * first use and make each object from it once. When no object can be made, each call returns an
 * empty result instead.
 */
#include "platform/network/NetworkModule.h"

#include "platform/LumoraError.h"
#include "platform/ProgramModule.h"

#include <QDebug>

namespace {

// The object `make` gives, made once; null, and reported, when the module cannot be loaded.
template <typename Object>
Object* MadeOnce(std::unique_ptr<Object>& made, std::unique_ptr<Object> (*NetworkModule::*make)())
{
    // A failed load leaves `made` null, so the next call tries to load again and logs again.
    if (made)
        return made.get();
    try {
        // `make` is a member function of NetworkModule, called on the module that
        // LoadProgramModule gives for "network" and its entry symbol.
        made = (LoadProgramModule<NetworkModule>("network", "lumora_network_module").*make)();
    } catch (const LumoraError& error) {
        qCritical().noquote() << error.message();
    }
    return made.get();
}

} // namespace

HttpClient* OnDemandHttpClient::client()
{
    return MadeOnce(m_client, &NetworkModule::makeHttpClient);
}

HttpReply OnDemandHttpClient::post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                                   std::chrono::milliseconds timeout)
{
    HttpClient* http = client();
    // Without a client the reply is default-constructed.
    return http ? http->post(url, headers, body, timeout) : HttpReply{};
}

HttpReply OnDemandHttpClient::get(const QString& url, std::chrono::milliseconds timeout)
{
    HttpClient* http = client();
    return http ? http->get(url, timeout) : HttpReply{};
}

HttpDownload OnDemandHttpClient::download(const QString& url, const QString& path, qint64 maxBytes,
                                          std::chrono::milliseconds stallTimeout,
                                          const std::function<bool(qint64 received)>& progress)
{
    HttpClient* http = client();
    // Likewise, a default HttpDownload is returned when no client can be made.
    return http ? http->download(url, path, maxBytes, stallTimeout, progress) : HttpDownload{};
}

ClientIdentity* OnDemandIdentity::identity()
{
    return MadeOnce(m_identity, &NetworkModule::makeIdentity);
}

QByteArray OnDemandIdentity::logOnName()
{
    ClientIdentity* system = identity();
    return system ? system->logOnName() : QByteArray();
}

QStringList OnDemandIdentity::adapterAddresses()
{
    ClientIdentity* system = identity();
    return system ? system->adapterAddresses() : QStringList();
}
