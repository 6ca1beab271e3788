// The SDL wave device against SDL's disk driver: what is written is read back from the file the
// driver plays into. The device stamps its writes and callbacks with the real clock, or, where
// the test is about timing, with a clock that keeps the disk driver's buffers in perfect time.
#include "platform/sdl_wave_out.h"

#include "platform/clock.h"

#include "qt_app.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace cw {
namespace {

constexpr std::uint32_t kLooped = WHDR_BEGINLOOP | WHDR_ENDLOOP;
constexpr int kPeriod = 11;                // a 1000 Hz tone at 11025 samples per second
constexpr int kPassSamples = 10 * kPeriod; // ten periods, as the straight key's sidetone loops
constexpr int kWaitMs = 5000;

std::vector<std::int16_t> tonePass() {
    std::vector<std::int16_t> samples(kPassSamples);
    for (int i = 0; i < kPassSamples; ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(std::sin(i * 2 * M_PI / kPeriod) * 4669.2975));
    return samples;
}

struct Buffer {
    std::vector<std::int16_t> samples;
    WaveHeader header;

    Buffer(std::vector<std::int16_t> s, std::uint32_t flags, std::uint32_t loops) : samples(std::move(s)) {
        header.lpData = samples.data();
        header.dwBufferLength = static_cast<std::uint32_t>(2 * samples.size());
        header.dwLoops = loops;
        header.dwFlags = flags;
    }
};

// The clock of a sound card that keeps perfect time: each audio callback begins exactly one device
// buffer after the one before, and a write on the window thread is made `phaseNs` after the last
// callback began. The device reads it for a write while holding its device lock, so no callback
// begins between that reading and the write. nowNs() may be called from any thread.
// With `burst` above one it is a sound server that asks for that many buffers at once: the
// callbacks of a burst all begin together, bursts `burst` buffers apart. With `stallNs`, the
// stream stalls once before callback `stallAt`: that callback and every later one come that late
// (or, with a negative `stallNs`, that much earlier).
class StreamClock final : public Clock {
  public:
    std::uint32_t now() override {
        return static_cast<std::uint32_t>(callbackTime(callbacks_.load()) / 1'000'000);
    }
    std::int64_t nowNs() override {
        if (std::this_thread::get_id() != windowThread_)
            return callbackTime(++callbacks_); // a callback begins
        writeTimes.push_back(callbackTime(callbacks_.load()) + phaseNs);
        return writeTimes.back();
    }
    void sleep(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    static std::int64_t periodNs() { return std::int64_t{audioDeviceFrames()} * 1'000'000'000 / kWaveSampleRate; }
    std::int64_t callbacks() const { return callbacks_.load(); }

    std::int64_t phaseNs = 0;             // window thread
    std::vector<std::int64_t> writeTimes; // window thread: what each write was stamped with
    // Set before the device opens.
    std::int64_t burst = 1;
    std::int64_t stallAt = std::numeric_limits<std::int64_t>::max();
    std::int64_t stallNs = 0;

  private:
    std::int64_t callbackTime(std::int64_t callback) const {
        const std::int64_t due = (callback + burst - 1) / burst * burst;
        return due * audioDeviceFrames() * 1'000'000'000 / kWaveSampleRate + (callback >= stallAt ? stallNs : 0);
    }

    const std::thread::id windowThread_ = std::this_thread::get_id();
    std::atomic<std::int64_t> callbacks_{0};
};

template <class DeviceClock>
class SdlWaveOutFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApp<QCoreApplication>();
        ASSERT_TRUE(dir.isValid());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", qPrintable(outputPath()), 1);
        notices.opened = [this] { events.push_back("opened"); };
        notices.done = [this](WaveHeader* h) {
            done.push_back(h);
            events.push_back("done");
            doneOnWindowThread =
                doneOnWindowThread && QThread::currentThread() == TestApp<QCoreApplication>().thread();
        };
        notices.closed = [this] { events.push_back("closed"); };
    }

    void TearDown() override { unsetenv("SDL_DISKAUDIOFILE"); }

    QString outputPath() const { return dir.filePath("played.raw"); }

