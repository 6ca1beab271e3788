// The station's SDL wave device on a real sound server: a private PulseAudio server with a null
// sink, started by scripts/pulse_bench.sh, whose monitor the test records. It checks that what
// the device plays is heard there as one tone, as long as the time between its write and its reset,
// and that the device then closes. A functional check on a loaded machine, not a timing test: the
// length may be off by a generous margin. Run alone it skips, having no server to play on.
#include "bench/sound_recording.h"
#include "platform/clock.h"
#include "platform/sdl_wave_out.h"

#include "qt_app.h"

#include <SDL.h>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace cw {
namespace {

constexpr std::int64_t kToneNs = 300'000'000;
constexpr std::int64_t kLengthMarginNs = 60'000'000;
constexpr int kWaitMs = 5000;
constexpr int kPeriod = 11;                // about 1000 Hz at 11025 samples per second
constexpr int kPassSamples = 10 * kPeriod; // ten periods, as the straight key's sidetone loops

std::vector<std::int16_t> TonePass() {
    std::vector<std::int16_t> samples(kPassSamples);
    for (int i = 0; i < kPassSamples; ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(std::sin(i * 2 * M_PI / kPeriod) * 8000));
    return samples;
}

TEST(PulseSound, ALoopedToneResetAfter300MsIsHeardAsOneToneOfThatLengthAndTheDeviceCloses) {
    if (std::getenv("PULSE_BENCH_SERVER_LOG") == nullptr)
        GTEST_SKIP() << "no private sound server: run through scripts/pulse_bench.sh";
    TestApp<QCoreApplication>();

    sound_recording::Recorder monitor(true);
    ASSERT_TRUE(monitor.start()) << "the sound server's monitor cannot be recorded";
    SteadyClock clock;
    SdlWaveOutDevice device(clock);
    bool opened = false;
    bool closed = false;
    int doneNotices = 0;
    WaveOutNotices notices;
    notices.opened = [&] { opened = true; };
    notices.done = [&](WaveHeader*) { ++doneNotices; };
    notices.closed = [&] { closed = true; };
    ASSERT_EQ(device.open(notices), MMSYSERR_NOERROR) << device.openFailure();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, kWaitMs));
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "pulseaudio");
    QTest::qWait(300); // the stream is running before the tone

    std::vector<std::int16_t> pass = TonePass();
    WaveHeader tone;
    tone.lpData = pass.data();
    tone.dwBufferLength = static_cast<std::uint32_t>(2 * pass.size());
    tone.dwLoops = 1000; // ten seconds: only the reset ends it
    tone.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    ASSERT_EQ(device.prepareHeader(&tone), MMSYSERR_NOERROR);
    const std::int64_t writtenNs = clock.nowNs();
    ASSERT_EQ(device.write(&tone), MMSYSERR_NOERROR);
    while (clock.nowNs() - writtenNs < kToneNs)
        QTest::qWait(1);
    const std::int64_t resetNs = clock.nowNs();
    ASSERT_EQ(device.reset(), MMSYSERR_NOERROR);
    EXPECT_TRUE(tone.dwFlags & WHDR_DONE);
    QTest::qWait(400); // the end of the tone reaches the monitor

    ASSERT_EQ(device.close(), MMSYSERR_NOERROR);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, kWaitMs)) << "no closed notice";
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(doneNotices, 1);

    const sound_recording::Sound heard = monitor.stop(0);
    const std::vector<sound_recording::Burst> tones = sound_recording::Bursts(heard);
    ASSERT_EQ(tones.size(), 1u) << "tones heard on the monitor (silences of 30 ms and more part them)";
    const std::int64_t keyedNs = resetNs - writtenNs;
    const std::int64_t heardNs = tones.front().endNs - tones.front().startNs;
    EXPECT_NEAR(static_cast<double>(heardNs) / 1e6, static_cast<double>(keyedNs) / 1e6,
                static_cast<double>(kLengthMarginNs) / 1e6)
        << "tone length on the monitor against write to reset, in ms";
}

} // namespace
} // namespace cw
