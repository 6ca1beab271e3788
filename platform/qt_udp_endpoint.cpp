#include "platform/qt_udp_endpoint.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>

namespace cw {

namespace {
// Datagrams announced per wake-up of the socket; the rest follow from the next round of the
// event loop, so a flood cannot hold the window thread.
constexpr int DATAGRAMS_PER_ROUND = 64;
} // namespace

QtUdpEndpoint::QtUdpEndpoint(QObject* parent) : QObject(parent), socket_(new QUdpSocket(this)) {
    connect(socket_, &QUdpSocket::readyRead, this, &QtUdpEndpoint::ReadPending);
}

QtUdpEndpoint::~QtUdpEndpoint() {
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
}

void QtUdpEndpoint::open(const QString& remoteHost, std::uint16_t remotePort, std::uint16_t localPort) {
    if (state_ != State::Closed)
        return;
    remotePort_ = remotePort;
    wantedLocalPort_ = localPort;
    remote_.clear();
    const QHostAddress literal(remoteHost.trimmed());
    if (!literal.isNull()) {
        remote_ = literal;
        Bind();
        return;
    }
    state_ = State::Connecting;
    lookupId_ = QHostInfo::lookupHost(remoteHost.trimmed(), this, [this](const QHostInfo& info) {
        Resolved(info.addresses(), info.errorString());
    });
}

void QtUdpEndpoint::Resolved(const QList<QHostAddress>& addresses, const QString& errorText) {
    lookupId_ = -1;
    if (state_ != State::Connecting)
        return;
    // IPv4 first: the reflector and the broadcast address are IPv4 in practice.
    const auto v4 = std::find_if(addresses.begin(), addresses.end(),
                                 [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    if (addresses.isEmpty()) {
        Fail(QString("Host not found: %1").arg(errorText));
        return;
    }
    remote_ = v4 != addresses.end() ? *v4 : addresses.first();
    Bind();
}

void QtUdpEndpoint::Bind() {
    const QHostAddress any =
        remote_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4;
    // DontShareAddress: a port in use by another program is a failure, not a shared port.
    if (!socket_->bind(any, wantedLocalPort_, QAbstractSocket::DontShareAddress)) {
        Fail(socket_->errorString());
        return;
    }
    state_ = State::Open;
    if (events_.opened)
        events_.opened();
}

void QtUdpEndpoint::Fail(const QString& text) {
    socket_->abort();
    state_ = State::Closed;
    Report(text);
}

void QtUdpEndpoint::Report(const QString& text) {
    if (events_.error)
        events_.error(text);
}

std::uint16_t QtUdpEndpoint::localPort() const {
    return state_ == State::Open ? socket_->localPort() : 0;
}

bool QtUdpEndpoint::send(const void* data, std::size_t len) {
    if (state_ != State::Open) {
        Report("Send on a closed socket");
        return false;
    }
    const qint64 written =
        socket_->writeDatagram(static_cast<const char*>(data), static_cast<qint64>(len), remote_, remotePort_);
    if (written != static_cast<qint64>(len)) {
        Report(socket_->errorString());
        return false;
    }
    if (events_.dataSent)
        events_.dataSent();
    return true;
}

void QtUdpEndpoint::ReadPending() {
    drainQueued_ = false;
    for (int n = 0; n < DATAGRAMS_PER_ROUND && state_ == State::Open && socket_->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        datagram_ = d.data();
        datagramSender_ = d.senderAddress();
        datagramPort_ = static_cast<std::uint16_t>(d.senderPort());
        datagramWaiting_ = true;
        if (events_.dataAvailable)
            events_.dataAvailable();
        datagramWaiting_ = false;
    }
    if (state_ == State::Open && socket_->hasPendingDatagrams() && !drainQueued_) {
        drainQueued_ = true;
        QMetaObject::invokeMethod(this, &QtUdpEndpoint::ReadPending, Qt::QueuedConnection);
    }
}

std::int64_t QtUdpEndpoint::receive(void* buf, std::size_t size, QHostAddress* sender, std::uint16_t* senderPort) {
    if (!datagramWaiting_)
        return -1;
    datagramWaiting_ = false;
    const auto length = static_cast<std::size_t>(datagram_.size());
    std::memcpy(buf, datagram_.constData(), std::min(length, size));
    if (sender)
        *sender = datagramSender_;
    if (senderPort)
        *senderPort = datagramPort_;
    return length > size ? -1 : static_cast<std::int64_t>(length);
}

void QtUdpEndpoint::close() {
    if (state_ == State::Connecting) {
        if (lookupId_ >= 0)
            QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
        state_ = State::Closed;
        return;
    }
    if (state_ != State::Open)
        return;
    socket_->close();
    state_ = State::Closed;
    datagramWaiting_ = false;
    if (events_.closed)
        events_.closed();
}

} // namespace cw