    void openDevice() {
        ASSERT_EQ(device.open(notices), MMSYSERR_NOERROR);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !events.empty(); }, kWaitMs));
        ASSERT_EQ(events.front(), "opened");
    }

    int play(Buffer& buffer) {
        EXPECT_EQ(device.prepareHeader(&buffer.header), MMSYSERR_NOERROR);
        return device.write(&buffer.header);
    }

    bool waitForDone(std::size_t count) {
        return QTest::qWaitFor([&] { return done.size() >= count; }, kWaitMs);
    }

    // Closes the device (which joins SDL's audio thread) and returns every sample played.
    std::vector<std::int16_t> closeAndReadPlayed() {
        EXPECT_EQ(device.close(), MMSYSERR_NOERROR);
        QFile file(outputPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    QTemporaryDir dir;
    DeviceClock clock;
    SdlWaveOutDevice device{clock};
    WaveOutNotices notices;
    std::vector<std::string> events;
    std::vector<WaveHeader*> done;
    bool doneOnWindowThread = true;
};

class SdlWaveOutTest : public SdlWaveOutFixture<SteadyClock> {};
class SdlWaveOutTimingTest : public SdlWaveOutFixture<StreamClock> {};

std::size_t firstIndexOf(const std::vector<std::int16_t>& samples, std::int16_t value, std::size_t from = 0) {
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (samples[i] == value)
            return i;
    }
    return samples.size();
}

bool allZeroFrom(const std::vector<std::int16_t>& samples, std::size_t from) {
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (samples[i] != 0)
            return false;
    }
    return true;
}

TEST_F(SdlWaveOutTest, LoopedToneReachesTheDeviceWithItsPeriodAndPassCount) {
    openDevice();
    const auto pass = tonePass();
    Buffer tone(pass, kLooped, 20);
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForDone(1));
    const auto played = closeAndReadPlayed();

    // Silence, then exactly twenty passes of the tone, then silence again. Sample 0 of the tone
    // is 0 itself, so the tone starts one before its first non-zero sample.
    const std::size_t start = firstIndexOf(played, pass[1]) - 1;
    ASSERT_LT(start + 20 * kPassSamples, played.size());
    for (std::size_t i = 0; i < 20 * kPassSamples; ++i)
        ASSERT_EQ(played[start + i], pass[i % kPeriod]) << "sample " << i;
    EXPECT_TRUE(allZeroFrom(played, start + 20 * kPassSamples));
}

