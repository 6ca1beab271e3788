// Playback of received keying with a fake clock and the recording wave device: durations
// scaled by the incoming speed, text sounded as Morse, the silent drain, and the Stop button.
#include "link_fixture.h"
#include "pad_fixture.h"

#include "station/engine/ring.h"

#include <QCheckBox>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <initializer_list>

using namespace pad_testing;

namespace {

cw::TCwData Record(const char* call, std::initializer_list<std::int32_t> morse, const char* text,
                   std::int32_t colour = cw::LITE_ON) {
    cw::TCwData r{};
    cw::writeZText(r.Callsign, call);
    int i = 0;
    for (std::int32_t v : morse) r.Morse[i++] = v;
    r.MorseIdx = i;
    cw::writeZText(r.MorseText, text);
    r.Colour = colour;
    return r;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
        s.StartLoop();
        s.pad->Status->RebuildTone = false;
    }
    void Receive(const cw::TCwData& r) {
        cw::AddCwData(s.pad->LCwData, r);
        s.pad->IncProgress(1);
        s.pad->InitProgress(0, s.pad->GetProgressLevel());
        s.pad->StopPlay = false;
    }
    // Plays what the ring holds; returns the milliseconds it took on the station clock.
    std::uint32_t Play() {
        const std::uint32_t before = s.clock.now();
        s.pad->IncomingSignal(s.pad->LCwData);
        return s.clock.now() - before;
    }
    cw::TSettingsForm& settings() { return *s.pad->SettingsForm; }

    PadStation s;
};

struct SpeedCase {
    int speed;
    std::uint32_t markSamples;
    std::uint32_t elapsedMs;  // scaled space, the mark's wait (to the reading past its end), 5 ms
};

class PlaybackSpeedTest : public PlaybackTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PlaybackSpeedTest, TimingsAreScaledByTheIncomingSpeed) {
    settings().tbRxSpeed->setValue(GetParam().speed);
    Receive(Record("W1AW", {-61, 60}, ""));
    EXPECT_EQ(Play(), GetParam().elapsedMs);
    ASSERT_EQ(s.wave.writes.size(), 1u);
    EXPECT_EQ(s.wave.writes[0].bufferLength, 2 * GetParam().markSamples);
    EXPECT_EQ(s.wave.writes[0].loops, 1u);
}

// 100 %: 61 + (60 + 1) + 5; 150 %: Round(91.5) = 92, mark 90 waits 91; 50 %: Round(30.5) = 30,
// mark 30 waits 31.
INSTANTIATE_TEST_SUITE_P(Speeds, PlaybackSpeedTest,
                         ::testing::Values(SpeedCase{100, 662, 127}, SpeedCase{150, 992, 188},
                                           SpeedCase{50, 331, 66}));

TEST_F(PlaybackTest, TheLeadingSpaceIsCutToOneSecondBeforeScaling) {
    Receive(Record("W1AW", {-5000, 60}, ""));
    EXPECT_EQ(Play(), 1000u + 61 + 5);
    settings().tbRxSpeed->setValue(150);
    Receive(Record("W1AW", {-5000, 60}, ""));
    EXPECT_EQ(Play(), 1500u + 91 + 5);
}

TEST_F(PlaybackTest, EveryMarkAndSpaceIsCutToOneSecondBeforeScaling) {
    Receive(Record("W1AW", {-10, 20000, -20000, 60}, ""));
    EXPECT_EQ(Play(), 10u + 1001 + 1000 + 61 + 5);
    ASSERT_EQ(s.wave.writes.size(), 2u);
    EXPECT_EQ(s.wave.writes[0].bufferLength, 2u * 11025);

    settings().tbRxSpeed->setValue(50);
    Receive(Record("W1AW", {-10, -60000, 60000}, ""));
    EXPECT_EQ(Play(), 5u + 500 + 501 + 5);
}

