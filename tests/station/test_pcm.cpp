// The sound output's buffers and writes, through the recording wave device fake and a fake clock.
#include "station/pcm.h"

#include "platform/fake_clock.h"
#include "platform/fake_wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using cw::FakeWaveOutDevice;
using cw::PcmUnit;

// A header with both loop flags is one loop over its own buffer.
constexpr std::uint32_t kLoopFlags = cw::WHDR_BEGINLOOP | cw::WHDR_ENDLOOP;
constexpr int kDeviceError = 1; // the device's general error

// Each test allocates both buffers and builds the table at pitch 1000 and volume 15, the rebuild
// defaults. UseBufferA is set, so the first write goes to A.
class PcmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pcm.InitWaveBuffers();
        cw::MakeTone(pcm.Tone, 1000, 15);
        pcm.UseBufferA = true;
    }
    // The open notice is delivered here, so the device counts as open before any write.
    void open() {
        ASSERT_EQ(pcm.OpenWaveOut(device, {}), 0);
        device.deliverNotices();
    }
    // The record is built from the fixture's flags, and a write clears them through it, as the
    // rebuild tests check.
    cw::ToneRebuild rebuild(std::uint16_t pitch = 1000, std::uint16_t volume = 15) {
        return {rebuildTone, rebuildTone2, pitch, volume};
    }

    PcmUnit pcm;
    FakeWaveOutDevice device;
    cw::FakeClock clock;
    bool rebuildTone = false;
    bool rebuildTone2 = false;
};

// 60 ms gives 661.5 samples, so the rate is 11025 samples a second and each buffer holds one
// second, zeroed. Both headers point at different buffers, with length 0 and one loop.
TEST_F(PcmTest, InitWaveBuffersSetsBothHeadersAsOneLoopOverTheirBuffer) {
    EXPECT_EQ(pcm.WaveOut(), nullptr);
    for (auto [header, samples] : {std::pair{&pcm.WaveHeaderA(), pcm.SampleBufferA()},
                                   std::pair{&pcm.WaveHeaderB(), pcm.SampleBufferB()}}) {
        EXPECT_EQ(header->lpData, samples.data());
        EXPECT_EQ(samples.size(), 11025u);
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](auto s) { return s == 0; }));
        EXPECT_EQ(header->dwFlags.load(), kLoopFlags);
        EXPECT_EQ(header->dwLoops, 1u);
        EXPECT_EQ(header->dwBufferLength, 0u);
    }
    EXPECT_NE(pcm.SampleBufferA().data(), pcm.SampleBufferB().data());
}

// The device's open result is passed straight back. On failure WaveOut stays null. On success
// WaveOut is set at once, but the opened notice waits for delivery.
TEST_F(PcmTest, OpenWaveOutReturnsTheDevicesResult) {
    device.openResult = cw::MMSYSERR_NODRIVER;
    bool opened = false;
    cw::WaveOutNotices notices;
    notices.opened = [&] { opened = true; };
    EXPECT_EQ(pcm.OpenWaveOut(device, notices), cw::MMSYSERR_NODRIVER);
    EXPECT_EQ(pcm.WaveOut(), nullptr);

    device.openResult = 0;
    EXPECT_EQ(pcm.OpenWaveOut(device, notices), 0);
    EXPECT_EQ(pcm.WaveOut(), &device);
    EXPECT_FALSE(opened); // open only once the notice arrives
    device.deliverNotices();
    EXPECT_TRUE(opened);
}