TEST_F(SdlWaveOutTest, AnOpenDeviceLeavesTheStopSignalsToTheProgram) {
    openDevice();
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

TEST_F(SdlWaveOutTest, SinglePassPlaysOnceSetsDoneFromTheAudioThreadAndNotifiesTheWindowThread) {
    openDevice();
    Buffer once(std::vector<std::int16_t>(300, 1234), 0, 0);
    ASSERT_EQ(play(once), MMSYSERR_NOERROR);
    EXPECT_TRUE(once.header.dwFlags & WHDR_INQUEUE);

    // Polled without letting any event run, as the loop-method probe does.
    int polls = 0;
    while (!(once.header.dwFlags & WHDR_DONE) && polls++ < kWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(once.header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(once.header.dwFlags & WHDR_INQUEUE);
    EXPECT_TRUE(done.empty()) << "a notice ran while no event was dispatched";

    ASSERT_TRUE(waitForDone(1));
    EXPECT_EQ(done, std::vector<WaveHeader*>{&once.header});
    EXPECT_TRUE(doneOnWindowThread);
    EXPECT_EQ(device.unprepareHeader(&once.header), MMSYSERR_NOERROR);
    EXPECT_FALSE(once.header.dwFlags & WHDR_PREPARED);

    const auto played = closeAndReadPlayed();
    const std::size_t start = firstIndexOf(played, 1234);
    ASSERT_LT(start + 300, played.size());
    for (std::size_t i = start; i < start + 300; ++i)
        ASSERT_EQ(played[i], 1234);
    EXPECT_TRUE(allZeroFrom(played, start + 300));
}

TEST_F(SdlWaveOutTest, BreakLoopEndsTheLoopAtTheEndOfAPass) {
    openDevice();
    const auto pass = tonePass();
    Buffer lead(std::vector<std::int16_t>(500, 777), 0, 0);
    Buffer tone(pass, kLooped, 300000);
    ASSERT_EQ(play(lead), MMSYSERR_NOERROR);
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForDone(1)); // the lead buffer is done, the loop has begun
    ASSERT_EQ(device.breakLoop(), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForDone(2));
    EXPECT_EQ(done, (std::vector<WaveHeader*>{&lead.header, &tone.header}));
    const auto played = closeAndReadPlayed();

    // The loop follows the lead buffer without a gap and stops after a whole number of passes.
    const std::size_t toneStart = firstIndexOf(played, 777) + 500;
    std::size_t end = played.size();
    while (end > toneStart && played[end - 1] == 0)
        --end;
    const std::size_t toneSamples = end - toneStart; // a period starts at 0 and ends non-zero
    ASSERT_GE(toneSamples, static_cast<std::size_t>(kPassSamples));
    EXPECT_EQ(toneSamples % kPassSamples, 0u);
    for (std::size_t i = 0; i < toneSamples; ++i)
        ASSERT_EQ(played[toneStart + i], pass[i % kPeriod]) << "sample " << i;
}

// At 100 Hz one pass of the sidetone's ten periods lasts 100 ms, longer than a fast element: a
// key-down's tone is queued behind the last one while that still finishes its pass. The next
// key-up must end the loop of the new tone as well, or it sounds on after the key is up.
TEST_F(SdlWaveOutTest, ABreakEndsTheLoopOfAToneQueuedBehindOneFinishingItsPass) {
    openDevice();
    constexpr int kLowPass = 1100;
    std::vector<std::int16_t> first(kLowPass), second(kLowPass);
    for (int i = 0; i < kLowPass; ++i) {
        first[i] = static_cast<std::int16_t>(1000 + i);
        second[i] = static_cast<std::int16_t>(3000 + i);
    }
    Buffer a(first, kLooped, 300000);
    Buffer b(second, kLooped, 300000);
    ASSERT_EQ(play(a), MMSYSERR_NOERROR); // key-down
    ASSERT_EQ(device.breakLoop(), MMSYSERR_NOERROR); // key-up
    ASSERT_EQ(play(b), MMSYSERR_NOERROR); // key-down while a finishes its pass
    ASSERT_EQ(device.breakLoop(), MMSYSERR_NOERROR); // key-up
    ASSERT_TRUE(waitForDone(2)) << "a tone sounds on after its key-up";
    const auto played = closeAndReadPlayed();

    std::size_t ofFirst = 0, ofSecond = 0;
    for (const std::int16_t v : played) {
        ofFirst += v >= 1000 && v < 1000 + kLowPass;
        ofSecond += v >= 3000 && v < 3000 + kLowPass;
    }
    EXPECT_GE(ofFirst, static_cast<std::size_t>(kLowPass));
    EXPECT_EQ(ofFirst % kLowPass, 0u) << "the first tone ends on a whole pass";
    EXPECT_EQ(ofSecond, static_cast<std::size_t>(kLowPass)) << "the second plays the one pass it began";
}

// The loop-method probe breaks its loop right after writing it, before the device can have
// reached it: the loop still ends after whole passes, not after its 10000 (about 9 s).
TEST_F(SdlWaveOutTest, ALoopBrokenRightAfterItsWriteEndsSoonOnAWholePass) {
    openDevice();
    std::vector<std::int16_t> pass(10);
    for (int i = 0; i < 10; ++i)
        pass[i] = static_cast<std::int16_t>(100 + i);
    Buffer probe(pass, kLooped, 10000);
    ASSERT_EQ(play(probe), MMSYSERR_NOERROR);
    ASSERT_EQ(device.breakLoop(), MMSYSERR_NOERROR);

    int polls = 0;
    while (!(probe.header.dwFlags & WHDR_DONE) && polls++ < kWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(probe.header.dwFlags & WHDR_DONE);
    const auto played = closeAndReadPlayed();

    const std::size_t start = firstIndexOf(played, 100);
    std::size_t end = start;
    while (end < played.size() && played[end] != 0)
        ++end;
    const std::size_t samples = end - start;
    ASSERT_GE(samples, pass.size());
    EXPECT_EQ(samples % pass.size(), 0u);
    EXPECT_LT(samples, 100 * pass.size());
    EXPECT_TRUE(allZeroFrom(played, end));
}

// Two writes made a whole number of device buffers and a part of one apart sound that far apart,
// to the sample: each starts as far into a callback's output as it was made after the callback
// before, instead of at the start of the next buffer.
TEST_F(SdlWaveOutTimingTest, TheTimeBetweenTwoWritesSurvivesInTheSound) {
    openDevice();
    const auto waitForCallbacks = [this](std::int64_t more) {
        const std::int64_t target = clock.callbacks() + more;
        return QTest::qWaitFor([&] { return clock.callbacks() >= target; }, kWaitMs);
    };
    Buffer first(std::vector<std::int16_t>(50, 1111), 0, 0);
    Buffer second(std::vector<std::int16_t>(50, 2222), 0, 0);
    ASSERT_TRUE(waitForCallbacks(2));
    clock.phaseNs = StreamClock::periodNs() / 4;
    ASSERT_EQ(play(first), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForCallbacks(5));
    clock.phaseNs = StreamClock::periodNs() * 7 / 10;
    ASSERT_EQ(play(second), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForDone(2));
    const auto played = closeAndReadPlayed();

    ASSERT_EQ(clock.writeTimes.size(), 2u);
    const double madeApart =
        static_cast<double>(clock.writeTimes[1] - clock.writeTimes[0]) * kWaveSampleRate / 1e9;
    const std::size_t firstStart = firstIndexOf(played, 1111);
    const std::size_t secondStart = firstIndexOf(played, 2222);
    ASSERT_LT(secondStart, played.size());
    EXPECT_NEAR(static_cast<double>(secondStart - firstStart), madeApart, 2.0);
}

// A server that asks for four buffers at a time runs the callbacks in bursts. A tone written
// between two bursts and reset between two others still starts and ends where its stamps fall on
// the stream's clock, not at the next burst: as long as it was made, to the sample.
TEST_F(SdlWaveOutTimingTest, ThroughBurstsOfCallbacksAToneIsAsLongAsItWasMade) {
    clock.burst = 4;
    openDevice();
    const auto waitForCallbacks = [this](std::int64_t more) {
        const std::int64_t target = clock.callbacks() + more;
        return QTest::qWaitFor([&] { return clock.callbacks() >= target; }, kWaitMs);
    };
    Buffer tone(std::vector<std::int16_t>(10, 3000), kLooped, 300000);
    ASSERT_TRUE(waitForCallbacks(8));
    clock.phaseNs = StreamClock::periodNs() * 13 / 10;
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForCallbacks(12));
    clock.phaseNs = StreamClock::periodNs() * 27 / 10;
    ASSERT_EQ(device.reset(), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForCallbacks(12)); // the tail has sounded
    const auto played = closeAndReadPlayed();

    ASSERT_EQ(clock.writeTimes.size(), 2u);
    const double apart = static_cast<double>(clock.writeTimes[1] - clock.writeTimes[0]) * kWaveSampleRate / 1e9;
    const std::size_t start = firstIndexOf(played, 3000);
    ASSERT_LT(start, played.size());
    std::size_t end = start;
    while (end < played.size() && played[end] == 3000)
        ++end;
    EXPECT_NEAR(static_cast<double>(end - start), apart, 2.0);
}

// After the stream stalled for 50 ms, every callback comes that much later for its frames. A
// write a third of a second later sounds one period after it was made again, not 50 ms later.
TEST_F(SdlWaveOutTimingTest, AfterAStallTheSoundFollowsTheWritesAgainWithinAThirdOfASecond) {
    clock.stallAt = 100; // room for a slow window thread to write the marker first
    clock.stallNs = 50'000'000;
    openDevice();
    // The file may begin with silence SDL wrote before the device was unpaused, so the blip is
    // measured from a marker written before the stall, not from the file's start.
    Buffer marker(std::vector<std::int16_t>(50, 777), 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.callbacks() >= 4; }, kWaitMs));
    clock.phaseNs = StreamClock::periodNs() / 2;
    ASSERT_EQ(play(marker), MMSYSERR_NOERROR);
    const std::int64_t third = 340'000'000 / StreamClock::periodNs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.callbacks() >= clock.stallAt + third; }, kWaitMs));
    Buffer blip(std::vector<std::int16_t>(50, 1111), 0, 0);
    clock.phaseNs = StreamClock::periodNs() * 3 / 10;
    ASSERT_EQ(play(blip), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForDone(2));
    const auto played = closeAndReadPlayed();

    // The blip's own frame is its stamp less the stall, on the stream's clock.
    ASSERT_EQ(clock.writeTimes.size(), 2u);
    ASSERT_LT(clock.writeTimes[0], clock.stallAt * StreamClock::periodNs()) << "the marker came after the stall";
    const double apart =
        static_cast<double>(clock.writeTimes[1] - clock.stallNs - clock.writeTimes[0]) * kWaveSampleRate / 1e9;
    const std::size_t markerStart = firstIndexOf(played, 777);
    const std::size_t blipStart = firstIndexOf(played, 1111);
    ASSERT_LT(blipStart, played.size());
    EXPECT_NEAR(static_cast<double>(blipStart - markerStart), apart, 2.0);
}

