// A started station (pad_fixture.h) linked to a test peer on 127.0.0.1 that stands in for the
// reflector: the station's call sign is set, its connect window points at the peer, and
// Connect() presses "Connect".
#pragma once

#include "pad_fixture.h"
#include "wire_peer.h"

#include <QSpinBox>
#include <QToolButton>

namespace link_testing {

class LinkedStation : public pad_testing::PadStation {
  public:
    cw::Tcwpad& StartLinked(const QString& callsign = "AB1CD") {
        Start();
        StartLoop();
        cw::TUDPConn& conn = *pad->UDPConn;
        conn.cbCallSign->setEditText(callsign);
        conn.cbRemote->setEditText("127.0.0.1");
        conn.sePort->setValue(peer.port());
        return *pad;
    }
    void Connect() {
        pad->UDPConn->ConnectButton->click();
        wire::Peer::Settle();
    }
    std::uint16_t StationPort() { return pad->UDPConn->Link().LocalPort(); }
    // A datagram from the peer (the reflector) to the station.
    void Send(const QByteArray& bytes) { peer.SendTo(StationPort(), bytes); }

    wire::Peer peer;
};

} // namespace link_testing