// Writes before any open return INVALHANDLE and reach no device.
TEST_F(PcmTest, WritesBeforeTheDeviceOpenedFailAsAnInvalidHandle) {
    EXPECT_EQ(pcm.WriteShapedElement(60), cw::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(pcm.WriteLoopedTone(rebuild()), cw::MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(device.writes.empty());
}

// Each shaped write flips UseBufferA, so the buffers alternate A, B, A. After finishAll the third
// write reuses A without a reset.
TEST_F(PcmTest, ShapedWritesAlternateBetweenAAndB) {
    open();
    ASSERT_EQ(pcm.WriteShapedElement(60), 0);
    EXPECT_FALSE(pcm.UseBufferA);
    EXPECT_EQ(&pcm.LastWrittenHeader(), &pcm.WaveHeaderA());
    ASSERT_EQ(pcm.WriteShapedElement(60), 0);
    EXPECT_EQ(&pcm.LastWrittenHeader(), &pcm.WaveHeaderB());
    device.finishAll();
    ASSERT_EQ(pcm.WriteShapedElement(60), 0);

    ASSERT_EQ(device.writes.size(), 3u);
    EXPECT_EQ(device.writes[0].header, &pcm.WaveHeaderA());
    EXPECT_EQ(device.writes[1].header, &pcm.WaveHeaderB());
    EXPECT_EQ(device.writes[2].header, &pcm.WaveHeaderA());
}

// 60 ms × 11025 / 1000 = 661.5 samples, rounded half to even to 662, at 2 bytes each. The buffer
// is played once with no loop flags, and header A is left queued.
TEST_F(PcmTest, AShapedWritePlaysOnceWithTheElementsLength) {
    open();
    ASSERT_EQ(pcm.WriteShapedElement(60), 0);
    const auto& w = device.writes.at(0);
    EXPECT_EQ(w.bufferLength, 2u * 662u); // 661.5 samples, the half to even
    EXPECT_EQ(w.loops, 1u);
    EXPECT_EQ(w.flags & kLoopFlags, 0u);
    EXPECT_TRUE(w.flags & cw::WHDR_PREPARED);
    EXPECT_EQ(std::vector<std::int16_t>(w.samples.begin(), w.samples.begin() + 7),
              (std::vector<std::int16_t>{0, 25, 85, 139, 141, 66, -79}));
    EXPECT_TRUE(pcm.WaveHeaderA().dwFlags.load() & cw::WHDR_INQUEUE);
}

struct ElementCase {
    std::int64_t ms;
    std::uint32_t samples;
};

class ShapedClampTest : public PcmTest, public ::testing::WithParamInterface<ElementCase> {};

// 10 ms gives 110.25 samples and is raised to 200. 19 ms gives 209.475, so 209. 1000 ms or more is
// cut to the 11025-sample buffer, and even 4e12 ms only reaches that cap.
TEST_P(ShapedClampTest, ElementLengthIsClampedTo200To11025Samples) {
    open();
    ASSERT_EQ(pcm.WriteShapedElement(GetParam().ms), 0);
    EXPECT_EQ(device.writes.at(0).bufferLength, 2 * GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Durations, ShapedClampTest,
                         ::testing::Values(ElementCase{10, 200}, ElementCase{0, 200}, ElementCase{19, 209},
                                           ElementCase{1000, 11025}, ElementCase{2000, 11025},
                                           ElementCase{4'000'000'000'000LL, 11025}));

// Volume 0 builds an all-zero table. The write copies it unchanged despite the set rebuild flag.
TEST_F(PcmTest, ShapedWriteUsesTheTableAsItStands) {
    open();
    rebuildTone = true; // a shaped write never looks at the flags
    cw::MakeTone(pcm.Tone, 1000, 0);
    ASSERT_EQ(pcm.WriteShapedElement(100), 0);
    const auto& s = device.writes.at(0).samples;
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](auto v) { return v == 0; }));
}

// At pitch 1000 a period is 11 samples, so ten periods are 110 samples. 110 × 300000 loops =
// 33,000,000 samples; at 11025 a second that is about 2993 s, roughly fifty minutes.
TEST_F(PcmTest, TheLoopedToneRepeatsTenPeriodsForAboutFiftyMinutes) {
    open();
    ASSERT_EQ(pcm.WriteLoopedTone(rebuild()), 0);
    const auto& w = device.writes.at(0);
    EXPECT_EQ(w.header, &pcm.WaveHeaderA());
    EXPECT_EQ(w.bufferLength, 2u * 110u);
    EXPECT_EQ(w.loops, 300000u);
    EXPECT_EQ(w.flags & kLoopFlags, kLoopFlags);
    for (std::size_t j = 0; j < w.samples.size(); ++j)
        ASSERT_EQ(w.samples[j], pcm.Tone.ToneBuffer[j % 11]) << j;
    EXPECT_FALSE(pcm.UseBufferA);
}

TEST_F(PcmTest, TheLoopedToneRebuildsFirstAndLoopsOnWholePeriodsOfTheNewTone) {
    open();
    rebuildTone = true;
    ASSERT_EQ(pcm.WriteLoopedTone(rebuild(750, 100)), 0);
    EXPECT_FALSE(rebuildTone);
    EXPECT_EQ(pcm.Tone.TonePeriod, 15);
    const auto& w = device.writes.at(0);
    EXPECT_EQ(w.bufferLength, 2u * 150u);
    EXPECT_EQ(w.samples[149], pcm.Tone.ToneBuffer[14]);
}

// A failed looped write flips A to B, and a failed shaped write flips back to A.
TEST_F(PcmTest, AFailedWriteIsReturnedAndStillFlipsTheBuffer) {
    open();
    device.writeResult = kDeviceError;
    EXPECT_EQ(pcm.WriteLoopedTone(rebuild()), kDeviceError);
    EXPECT_FALSE(pcm.UseBufferA);
    EXPECT_EQ(pcm.WriteShapedElement(50), kDeviceError);
    EXPECT_TRUE(pcm.UseBufferA);
}

// Elements faster than the device plays them: a buffer still queued is stopped (the device is
// reset) and written again, never a failed write.
TEST_F(PcmTest, WritingAQueuedBufferAgainResetsTheDeviceFirst) {
    // A takes the shaped write and B the looped one. The third write finds A still queued and
    // resets the device once. That reset also stopped B, so the fourth write needs none. Four
    // writes were made, and two buffers stay queued.
    open();
    ASSERT_EQ(pcm.WriteShapedElement(60), 0);
    ASSERT_EQ(pcm.WriteLoopedTone(rebuild()), 0);
    EXPECT_EQ(device.resetCalls, 0);
    EXPECT_EQ(pcm.WriteShapedElement(60), 0);
    EXPECT_EQ(device.resetCalls, 1);
    EXPECT_EQ(pcm.WriteLoopedTone(rebuild()), 0) << "B was stopped by the same reset";
    EXPECT_EQ(device.resetCalls, 1);
    EXPECT_EQ(device.writes.size(), 4u);
    EXPECT_EQ(device.queued.size(), 2u);
}