// A caller that delays a tone behind its key (read late) places its reset up to kMostEndAheadNs
// ahead of the moment it is made: the device keeps the whole tone until there, not a cut one.
TEST_F(SdlWaveOutTimingTest, AResetPlacedAsFarAheadAsACallerMayEndsTheToneWhereItIsPlaced) {
    openDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.callbacks() >= 4; }, kWaitMs));
    clock.phaseNs = StreamClock::periodNs() / 3;
    Buffer tone(std::vector<std::int16_t>(10, 3000), kLooped, 300000);
    ASSERT_EQ(device.prepareHeader(&tone.header), MMSYSERR_NOERROR);
    const std::int64_t markNs = 80'000'000;
    const std::int64_t writeMadeNs = clock.nowNs();
    ASSERT_EQ(device.writeAt(&tone.header, writeMadeNs + cw::kMostEndAheadNs - markNs), MMSYSERR_NOERROR);
    const std::int64_t resetMadeNs = clock.nowNs();
    ASSERT_EQ(device.resetAt(resetMadeNs + cw::kMostEndAheadNs), MMSYSERR_NOERROR);
    const std::int64_t soundedAt = clock.callbacks() + (cw::kMostEndAheadNs + 100'000'000) / StreamClock::periodNs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.callbacks() >= soundedAt; }, kWaitMs));
    const auto played = closeAndReadPlayed();

    const std::size_t start = firstIndexOf(played, 3000);
    ASSERT_LT(start, played.size()) << "the tone was dropped";
    std::size_t end = start;
    while (end < played.size() && played[end] == 3000)
        ++end;
    // From where the write placed it to where the reset did.
    const double placedFrames = static_cast<double>(resetMadeNs - writeMadeNs + markNs) * kWaveSampleRate / 1e9;
    EXPECT_NEAR(static_cast<double>(end - start), placedFrames, 2.0);
}

