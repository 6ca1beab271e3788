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
// Timing: every write sounds one callback period after it was made, on the stream's own clock, to
// the sample. The callbacks give that clock: frame n of the output is due n samples after the
// stream's origin, the moment its first frame would have been asked for had every callback come
// as early as the earliest did. A sound server that asks for several buffers at once runs the
// callbacks in bursts, some early and some late for their frames; placing by the clock instead of
// by the callback that happens to come next keeps every write where it belongs. write() stamps the
// buffer under the device lock and turns the stamp into its frame there; the callback whose output
// holds that frame starts it there (a write whose frame has passed starts at once). A buffer
// queued behind one still playing follows it without a gap. So the silence between two writes
// sounds as long as it was, instead of being rounded to whole device buffers or bursts.
//
// writeAt(), breakLoopAt() and resetAt() take the stamp from the caller (a key edge read late).
//
// The ends are placed against the start of the buffer they end, so a tone sounds as long as its
// key was down: its end frame lies as far after its start frame as the two stamps lie apart. The
// origin is an estimate that moves now and then (by a millisecond or more when the callbacks of a
// new span come earlier or later than those of the last, by a stall's length after a stall: a
// callback, or a write, that finds the stream a tenth of a second or more behind the clock starts
// it afresh from that moment, so what is written after a stall is not placed a stall too late);
// placing the end by the origin of its own moment would add that move to the tone's length.
// breakLoop() ends each queued loop at the first pass that ends at or after its frame for that
// buffer, and reset() keeps what the coming callbacks would have played up to its frame for the
// last buffer written (its "tail") and drops the rest. A tone cut there ends at the waveform's next
// zero crossing when one comes within a millisecond, else with a millisecond's fall, so the cut
// does not click.
//
// Threads: window thread only (see wave_out.h), except the private callback.
#pragma once

#include "platform/clock.h"
#include "platform/recent_minimum.h"
#include "platform/wave_out.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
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
// on a PulseAudio server (README, "Sound"): the smallest that kept the sidetone free of drop-outs.
inline constexpr int kSoundServerLatencyMs = 30;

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
    int writeAt(WaveHeader* header, std::int64_t ns) override;
    int breakLoopAt(std::int64_t ns) override;
    int resetAt(std::int64_t ns) override;
    // A period past the frame the next callback begins with (after what is left of a tail), as a
    // moment.
    std::int64_t earliestPlacementNs() override;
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

    static constexpr std::uint64_t kNoBreak = UINT64_MAX;

    struct Slot {
        WaveHeader* header = nullptr;
        std::vector<std::int16_t> samples;
        std::uint32_t passes = 1;
        std::int64_t stampNs = 0;            // when it was written
        std::uint64_t startFrame = 0;        // the stream frame where it begins (or at once, if past)
        std::uint64_t breakFrame = kNoBreak; // its loop ends with the first pass ending here or later
    };

    // A write, a loop break and a reset, at ns or, without it, stamped with the clock under the
    // device lock, so that no callback moves the stream's origin between stamp and placement.
    int place(WaveHeader* header, std::optional<std::int64_t> ns);
    int placeBreak(std::optional<std::int64_t> ns);
    int placeReset(std::optional<std::int64_t> ns);
    static void SDLCALL audioCallback(void* self, Uint8* stream, int len);
    void fill(std::int16_t* out, std::size_t frames);
    void produce(std::int16_t* out, std::size_t length, std::uint64_t firstFrame, Cursor& cursor, bool commit);
    void keepTailUntil(std::int64_t resetNs, std::int64_t nowNs);
    std::uint64_t frameOf(std::int64_t ns, std::int64_t nowNs) const;
    std::int64_t streamOriginNs(std::int64_t nowNs) const;
    std::uint64_t endFrameOf(const Slot& slot, std::int64_t ns) const;
    static std::uint64_t framesBetween(std::int64_t from, std::int64_t to);
    void followStreamClock(std::int64_t callbackNs);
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

    // Callback-only (or window thread under the lock): the play position; cursor_.slot is
    // finished_ while the callback runs.
    Cursor cursor_;
    // What still sounds after a reset, until tailEnd_; tailScratch_ is where reset() renders the
    // next one. Both are sized at open() for the furthest cut and its fall.
    std::vector<std::int16_t> tail_;
    std::vector<std::int16_t> tailScratch_;
    std::size_t tailEnd_ = 0;
    std::size_t periodFrames_ = 0; // frames per callback, as the device opened
    // Callback-only (or window thread under the lock; set by open() before the audio thread runs):
    // the stream's clock. Frames handed to the device so far; the stream's origin, the earliest of
    // this span's and the last span's; whether a callback came since the device opened.
    std::uint64_t framesProduced_ = 0;
    std::int64_t originNs_ = 0;
    // Taken from the callbacks of the last one to two spans of 150 ms: long enough to hold many
    // bursts of callbacks, short enough that when every callback comes a little later for its
    // frames than before, the sound follows within a third of a second. A stall starts it afresh.
    RecentMinimum origins_{150'000'000};
    bool calledBefore_ = false;
};

} // namespace cw
