/*
 * Gives SQL log lines their identity: the host name cut to 15 characters and the first
 * non-loopback IPv4 address.
 */
#include "SqlLogIdentity.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

namespace vz::sqllog {

QString computerName() { return QSysInfo::machineHostName().left(15); }

QString localIp()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    // Returned when no address is IPv4 and non-loopback.
    return QStringLiteral("127.0.0.1");
}

} // namespace vz::sqllog
