#pragma once

#include "platform/RegistryStore.h"

#include <QString>

#include <algorithm>
#include <optional>

// What the store's stress tests write. Each writer process stands for one installation
// of the launcher and writes under its own key; its write number n sets "Payload" to
// Payload(n) and then the value "Value<n % kValueSlots>" to n. So after write n the key
// holds n and the kValueSlots - 1 numbers before it, and a Payload of n or n + 1.

constexpr int kValueSlots = 16;

inline QString WriterKey(const QString& writer)
{
    return QStringLiteral("SOFTWARE\\Zunvy\\Stress\\|") + writer + u'|';
}

inline QString SlotName(int number)
{
    return QStringLiteral("Value") + QString::number(number % kValueSlots);
}

// A large value whose text tells whether it was stored whole.
inline QString Payload(int number)
{
    return QString::number(number) + u'#' + QString(20000, u'x') + u'#' + QString::number(number);
}

inline std::optional<int> PayloadNumber(const QString& payload)
{
    bool isNumber = false;
    const int number = payload.section(u'#', 0, 0).toInt(&isNumber);
    return isNumber && payload == Payload(number) ? std::optional(number) : std::nullopt;
}

// The number of the writer's last complete write found in the store; 0 when none.
inline int LastWrite(const RegistryStore& store, const QString& writer)
{
    int last = 0;
    for (int slot = 0; slot < kValueSlots; ++slot) {
        if (store.valueType(WriterKey(writer), SlotName(slot)) == RegistryStore::ValueType::Integer)
            last = std::max(last, int(store.readInteger(WriterKey(writer), SlotName(slot))));
    }
    return last;
}
