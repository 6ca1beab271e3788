// This computer's own addresses. OwnAddress reads them from the network interfaces (no name
// look-up, so nothing blocks): the address the station's connect window shows and uses as a
// stand-in call sign, and the directly attached networks a broadcast link hears. The free
// functions below are the mail client's. Window thread.
#pragma once

#include <QHostAddress>
#include <QString>

#include <vector>

namespace cw {

// One address of an interface with the prefix length of its network (24 for 255.255.255.0).
struct AttachedNetwork {
    QHostAddress address;
    int prefixLength = 0;
};

class OwnAddress {
  public:
    virtual ~OwnAddress() = default;
    // The first IPv4 address of an interface that is up and not the loopback, in dotted form;
    // "127.0.0.1" when there is none.
    virtual QString firstAddress() = 0;
    // Every address of every interface that is up, the loopback included.
    virtual std::vector<AttachedNetwork> attachedNetworks() = 0;
};

class SystemOwnAddress final : public OwnAddress {
  public:
    QString firstAddress() override;
    std::vector<AttachedNetwork> attachedNetworks() override;
};

// Test double: returns what the test put in.
class FakeOwnAddress final : public OwnAddress {
  public:
    QString firstAddress() override { return address; }
    std::vector<AttachedNetwork> attachedNetworks() override { return networks; }
    QString address = "127.0.0.1";
    std::vector<AttachedNetwork> networks{{QHostAddress("127.0.0.1"), 8}};
};

// The mail client's view of this computer (a name look-up, so it blocks):
// The first IPv4 address of the computer's host name as dotted text; "127.0.0.1" when the name
// cannot be resolved or has no IPv4 address.
QString ownAddressText();

// Whether a datagram's sender is this computer: a loopback address or one of its own interfaces'.
bool isLocalSender(const QHostAddress& sender);

} // namespace cw
