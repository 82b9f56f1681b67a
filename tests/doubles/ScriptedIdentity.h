#pragma once

#include "platform/ClientIdentity.h"

// A user and a machine as the test describes them.
class ScriptedIdentity final : public ClientIdentity {
public:
    ScriptedIdentity(const QByteArray& name, const QStringList& addresses) : m_name(name), m_addresses(addresses) {}

    QByteArray logOnName() override { return m_name; }
    QStringList adapterAddresses() override { return m_addresses; }

private:
    QByteArray m_name;
    QStringList m_addresses;
};
