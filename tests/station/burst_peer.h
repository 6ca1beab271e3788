// A peer's long burst of text through the reflector, and a hand on the receiving station's
// keyboard, for the burst test and the burst benchmark. The peer is a plain socket with threads
// of its own, and the keys are posted to the pad, so both are timed on the wall clock whatever
// the station's window thread is doing.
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
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace burst {

using Steady = std::chrono::steady_clock;

// 126 characters with no line end, as a long paste sends them.
inline std::string PastedText(int n) {
    std::string text = "P" + std::to_string(n);
    while (text.size() < 126)
        text += " PASTE";
    return text.substr(0, 126);
}

class BurstPeer {
  public:
    BurstPeer(std::uint16_t reflectorPort, std::uint16_t channel, QWidget* pad, std::string stationCall,
              int records, Steady::duration keyEvery)
        : pad_(pad), stationCall_(std::move(stationCall)), records_(records), keyEvery_(keyEvery) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(reflectorPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    }
    BurstPeer(const BurstPeer&) = delete;
    BurstPeer& operator=(const BurstPeer&) = delete;

    bool ok() const { return ok_; }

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
    // When each "Typing" status of the station arrived.
    std::vector<Steady::time_point> Answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return typing_;
    }

  private:
    static QByteArray TextRecord(std::uint32_t packet, const std::string& text) {
        auto r = cw::zeroRecord<cw::TRadioDataHdr>();
        r.msg = cw::MSG_BROADCAST;
        r.size = sizeof(cw::TCwData);
        cw::writeZText(r.Data.Callsign, "PEERX");
        r.Data.Packet = packet;
        r.Data.Tone = 600;
        r.Data.Colour = 0xFFFFFF;
        cw::writeZText(r.Data.MorseText, text);
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof(r));
    }

    // Twenty records every 10 ms (2000 a second): paced as a sender's socket lets them go, so
    // the station's socket buffer holds what arrives while one record is being shown.
    void Work() {
        auto nextKey = Steady::now() + keyEvery_ / 2;
        int sent = 0;
        while (!stopping_) {
            for (int i = 0; i < 20 && sent < records_; ++i, ++sent) {
                const QByteArray r = TextRecord(static_cast<std::uint32_t>(sent + 1), PastedText(sent));
                send(fd_, r.constData(), static_cast<std::size_t>(r.size()), 0);
            }
            if (sent == records_ && !burstSent_) {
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

    void Hear() {
        cw::TRadioDataHdr r{};
        while (!stopping_) {
            const ssize_t n = recv(fd_, &r, sizeof r, 0);
            if (n != static_cast<ssize_t>(sizeof r) || r.msg != cw::MSG_BROADCAST || !r.Data.Timed)
                continue;
            if (cw::readZText(r.Data.MorseText) == "Typing" && cw::readZText(r.Data.Callsign) == stationCall_) {
                std::lock_guard<std::mutex> lock(mutex_);
                typing_.push_back(Steady::now());
            }
        }
    }

    QWidget* pad_;
    std::string stationCall_;
    int records_;
    Steady::duration keyEvery_;
    int fd_ = -1;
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

} // namespace burst