// Stop and a close request end the wait of a mark or space at once, not at the next record.
TEST_F(PlaybackTest, StopAndCloseEndALongWaitAtOnce) {
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Stop", [this] { s.pad->bStopPlay->click(); }},
        {"a close request", [this] { s.pad->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receive(Record("W1AW", {-10, 1000, -1000, 1000}, ""));
        Receive(Record("W1AW", {-10, 1000}, ""));
        const std::uint32_t start = s.clock.now();
        s.clock.onSleep = [&](unsigned) {
            if (s.clock.now() - start == 100)
                c.act();
        };
        EXPECT_LE(Play(), 110u);
        s.clock.onSleep = nullptr;
        EXPECT_EQ(s.pad->RxBacklog, 0);
        EXPECT_FALSE(cw::CurrentCwReady(s.pad->LCwData)) << "the record behind is discarded";
        EXPECT_EQ(s.pad->Flasher->palette().color(QPalette::Window), QColor(Qt::black));
    }
}

TEST_F(PlaybackTest, AfterTheRingOverflowsTheBacklogCountsOnlyWhatWillStillPlay) {
    s.pad->StatData.BreakIn = false; // transmitting: everything waits
    for (int i = 0; i < 5000; ++i)
        Receive(Record("W1AW", {-10, 40}, "E"));
    EXPECT_EQ(s.pad->RxBacklog, 5000);
    Receive(Record("W1AW", {-10, 40}, "E")); // the ring overflows: none of the 5000 will play
    EXPECT_EQ(s.pad->RxBacklog, 0);
    Receive(Record("W1AW", {-10, 40}, "T"));
    EXPECT_EQ(s.pad->RxBacklog, 1);
    EXPECT_EQ(s.pad->pProgress->value(), 1);

    s.pad->StatData.BreakIn = true;
    Play();
    EXPECT_TRUE(s.PadText().endsWith("\tT"));
    EXPECT_EQ(s.pad->RxBacklog, 0);
}

TEST_F(PlaybackTest, TheLampTakesTheSendersColourWhileAMarkSounds) {
    std::vector<QColor> seen;
    s.clock.onSleep = [&](unsigned ms) {
        if (ms == 2) seen.push_back(s.pad->Flasher->palette().color(QPalette::Window));
    };
    Receive(Record("W1AW", {-10, 20}, "", cw::COLOUR_YELLOW));
    Play();
    s.clock.onSleep = nullptr;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), QColor(255, 255, 0));
    EXPECT_EQ(s.pad->Flasher->palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(PlaybackTest, ARecordIsShownUnderItsSendersHeaderAndItsTextFollowsItsSound) {
    settings().tbRxTone->setValue(500);
    Receive(Record("W1AW", {-100, 100}, "E"));
    Play();
    EXPECT_EQ(s.PadText(), "\n14:05  DE  W1AW:\tE");
    EXPECT_EQ(s.wave.writes.size(), 1u);
    EXPECT_EQ(s.pad->Pcm.Tone.TonePeriod, 22) << "sounded at the incoming pitch";
    EXPECT_TRUE(s.pad->Status->RebuildTone) << "the table goes back to the transmit pitch";
    EXPECT_EQ(s.pad->RxBacklog, 0);
    EXPECT_EQ(s.pad->pProgress->value(), 0);
}

TEST_F(PlaybackTest, TextOnlyRecordsAreSoundedCharacterByCharacter) {
    settings().cbIncomingText->setChecked(true);
    // The device finishes each element while the playback waits for it.
    s.clock.onSleep = [&](unsigned) {
        s.wave.finishAll();
        s.wave.deliverNotices();
    };
    Receive(Record("W1AW", {}, "CQ DE"));
    Play();
    s.clock.onSleep = nullptr;
    EXPECT_EQ(s.PadText(), "\n14:05  DE  W1AW:\tCQ DE") << "each character once, shown after its sound";
    // C and Q four elements each, D three, E one; the blank is silence.
    ASSERT_EQ(s.wave.writes.size(), 12u);
    EXPECT_EQ(s.wave.writes[0].bufferLength, 2u * 3308) << "a dah of 300 ms at 12 wpm";
    EXPECT_EQ(s.wave.writes[1].bufferLength, 2u * 1102) << "a dit of 100 ms";
}

TEST_F(PlaybackTest, TextOnlyRecordsWithoutSoundingAreShownAtOnce) {
    Receive(Record("W1AW", {}, "CQ DE"));
    EXPECT_EQ(Play(), 5u);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  W1AW:\tCQ DE");
    EXPECT_TRUE(s.wave.writes.empty());

    settings().rbAutoTranslation->setChecked(false);
    Receive(Record("K2XY", {}, "QRZ"));
    Play();
    EXPECT_TRUE(s.PadText().endsWith("  DE  K2XY:\t")) << "only the header";
}

TEST_F(PlaybackTest, WithoutLightAndSoundOnlyTheTextsAreShown) {
    settings().cbRxAudio->setChecked(false);
    settings().cbRxFlashingLight->setChecked(false);
    Receive(Record("W1AW", {-500, 300}, "T"));
    Receive(Record("W1AW", {-500, 100}, "E"));
    EXPECT_EQ(Play(), 10u) << "5 ms between records, nothing timed";
    EXPECT_TRUE(s.PadText().endsWith("\tTE"));
}

TEST_F(PlaybackTest, ARecordWithATimingListIsNeverSoundedAsText) {
    settings().cbIncomingText->setChecked(true);
    Receive(Record("W1AW", {-10}, "CQ"));
    EXPECT_EQ(Play(), 10u + 5);
    EXPECT_TRUE(s.wave.writes.empty());
    EXPECT_TRUE(s.PadText().endsWith("\tCQ"));
}

TEST_F(PlaybackTest, NothingPlaysWhileTheStationTransmits) {
    s.pad->StatData.BreakIn = false;
    Receive(Record("W1AW", {-100, 100}, "E"));
    Play();
    EXPECT_TRUE(s.PadText().isEmpty());
    EXPECT_TRUE(cw::CurrentCwReady(s.pad->LCwData));
    EXPECT_EQ(s.pad->RxBacklog, 1);
    EXPECT_TRUE(s.pad->Status->RebuildTone);
}

TEST_F(PlaybackTest, StopLetsTheCurrentRecordFinishAndDiscardsTheRest) {
    for (const char* t : {"A", "B", "C"}) Receive(Record("W1AW", {-20, 40}, t));
    s.clock.onSleep = [&](unsigned) { s.pad->bStopPlay->click(); };
    Play();
    s.clock.onSleep = nullptr;
    EXPECT_TRUE(s.PadText().endsWith("\tA"));
    EXPECT_EQ(s.pad->RxBacklog, 0);
    EXPECT_FALSE(cw::CurrentCwReady(s.pad->LCwData));

    Receive(Record("W1AW", {-20, 40}, "D"));  // an arriving record cancels the Stop
    Play();
    EXPECT_TRUE(s.PadText().endsWith("\tAD"));
}

TEST_F(PlaybackTest, TheDrainShowsTheQueuedTextsWithoutSound) {
    s.pad->MorsePad->setPlainText("X");
    Receive(Record("W1AW", {-100, 100}, "CQ AB"));
    Receive(Record("W1AW", {-100, 100}, "\b"));
    Receive(Record("W1AW", {-100, 100}, "\r"));
    Receive(Record("W1AW", {-100, 100}, "DE"));
    Receive(Record("W1AW", {-100, 100}, "HH"));
    Receive(Record("W1AW", {-100, 100}, "K"));
    s.pad->ClearBufferedSignals(s.pad->LCwData);
    // The erase word goes back to the blank before the word: the line end does not stop it.
    EXPECT_EQ(s.PadText(), "X\n14:05  DE  W1AW:\tCQ K");
    EXPECT_TRUE(s.wave.writes.empty());
    EXPECT_EQ(s.pad->RxBacklog, 0);
    EXPECT_TRUE(s.pad->Status->RebuildTone);
}

TEST_F(PlaybackTest, TheDrainStopsAtAnEraseWordOnAnEmptyPad) {
    s.pad->LastCallsign = "W1AW";  // a fresh header for the sender: none is written
    s.pad->LastActivity = s.now;
    Receive(Record("W1AW", {-100, 100}, "HH"));
    Receive(Record("W1AW", {-100, 100}, "K"));
    s.pad->ClearBufferedSignals(s.pad->LCwData);
    EXPECT_TRUE(s.PadText().isEmpty());
    EXPECT_TRUE(cw::CurrentCwReady(s.pad->LCwData)) << "the HH record and the rest wait for the playback";
    EXPECT_EQ(s.pad->RxBacklog, 2);
    EXPECT_FALSE(s.pad->Status->RebuildTone);
}

// The idle passes that poll the keyboard key stop only the key's own tone: the last element of a
// burst, still queued when the playback returns, plays out with its falling edge.
TEST_F(PlaybackTest, TheLastReceivedElementPlaysOutWhileTheIdleKeyIsPolled) {
    s.FocusPad();
    ASSERT_TRUE(s.pad->PadKeyFocused());
    ASSERT_EQ(s.pad->AudioMethod, cw::RESET_AUDIO);
    Receive(Record("W1AW", {-300, 100}, "E"));
    s.PassUntil(s.clock.now() + 500);
    ASSERT_EQ(s.wave.writes.size(), 1u);
    EXPECT_EQ(s.wave.resetCalls, 0);
    EXPECT_EQ(s.wave.queued.size(), 1u) << "the received dit still plays";

    s.wave.finishAll();
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    s.downArrow.down = false;
    s.pad->Loop.Pass();
    EXPECT_EQ(s.wave.resetCalls, 1) << "the key's own tone still stops at its key-up";
    EXPECT_TRUE(s.wave.queued.empty());
}

TEST_F(PlaybackTest, TheKeyingLoopPlaysTheRingAtTheEndOfAPass) {
    Receive(Record("W1AW", {-20, 40}, "E"));
    s.pad->Loop.Pass();
    EXPECT_TRUE(s.PadText().endsWith("\tE"));
    EXPECT_FALSE(s.pad->UDPConn->IncomingBusy);
}

// The user types while a peer's keyed record sounds (typing ends the sound at once): the peer's
// text still stands under the peer's header, and the user's next key gets a header of its own.
TEST(PlaybackHeaderTest, APeersTextStandsUnderItsHeaderWhenTheUserTypesDuringItsSound) {
    link_testing::LinkedStation s;
    s.StartLinked("AA1AA");
    s.Connect();
    s.FocusPad();
    cw::AddCwData(s.pad->LCwData, Record("PEERX", {-10, 300}, "PEERTEXT"));
    bool typed = false;
    s.clock.onSleep = [&](unsigned) {
        if (!typed && !s.wave.writes.empty()) {
            typed = true;
            QTest::keyClick(s.pad->MorsePad, Qt::Key_K);
        }
    };
    s.pad->IncomingSignal(s.pad->LCwData);
    s.clock.onSleep = nullptr;
    ASSERT_TRUE(typed) << "the key came while the mark sounded";
    QTest::keyClick(s.pad->MorsePad, Qt::Key_M);
    EXPECT_EQ(s.PadText().toStdString(), "\n14:05  DE  PEERX:\t"
                           "\n14:05  DE  AA1AA:\tk"
                           "\n14:05  DE  PEERX:\tPEERTEXT"
                           "\n14:05  DE  AA1AA:\tm");
}

// The drain lets events run between records: a key typed meanwhile stands under its own header,
// the records after it under their sender's again, and the station goes on transmitting until
// the break-in timeout after that key.
TEST(PlaybackHeaderTest, AKeyTypedDuringTheDrainKeepsTheStationTransmitting) {
    link_testing::LinkedStation s;
    s.StartLinked("AA1AA");
    s.Connect();
    s.FocusPad();
    s.pad->StatData.BreakIn = false; // the user transmitted: the records wait for the drain
    for (const char* text : {"AB", "CD"})
        cw::AddCwData(s.pad->LCwData, Record("PEERX", {-10, 40}, text));
    s.peer.TakeAll();
    bool typed = false;
    s.clock.onSleep = [&](unsigned) {
        if (!typed) {
            typed = true;
            QTest::keyClick(s.pad->MorsePad, Qt::Key_K);
        }
    };
    s.pad->Button1Click();
    s.clock.onSleep = nullptr;
    EXPECT_EQ(s.PadText().toStdString(), "\n14:05  DE  PEERX:\tAB"
                                         "\n14:05  DE  AA1AA:\tk"
                                         "\n14:05  DE  PEERX:\tCD");
    EXPECT_FALSE(s.pad->StatData.BreakIn) << "still transmitting";
    const auto statusSaid = [&](const std::string& text) {
        for (const auto& d : s.peer.TakeAll()) {
            if (d.timed() && d.text() == text)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(statusSaid("QRV"));

    s.pad->Button1Click(); // the break-in timeout after the key
    EXPECT_TRUE(s.pad->StatData.BreakIn);
    EXPECT_TRUE(statusSaid("QRV"));
}

}  // namespace
