// UdpEndpoint over QUdpSocket, with the remote name resolved by QHostInfo::lookupHost.
// Window thread only.
#pragma once

#include "platform/udp_endpoint.h"

#include <QByteArray>
#include <QObject>

class QUdpSocket;

namespace cw {

class QtUdpEndpoint final : public QObject, public UdpEndpoint {
    Q_OBJECT
  public:
    explicit QtUdpEndpoint(QObject* parent = nullptr);
    ~QtUdpEndpoint() override;

    void setEvents(UdpEndpointEvents events) override { events_ = std::move(events); }
    void open(const QString& remoteHost, std::uint16_t remotePort, std::uint16_t localPort) override;
    State state() const override { return state_; }
    QHostAddress remoteAddress() const override { return remote_; }
    std::uint16_t remotePort() const override { return remotePort_; }
    std::uint16_t localPort() const override;
    bool send(const void* data, std::size_t len) override;
    std::int64_t receive(void* buf, std::size_t size, QHostAddress* sender, std::uint16_t* senderPort) override;
    void close() override;

  private:
    void Resolved(const QList<QHostAddress>& addresses, const QString& errorText);
    void Bind();
    void Fail(const QString& text);
    void ReadPending();
    void Report(const QString& text);

    UdpEndpointEvents events_;
    State state_ = State::Closed;
    QUdpSocket* socket_ = nullptr;
    int lookupId_ = -1;
    QHostAddress remote_;
    std::uint16_t remotePort_ = 0;
    std::uint16_t wantedLocalPort_ = 0;
    // The datagram being announced; taken by receive().
    QByteArray datagram_;
    QHostAddress datagramSender_;
    std::uint16_t datagramPort_ = 0;
    bool datagramWaiting_ = false;
    bool drainQueued_ = false;
};

} // namespace cw
