/*
 * Wires the UDP endpoint's events to this link's handlers and passes every datagram it receives to
 * the listener. The constructor hooks each event, and the destructor unhooks them so that no
 * handler outlives the link. An open sets kind_ and then asks the endpoint to open. When the
 * endpoint reports it is open, the receiver's sender check is built from the resolved remote. A
 * failure or a close resets kind_ and closes the receiver. Each datagram is read into a fixed
 * buffer and judged by the receiver; unless it came from a foreign sender, it stamps the receive
 * time and reaches the listener.
 */
#include "station/link/station_link.h"

#include "platform/clock.h"
#include "platform/own_address.h"
#include "platform/udp_endpoint.h"
#include "station/link/link_listener.h"

#include <QHostAddress>

#include <array>

namespace cw {

namespace {

// An address that Qt can express as IPv4 keeps its four-byte form; any other address is copied
// byte by byte from its 16-byte IPv6 form.
NetAddress ToNetAddress(const QHostAddress& a) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4)
        return NetAddress::FromIPv4(v4);
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 16; ++i)
        bytes[i] = v6[i];
    return NetAddress::FromIPv6(bytes);
}

} // namespace

StationLink::StationLink(UdpEndpoint& endpoint, OwnAddress& own, Clock& clock, LinkListener& listener)
    : endpoint_(endpoint), own_(own), clock_(clock), listener_(listener) {
    UdpEndpointEvents events;
    events.opened = [this] { Opened(); };
    events.closed = [this] { Closed(); };
    events.dataAvailable = [this] { DataAvailable(); };
    events.dataSent = [this] {
        ++packetCount_;
        listener_.DatagramSent(packetCount_);
    };
    // Errors of an open link (a send the system refused) change nothing; a failed open does.
    events.error = [this](const QString& text) {
        if (kind_ != Kind::None && endpoint_.state() == UdpEndpoint::State::Closed)
            Failed(text);
    };
    endpoint_.setEvents(std::move(events));
}

StationLink::~StationLink() {
    endpoint_.setEvents({});
}

void StationLink::OpenReflector(const QString& host, std::uint16_t remotePort, std::uint16_t localPort) {
    if (endpoint_.state() != UdpEndpoint::State::Closed)
        return;
    kind_ = Kind::Reflector;
    if (remotePort == 0) {
        // Nothing can be sent to port 0: the link would look open and stay silent.
        Failed("port 0 reaches no reflector; give the reflector's port (1 to 65535, usually 7890)");
        return;
    }
    broadcast_ = QHostAddress(host.trimmed()) == QHostAddress(QHostAddress::Broadcast);
    endpoint_.open(host, remotePort, localPort);
}

void StationLink::OpenMailClient(std::uint16_t localPort, std::uint16_t clientPort) {
    if (endpoint_.state() != UdpEndpoint::State::Closed)
        return;
    kind_ = Kind::MailClient;
    broadcast_ = false;
    mailClientPort_ = clientPort;
    endpoint_.open("127.0.0.1", clientPort, localPort);
}

void StationLink::Close() {
    const bool wasOpen = endpoint_.state() == UdpEndpoint::State::Open;
    endpoint_.close();
    // An open link is left for Closed() to reset through the endpoint's closed event. A link that
    // was still connecting is reset here instead.
    if (!wasOpen) {
        kind_ = Kind::None;
        receiver_.Close();
    }
}

bool StationLink::IsOpen() const {
    return endpoint_.state() == UdpEndpoint::State::Open;
}

bool StationLink::IsConnecting() const {
    return endpoint_.state() == UdpEndpoint::State::Connecting;
}

std::uint16_t StationLink::LocalPort() const {
    return endpoint_.localPort();
}

bool StationLink::Send(const Datagram& datagram) {
    return endpoint_.send(datagram.data(), datagram.size());
}

bool StationLink::CommsConnected() const {
    return packetRxTime_ && clock_.now() - *packetRxTime_ < LINK_ALIVE_MS;
}

SenderCheck StationLink::PeerSenders() const {
    if (kind_ == Kind::MailClient) {
        // The client's socket is bound to 127.0.0.1: another address of this computer with the
        // client's port is some other program.
        return SenderCheck::Only({ToNetAddress(QHostAddress(QHostAddress::LocalHost)), mailClientPort_});
    }
    // A broadcast has no single peer, so a sender is accepted when it is inside any network
    // attached to this computer and sends from the remote port.
    if (broadcast_) {
        std::vector<NetPrefix> networks;
        for (const AttachedNetwork& n : own_.attachedNetworks())
            networks.push_back({ToNetAddress(n.address), n.prefixLength});
        return SenderCheck::Networks(std::move(networks), endpoint_.remotePort());
    }
    return SenderCheck::Only({ToNetAddress(endpoint_.remoteAddress()), endpoint_.remotePort()});
}

void StationLink::Opened() {
    // The receiver is opened before the listener hears LinkOpened, so any datagram that arrives
    // afterwards is already checked against the peer.
    receiver_.Open(PeerSenders(), kind_ == Kind::MailClient);
    listener_.LinkOpened();
}

void StationLink::Failed(const QString& reason) {
    // The state is reset before the listener is told of the failure, so the listener sees kind()
    // as None.
    endpoint_.close();
    kind_ = Kind::None;
    receiver_.Close();
    listener_.LinkOpenFailed(reason);
}

void StationLink::Closed() {
    kind_ = Kind::None;
    receiver_.Close();
    listener_.LinkClosed();
}

void StationLink::DataAvailable() {
    std::array<std::uint8_t, RECEIVE_BUFFER_SIZE> buffer{};
    QHostAddress sender;
    std::uint16_t senderPort = 0;
    const std::int64_t n = endpoint_.receive(buffer.data(), buffer.size(), &sender, &senderPort);
    // -1: longer than the buffer, which holds its first bytes.
    const std::size_t length = n < 0 ? RECEIVE_BUFFER_SIZE + 1 : static_cast<std::size_t>(n);
    const Reception r = receiver_.Receive(buffer.data(), length, {ToNetAddress(sender), senderPort});
    // A foreign datagram returns before the receive time is stamped, so other programs can neither
    // keep the link alive nor reach the listener.
    if (r.verdict == Verdict::ForeignSender)
        return;

    // Every other verdict counts as hearing the peer, including one that carries nothing to act
    // on.
    packetRxTime_ = clock_.now();
    listener_.DatagramArrived();
    switch (r.verdict) {
    case Verdict::KeyingRecord:
        listener_.KeyingRecordArrived(r.record);
        break;
    case Verdict::StationRecord:
        listener_.StationRecordArrived(r.callsign, r.text);
        break;
    case Verdict::MailCommand:
        listener_.MailCommandArrived(r.code, r.text);
        break;
    default:
        break;
    }
}

} // namespace cw