// The stream stood still for 0.4 s (the process was stopped): either its callbacks come that much
// later for their frames, or the window thread runs before the first of them. Either way the
// earliest moment a caller can still place a tone at is no earlier than the clock: a key-down
// read late is seen as late as it is, and what is placed after it is not a stall further on.
struct StoodStill {
    const char* name;
    std::int64_t callbacksLateNs; // from the 60th callback on
    std::int64_t windowThreadAfterNs;
};

void PrintTo(const StoodStill& stood, std::ostream* os) {
    *os << stood.name;
}

class SdlWaveOutStallTest : public SdlWaveOutTimingTest, public ::testing::WithParamInterface<StoodStill> {};

TEST_P(SdlWaveOutStallTest, AfterTheStreamStoodStillTheEarliestPlacementIsNotInThePast) {
    clock.stallAt = 60;
    clock.stallNs = GetParam().callbacksLateNs;
    openDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.callbacks() >= clock.stallAt + 3; }, kWaitMs));
    clock.phaseNs = GetParam().windowThreadAfterNs;
    const std::int64_t earliest = device.earliestPlacementNs();
    ASSERT_FALSE(clock.writeTimes.empty());
    EXPECT_GE(earliest, clock.writeTimes.back()) << "the sound was placed behind the clock";
    EXPECT_LT(earliest - clock.writeTimes.back(), 3 * StreamClock::periodNs()) << "or far ahead of it";
}

