#include "platform/sdl_wave_out.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cw {

namespace {

// How often the window thread looks for finished buffers while some are queued. Only the done
// notices wait for it: the done flag is set by the audio thread itself.
constexpr int kNoticePollMs = 5;

constexpr std::uint32_t kLoopFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;

// About a millisecond: the longest a cut tone goes on looking for its zero crossing, and the
// length of the fall that ends it when none comes.
constexpr std::size_t kFallFrames = kWaveSampleRate / 1000;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// A callback this much later for its frames than the stream's clock expects means the stream
// stood still (the process stopped, the machine too busy to run it): the clock starts afresh from
// it. A sound server that asks for several buffers at once runs some callbacks late by up to its
// own buffer, well below this.
constexpr std::int64_t kStallNs = 100'000'000;

// The furthest ahead of the next callback a reset may place the end of a tone: what the caller may
// place ahead, on a stream clock that may run behind by up to a stall before it starts afresh.
constexpr std::size_t kMostTailFrames =
    static_cast<std::size_t>((kMostEndAheadNs + kStallNs) * kWaveSampleRate / kNsPerSecond);

// Split so that a stream of weeks does not overflow.
std::int64_t framesToNs(std::uint64_t frames) {
    const auto whole = static_cast<std::int64_t>(frames / kWaveSampleRate);
    const auto rest = static_cast<std::int64_t>(frames % kWaveSampleRate);
    return whole * kNsPerSecond + rest * kNsPerSecond / kWaveSampleRate;
}

// Where a tone cut at frame `cut` of `samples` stops sounding: at its next zero crossing within
// kFallFrames, else at the end of a linear fall from full to nothing laid over those frames.
std::size_t endWithoutClick(std::int16_t* samples, std::size_t cut) {
    for (std::size_t k = cut; k < cut + kFallFrames; ++k) {
        if (samples[k] == 0 || (k > 0 && (samples[k] < 0) != (samples[k - 1] < 0)))
            return k;
    }
    for (std::size_t i = 0; i < kFallFrames; ++i) {
        const auto gain = static_cast<double>(kFallFrames - i) / (kFallFrames + 1);
        samples[cut + i] = static_cast<std::int16_t>(samples[cut + i] * gain);
    }
    return cut + kFallFrames;
}

void markFinished(WaveHeader& header) {
    std::uint32_t flags = header.dwFlags.load();
    while (!header.dwFlags.compare_exchange_weak(flags, (flags | WHDR_DONE) & ~WHDR_INQUEUE)) {
    }
}

void markQueued(WaveHeader& header) {
    std::uint32_t flags = header.dwFlags.load();
    while (!header.dwFlags.compare_exchange_weak(flags, (flags & ~WHDR_DONE) | WHDR_INQUEUE)) {
    }
}

} // namespace

int audioDeviceFrames() {
    if (const char* text = std::getenv("DALVO_AUDIO_FRAMES")) {
        char* end = nullptr;
        const long frames = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && frames >= 16 && frames <= 8192)
            return static_cast<int>(frames);
    }
    return kDefaultAudioFrames;
}

SdlWaveOutDevice::SdlWaveOutDevice(Clock& clock) : clock_(clock) {}

SdlWaveOutDevice::~SdlWaveOutDevice() {
    // The owner may already have freed its headers, so they are left alone here.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

int SdlWaveOutDevice::open(WaveOutNotices notices) {
    if (device_ != 0)
        return MMSYSERR_ALLOCATED;
    // The audio layer brings up SDL's event layer, which would otherwise take over Ctrl+C and
    // SIGTERM and turn them into events nobody reads: the station could not be stopped.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The server-side buffer a PulseAudio server keeps for the station, unless the user chose one:
    // the PulseAudio client library reads it when the stream connects.
    setenv("PULSE_LATENCY_MSEC", std::to_string(kSoundServerLatencyMs).c_str(), 0);
    openFailure_.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openFailure_ = SDL_GetError();
        return MMSYSERR_NODRIVER;
    }

    SDL_AudioSpec want{};
    want.freq = kWaveSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(audioDeviceFrames());
    want.callback = &SdlWaveOutDevice::audioCallback;
    want.userdata = this;
    calledBefore_ = false;
    framesProduced_ = 0;
    tailEnd_ = 0;
    cursor_ = Cursor{finished_.load(), 0, 0, 0};
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes, the callback always sees
    // 16-bit mono at 11025 Hz.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        openFailure_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_BADDEVICEID;
    }

    // Room for the furthest cut, its fall, and a callback of a size SDL did not announce.
    periodFrames_ = have.samples;
    tail_.assign(2 * periodFrames_ + kMostTailFrames + kFallFrames, 0);
    tailScratch_.assign(tail_.size(), 0);

    notices_ = std::move(notices);
    if (!noticeTarget_) {
        noticeTarget_ = std::make_unique<QObject>();
        deliveryTimer_ = new QTimer(noticeTarget_.get());
        deliveryTimer_->setInterval(kNoticePollMs);
        QObject::connect(deliveryTimer_, &QTimer::timeout, noticeTarget_.get(),
                         [this] { deliverFinished(); });
    }
    device_ = device;
    SDL_PauseAudioDevice(device_, 0);
    QMetaObject::invokeMethod(
        noticeTarget_.get(),
        [this] {
            if (notices_.opened)
                notices_.opened();
        },
        Qt::QueuedConnection);
    return MMSYSERR_NOERROR;
}

