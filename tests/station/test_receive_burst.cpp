// A peer's long burst of text records through the real stand-in reflector: the receiving
// station's pad answers every key with its "Typing" status all the while the burst is shown,
// played or drained. A helper thread plays the peer on plain sockets (it joins the channel, sends
// the burst, and hears what the reflector relays back) and presses keys in the pad by posting
// them, so both are timed on the wall clock, whatever the window thread is doing.
#include "link_fixture.h"
#include "reflector_program.h"

#include "station/engine/ring.h"

#include <QInputDevice>
#include <QKeyEvent>
#include <QSlider>
#include <QTextDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace link_testing;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int BURST_RECORDS = 1600;
constexpr auto KEY_EVERY = std::chrono::milliseconds(250);
constexpr auto ANSWER_WITHIN = std::chrono::milliseconds(1000);

// 126 characters with no line end, as a long paste sends them.
std::string PastedText(int n) {
    std::string text = "P" + std::to_string(n);
    while (text.size() < 126)
        text += " PASTE";
    return text.substr(0, 126);
}

// The peer on the reflector's channel and the hand on the receiving station's keyboard.
class BurstPeer {
  public:
    BurstPeer(std::uint16_t reflectorPort, std::uint16_t channel, QWidget* pad, std::string stationCall)
        : pad_(pad), stationCall_(std::move(stationCall)) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(reflectorPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval wait{0, 20000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ok_ = fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        if (ok_)
            Send(wire::Channel(4, channel));
    }
    ~BurstPeer() {
        Stop();
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return ok_; }

    // Sends the burst (paced, so the station's socket is not flooded past its buffer) while a
    // key is posted to the pad every KEY_EVERY, until Stop.
    void Start() {
        hearer_ = std::thread([this] { Hear(); });
        worker_ = std::thread([this] {
            auto nextKey = Steady::now() + KEY_EVERY / 2;
            int sent = 0;
            while (!stopping_) {
                if (sent < BURST_RECORDS) {
                    for (int i = 0; i < 20 && sent < BURST_RECORDS; ++i, ++sent)
                        Send(wire::Record("PEERX", static_cast<std::uint32_t>(sent + 1), false,
                                          PastedText(sent)));
                    if (sent == BURST_RECORDS)
                        burstSent_ = true;
                }
                if (!keysStopped_ && Steady::now() >= nextKey) {
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        presses_.push_back(Steady::now());
                    }
                    QCoreApplication::postEvent(
                        pad_, new QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k"));
                    nextKey += KEY_EVERY;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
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

    std::vector<Steady::time_point> presses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return presses_;
    }
    std::vector<Steady::time_point> typingHeard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return typing_;
    }

  private:
    void Send(const QByteArray& bytes) {
        send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0);
    }
    // Notes when each "Typing" status of the station arrives.
    void Hear() {
        char buffer[1024];
        while (!stopping_) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n != wire::RECORD_SIZE)
                continue;
            const wire::Datagram d{QByteArray(buffer, static_cast<int>(n))};
            if (d.code() == 3 && d.timed() && d.text() == "Typing" && d.callsign() == stationCall_) {
                std::lock_guard<std::mutex> lock(mutex_);
                typing_.push_back(Steady::now());
            }
        }
    }

    QWidget* pad_;
    std::string stationCall_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> keysStopped_{false};
    std::atomic<bool> burstSent_{false};
    std::thread worker_;
    std::thread hearer_;
    std::mutex mutex_;
    std::vector<Steady::time_point> presses_;
    std::vector<Steady::time_point> typing_;
};

TEST(ReceiveBurstTest, EveryKeyInThePadSendsTypingWithinASecondWhileABurstIsShown) {
    ReflectorProgram reflector;
    ASSERT_NE(reflector.port(), 0) << "the reflector did not start";
    LinkedStation b;
    b.StartLinked("BB2BB");
    b.pad->UDPConn->sePort->setValue(reflector.port());
    b.pad->SettingsForm->tbBreakIn->setValue(300);
    b.Connect();
    ASSERT_TRUE(b.pad->Connected);
    b.FocusPad();

    BurstPeer peer(reflector.port(), static_cast<std::uint16_t>(b.pad->UDPConn->sbChannel->value()),
                   b.pad->MorsePad, "BB2BB");
    ASSERT_TRUE(peer.ok());
    QInputDevice::primaryKeyboard(); // made here, so the helper's key events do not make it
    peer.Start();

    // The station runs its keying loop until the burst was sent and everything that arrived is
    // shown or drained, and no record came for a while (a datagram the loopback dropped is not
    // waited for).
    const auto deadline = Steady::now() + std::chrono::seconds(150);
    auto lastChange = Steady::now();
    std::uint32_t lastAdded = b.pad->LCwData.Add;
    while (Steady::now() < deadline) {
        const bool waiting = cw::CurrentCwReady(b.pad->LCwData);
        b.pad->Loop.Pass();
        b.waits.clear();
        b.clock.clearSleeps();
        if (waiting || b.pad->LCwData.Add != lastAdded || cw::CurrentCwReady(b.pad->LCwData)) {
            lastAdded = b.pad->LCwData.Add;
            lastChange = Steady::now();
        }
        if (peer.BurstSent() && Steady::now() - lastChange > std::chrono::milliseconds(1500))
            break;
    }
    const auto drained = Steady::now();
    peer.StopKeys();
    // The last keys get their time to answer.
    while (Steady::now() < drained + ANSWER_WITHIN + std::chrono::milliseconds(200))
        b.pad->Loop.Pass();
    peer.Stop();
    ASSERT_LT(drained, deadline) << "the burst was not shown in time";

    const QString shown = b.PadText().remove('\n');
    int records = 0;
    for (int i = 0; i < BURST_RECORDS; ++i)
        records += shown.contains(QString::fromLatin1(PastedText(i).substr(0, 8)));
    EXPECT_GT(records, BURST_RECORDS / 2) << "most of the burst arrived and was shown";

    const auto presses = peer.presses();
    const auto typing = peer.typingHeard();
    ASSERT_GE(presses.size(), 4u) << "keys were pressed all through the burst";
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const auto answer = std::lower_bound(typing.begin(), typing.end(), presses[i]);
        ASSERT_NE(answer, typing.end()) << "key " << i << " of " << presses.size() << " got no answer";
        EXPECT_LE(*answer - presses[i], ANSWER_WITHIN)
            << "key " << i << " of " << presses.size() << " answered after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(*answer - presses[i]).count() << " ms";
    }
}

} // namespace
