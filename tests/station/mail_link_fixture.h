// A started station whose mail tab points at a test peer on 127.0.0.1 standing in for the mail
// client: the peer's port is the client's port, the program folder holds an "orvantaclient"
// for Connect to start (the fake shell opener records the start), and Connect() presses the
// mail tab's "Connect".
#pragma once

#include "pad_fixture.h"
#include "wire_peer.h"

#include <QSpinBox>
#include <QToolButton>

namespace mail_testing {

// TOVTextHdr (504 bytes): msg u16 @0, text[501] @2, zero-terminated.
constexpr int OV_TEXT_SIZE = 504;

inline QByteArray OVText(std::uint16_t code, const std::string& text) {
    QByteArray b(OV_TEXT_SIZE, '\0');
    wire::Put16(b, 0, code);
    std::memcpy(b.data() + 2, text.data(), std::min<std::size_t>(text.size(), 500));
    return b;
}
inline std::string OVTextOf(const wire::Datagram& d) { return wire::ZText(d.bytes, 2, 501); }

class MailLinkedStation : public pad_testing::PadStation {
  public:
    cw::Tcwpad& StartMailTab(const QString& callsign = "G4ABC") {
        mailClientPort = peer.port();
        Start();
        StartLoop();
        QFile client(Path("orvantaclient"));
        EXPECT_TRUE(client.open(QIODevice::WriteOnly));
        cw::TUDPConn& conn = *pad->UDPConn;
        // Typed by the user into either box, the call sign shows in both.
        conn.cbOVCallsign->setEditText(callsign);
        conn.cbCallSign->setEditText(callsign);
        conn.cbOVServer->setEditText("mail.test");
        conn.seOVPort->setValue(8873);
        return *pad;
    }
    void Connect() {
        pad->UDPConn->bOVConnect->click();
        wire::Peer::Settle();
    }
    std::uint16_t StationPort() { return pad->UDPConn->Link().LocalPort(); }
    // A datagram from the test client to the station.
    void Send(const QByteArray& bytes) { peer.SendTo(StationPort(), bytes); }

    wire::Peer peer;
};

} // namespace mail_testing
