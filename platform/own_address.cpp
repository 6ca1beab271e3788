/*
 * Finds this computer's addresses in two ways: SystemOwnAddress walks the network interfaces
 * without any name look-up, while ownAddressText resolves the host name and may block.
 * isLocalSender compares a datagram's sender with the loopback and with every interface address.
 */
#include "platform/own_address.h"

#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>

namespace cw {

namespace {
// An interface counts only when it is both up and running, so one that is up without a link is
// skipped.
bool IsUp(const QNetworkInterface& i) {
    return i.flags().testFlag(QNetworkInterface::IsUp) && i.flags().testFlag(QNetworkInterface::IsRunning);
}
} // namespace

QString SystemOwnAddress::firstAddress() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!IsUp(i) || i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
        }
    }
    // Reached when no interface that is up, apart from the loopback, has an IPv4 address.
    return "127.0.0.1";
}

std::vector<AttachedNetwork> SystemOwnAddress::attachedNetworks() {
    std::vector<AttachedNetwork> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!IsUp(i))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            out.push_back({e.ip(), e.prefixLength()});
    }
    return out;
}

QString ownAddressText() {
    // Blocks until the host name resolves; any look-up error falls through to the loopback text.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() == QHostInfo::NoError)
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                return a.toString();
    return QStringLiteral("127.0.0.1");
}

bool isLocalSender(const QHostAddress& sender) {
    bool mapped = false;
    const quint32 v4 = sender.toIPv4Address(&mapped);
    // An IPv4-mapped IPv6 sender becomes plain IPv4, so the loopback test and the comparisons
    // below match the IPv4 addresses of the interfaces.
    const QHostAddress address = mapped ? QHostAddress(v4) : sender;
    if (address.isLoopback())
        return true;
    const auto own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress& a) { return a.isEqual(address); });
}

} // namespace cw
