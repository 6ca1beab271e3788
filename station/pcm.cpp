/*
 * Fills two alternating 16-bit sample buffers, each with its wave header, and hands them to the
 * device that OpenWaveOut keeps. Each write uses the buffer and header that UseBufferA names. It
 * stops that buffer if the device still holds it, fills the samples and the header, prepares the
 * header, flips UseBufferA and writes, so consecutive writes alternate between A and B.
 * InitWaveBuffers must run before any write, which otherwise returns MMSYSERR_NOMEM. CanLoopAudio
 * works on buffer A alone and leaves UseBufferA as it is.
 */
#include "station/pcm.h"

#include "common/rounding.h"
#include "platform/clock.h"

#include <algorithm>

namespace cw {

namespace {

constexpr std::uint32_t kLoopFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
constexpr int kLoopTestPasses = 10000;
constexpr int kLoopTestPollLimit = 150;

// Lengths are in bytes, two per 16-bit sample: 441 samples give 882.
void setHeader(WaveHeader& header, std::int16_t* data, std::uint32_t samples, std::uint32_t loops,
               std::uint32_t flags) {
    header.lpData = data;
    header.dwBufferLength = 2 * samples;
    header.dwLoops = loops;
    header.dwFlags.store(flags);
}

} // namespace

void PcmUnit::InitWaveBuffers() {
    waveOut_ = nullptr;
    sampleA_.assign(SAMPLE_BUFFER_SAMPLES, 0);
    sampleB_.assign(SAMPLE_BUFFER_SAMPLES, 0);
    setHeader(headerA_, sampleA_.data(), 0, 1, kLoopFlags);
    setHeader(headerB_, sampleB_.data(), 0, 1, kLoopFlags);
}

int PcmUnit::OpenWaveOut(WaveOutDevice& device, WaveOutNotices notices) {
    const int result = device.open(std::move(notices));
    // Only a successful open becomes the write target.
    if (result == MMSYSERR_NOERROR)
        waveOut_ = &device;
    return result;
}

void PcmUnit::StopIfStillQueued(const WaveHeader& header, std::optional<std::int64_t> atNs) {
    if (waveOut_ != nullptr && (header.dwFlags.load() & WHDR_INQUEUE)) {
        if (atNs)
            waveOut_->resetAt(*atNs);
        else
            waveOut_->reset();
    }
}

int PcmUnit::prepareFlipAndWrite(WaveHeader& header, std::optional<std::int64_t> atNs) {
    if (waveOut_ != nullptr)
        waveOut_->prepareHeader(&header);
    // The flip happens even without a device, so the buffers keep alternating while every write
    // fails.
    UseBufferA = !UseBufferA;
    if (waveOut_ == nullptr)
        return MMSYSERR_INVALHANDLE;
    return atNs ? waveOut_->writeAt(&header, *atNs) : waveOut_->write(&header);
}

int PcmUnit::WriteShapedElement(std::int64_t ms) {
    if (!BuffersAllocated())
        return MMSYSERR_NOMEM;
    WaveHeader& header = nextHeader();
    StopIfStillQueued(header);
    const std::span<std::int16_t> samples = nextSamples();
    // Clamped before the narrowing; ShapeTone clamps again to the element's own limits.
    int count = static_cast<int>(std::clamp<std::int64_t>(
        Round(ms * static_cast<long double>(SAMPLE_RATE) / 1000), 0, MAX_ELEMENT_SAMPLES));
    int position = 0;
    // For 40 ms the count is 40 * 11025 / 1000 = 441 samples. A negative ms is clamped to 0 before
    // ShapeTone sees it.
    ShapeTone(samples, Tone, position, count);
    setHeader(header, samples.data(), static_cast<std::uint32_t>(count), 1, 0);
    return prepareFlipAndWrite(header);
}

int PcmUnit::WriteLoopedTone(ToneRebuild rebuild, std::optional<std::int64_t> atNs) {
    if (!BuffersAllocated())
        return MMSYSERR_NOMEM;
    WaveHeader& header = nextHeader();
    StopIfStillQueued(header, atNs);
    const std::span<std::int16_t> samples = nextSamples();
    // A rebuild may change the period: count the ten periods of the table actually copied, so
    // the loop always joins on a whole period.
    RebuildToneIfFlagged(Tone, rebuild);
    // With a TonePeriod of 110 the buffer holds 1100 samples; the count is narrowed to 16 bits.
    const auto count = static_cast<std::uint16_t>(10 * Tone.TonePeriod);
    CopyTone(samples, Tone, count, rebuild);
    setHeader(header, samples.data(), count, LOOPED_TONE_PASSES, kLoopFlags);
    return prepareFlipAndWrite(header, atNs);
}

bool PcmUnit::LastWriteIsQueuedLoopedTone() {
    const std::uint32_t flags = LastWrittenHeader().dwFlags.load();
    // Both loop flags are required, and shaped elements are written with flags 0, so they never
    // match.
    return (flags & WHDR_INQUEUE) && (flags & kLoopFlags) == kLoopFlags;
}

int PcmUnit::CanLoopAudio(Clock& clock, ToneRebuild rebuild) {
    WaveHeader& header = headerA_;
    // The full buffer length stands while the header is prepared; the real length is set only
    // after the tone has been copied.
    header.dwBufferLength = 2 * SAMPLE_BUFFER_SAMPLES;
    header.dwLoops = kLoopTestPasses;
    header.dwFlags.store(kLoopFlags);
    int result = MMSYSERR_INVALHANDLE;
    if (!BuffersAllocated()) {
        result = MMSYSERR_NOMEM;
    } else if (waveOut_ != nullptr) {
        result = waveOut_->prepareHeader(&header);
    }
    if (BuffersAllocated()) {
        RebuildToneIfFlagged(Tone, rebuild);
        // One sample short of a period, never below zero: a period of 110 gives 109 samples.
        const auto count = static_cast<std::uint16_t>(std::max(Tone.TonePeriod - 1, 0));
        CopyTone(sampleA_, Tone, count, rebuild);
        header.lpData = sampleA_.data();
        header.dwBufferLength = 2 * count;
    }
    if (result == MMSYSERR_NOERROR) {
        result = waveOut_->write(&header);
        if (result == MMSYSERR_NOERROR)
            waveOut_->breakLoop();
    }
    // At least one sleep always runs, and polling stops after the 151st. With no device nothing is
    // written and WHDR_DONE is never set, so the result is 151.
    int polls = 0;
    do {
        clock.sleep(1);
        ++polls;
    } while (!(header.dwFlags.load() & WHDR_DONE) && polls <= kLoopTestPollLimit);
    return polls;
}

void PcmUnit::ReleaseWaveBuffers() {
    headerA_.lpData = nullptr;
    headerB_.lpData = nullptr;
    // Swapping with an empty vector releases the memory, which clear would keep; BuffersAllocated
    // then turns false.
    std::vector<std::int16_t>().swap(sampleA_);
    std::vector<std::int16_t>().swap(sampleB_);
}

} // namespace cw
