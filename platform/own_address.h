// The computer's own address, shown by the mail client and used to know its local peers.
// Window thread (the name lookup blocks).
#pragma once

#include <QHostAddress>
#include <QString>

namespace cw {

// The first IPv4 address of the computer's host name as dotted text; "127.0.0.1" when the name
// cannot be resolved or has no IPv4 address.
QString ownAddressText();

// Whether a datagram's sender is this computer: a loopback address or one of its own interfaces'.
bool isLocalSender(const QHostAddress& sender);

} // namespace cw