INSTANTIATE_TEST_SUITE_P(ProcessStopped, SdlWaveOutStallTest,
                         ::testing::Values(StoodStill{"CallbacksRunFirst", 400'000'000, 0},
                                           StoodStill{"WindowThreadRunsFirst", 0, 400'000'000}),
                         [](const ::testing::TestParamInfo<StoodStill>& info) { return std::string(info.param.name); });

// The stream's origin moves while a tone sounds: after a stall every callback comes 50 ms later
// for its frames, or the server starts asking for its buffers 2 ms earlier. Either way the tone
// ends as long after its start as the reset was made after the write, to the sample: both its
// edges lie on one clock, not the end on an origin that has moved since the start.
class SdlWaveOutMovingOriginTest : public SdlWaveOutTimingTest,
                                   public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(SdlWaveOutMovingOriginTest, AToneKeepsItsLengthWhenTheOriginMovesWhileItSounds) {
    clock.stallAt = 30;
    clock.stallNs = GetParam();
    openDevice();
    const auto waitUntilCallback = [this](std::int64_t callback) {
        return QTest::qWaitFor([&] { return clock.callbacks() >= callback; }, kWaitMs);
    };
    Buffer tone(std::vector<std::int16_t>(10, 3000), kLooped, 300000);
    ASSERT_TRUE(waitUntilCallback(10));
    clock.phaseNs = StreamClock::periodNs() / 4;
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    // Long enough after the move for the origin to have followed it.
    ASSERT_TRUE(waitUntilCallback(clock.stallAt + 340'000'000 / StreamClock::periodNs()));
    clock.phaseNs = StreamClock::periodNs() * 7 / 10;
    ASSERT_EQ(device.reset(), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitUntilCallback(clock.callbacks() + 40)); // the tail has sounded
    const auto played = closeAndReadPlayed();

    ASSERT_EQ(clock.writeTimes.size(), 2u);
    const double apart =
        static_cast<double>(clock.writeTimes[1] - clock.writeTimes[0]) * kWaveSampleRate / 1e9;
    const std::size_t start = firstIndexOf(played, 3000);
    ASSERT_LT(start, played.size());
    std::size_t end = start;
    while (end < played.size() && played[end] == 3000)
        ++end;
    EXPECT_NEAR(static_cast<double>(end - start), apart, 2.0) << "origin moved by " << GetParam() << " ns";
}

INSTANTIATE_TEST_SUITE_P(LaterAndEarlier, SdlWaveOutMovingOriginTest,
                         ::testing::Values(std::int64_t{50'000'000}, std::int64_t{-2'000'000}));

// A tone written and then reset sounds as long as the time between the two, to the sample: the
// reset ends the sound as far into a callback's output as the write started it, whatever the size
// of the device buffer. The tone here is flat, so where it ends is where its fall begins.
// Parameters: frames per device buffer, and the tone's period in samples where it is a sine.
class SdlWaveOutEdgeFixture : public SdlWaveOutTimingTest,
                              public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    void SetUp() override {
        setenv("DALVO_AUDIO_FRAMES", std::to_string(GetParam().first).c_str(), 1);
        SdlWaveOutTimingTest::SetUp();
    }
    void TearDown() override {
        unsetenv("DALVO_AUDIO_FRAMES");
        SdlWaveOutTimingTest::TearDown();
    }

    bool waitForCallbacks(std::int64_t more) {
        const std::int64_t target = clock.callbacks() + more;
        return QTest::qWaitFor([&] { return clock.callbacks() >= target; }, kWaitMs);
    }

    // Writes the looped pass at a quarter into a device period and resets it 5.45 periods later;
    // returns what was played and the time between the two, in samples.
    std::vector<std::int16_t> playAndReset(const std::vector<std::int16_t>& pass, double& apart) {
        Buffer tone(pass, kLooped, 300000);
        EXPECT_TRUE(waitForCallbacks(2));
        clock.phaseNs = StreamClock::periodNs() / 4;
        EXPECT_EQ(play(tone), MMSYSERR_NOERROR);
        EXPECT_TRUE(waitForCallbacks(5));
        clock.phaseNs = StreamClock::periodNs() * 70 / 100;
        EXPECT_EQ(device.reset(), MMSYSERR_NOERROR);
        EXPECT_TRUE(waitForCallbacks(3)); // the rest of the tone has sounded
        EXPECT_EQ(clock.writeTimes.size(), 2u);
        apart = static_cast<double>(clock.writeTimes.back() - clock.writeTimes.front()) * kWaveSampleRate / 1e9;
        return closeAndReadPlayed();
    }
};

