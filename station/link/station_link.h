// The station's one link: a UDP endpoint that serves either the reflector link or the
// mail-client link, never both. It opens and closes the endpoint, sends datagrams, counts what
// went out, notes when the peer was last heard, and passes every arrived datagram through the
// engine's LinkReceiver (sender check, lengths, duplicate filter) before it tells its listener.
// Window thread only.
#pragma once

#include "station/engine/link_receiver.h"
#include "station/engine/link_records.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace cw {

class Clock;
class LinkListener;
class OwnAddress;
class UdpEndpoint;

// The remote address that makes the reflector link a broadcast link.
inline constexpr const char* BROADCAST_ADDRESS = "255.255.255.255";
// The link counts as alive while the peer was heard less than this long ago.
inline constexpr std::uint32_t LINK_ALIVE_MS = 60010;

class StationLink {
  public:
    enum class Kind { None, Reflector, MailClient };

    StationLink(UdpEndpoint& endpoint, OwnAddress& own, Clock& clock, LinkListener& listener);
    ~StationLink();
    StationLink(const StationLink&) = delete;
    StationLink& operator=(const StationLink&) = delete;

    // Opens towards a reflector (a name or a dotted address; the name resolves without
    // blocking) from localPort (0: the system picks one). The listener hears LinkOpened or
    // LinkOpenFailed; remote port 0 fails at once. Does nothing while the endpoint is not closed.
    void OpenReflector(const QString& host, std::uint16_t remotePort, std::uint16_t localPort);
    // Opens the mail-client link: from localPort (DALVO_OV_PORT) to 127.0.0.1 port clientPort
    // (CLIENT_OV_PORT), hearing the loopback and this computer's own addresses on clientPort.
    void OpenMailClient(std::uint16_t localPort = DALVO_OV_PORT, std::uint16_t clientPort = CLIENT_OV_PORT);
    // Closes the endpoint (LinkClosed when it was open) or abandons an open in progress.
    void Close();

    Kind kind() const { return kind_; }
    bool IsOpen() const;
    bool IsConnecting() const;
    // The bound local port while open.
    std::uint16_t LocalPort() const;

    // One datagram to the peer; false when it did not go (also while the link is not open).
    bool Send(const Datagram& datagram);
    std::uint32_t PacketCount() const { return packetCount_; }
    void ResetPacketCount() { packetCount_ = 0; }

    // The peer was heard less than LINK_ALIVE_MS ago (right across the clock's wrap); false
    // when nothing was heard since the link last went down.
    bool CommsConnected() const;
    std::optional<std::uint32_t> PacketRxTime() const { return packetRxTime_; }
    void ForgetPacketRxTime() { packetRxTime_.reset(); }

  private:
    void Opened();
    void Failed(const QString& reason);
    void Closed();
    void DataAvailable();
    SenderCheck PeerSenders() const;

    UdpEndpoint& endpoint_;
    OwnAddress& own_;
    Clock& clock_;
    LinkListener& listener_;
    Kind kind_ = Kind::None;
    bool broadcast_ = false;
    std::uint16_t mailClientPort_ = CLIENT_OV_PORT;
    LinkReceiver receiver_;
    std::uint32_t packetCount_ = 0;
    std::optional<std::uint32_t> packetRxTime_;
};

} // namespace cw
