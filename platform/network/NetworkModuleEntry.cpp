// The network module's entry.
#include "platform/ProgramModule.h"
#include "platform/network/NetworkModule.h"

// Each entry makes a new object owned by the caller; the table itself is one static, built at the
// first call.
LUMORA_MODULE_ENTRY const NetworkModule& lumora_network_module()
{
    static const NetworkModule module{
        []() -> std::unique_ptr<HttpClient> { return std::make_unique<CurlHttpClient>(); },
        []() -> std::unique_ptr<ClientIdentity> { return std::make_unique<SystemIdentity>(); },
    };
    return module;
}