class SdlWaveOutToneLengthTest : public SdlWaveOutEdgeFixture {};
class SdlWaveOutCutTest : public SdlWaveOutEdgeFixture {};

TEST_P(SdlWaveOutToneLengthTest, AResetEndsTheToneAsLongAfterItsStartAsItWasMade) {
    openDevice();
    double apart = 0;
    const auto played = playAndReset(std::vector<std::int16_t>(10, 3000), apart);
    const std::size_t start = firstIndexOf(played, 3000);
    ASSERT_LT(start, played.size());
    std::size_t end = start;
    while (end < played.size() && played[end] == 3000)
        ++end;
    EXPECT_NEAR(static_cast<double>(end - start), apart, 2.0) << GetParam().first << " frames";
}

// Cut anywhere in its period, a sine ends on its zero crossing or fades out: its last sample
// before the silence is as small as the tone itself gets next to a crossing, or a small part of
// its peak.
TEST_P(SdlWaveOutCutTest, AResetMidPeriodEndsAtAZeroCrossingOrWithAFall) {
    openDevice();
    constexpr double kPeak = 4669.2975;
    const int period = GetParam().second;
    std::vector<std::int16_t> pass(10 * period);
    for (int i = 0; i < 10 * period; ++i)
        pass[i] = static_cast<std::int16_t>(std::lround(std::sin(i * 2 * M_PI / period) * kPeak));
    double apart = 0;
    const auto played = playAndReset(pass, apart);

    const std::size_t start = firstIndexOf(played, pass[1]) - 1;
    ASSERT_LT(start, played.size());
    std::size_t last = played.size();
    while (last > start && played[last - 1] == 0)
        --last;
    ASSERT_GT(last, start + 1);
    --last; // the last sample that sounds
    const std::size_t toneAt = last - start;
    EXPECT_NEAR(static_cast<double>(toneAt), apart + 5.0, 7.0) << "ends within a millisecond of the reset";
    const std::int16_t next = pass[(toneAt + 1) % pass.size()];
    const bool atCrossing =
        played[last] == pass[toneAt % pass.size()] && (next == 0 || (next < 0) != (played[last] < 0));
    const bool faded = std::abs(played[last]) <= kPeak / 10;
    EXPECT_TRUE(atCrossing || faded) << "the tone stops at " << played[last] << " of " << kPeak;
}

INSTANTIATE_TEST_SUITE_P(DeviceBuffers, SdlWaveOutToneLengthTest,
                         ::testing::Values(std::pair{32, 0}, std::pair{256, 0}));
INSTANTIATE_TEST_SUITE_P(DeviceBuffersAndPitches, SdlWaveOutCutTest,
                         ::testing::Values(std::pair{32, 11}, std::pair{32, 110}, std::pair{256, 11},
                                           std::pair{256, 110}));

TEST_F(SdlWaveOutTest, ResetStopsAtOnceMarksEveryQueuedBufferDoneAndTheDeviceGoesOn) {
    openDevice();
    Buffer tone(tonePass(), kLooped, 300000);
    Buffer behind(std::vector<std::int16_t>(200, 555), 0, 0);
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    ASSERT_EQ(play(behind), MMSYSERR_NOERROR);

    ASSERT_EQ(device.reset(), MMSYSERR_NOERROR);
    for (WaveHeader* h : {&tone.header, &behind.header}) {
        EXPECT_TRUE(h->dwFlags & WHDR_DONE);
        EXPECT_FALSE(h->dwFlags & WHDR_INQUEUE);
    }
    ASSERT_TRUE(waitForDone(2));
    EXPECT_EQ(done, (std::vector<WaveHeader*>{&tone.header, &behind.header}));

    Buffer after(std::vector<std::int16_t>(200, 999), 0, 0);
    ASSERT_EQ(play(after), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForDone(3));
    const auto played = closeAndReadPlayed();
    EXPECT_EQ(firstIndexOf(played, 555), played.size()) << "a buffer dropped by the reset was played";
    EXPECT_LT(firstIndexOf(played, 999), played.size());
}

