// Peers' long bursts through the reflector, and a hand on the receiving station's keyboard, for
// the burst test and the burst benchmark. The peers are plain sockets with threads of their own,
// and the keys are posted to the pad, so both are timed on the wall clock whatever the station's
// window thread is doing.
#pragma once

#include "common/cwconst.h"
#include "common/records.h"
#include "common/textfield.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace burst {

using Steady = std::chrono::steady_clock;

// The call sign the burst's long texts come from.
inline const char* const PASTING_CALL = "PEERX";

// 126 characters with no line end, as a long paste sends them.
inline std::string PastedText(int n) {
    std::string text = "P" + std::to_string(n);
    while (text.size() < 126)
        text += " PASTE";
    return text.substr(0, 126);
}

// A new station's call sign, different for every n.
inline std::string NewCall(const char* prefix, int n) {
    char call[16];
    std::snprintf(call, sizeof call, "%s%03d", prefix, n);
    return call;
}

// The datagrams of a burst in sending order, each with a packet number of its own (the station's
// duplicate filter drops a record with the number of the one before it, whoever sent it).
class Burst {
  public:
    // A keyed character, typed character or text chunk: timing list and text.
    void Keying(const std::string& call, const std::string& text,
                std::initializer_list<std::int32_t> morse = {}) {
        auto r = Record(call, text);
        int i = 0;
        for (const std::int32_t v : morse)
            r.Data.Morse[static_cast<std::size_t>(i++)] = v;
        r.Data.MorseIdx = i;
        Add(r);
        ++keyingRecords_;
    }
    // A status or call-sign record, which the station lists and never queues.
    void Status(const std::string& call, const std::string& text) {
        auto r = Record(call, text);
        r.Data.Timed = true;
        Add(r);
    }

    const std::vector<QByteArray>& Datagrams() const { return datagrams_; }
    // The records the station queues for playback.
    int KeyingRecords() const { return keyingRecords_; }

  private:
    cw::TRadioDataHdr Record(const std::string& call, const std::string& text) {
        auto r = cw::zeroRecord<cw::TRadioDataHdr>();
        r.msg = cw::MSG_BROADCAST;
        r.size = sizeof(cw::TCwData);
        cw::writeZText(r.Data.Callsign, call);
        r.Data.Packet = ++packet_;
        r.Data.Tone = 600;
        r.Data.Colour = 0xFFFFFF;
        cw::writeZText(r.Data.MorseText, text);
        return r;
    }
    void Add(const cw::TRadioDataHdr& r) {
        datagrams_.emplace_back(reinterpret_cast<const char*>(&r), static_cast<qsizetype>(sizeof r));
    }

    std::vector<QByteArray> datagrams_;
    std::uint32_t packet_ = 0;
    int keyingRecords_ = 0;
};

// Long pastes: n text records of 126 characters.
inline Burst PastedBurst(int n) {
    Burst b;
    for (int i = 0; i < n; ++i)
        b.Keying(PASTING_CALL, PastedText(i));
    return b;
}

// Long pastes, then a hundred new stations that each send a status and a text, then a peer's
// erase signs, back to back: what one record costs the receiving station changes from record to
// record, and with it what a batch of records read together costs.
inline Burst PastesNewCallsAndErasures(int pastes = 2100, int newCalls = 100, int erasures = 1600) {
    Burst b;
    for (int i = 0; i < pastes; ++i)
        b.Keying(PASTING_CALL, PastedText(i));
    for (int i = 0; i < newCalls; ++i) {
        const std::string call = NewCall("NC", i);
        b.Status(call, "QRV : new here");
        b.Keying(call, "HELLO FROM " + call);
    }
    for (int i = 0; i < erasures; ++i)
        b.Keying(PASTING_CALL, "HH");
    return b;
}

// Many stations keying at once, each keyed character followed now and then by a peer's typing and
// its backspaces, and a status from each station every so often.
inline Burst KeyedFromManyPeersWithBackspaces(int records = 3000, int peers = 60) {
    Burst b;
    const std::string backspace(1, cw::BKSPC);
    for (int i = 0; i < records; ++i) {
        const std::string call = NewCall("KP", i % peers);
        switch (i % 6) {
        case 0:
            b.Keying(call, "E", {-3, 2, -1});
            break;
        case 1:
            b.Keying(call, "T", {-2, 4, -1});
            break;
        case 2:
            b.Keying(call, "TYPED WORD ");
            break;
        case 3:
        case 4:
            b.Keying(call, backspace);
            break;
        default:
            b.Status(call, i % 12 == 5 ? "TXing" : "Typing");
            break;
        }
    }
    return b;
}

