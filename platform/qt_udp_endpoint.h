// UdpEndpoint over a plain UDP socket that the window thread's event loop watches through a
// QSocketNotifier, with the remote name resolved by QHostInfo::lookupHost. Window thread only.
//
// The endpoint reads its socket itself, and only when the notifier reports it readable: at most
// DATAGRAMS_PER_ROUND datagrams per report, and no more once the round's handlers have used
// ROUND_SHARE_NS of the window thread, so neither a flood nor handlers that cost more than
// usual can hold the window thread; the notifier reports again from the next round of the event
// loop while datagrams wait. A handler that runs an event loop of its own does not read the socket
// again from inside it; the round that called it goes on once it returns.
#pragma once

#include "platform/clock.h"
#include "platform/udp_endpoint.h"

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace cw {

class QtUdpEndpoint final : public QObject, public UdpEndpoint {
    Q_OBJECT
  public:
    static constexpr int DATAGRAMS_PER_ROUND = 64;
    static constexpr std::int64_t ROUND_SHARE_NS = 4'000'000;

    // clock times the rounds (nullptr: the steady clock).
    explicit QtUdpEndpoint(Clock* clock = nullptr, QObject* parent = nullptr);
    ~QtUdpEndpoint() override;

    void setEvents(UdpEndpointEvents events) override { events_ = std::move(events); }
    void open(const QString& remoteHost, std::uint16_t remotePort, std::uint16_t localPort) override;
    State state() const override { return state_; }
    QHostAddress remoteAddress() const override { return remote_; }
    std::uint16_t remotePort() const override { return remotePort_; }
    std::uint16_t localPort() const override;
    bool send(const void* data, std::size_t len) override;
    std::int64_t receive(void* buf, std::size_t size, QHostAddress* sender,
                         std::uint16_t* senderPort) override;
    void close() override;

  private:
    void Resolved(const QList<QHostAddress>& addresses, const QString& errorText);
    void Bind();
    void Fail(const QString& text);
    void Report(const QString& text);
    void ReadPending();
    bool TakeDatagram();
    void ReleaseSocket();

    SteadyClock steadyClock_;
    Clock& clock_;
    UdpEndpointEvents events_;
    State state_ = State::Closed;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool reading_ = false;
    int lookupId_ = -1;
    QHostAddress remote_;
    std::uint16_t remotePort_ = 0;
    std::uint16_t wantedLocalPort_ = 0;
    // The datagram being announced; taken by receive(). Room for the largest UDP datagram.
    std::vector<char> datagram_;
    std::size_t datagramLength_ = 0;
    QHostAddress datagramSender_;
    std::uint16_t datagramPort_ = 0;
    bool datagramWaiting_ = false;
};

} // namespace cw