TEST_F(SdlWaveOutTest, CloseSucceedsWithABufferStillQueuedAndNotifiesDoneThenClosed) {
    openDevice();
    Buffer tone(tonePass(), kLooped, 300000);
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    ASSERT_EQ(device.close(), MMSYSERR_NOERROR);
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(tone.header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(tone.header.dwFlags & WHDR_INQUEUE);
    ASSERT_TRUE(QTest::qWaitFor([this] { return events.size() >= 3; }, kWaitMs));
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "done", "closed"}));
    EXPECT_EQ(device.write(&tone.header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(device.close(), MMSYSERR_INVALHANDLE);
}

TEST_F(SdlWaveOutTest, RejectsMisuseWithoutDisturbingTheQueue) {
    EXPECT_EQ(device.breakLoop(), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(device.reset(), MMSYSERR_INVALHANDLE);
    openDevice();
    EXPECT_EQ(device.open(notices), MMSYSERR_ALLOCATED);

    Buffer tone(tonePass(), kLooped, 300000);
    EXPECT_EQ(device.write(&tone.header), WAVERR_UNPREPARED);
    EXPECT_EQ(device.write(nullptr), MMSYSERR_INVALPARAM);
    ASSERT_EQ(play(tone), MMSYSERR_NOERROR);
    EXPECT_EQ(device.unprepareHeader(&tone.header), WAVERR_STILLPLAYING);
    // Even when the caller has overwritten the flags of the queued header.
    tone.header.dwFlags = 0;
    EXPECT_EQ(play(tone), WAVERR_STILLPLAYING);

    Buffer noData(std::vector<std::int16_t>(10), 0, 0);
    noData.header.lpData = nullptr;
    EXPECT_EQ(play(noData), MMSYSERR_INVALPARAM);
    EXPECT_EQ(device.reset(), MMSYSERR_NOERROR);
    EXPECT_TRUE(waitForDone(1));
}

// SDL's PulseAudio backend asks the server to hold a single device buffer, which runs dry; the
// device asks for more through the client library's setting, unless the user set it.
TEST_F(SdlWaveOutTest, AsksASoundServerForItsBufferUnlessTheUserChoseOne) {
    unsetenv("PULSE_LATENCY_MSEC");
    openDevice();
    EXPECT_EQ(std::getenv("PULSE_LATENCY_MSEC"), std::to_string(kSoundServerLatencyMs));
    ASSERT_EQ(device.close(), MMSYSERR_NOERROR);
    ASSERT_TRUE(QTest::qWaitFor([this] { return events.back() == "closed"; }, kWaitMs));

    setenv("PULSE_LATENCY_MSEC", "40", 1);
    events.clear();
    openDevice();
    EXPECT_STREQ(std::getenv("PULSE_LATENCY_MSEC"), "40");
    unsetenv("PULSE_LATENCY_MSEC");
}

TEST(SdlWaveOutOpen, AnAudioSystemThatCannotStartGivesNoDriver) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SteadyClock clock;
    SdlWaveOutDevice device(clock);
    EXPECT_EQ(device.open({}), MMSYSERR_NODRIVER);
    EXPECT_FALSE(device.isOpen());
    EXPECT_NE(device.openFailure().find("no-such-driver"), std::string::npos) << device.openFailure();
}

TEST(AudioDeviceFrames, TakesAPlausibleOverrideFromTheEnvironment) {
    const struct {
        const char* value;
        int frames;
    } cases[] = {{nullptr, kDefaultAudioFrames},
                 {"256", 256},
                 {"16", 16},
                 {"8192", 8192},
                 {"15", kDefaultAudioFrames},
                 {"8193", kDefaultAudioFrames},
                 {"64ms", kDefaultAudioFrames},
                 {"", kDefaultAudioFrames}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("DALVO_AUDIO_FRAMES", c.value, 1);
        else
            unsetenv("DALVO_AUDIO_FRAMES");
        EXPECT_EQ(audioDeviceFrames(), c.frames) << (c.value ? c.value : "(unset)");
    }
    unsetenv("DALVO_AUDIO_FRAMES");
}

} // namespace
} // namespace cw