int SdlWaveOutDevice::write(WaveHeader* header) {
    return place(header, std::nullopt);
}

int SdlWaveOutDevice::writeAt(WaveHeader* header, std::int64_t ns) {
    return place(header, ns);
}

int SdlWaveOutDevice::place(WaveHeader* header, std::optional<std::int64_t> ns) {
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    if (!(header->dwFlags.load() & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    // The queue itself says whether the header is queued: a caller may have overwritten dwFlags.
    if (isQueued(header))
        return WAVERR_STILLPLAYING;
    const std::size_t count = header->dwBufferLength / 2;
    if (count > 0 && header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    const std::uint64_t index = written_.load(std::memory_order_relaxed);
    if (index - delivered_ >= kQueueSlots)
        return MMSYSERR_NOMEM;

    Slot& slot = slots_[index % kQueueSlots];
    slot.header = header;
    slot.samples.assign(header->lpData, header->lpData + count);
    const bool looped = (header->dwFlags.load() & kLoopFlags) == kLoopFlags;
    slot.passes = looped ? std::max<std::uint32_t>(header->dwLoops, 1) : 1;
    markQueued(*header);
    // Stamped and placed while no callback runs, so the stream's origin does not move between the
    // two. The callback holds the lock only while it fills its buffer.
    SDL_LockAudioDevice(device_);
    const std::int64_t now = clock_.nowNs();
    slot.stampNs = ns ? *ns : now;
    slot.startFrame = frameOf(slot.stampNs, now);
    slot.breakFrame = kNoBreak;
    written_.store(index + 1, std::memory_order_release);
    SDL_UnlockAudioDevice(device_);
    if (!deliveryTimer_->isActive())
        deliveryTimer_->start();
    return MMSYSERR_NOERROR;
}

int SdlWaveOutDevice::breakLoop() {
    return placeBreak(std::nullopt);
}

int SdlWaveOutDevice::breakLoopAt(std::int64_t ns) {
    return placeBreak(ns);
}

int SdlWaveOutDevice::placeBreak(std::optional<std::int64_t> ns) {
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    // Placed under the lock as a write is, for the same reason. Every loop queued so far ends;
    // one broken already keeps its earlier end.
    SDL_LockAudioDevice(device_);
    const std::int64_t breakNs = ns ? *ns : clock_.nowNs();
    const std::uint64_t end = written_.load(std::memory_order_relaxed);
    for (std::uint64_t i = finished_.load(std::memory_order_relaxed); i < end; ++i) {
        Slot& slot = slots_[i % kQueueSlots];
        slot.breakFrame = std::min(slot.breakFrame, endFrameOf(slot, breakNs));
    }
    SDL_UnlockAudioDevice(device_);
    return MMSYSERR_NOERROR;
}

int SdlWaveOutDevice::reset() {
    return placeReset(std::nullopt);
}

int SdlWaveOutDevice::resetAt(std::int64_t ns) {
    return placeReset(ns);
}

int SdlWaveOutDevice::placeReset(std::optional<std::int64_t> ns) {
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    SDL_LockAudioDevice(device_);
    const std::int64_t now = clock_.nowNs();
    keepTailUntil(ns ? *ns : now, now);
    dropQueued();
    SDL_UnlockAudioDevice(device_);
    scheduleDelivery();
    return MMSYSERR_NOERROR;
}

std::int64_t SdlWaveOutDevice::earliestPlacementNs() {
    const std::int64_t now = clock_.nowNs();
    if (device_ == 0)
        return now;
    SDL_LockAudioDevice(device_);
    std::int64_t earliest = now;
    if (calledBefore_) {
        // The moment frameOf() places one period beyond the frame the next callback begins with:
        // a callback that runs before the caller's edge is placed does not cut into it.
        const std::uint64_t frame = framesProduced_ + (tailEnd_ - std::min(tailEnd_, cursor_.tailPosition));
        earliest = streamOriginNs(now) + framesToNs(frame);
    }
    SDL_UnlockAudioDevice(device_);
    return earliest;
}

int SdlWaveOutDevice::close() {
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    // Closing joins the audio thread, so the queue is the window thread's alone afterwards.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    dropQueued();
    scheduleDelivery();
    QMetaObject::invokeMethod(
        noticeTarget_.get(),
        [this] {
            if (notices_.closed)
                notices_.closed();
        },
        Qt::QueuedConnection);
    return MMSYSERR_NOERROR;
}

bool SdlWaveOutDevice::isQueued(const WaveHeader* header) const {
    const std::uint64_t end = written_.load(std::memory_order_relaxed);
    for (std::uint64_t i = finished_.load(std::memory_order_acquire); i < end; ++i) {
        if (slots_[i % kQueueSlots].header == header)
            return true;
    }
    return false;
}

// Window thread, while the callback cannot run (device locked or closed).
void SdlWaveOutDevice::dropQueued() {
    const std::uint64_t end = written_.load(std::memory_order_acquire);
    for (std::uint64_t i = finished_.load(std::memory_order_relaxed); i < end; ++i)
        markFinished(*slots_[i % kQueueSlots].header);
    cursor_.slot = end;
    cursor_.position = 0;
    cursor_.passesPlayed = 0;
    finished_.store(end, std::memory_order_release);
}

// Window thread, under the device lock: renders what the next callback would play, as it would
// (the rest of an earlier tail included), and keeps of it what comes before the reset's frame.
void SdlWaveOutDevice::keepTailUntil(std::int64_t resetNs, std::int64_t nowNs) {
    if (!calledBefore_) {
        tailEnd_ = 0; // nothing has sounded yet, and the queue starts no earlier than its callback
        return;
    }
    Cursor next = cursor_;
    // The tone a reset cuts is the last one written, when it is still queued; with none queued
    // only the rest of an earlier tail can sound. A reset placed further ahead than the tail
    // holds ends at the tail's end.
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    const std::uint64_t resetFrame = finished_.load(std::memory_order_relaxed) < written
                                         ? endFrameOf(slots_[(written - 1) % kQueueSlots], resetNs)
                                         : frameOf(resetNs, nowNs);
    const std::size_t most = tailScratch_.size() - kFallFrames;
    const std::size_t cut = resetFrame <= framesProduced_
                                ? 0
                                : static_cast<std::size_t>(std::min<std::uint64_t>(resetFrame - framesProduced_, most));
    produce(tailScratch_.data(), cut + kFallFrames, framesProduced_, next, false);
    tailEnd_ = endWithoutClick(tailScratch_.data(), cut);
    tail_.swap(tailScratch_);
    cursor_.tailPosition = 0;
}

void SdlWaveOutDevice::scheduleDelivery() {
    QMetaObject::invokeMethod(
        noticeTarget_.get(), [this] { deliverFinished(); }, Qt::QueuedConnection);
}

void SdlWaveOutDevice::deliverFinished() {
    const std::uint64_t end = finished_.load(std::memory_order_acquire);
    while (delivered_ < end) {
        WaveHeader* header = slots_[delivered_ % kQueueSlots].header;
        ++delivered_; // before the notice, which may write again
        if (notices_.done)
            notices_.done(header);
    }
    if (delivered_ == written_.load(std::memory_order_relaxed))
        deliveryTimer_->stop();
}

void SDLCALL SdlWaveOutDevice::audioCallback(void* self, Uint8* stream, int len) {
    static_cast<SdlWaveOutDevice*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                               static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

// Window thread, under the lock. The frame of the device's output where something stamped ns
// sounds: one callback period after the stamp on the stream's own clock, so that every edge keeps
// its distance to the others whenever the callbacks run. Before the first callback: at once.
std::uint64_t SdlWaveOutDevice::frameOf(std::int64_t ns, std::int64_t nowNs) const {
    return calledBefore_ ? periodFrames_ + framesBetween(streamOriginNs(nowNs), ns) : 0;
}

// Window thread, under the lock. The stream's origin, or, while the next callback is overdue by
// more than a stall, the origin that callback will start afresh from if it comes now: a write
// made before the stream runs again is placed where it will sound, not a stall further on.
std::int64_t SdlWaveOutDevice::streamOriginNs(std::int64_t nowNs) const {
    const std::int64_t sinceLastFrame = nowNs - framesToNs(framesProduced_);
    return sinceLastFrame - originNs_ > kStallNs ? sinceLastFrame : originNs_;
}

// Window thread, under the lock. Where a buffer's loop break or reset stamped ns falls: as far
// after the buffer's start as the two stamps lie apart. The origin may have moved since the
// start was placed (a new span, a server asking further ahead, a stall); placing the end against
// the current origin would add that move to the tone's length.
std::uint64_t SdlWaveOutDevice::endFrameOf(const Slot& slot, std::int64_t ns) const {
    return slot.startFrame + framesBetween(slot.stampNs, ns);
}

// The frames from one stamp to a later one, to the nearest; none when `to` is not later.
std::uint64_t SdlWaveOutDevice::framesBetween(std::int64_t from, std::int64_t to) {
    if (to <= from)
        return 0;
    const std::int64_t since = to - from;
    const std::int64_t frames = (since / kNsPerSecond) * kWaveSampleRate +
                                ((since % kNsPerSecond) * kWaveSampleRate + kNsPerSecond / 2) / kNsPerSecond;
    return static_cast<std::uint64_t>(frames);
}

// Audio thread: the stream's origin is when its frame 0 would have been asked for, had every
// recent callback come as early as the earliest did. A server that asks for several buffers at
// once runs callbacks in bursts; the earliest callback of a burst is the one that keeps time.
void SdlWaveOutDevice::followStreamClock(std::int64_t callbackNs) {
    const std::int64_t origin = callbackNs - framesToNs(framesProduced_);
    if (!calledBefore_ || origin - originNs_ > kStallNs)
        origins_.restart(callbackNs, origin);
    else
        origins_.add(callbackNs, origin);
    originNs_ = origins_.value();
}

// Writes `length` samples of output from the cursor, the first of them being the stream's frame
// `firstFrame`. With commit, finished slots are marked and published as the callback does;
// without, only the cursor moves, for a look ahead.
void SdlWaveOutDevice::produce(std::int16_t* out, std::size_t length, std::uint64_t firstFrame, Cursor& cursor,
                               bool commit) {
    std::size_t done = 0;
    if (cursor.tailPosition < tailEnd_) {
        const std::size_t take = std::min(length, tailEnd_ - cursor.tailPosition);
        std::memcpy(out, tail_.data() + cursor.tailPosition, take * sizeof(std::int16_t));
        done = take;
        cursor.tailPosition += take;
    }
    const std::uint64_t end = written_.load(std::memory_order_acquire);
    while (done < length && cursor.slot != end) {
        Slot& slot = slots_[cursor.slot % kQueueSlots];
        const std::size_t samples = slot.samples.size();
        bool finished = samples == 0;
        if (!finished && cursor.position == 0 && cursor.passesPlayed == 0) {
            // The buffer's first sample: silence up to its moment, which may lie in a later output.
            const std::size_t due = slot.startFrame <= firstFrame
                                        ? 0
                                        : static_cast<std::size_t>(std::min<std::uint64_t>(slot.startFrame - firstFrame, length));
            const std::size_t start = std::max(done, due);
            std::fill(out + done, out + start, std::int16_t{0});
            done = start;
        }
        if (!finished && done < length) {
            const std::size_t take = std::min(length - done, samples - cursor.position);
            std::memcpy(out + done, slot.samples.data() + cursor.position, take * sizeof(std::int16_t));
            done += take;
            cursor.position += take;
            if (cursor.position == samples) {
                cursor.position = 0;
                ++cursor.passesPlayed;
                finished = cursor.passesPlayed >= slot.passes || firstFrame + done >= slot.breakFrame;
            }
        }
        if (finished) {
            cursor.position = 0;
            cursor.passesPlayed = 0;
            ++cursor.slot;
            if (commit) {
                markFinished(*slot.header);
                finished_.store(cursor.slot, std::memory_order_release);
            }
        }
    }
    std::fill(out + done, out + length, std::int16_t{0});
}

// Audio thread: no allocation, no Qt, no lock of its own (SDL holds the device lock around it).
void SdlWaveOutDevice::fill(std::int16_t* out, std::size_t frames) {
    const std::int64_t callbackNs = clock_.nowNs();
    followStreamClock(callbackNs);
    produce(out, frames, framesProduced_, cursor_, true);
    framesProduced_ += frames;
    calledBefore_ = true;
}

} // namespace cw
