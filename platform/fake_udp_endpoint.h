// A UdpEndpoint for tests that need a name that resolves slowly or not at all, or a bind that
// fails: the test decides when and how an open ends, records what is sent and hands in
// datagrams. Single-threaded (the test's thread).
#pragma once

#include "platform/udp_endpoint.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cw {

class FakeUdpEndpoint final : public UdpEndpoint {
  public:
    void setEvents(UdpEndpointEvents events) override { events_ = std::move(events); }

    void open(const QString& remoteHost, std::uint16_t remotePort, std::uint16_t localPort) override {
        if (state_ != State::Closed)
            return;
        ++opens;
        openedHost = remoteHost;
        remotePort_ = remotePort;
        localPort_ = localPort;
        state_ = State::Connecting;
    }
    // Ends a pending open: Open with the given remote address, or Closed with an error.
    void finishOpen(const QHostAddress& remote) {
        remote_ = remote;
        state_ = State::Open;
        if (events_.opened)
            events_.opened();
    }
    void failOpen(const QString& text) {
        state_ = State::Closed;
        if (events_.error)
            events_.error(text);
    }

    State state() const override { return state_; }
    QHostAddress remoteAddress() const override { return remote_; }
    std::uint16_t remotePort() const override { return remotePort_; }
    std::uint16_t localPort() const override { return localPort_; }

    bool send(const void* data, std::size_t len) override {
        if (state_ != State::Open) {
            if (events_.error)
                events_.error("Send on a closed socket");
            return false;
        }
        sent.emplace_back(static_cast<const char*>(data), static_cast<qsizetype>(len));
        if (events_.dataSent)
            events_.dataSent();
        return true;
    }

    // Hands one datagram in, as if it had arrived from sender:port.
    void arrive(const QByteArray& bytes, const QHostAddress& sender, std::uint16_t port) {
        datagram_ = bytes;
        sender_ = sender;
        senderPort_ = port;
        waiting_ = true;
        if (events_.dataAvailable)
            events_.dataAvailable();
        waiting_ = false;
    }

    std::int64_t receive(void* buf, std::size_t size, QHostAddress* sender, std::uint16_t* senderPort) override {
        if (!waiting_)
            return -1;
        waiting_ = false;
        const auto length = static_cast<std::size_t>(datagram_.size());
        std::memcpy(buf, datagram_.constData(), std::min(length, size));
        if (sender)
            *sender = sender_;
        if (senderPort)
            *senderPort = senderPort_;
        return length > size ? -1 : static_cast<std::int64_t>(length);
    }

    void close() override {
        const bool wasOpen = state_ == State::Open;
        state_ = State::Closed;
        if (wasOpen && events_.closed)
            events_.closed();
    }

    int opens = 0;
    QString openedHost;
    std::vector<QByteArray> sent;

  private:
    UdpEndpointEvents events_;
    State state_ = State::Closed;
    QHostAddress remote_;
    std::uint16_t remotePort_ = 0;
    std::uint16_t localPort_ = 0;
    QByteArray datagram_;
    QHostAddress sender_;
    std::uint16_t senderPort_ = 0;
    bool waiting_ = false;
};

} // namespace cw
