// A peer's long burst of text records through the real stand-in reflector: the receiving
// station's pad answers every key with its "Typing" status all the while the burst is shown,
// played or drained. A helper thread plays the peer on plain sockets (it joins the channel, sends
// the burst, and hears what the reflector relays back) and presses keys in the pad by posting
// them, so both are timed on the wall clock, whatever the window thread is doing.
#include "burst_peer.h"
#include "link_fixture.h"
#include "reflector_program.h"

#include "station/engine/ring.h"

#include <QInputDevice>
#include <QSlider>
#include <QTextDocument>

#include <algorithm>
#include <chrono>

using namespace link_testing;
using burst::BurstPeer;
using burst::PastedText;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int BURST_RECORDS = 1600;
constexpr auto KEY_EVERY = std::chrono::milliseconds(250);
constexpr auto ANSWER_WITHIN = std::chrono::milliseconds(1000);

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
                   b.pad->MorsePad, "BB2BB", BURST_RECORDS, KEY_EVERY);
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

    const auto presses = peer.Presses();
    const auto typing = peer.Answers();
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
