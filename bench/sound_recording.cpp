/*
 * Records what a sound benchmark heard, gives each sample a steady-clock time, and splits the
 * sound into tone bursts. Listening to the device, start sizes the shared tap buffers and
 * ObserveCallback, on the audio thread, appends each buffer the device pulled with its hand-off
 * time. Listening to the server, start opens a PulseAudio record stream on the default monitor and
 * a reader thread appends 64-frame blocks with their arrival times. stop ends the listening and
 * times the samples; Bursts then groups the audible ones.
 */
#include "bench/sound_recording.h"

#include "bench/sound_pace.h"
#include "platform/wave_out.h"

#include <pulse/error.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <utility>

namespace sound_recording {

namespace {

constexpr int kServerRate = 44100;
constexpr int kBlockFrames = 64;          // 1.5 ms: the steady clock is read after each
constexpr int kAudible = 300;             // of a peak of 4669 at the station's default volume
constexpr bench::SteadyNs kToneGapNs = 30'000'000;
constexpr bench::SteadyNs kDropOutNs = 1'000'000;
// Ten minutes of device output at 11025 Hz; frames past it are not kept.
constexpr std::size_t kMaxTapFrames = 11025 * 600;

// The device's output, filled on the audio thread while listening.
std::atomic<bool> g_listening{false};
std::vector<std::int16_t> g_tapSamples;
std::vector<bench::SteadyNs> g_tapHandOffNs; // per callback
// Where each callback's samples begin in g_tapSamples, so stop can time them from that callback's
// hand-off.
std::vector<std::size_t> g_tapCallbackStart;
std::atomic<std::size_t> g_tapFrames{0};
std::atomic<std::size_t> g_tapCallbacks{0};

} // namespace

void ObserveCallback(const std::int16_t* samples, int count) {
    const bench::SteadyNs handed = bench::NowNs();
    if (!g_listening.load())
        return;
    const std::size_t at = g_tapFrames.load();
    const std::size_t callback = g_tapCallbacks.load();
    // A callback that fits in neither buffer is dropped whole and the counts stay as they were.
    if (at + count > g_tapSamples.size() || callback >= g_tapHandOffNs.size())
        return;
    std::copy(samples, samples + count, g_tapSamples.begin() + at);
    g_tapHandOffNs[callback] = handed;
    g_tapCallbackStart[callback] = at;
    // The counts are stored only after the samples and hand-off are written, so stop never reads
    // past filled entries.
    g_tapFrames.store(at + count);
    g_tapCallbacks.store(callback + 1);
}

Recorder::~Recorder() {
    // Only when stop was not called: the reader ends after its current block.
    if (reader_.joinable()) {
        stopping_ = true;
        reader_.join();
    }
    if (stream_)
        pa_simple_free(stream_);
}

bool Recorder::start() {
    if (!fromServer_) {
        g_tapSamples.assign(kMaxTapFrames, 0);
        // One hand-off slot per 16 frames, room for callbacks of 16 frames or more.
        g_tapHandOffNs.assign(kMaxTapFrames / 16, 0);
        g_tapCallbackStart.assign(kMaxTapFrames / 16, 0);
        g_listening = true;
        return true;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kServerRate, 1};
    pa_buffer_attr attr{};
    // The all-ones value asks PulseAudio for its default maximum; a 128-byte fragment is one
    // 64-frame mono block.
    attr.maxlength = std::numeric_limits<std::uint32_t>::max();
    attr.fragsize = kBlockFrames * 2;
    int error = 0;
    stream_ = pa_simple_new(nullptr, "keyed sound benchmark", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                            &spec, nullptr, &attr, &error);
    if (!stream_) {
        std::fprintf(stderr, "cannot record the sound server's monitor: %s\n", pa_strerror(error));
        return false;
    }
    // Ten minutes at 44100 Hz reserved up front.
    serverSamples_.reserve(static_cast<std::size_t>(kServerRate) * 600);
    blockArrivedNs_.reserve(static_cast<std::size_t>(kServerRate) * 600 / kBlockFrames);
    reader_ = std::thread([this] { readServer(); });
    return true;
}

void Recorder::readServer() {
    std::int16_t block[kBlockFrames];
    // stopping_ is checked only between blocks, so a stop waits for at most one more read.
    while (!stopping_) {
        int error = 0;
        if (pa_simple_read(stream_, block, sizeof block, &error) < 0) {
            std::fprintf(stderr, "recording stopped: %s\n", pa_strerror(error));
            // The thread ends; stop still joins it and times what was read.
            return;
        }
        // The arrival is taken right after the blocking read returns, the basis of each block's
        // sample-clock zero.
        blockArrivedNs_.push_back(bench::NowNs());
        serverSamples_.insert(serverSamples_.end(), block, block + kBlockFrames);
    }
}

namespace {

// Where the sample clock's zero lies for each block. No block can have arrived before its samples
// were made, so the block that arrived soonest after its last sample places it. A server that
// drops samples (PipeWire's PulseAudio service loses a whole cycle of a monitor it could not serve
// in time) moves the zero later from there on; the soonest block is therefore sought only from
// each block onwards, within a window long enough to hold one that came without delay.
std::vector<bench::SteadyNs> SampleClockZeros(const std::vector<bench::SteadyNs>& arrivedNs) {
    constexpr std::size_t kWindow = kServerRate / kBlockFrames; // a second
    std::vector<bench::SteadyNs> zeros(arrivedNs.size());
    std::deque<std::pair<std::size_t, bench::SteadyNs>> soonest; // increasing, of blocks k..k+window
    // Walking backwards puts each block's later window into the deque before the block is placed.
    for (std::size_t k = arrivedNs.size(); k-- > 0;) {
        const auto made =
            static_cast<bench::SteadyNs>(1e9 * static_cast<double>((k + 1) * kBlockFrames) / kServerRate);
        // For block 0, made is 1451247 ns, so a block arriving at 10 ms places sample 0 at 8548753
        // ns.
        const bench::SteadyNs zero = arrivedNs[k] - made;
        // A later block whose zero is no smaller can never be the least while this one is in the
        // window, so the deque keeps zeros rising from front to back.
        while (!soonest.empty() && soonest.back().second >= zero)
            soonest.pop_back();
        soonest.emplace_back(k, zero);
        while (soonest.front().first > k + kWindow)
            soonest.pop_front();
        // The least zero over blocks k to k+689.
        zeros[k] = soonest.front().second;
    }
    return zeros;
}

} // namespace

Sound Recorder::stop(double pulledPerSecond) {
    Sound sound;
    if (fromServer_) {
        stopping_ = true;
        reader_.join();
        sound.rate = kServerRate;
        sound.samples = std::move(serverSamples_);
        sound.timeNs.resize(sound.samples.size());
        const std::vector<bench::SteadyNs> zeros = SampleClockZeros(blockArrivedNs_);
        // A rise between neighbouring blocks' zeros is kept as a loss of that length before the
        // block's first sample; a fall is not.
        for (std::size_t k = 1; k < zeros.size(); ++k) {
            if (zeros[k] > zeros[k - 1])
                sound.recordingLosses.push_back({k * kBlockFrames, zeros[k] - zeros[k - 1]});
        }
        for (std::size_t i = 0; i < sound.samples.size(); ++i) {
            const double seconds = static_cast<double>(i) / kServerRate;
            // For example sample 128 of block 2 is zeros[2] plus 2902494 ns.
            sound.timeNs[i] = zeros[i / kBlockFrames] + static_cast<bench::SteadyNs>(1e9 * seconds);
        }
        return sound;
    }
    g_listening = false;
    sound.rate = cw::kWaveSampleRate;
    const std::size_t frames = g_tapFrames.load();
    const std::size_t callbacks = g_tapCallbacks.load();
    sound.samples.assign(g_tapSamples.begin(), g_tapSamples.begin() + frames);
    sound.timeNs.resize(frames);
    // Within 2 % of 11025 per second, sample i is timed i/11025 s after the first hand-off;
    // otherwise from its own callback's hand-off plus its place in that buffer.
    sound.deviceClockInStep = sound_pace::InStep(pulledPerSecond);
    const bench::SteadyNs first = callbacks ? g_tapHandOffNs[0] : 0;
    for (std::size_t c = 0; c < callbacks; ++c) {
        // A callback's samples end where the next one's begin, the last at the frame count.
        const std::size_t end = c + 1 < callbacks ? g_tapCallbackStart[c + 1] : frames;
        for (std::size_t i = g_tapCallbackStart[c]; i < end; ++i) {
            const double fromStart = static_cast<double>(i - g_tapCallbackStart[c]) / cw::kWaveSampleRate;
            sound.timeNs[i] = sound.deviceClockInStep
                                  ? first + static_cast<bench::SteadyNs>(1e9 * static_cast<double>(i) / cw::kWaveSampleRate)
                                  : g_tapHandOffNs[c] + static_cast<bench::SteadyNs>(1e9 * fromStart);
        }
    }
    return sound;
}

std::vector<Burst> Bursts(const Sound& sound) {
    std::vector<Burst> bursts;
    // A Sound that was never stopped has rate 0 and no bursts.
    if (sound.rate == 0)
        return bursts;
    // 90702 ns at 11025 Hz, 22675 ns at 44100 Hz.
    const auto sampleNs = static_cast<bench::SteadyNs>(1e9 / sound.rate);
    bool inBurst = false;
    bench::SteadyNs lastAudibleNs = 0;
    bench::SteadyNs lostSinceAudibleNs = 0;
    auto loss = sound.recordingLosses.begin();
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        // Losses come in sample order; their time gathers until the next audible sample, so it is
        // taken out of the silence it fell in.
        if (loss != sound.recordingLosses.end() && loss->beforeSample == i)
            lostSinceAudibleNs += (loss++)->lengthNs;
        if (std::abs(sound.samples[i]) < kAudible)
            continue;
        const bench::SteadyNs t = sound.timeNs[i];
        const bench::SteadyNs lostNs = std::exchange(lostSinceAudibleNs, 0);
        if (inBurst && t - lastAudibleNs < kToneGapNs) {
            // Audible samples 2 ms apart at 44100 Hz with no loss leave a gap of 1977325 ns, over
            // 1 ms, so a drop-out.
            const bench::SteadyNs gap = t - lastAudibleNs - sampleNs - lostNs;
            if (gap > kDropOutNs)
                bursts.back().longestGapNs = std::max(bursts.back().longestGapNs, gap);
        } else {
            // The first audible sample, or one 30 ms or more after the last, starts a new burst.
            bursts.push_back(Burst{t, t, 0});
            inBurst = true;
        }
        lastAudibleNs = t;
        bursts.back().endNs = t + sampleNs;
    }
    return bursts;
}

} // namespace sound_recording
