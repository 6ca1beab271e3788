// The station's sound output: the tone table, the two alternating sample buffers A and B with
// their wave headers, and the writes that hand one buffer at a time to the wave-output device
// (16-bit mono PCM at 11025 samples per second).
//
// One PcmUnit per station, owned by the main window. The tone table and the two headers live as
// long as the PcmUnit, so a done notice that arrives late never meets freed memory; the sample
// buffers exist from InitWaveBuffers to ReleaseWaveBuffers.
//
// Window thread only. The device's audio thread touches nothing here but the headers' dwFlags,
// which are atomic.
#pragma once

#include "platform/wave_out.h"
#include "station/engine/tone.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cw {

class Clock;

inline constexpr int SAMPLE_BUFFER_SAMPLES = 11025; // one second per sample buffer
inline constexpr std::uint32_t LOOPED_TONE_PASSES = 300000;

class PcmUnit {
  public:
    PcmUnit() = default;
    PcmUnit(const PcmUnit&) = delete;
    PcmUnit& operator=(const PcmUnit&) = delete;

    // Forgets the device (WaveOut() becomes nullptr) and allocates both sample buffers, zeroed.
    // Header A: lpData = buffer A, dwFlags WHDR_BEGINLOOP | WHDR_ENDLOOP, dwLoops 1, length 0;
    // header B the same over buffer B.
    void InitWaveBuffers();

    // Opens device for the sample format with notices; returns the device's result unchanged
    // (0 = success; the device is open only when the opened notice arrives). On success the
    // device becomes WaveOut(), which every later write uses.
    int OpenWaveOut(WaveOutDevice& device, WaveOutNotices notices);

    // The device the writes go to, or nullptr before a successful OpenWaveOut.
    WaveOutDevice* WaveOut() const { return waveOut_; }

    // Shaped-element write of an element of ms milliseconds (iambic elements and playback marks):
    // n = Round(ms * 11025 / 1000) samples shaped from the tone table as it stands (ShapeTone
    // clamps n to 200..11025), into the buffer UseBufferA names; header length 2n, one pass,
    // flags 0, prepared; UseBufferA flips; the buffer is written.
    // A buffer the device still holds is stopped first (the device is reset).
    // Returns the write's result: MMSYSERR_INVALHANDLE before OpenWaveOut, MMSYSERR_NOMEM when
    // the buffers are not allocated (nothing written, UseBufferA unchanged).
    int WriteShapedElement(std::int64_t ms);

    // Looped-tone write of a straight key-down: CopyTone (which may rebuild the table first) of
    // ten tone periods into the buffer UseBufferA names; header length 2 * 10 periods,
    // LOOPED_TONE_PASSES passes, WHDR_BEGINLOOP | WHDR_ENDLOOP, prepared; UseBufferA flips; the
    // buffer is written. Returns the write's result, with the same two early results as above.
    // With atNs the write (and the stop of a buffer still held) is placed there on the device's
    // clock (WaveOutDevice::writeAt), so the tone starts where its key went down.
    int WriteLoopedTone(ToneRebuild rebuild, std::optional<std::int64_t> atNs = std::nullopt);

    // How quickly the device ends a looped buffer whose loop is broken at once: prepares header A
    // as a 10000-pass loop, fills it with one sample short of a tone period (CopyTone), writes it,
    // breaks the loop and counts 1 ms sleeps on clock until header A shows WHDR_DONE, at most
    // 151. A failed prepare skips the write and the break, a failed write the break. Never lets
    // window events run (the device sets the flag itself); leaves UseBufferA alone.
    // Returns 1 to 151.
    int CanLoopAudio(Clock& clock, ToneRebuild rebuild);

    // Frees both sample buffers (headers keep no data pointer). Safe when nothing was allocated
    // and when called twice. The device must be closed first.
    void ReleaseWaveBuffers();

    bool BuffersAllocated() const { return !sampleA_.empty(); }

    WaveHeader& WaveHeaderA() { return headerA_; }
    WaveHeader& WaveHeaderB() { return headerB_; }
    std::span<std::int16_t> SampleBufferA() { return sampleA_; }
    std::span<std::int16_t> SampleBufferB() { return sampleB_; }

    // The header of the buffer written last: B while UseBufferA is set, else A.
    WaveHeader& LastWrittenHeader() { return UseBufferA ? headerB_ : headerA_; }

    // The buffer written last is a looped tone (a straight key's sidetone) that the device still
    // holds; shaped elements play once and never count.
    bool LastWriteIsQueuedLoopedTone();

    // The tone table every write reads (ToneBuffer, TonePeriod). The keying loop and the
    // playback rebuild it with MakeTone(Tone, pitch, volume).
    ToneTable Tone;

    // The next write goes through buffer A when set, through B when clear; every write flips it.
    // The keying loop sets it when it starts.
    bool UseBufferA = false;

  private:
    // The buffer and header that UseBufferA names.
    std::span<std::int16_t> nextSamples() { return UseBufferA ? std::span(sampleA_) : std::span(sampleB_); }
    WaveHeader& nextHeader() { return UseBufferA ? headerA_ : headerB_; }
    // A buffer is written again while the device still holds it when elements come faster
    // than the earlier tone ends (a broken loop finishes its pass, about 100 ms at 100 Hz):
    // the device is reset so that the write can take it, instead of failing.
    void StopIfStillQueued(const WaveHeader& header, std::optional<std::int64_t> atNs = std::nullopt);
    // Prepares header, flips UseBufferA and writes header (placed at atNs when given); the
    // write's result.
    int prepareFlipAndWrite(WaveHeader& header, std::optional<std::int64_t> atNs = std::nullopt);

    WaveOutDevice* waveOut_ = nullptr;
    WaveHeader headerA_;
    WaveHeader headerB_;
    std::vector<std::int16_t> sampleA_;
    std::vector<std::int16_t> sampleB_;
};

} // namespace cw
