/*
 * Gives the effective user's account name, empty when there is no password entry, and the hardware
 * addresses of each non-loopback network adapter in the order Qt lists them.
 */
#include "platform/ClientIdentity.h"

#include <QNetworkInterface>

#include <pwd.h>
#include <unistd.h>

QByteArray SystemIdentity::logOnName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QByteArray(entry->pw_name) : QByteArray();
}

QStringList SystemIdentity::adapterAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        if (!adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            addresses.append(adapter.hardwareAddress());
    }
    return addresses;
}
