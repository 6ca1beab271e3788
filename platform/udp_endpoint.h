// The UDP endpoint of the station's one link: a remote address (a host name or a dotted address)
// and port, a local port (0: the system picks one), open, send one datagram to the remote, receive
// one waiting datagram with its sender, close; and the events opened, closed, data available,
// data sent and error.
//
// Opening resolves the remote name without blocking the window: while it resolves the endpoint
// is Connecting, and it becomes Open (opened event) once the name resolved and the socket is
// bound, or goes back to Closed (error event) when either fails. A dotted address opens at once.
//
// Threads: every member is called on the window thread, and the events run there too, from its
// event loop or (opened, error, data sent) inside the call that caused them.
#pragma once

#include <QHostAddress>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace cw {

struct UdpEndpointEvents {
    std::function<void()> opened;
    std::function<void()> closed;        // an Open endpoint was closed
    std::function<void()> dataAvailable; // one call per arrived datagram; receive() takes it
    std::function<void()> dataSent;      // one call per datagram handed to the system
    std::function<void(const QString&)> error;
};

class UdpEndpoint {
  public:
    enum class State { Closed, Connecting, Open };

    virtual ~UdpEndpoint() = default;

    virtual void setEvents(UdpEndpointEvents events) = 0;

    // Starts opening towards remoteHost:remotePort from localPort. An endpoint that is not
    // Closed is left as it is (the first settings stay). With the broadcast address
    // 255.255.255.255 as remote the socket may send broadcasts.
    virtual void open(const QString& remoteHost, std::uint16_t remotePort, std::uint16_t localPort) = 0;
    virtual State state() const = 0;
    // The resolved remote and the bound local port; meaningful while Open.
    virtual QHostAddress remoteAddress() const = 0;
    virtual std::uint16_t remotePort() const = 0;
    virtual std::uint16_t localPort() const = 0;

    // Sends len bytes to the remote: true when the system took them (then the data-sent event
    // runs). A send while not Open sends nothing and reports to the error event.
    virtual bool send(const void* data, std::size_t len) = 0;

    // The datagram the data-available event announced, copied into buf: its length, or -1 when
    // it was longer than size (buf then holds its first size bytes); -1 with nothing copied when
    // no datagram is waiting. The sender's address and port are filled when given.
    virtual std::int64_t receive(void* buf, std::size_t size, QHostAddress* sender = nullptr,
                                 std::uint16_t* senderPort = nullptr) = 0;

    // Closes an Open endpoint (closed event) or abandons a Connecting one (no event); a Closed
    // endpoint is left alone.
    virtual void close() = 0;
};

} // namespace cw