class BurstPeer {
  public:
    BurstPeer(std::uint16_t reflectorPort, std::uint16_t channel, QWidget* pad, std::string stationCall,
              Burst burst, Steady::duration keyEvery)
        : pad_(pad), stationCall_(std::move(stationCall)), burst_(std::move(burst)), keyEvery_(keyEvery) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in to = Loopback(reflectorPort);
        const timeval wait{0, 20000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ok_ = fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        const cw::TRadioFreqHdr join{cw::MSG_FREQ, channel};
        if (ok_)
            send(fd_, &join, sizeof join, 0);
    }
    ~BurstPeer() {
        Stop();
        if (fd_ >= 0)
            close(fd_);
        if (strangerFd_ >= 0)
            close(strangerFd_);
    }
    BurstPeer(const BurstPeer&) = delete;
    BurstPeer& operator=(const BurstPeer&) = delete;

    bool ok() const { return ok_; }

    // Along with the burst, a stranger (not the reflector) sends the station's port as many
    // datagrams of its own, which the station must read and drop.
    void AlsoFloodFromStranger(std::uint16_t stationPort) {
        strangerFd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in to = Loopback(stationPort);
        if (strangerFd_ >= 0)
            connect(strangerFd_, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    // Sends the burst while a key is posted to the pad every keyEvery, until Stop.
    void Start() {
        hearer_ = std::thread([this] { Hear(); });
        worker_ = std::thread([this] { Work(); });
    }
    void StopKeys() { keysStopped_ = true; }
    void Stop() {
        stopping_ = true;
        if (worker_.joinable())
            worker_.join();
        if (hearer_.joinable())
            hearer_.join();
    }
    bool BurstSent() const { return burstSent_; }
    Steady::time_point BurstEnd() const { return burstEnd_; }
    std::vector<Steady::time_point> Presses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return presses_;
    }
    // When each "Typing" status of the station arrived (its first copy), in order.
    std::vector<Steady::time_point> Answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return typing_;
    }

  private:
    static sockaddr_in Loopback(std::uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    }

    // Twenty records every 10 ms (2000 a second): paced as a sender's socket lets them go, so
    // the station's socket buffer holds what arrives while one record is being shown.
    void Work() {
        auto nextKey = Steady::now() + keyEvery_ / 2;
        const std::vector<QByteArray>& datagrams = burst_.Datagrams();
        std::size_t sent = 0;
        while (!stopping_) {
            for (int i = 0; i < 20 && sent < datagrams.size(); ++i, ++sent) {
                const QByteArray& r = datagrams[sent];
                send(fd_, r.constData(), static_cast<std::size_t>(r.size()), 0);
                if (strangerFd_ >= 0)
                    send(strangerFd_, r.constData(), static_cast<std::size_t>(r.size()), 0);
            }
            if (sent == datagrams.size() && !burstSent_) {
                burstEnd_ = Steady::now();
                burstSent_ = true;
            }
            if (!keysStopped_ && Steady::now() >= nextKey) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    presses_.push_back(Steady::now());
                }
                QCoreApplication::postEvent(pad_,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k"));
                nextKey += keyEvery_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // A station sends each status twice, in copies with one packet number: a status counts once.
    void Hear() {
        cw::TRadioDataHdr r{};
        std::uint32_t lastTyping = 0;
        while (!stopping_) {
            const ssize_t n = recv(fd_, &r, sizeof r, 0);
            if (n != static_cast<ssize_t>(sizeof r) || r.msg != cw::MSG_BROADCAST || !r.Data.Timed)
                continue;
            if (cw::readZText(r.Data.MorseText) == "Typing" &&
                cw::readZText(r.Data.Callsign) == stationCall_ &&
                std::exchange(lastTyping, r.Data.Packet) != r.Data.Packet) {
                std::lock_guard<std::mutex> lock(mutex_);
                typing_.push_back(Steady::now());
            }
        }
    }

    QWidget* pad_;
    std::string stationCall_;
    Burst burst_;
    Steady::duration keyEvery_;
    int fd_ = -1;
    int strangerFd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> keysStopped_{false};
    std::atomic<bool> burstSent_{false};
    std::atomic<Steady::time_point> burstEnd_{};
    std::thread worker_;
    std::thread hearer_;
    std::mutex mutex_;
    std::vector<Steady::time_point> presses_;
    std::vector<Steady::time_point> typing_;
};

// Pairs each key press with its own answers: an ordinary key sends "Typing" answersPerKey times,
// and the station handles its keys in the order they came, so press i owns the answers
// i * answersPerKey onwards. The delay of each press to its first answer; a press with no answers
// of its own gets none (and the count shows it).
inline std::vector<std::chrono::nanoseconds> AnswerDelays(const std::vector<Steady::time_point>& presses,
                                                          const std::vector<Steady::time_point>& answers,
                                                          std::size_t answersPerKey) {
    std::vector<std::chrono::nanoseconds> delays;
    for (std::size_t i = 0; i < presses.size() && (i + 1) * answersPerKey <= answers.size(); ++i)
        delays.push_back(answers[i * answersPerKey] - presses[i]);
    return delays;
}

} // namespace burst
