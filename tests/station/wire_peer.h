// The other end of the station's link in tests: a UDP socket on 127.0.0.1 that packs and reads
// the link's datagrams by their byte layout (offsets written out here from the record tables,
// not taken from the station's own record types), so a layout fault in the station shows.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wire {

// TRadioDataHdr (496 bytes): msg u16 @0, size u16 @2, then TCwData @4:
// Callsign[129] @0, Packet u32 @132, Timed u8 @136, Tone i32 @140, Colour i32 @144,
// Morse i32[51] @148, MorseIdx i32 @352, MorseText[129] @356.
constexpr int DATA = 4;
constexpr int RECORD_SIZE = 496;

inline std::uint32_t U32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    return v;
}
inline std::uint16_t U16(const QByteArray& b, int at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
inline void Put32(QByteArray& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}
inline void Put16(QByteArray& b, int at, std::uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline std::string ZText(const QByteArray& b, int at, int size) {
    const QByteArray field = b.mid(at, size);
    const int zero = field.indexOf('\0');
    return (zero < 0 ? field : field.left(zero)).toStdString();
}

// One datagram as the peer reads it.
struct Datagram {
    QByteArray bytes;
    std::uint16_t code() const { return U16(bytes, 0); }
    std::uint16_t channel() const { return U16(bytes, 2); } // TRadioFreqHdr
    std::string callsign() const { return ZText(bytes, DATA + 0, 129); }
    std::uint32_t packet() const { return U32(bytes, DATA + 132); }
    bool timed() const { return bytes[DATA + 136] != 0; }
    std::int32_t tone() const { return static_cast<std::int32_t>(U32(bytes, DATA + 140)); }
    std::int32_t colour() const { return static_cast<std::int32_t>(U32(bytes, DATA + 144)); }
    std::int32_t morse(int i) const { return static_cast<std::int32_t>(U32(bytes, DATA + 148 + 4 * i)); }
    std::int32_t morseIdx() const { return static_cast<std::int32_t>(U32(bytes, DATA + 352)); }
    std::string text() const { return ZText(bytes, DATA + 356, 129); }
};

// A record datagram (code 3) with the given fields; marks and spaces fill Morse from entry 0.
inline QByteArray Record(const std::string& callsign, std::uint32_t packet, bool timed, const std::string& text,
                         const std::vector<std::int32_t>& morse = {}) {
    QByteArray b(RECORD_SIZE, '\0');
    Put16(b, 0, 3);
    Put16(b, 2, 492);
    std::memcpy(b.data() + DATA, callsign.data(), callsign.size());
    Put32(b, DATA + 132, packet);
    b[DATA + 136] = timed ? 1 : 0;
    Put32(b, DATA + 140, 600);
    Put32(b, DATA + 144, timed ? 0x00FFFF : 0xFFFFFF);
    for (std::size_t i = 0; i < morse.size(); ++i)
        Put32(b, DATA + 148 + 4 * static_cast<int>(i), static_cast<std::uint32_t>(morse[i]));
    Put32(b, DATA + 352, static_cast<std::uint32_t>(morse.size()));
    std::memcpy(b.data() + DATA + 356, text.data(), text.size());
    return b;
}

inline QByteArray Channel(std::uint16_t code, std::uint16_t channel) {
    QByteArray b(4, '\0');
    Put16(b, 0, code);
    Put16(b, 2, channel);
    return b;
}

class Peer {
  public:
    Peer() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
    std::uint16_t port() const { return socket.localPort(); }

    // Runs events until n datagrams arrived (or a few seconds passed); returns those.
    std::vector<Datagram> Take(std::size_t n) {
        QDeadlineTimer deadline(5000);
        while (got_.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            Drain();
            if (got_.size() < n)
                socket.waitForReadyRead(10);
            Drain();
        }
        std::vector<Datagram> out(got_.begin(), got_.begin() + static_cast<long>(std::min(n, got_.size())));
        got_.erase(got_.begin(), got_.begin() + static_cast<long>(out.size()));
        return out;
    }
    // Everything that arrived so far, after letting events run a moment.
    std::vector<Datagram> TakeAll() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            socket.waitForReadyRead(5);
            Drain();
        }
        std::vector<Datagram> out;
        out.swap(got_);
        return out;
    }

    // Sends bytes to the station at port, then lets the station's events run until it took it.
    void SendTo(std::uint16_t stationPort, const QByteArray& bytes) {
        socket.writeDatagram(bytes, QHostAddress::LocalHost, stationPort);
        Settle();
    }

    // Lets the station's socket events run.
    static void Settle() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }

    QUdpSocket socket;

  private:
    void Drain() {
        while (socket.hasPendingDatagrams())
            got_.push_back({socket.receiveDatagram().data()});
    }
    std::vector<Datagram> got_;
};

} // namespace wire
