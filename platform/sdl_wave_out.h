// The wave-output device over SDL2's callback audio.
//
// Hand-off: write() copies the samples into a slot of a fixed ring and publishes it with an atomic
// index; the SDL audio callback plays the slots in order, sets WHDR_DONE / clears WHDR_INQUEUE in the
// header itself and publishes how far it got. It never allocates or calls Qt, and writes silence
// when nothing is queued. breakLoop() is a single atomic store the callback reads at the end of
// each pass. reset() and close() take SDL's device lock for a moment (the callback is not running
// while it is held), so that both act at once. A QTimer on the window thread, running only while
// buffers are queued, turns finished slots into done notices.
//
// Timing: every write sounds one callback period after it was made, to the sample. write() stamps
// the buffer with the clock and publishes it under the device lock (a moment's hold, so the first
// callback to see it is the first one after its stamp); that callback starts it as far into its
// output as the write came after the callback before. A buffer queued behind one still playing
// follows it without a gap. So the silence between two writes sounds as long as it was, instead of
// being rounded to whole device buffers.
//
// The ends are placed the same way, so a tone sounds as long as its key was down: breakLoop()
// ends the pass that is sounding at the frame matching its stamp, and reset() keeps what the next
// callback would have played up to that frame (its "tail") and drops the rest. A tone cut there
// ends at the waveform's next zero crossing when one comes within a millisecond, else with a
// millisecond's fall, so the cut does not click.
//
// Threads: window thread only (see wave_out.h), except the private callback.
#pragma once

#include "platform/clock.h"
#include "platform/wave_out.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QTimer;

namespace cw {

// Frames per SDL device buffer at 11025 Hz (2.9 ms): every write sounds this long after it was made,
// plus what the sound server buffers.
inline constexpr int kDefaultAudioFrames = 32;

// What the device asks a PulseAudio server to hold for it, unless PULSE_LATENCY_MSEC says
// otherwise. SDL's PulseAudio backend would ask for a single device buffer, which a desktop's
// server does not keep filled: the sound breaks up. Chosen with the device buffer by measurement
// on a PulseAudio server (README, "Sound").
inline constexpr int kSoundServerLatencyMs = 23;

// kDefaultAudioFrames, or DALVO_AUDIO_FRAMES from the environment when that is a number from 16
// to 8192.
int audioDeviceFrames();

class SdlWaveOutDevice final : public WaveOutDevice {
  public:
    // The clock stamps the writes and the callbacks; its nowNs() is read on SDL's audio thread too.
    explicit SdlWaveOutDevice(Clock& clock);
    ~SdlWaveOutDevice() override; // closes the device when open (no notices are delivered then)
    SdlWaveOutDevice(const SdlWaveOutDevice&) = delete;
    SdlWaveOutDevice& operator=(const SdlWaveOutDevice&) = delete;

    // Returns MMSYSERR_NODRIVER when SDL's audio cannot start, MMSYSERR_BADDEVICEID when no output
    // device opens, MMSYSERR_ALLOCATED when already open.
    int open(WaveOutNotices notices) override;
    int write(WaveHeader* header) override;
    int breakLoop() override;
    int reset() override;
    int close() override;
    bool isOpen() const override { return device_ != 0; }
    std::string openFailure() const override { return openFailure_; }

    // Most buffers queued at one time.
    static constexpr std::size_t kQueueSlots = 64;

  private:
    // Where the callback is in its output: the rest of a tail first, then the queued slots.
    struct Cursor {
        std::uint64_t slot = 0;         // the slot playing, or next to play
        std::size_t position = 0;       // sample within the slot's current pass
        std::uint32_t passesPlayed = 0;
        std::size_t tailPosition = 0;   // samples of tail_ played
    };

    struct Slot {
        WaveHeader* header = nullptr;
        std::vector<std::int16_t> samples;
        std::uint32_t passes = 1;
        std::int64_t writtenNs = 0; // the clock's nowNs() when it was written
    };

    static void SDLCALL audioCallback(void* self, Uint8* stream, int len);
    void fill(std::int16_t* out, std::size_t frames);
    void produce(std::int16_t* out, std::size_t length, std::size_t frames, Cursor& cursor, bool commit);
    void applyPendingBreak(std::size_t frames);
    void keepTailUntil(std::int64_t resetNs);
    std::size_t framesSincePreviousCallback(std::int64_t ns) const;
    std::size_t startFrame(std::int64_t writtenNs, std::size_t frames) const;
    bool isQueued(const WaveHeader* header) const;
    void dropQueued();
    void deliverFinished();
    void scheduleDelivery();

    Clock& clock_;
    SDL_AudioDeviceID device_ = 0;
    bool sdlAudioStarted_ = false;
    std::string openFailure_; // SDL's error of the last failed open()
    WaveOutNotices notices_;
    std::unique_ptr<QObject> noticeTarget_; // queued calls land here, on the window thread
    QTimer* deliveryTimer_ = nullptr;       // child of noticeTarget_

    std::array<Slot, kQueueSlots> slots_;
    // Monotonic slot counters; slot index = counter % kQueueSlots.
    std::atomic<std::uint64_t> written_{0};   // window thread: slots published
    std::atomic<std::uint64_t> finished_{0};  // callback (or locked window thread): slots done
    std::uint64_t delivered_ = 0;             // window thread: done notices given

    // A break not yet seen by a callback: set by breakLoop() under the device lock.
    bool breakPending_ = false;
    std::uint64_t pendingBreakBefore_ = 0;
    std::int64_t breakNs_ = 0;
    // Callback-only (or window thread under the lock): slots below breakBefore_ end their loop
    // with the first pass that ends at or after output frame breakFrame_ of this callback.
    std::uint64_t breakBefore_ = 0;
    std::size_t breakFrame_ = 0;

    // Callback-only (or window thread under the lock): the play position; cursor_.slot is
    // finished_ while the callback runs.
    Cursor cursor_;
    // What still sounds after a reset, until tailEnd_; tailScratch_ is where reset() renders the
    // next one. Both are sized at open() for a callback's output and the fall.
    std::vector<std::int16_t> tail_;
    std::vector<std::int16_t> tailScratch_;
    std::size_t tailEnd_ = 0;
    std::size_t periodFrames_ = 0; // frames per callback, as the device opened
    // Callback-only (set by open() before the audio thread runs): when the previous callback began,
    // if there was one since the device opened.
    std::int64_t previousCallbackNs_ = 0;
    bool calledBefore_ = false;
};

} // namespace cw
