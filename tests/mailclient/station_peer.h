// A test station on real loopback UDP. It packs its datagrams byte by byte from the record
// tables (message code at 0, text at 2, TCwData at 4 with Packet at +132, Morse at +148,
// MorseIdx at +352, MorseText at +356) rather than through the code under test, and reads back
// what the mail client sends it the same way.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace mail_testing {

// Lets events run until pred holds or 3 s have passed (loopback delivery is immediate; the limit
// only keeps a broken test from hanging).
inline bool pumpUntil(const std::function<bool()>& pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

inline void pumpBriefly() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// A free UDP port on 127.0.0.1 at the moment of asking.
inline quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

inline void put16(QByteArray& b, int off, std::uint16_t v) { std::memcpy(b.data() + off, &v, 2); }
inline void put32(QByteArray& b, int off, std::int32_t v) { std::memcpy(b.data() + off, &v, 4); }
inline std::uint16_t get16(const QByteArray& b, int off) {
    std::uint16_t v;
    std::memcpy(&v, b.constData() + off, 2);
    return v;
}
inline std::int32_t get32(const QByteArray& b, int off) {
    std::int32_t v;
    std::memcpy(&v, b.constData() + off, 4);
    return v;
}
inline std::string zText(const QByteArray& b, int off, int field) {
    const char* p = b.constData() + off;
    const void* end = std::memchr(p, 0, field);
    return std::string(p, end ? static_cast<const char*>(end) - p : field);
}

struct Received {
    std::uint16_t code;
    QByteArray bytes;
    std::string text() const { return zText(bytes, 2, 501); }
    // Keying and word records (496 bytes).
    std::string call() const { return zText(bytes, 4, 129); }
    std::uint32_t packet() const { return static_cast<std::uint32_t>(get32(bytes, 4 + 132)); }
    std::int32_t tone() const { return get32(bytes, 4 + 140); }
    std::int32_t colour() const { return get32(bytes, 4 + 144); }
    std::vector<std::int32_t> morse() const {
        std::vector<std::int32_t> v;
        for (int i = 0; i < get32(bytes, 4 + 352); ++i)
            v.push_back(get32(bytes, 4 + 148 + 4 * i));
        return v;
    }
    std::int32_t morse0() const { return get32(bytes, 4 + 148); }
    std::string morseText() const { return zText(bytes, 4 + 356, 129); }
};

class StationPeer {
  public:
    StationPeer() {
        socket.bind(QHostAddress::LocalHost, 0);
        port = socket.localPort();
    }

    void sendTo(quint16 clientPort, const QByteArray& d) { socket.writeDatagram(d, QHostAddress::LocalHost, clientPort); }

    static QByteArray text(std::uint16_t code, const std::string& t, int size = 504) {
        QByteArray d(size, 0);
        put16(d, 0, code);
        std::memcpy(d.data() + 2, t.data(), std::min<std::size_t>(t.size(), size > 2 ? size - 2 : 0));
        return d;
    }
    static QByteArray keyed(const std::vector<std::int32_t>& morse, const std::string& morseText = {}) {
        QByteArray d(496, 0);
        put16(d, 0, 3);
        put16(d, 2, 492);
        std::memcpy(d.data() + 4, "A1", 2);
        for (std::size_t i = 0; i < morse.size(); ++i)
            put32(d, 4 + 148 + 4 * static_cast<int>(i), morse[i]);
        put32(d, 4 + 352, static_cast<std::int32_t>(morse.size()));
        std::memcpy(d.data() + 4 + 356, morseText.data(), morseText.size());
        return d;
    }
    static QByteArray logoff() {
        QByteArray d(4, 0);
        put16(d, 0, 2);
        put16(d, 2, 1000);
        return d;
    }

    // Everything that arrived so far, in order.
    std::vector<Received> drain() {
        QCoreApplication::processEvents();
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            const QByteArray b = d.data();
            got.push_back({b.size() >= 2 ? get16(b, 0) : std::uint16_t(0), b});
        }
        return got;
    }
    std::vector<Received> ofCode(std::uint16_t code) {
        std::vector<Received> out;
        for (const auto& r : drain())
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    bool waitFor(std::uint16_t code, std::size_t count = 1) {
        return pumpUntil([&] {
            if (whileWaiting)
                whileWaiting();
            return ofCode(code).size() >= count;
        });
    }
    void forget() {
        drain();
        got.clear();
    }

    // Runs at each round of waitFor (a test moves its fake clock there, so paced records go).
    std::function<void()> whileWaiting;
    QUdpSocket socket;
    quint16 port = 0;
    std::vector<Received> got;
};

} // namespace mail_testing