// run polls with the fixture's fake clock and default rebuild record.
class CanLoopAudioTest : public PcmTest {
  protected:
    int run() { return pcm.CanLoopAudio(clock, rebuild()); }
};

// The 11-sample period less one gives 10 samples, looped 10000 times, then the loop is broken
// once. The fake finishes on that break, so one poll is counted, and UseBufferA is not flipped.
TEST_F(CanLoopAudioTest, PlaysOneSampleShortOfAPeriodAsALoopAndBreaksIt) {
    open();
    device.finishOnBreakLoop = true;
    EXPECT_EQ(run(), 1);
    const auto& w = device.writes.at(0);
    EXPECT_EQ(w.header, &pcm.WaveHeaderA());
    EXPECT_EQ(w.bufferLength, 2u * 10u);
    EXPECT_EQ(w.loops, 10000u);
    EXPECT_EQ(w.flags & kLoopFlags, kLoopFlags);
    EXPECT_EQ(device.breakLoopCalls, 1);
    EXPECT_TRUE(pcm.UseBufferA); // left alone
}

// Each poll sleeps 1 ms. The device finishes during the fourth sleep, so 4 is returned.
TEST_F(CanLoopAudioTest, CountsOneMillisecondPollsUntilTheDeviceIsDone) {
    open();
    clock.onSleep = [this](unsigned) {
        if (clock.sleeps().size() == 4)
            device.finishNext();
    };
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(clock.sleeps(), std::vector<unsigned>(4, 1));
}

// A device that never finishes is polled 151 times, then given up on, with the loop still broken
// once.
TEST_F(CanLoopAudioTest, GivesUpAfter151PollsWhenTheDeviceNeverFinishes) {
    open();
    EXPECT_EQ(run(), 151);
    EXPECT_EQ(clock.sleeps().size(), 151u);
    EXPECT_EQ(device.breakLoopCalls, 1);
}

// After a failed write there is no loop to break, yet all 151 polls are still counted.
TEST_F(CanLoopAudioTest, AFailedWriteSkipsTheBreak) {
    open();
    device.writeResult = kDeviceError;
    EXPECT_EQ(run(), 151);
    EXPECT_EQ(device.breakLoopCalls, 0);
}

TEST_F(CanLoopAudioTest, WithoutAnOpenDeviceNothingIsWritten) {
    EXPECT_EQ(run(), 151);
    EXPECT_TRUE(device.writes.empty());
}

// rebuildTone2, not rebuildTone, drives this rebuild. 11025 / 1500 = 7.35 gives a period of 7, so
// 6 samples are written and the flag is cleared.
TEST_F(CanLoopAudioTest, RebuildsAFlaggedTableBeforeItCopies) {
    open();
    device.finishOnBreakLoop = true;
    rebuildTone2 = true;
    EXPECT_EQ(pcm.CanLoopAudio(clock, rebuild(1500, 15)), 1);
    EXPECT_EQ(pcm.Tone.TonePeriod, 7);
    EXPECT_EQ(device.writes.at(0).bufferLength, 2u * 6u);
    EXPECT_FALSE(rebuildTone2);
}

// Release before any allocation, and a second release in a row, leave BuffersAllocated false and
// both data pointers null.
TEST(PcmRelease, IsSafeWhenNothingWasAllocatedAndWhenRepeated) {
    PcmUnit pcm;
    pcm.ReleaseWaveBuffers();
    EXPECT_FALSE(pcm.BuffersAllocated());
    pcm.InitWaveBuffers();
    EXPECT_TRUE(pcm.BuffersAllocated());
    pcm.ReleaseWaveBuffers();
    pcm.ReleaseWaveBuffers();
    EXPECT_FALSE(pcm.BuffersAllocated());
    EXPECT_EQ(pcm.WaveHeaderA().lpData, nullptr);
    EXPECT_EQ(pcm.WaveHeaderB().lpData, nullptr);
}

// The open works without buffers, but the writes return NOMEM and CanLoopAudio uses up its 151
// polls without writing anything.
TEST(PcmRelease, WritesWithoutBuffersWriteNothing) {
    PcmUnit pcm;
    FakeWaveOutDevice device;
    cw::FakeClock clock;
    ASSERT_EQ(pcm.OpenWaveOut(device, {}), 0);
    bool a = false, b = false;
    EXPECT_EQ(pcm.WriteShapedElement(60), cw::MMSYSERR_NOMEM);
    EXPECT_EQ(pcm.WriteLoopedTone({a, b, 1000, 15}), cw::MMSYSERR_NOMEM);
    EXPECT_EQ(pcm.CanLoopAudio(clock, {a, b, 1000, 15}), 151);
    EXPECT_TRUE(device.writes.empty());
}

} // namespace
