#pragma once

#include <QByteArray>
#include <QStringList>

// Who runs the launcher, and on which machine: what the check-in tells the site.
class ClientIdentity {
public:
    virtual ~ClientIdentity() = default;

    // The effective user's log-on name as the system holds it (8-bit, no encoding
    // stated); null when the system does not tell it.
    virtual QByteArray logOnName() = 0;

    // The hardware addresses of the machine's network adapters, loopback excluded, in the
    // system's order ("00:1A:2B:3C:4D:5E"; empty for an adapter without one).
    virtual QStringList adapterAddresses() = 0;
};

class SystemIdentity final : public ClientIdentity {
public:
    QByteArray logOnName() override;
    QStringList adapterAddresses() override;
};
