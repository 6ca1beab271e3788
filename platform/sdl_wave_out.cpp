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
    breakPending_ = false;
    breakFrame_ = 0;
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

    // Room for what one callback plays, its fall, and a callback of a size SDL did not announce.
    periodFrames_ = have.samples;
    tail_.assign(2 * periodFrames_ + kFallFrames, 0);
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
    // Stamped and published while no callback runs: the callback that first sees the buffer is
    // the first that began after its stamp, which is what its start in that callback's output
    // relies on. The callback holds the lock only while it fills its buffer.
    SDL_LockAudioDevice(device_);
    slot.writtenNs = clock_.nowNs();
    written_.store(index + 1, std::memory_order_release);
    SDL_UnlockAudioDevice(device_);
    if (!deliveryTimer_->isActive())
        deliveryTimer_->start();
    return MMSYSERR_NOERROR;
}

int SdlWaveOutDevice::breakLoop() {
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    // Stamped and published under the lock as a write is, for the same reason.
    SDL_LockAudioDevice(device_);
    breakNs_ = clock_.nowNs();
    pendingBreakBefore_ = written_.load(std::memory_order_relaxed);
    breakPending_ = true;
    SDL_UnlockAudioDevice(device_);
    return MMSYSERR_NOERROR;
}

int SdlWaveOutDevice::reset() {
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    SDL_LockAudioDevice(device_);
    keepTailUntil(clock_.nowNs());
    dropQueued();
    SDL_UnlockAudioDevice(device_);
    scheduleDelivery();
    return MMSYSERR_NOERROR;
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
void SdlWaveOutDevice::keepTailUntil(std::int64_t resetNs) {
    if (!calledBefore_) {
        tailEnd_ = 0; // nothing has sounded yet, and the queue starts no earlier than its callback
        return;
    }
    applyPendingBreak(periodFrames_);
    Cursor next = cursor_;
    // Like a write's start, a reset after a late callback is held to that callback's end.
    const std::size_t cut = std::min(framesSincePreviousCallback(resetNs), periodFrames_);
    produce(tailScratch_.data(), cut + kFallFrames, periodFrames_, next, false);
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

// Audio thread, or window thread under the lock. How many frames of a callback's output lie
// between the start of the previous callback and ns: the place in the next output of something
// stamped ns, so that it sounds one callback period later. At most one second.
std::size_t SdlWaveOutDevice::framesSincePreviousCallback(std::int64_t ns) const {
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    if (!calledBefore_ || ns <= previousCallbackNs_)
        return 0;
    const std::int64_t since = std::min(ns - previousCallbackNs_, kNsPerSecond);
    return static_cast<std::size_t>((since * kWaveSampleRate + kNsPerSecond / 2) / kNsPerSecond);
}

// The frame of this callback's output where a buffer written at writtenNs starts. A write from
// before the previous callback (it waited behind another buffer) starts at once; one from after a
// callback that came late is held to the last frame.
std::size_t SdlWaveOutDevice::startFrame(std::int64_t writtenNs, std::size_t frames) const {
    return std::min(framesSincePreviousCallback(writtenNs), frames - 1);
}

// Audio thread, or window thread under the lock: a break made since the last callback ends the
// loop in this callback's output no earlier than the break's own frame.
void SdlWaveOutDevice::applyPendingBreak(std::size_t frames) {
    if (!breakPending_)
        return;
    breakBefore_ = std::max(breakBefore_, pendingBreakBefore_);
    breakFrame_ = std::min(framesSincePreviousCallback(breakNs_), frames);
    breakPending_ = false;
}

// Writes `length` samples of output from the cursor, `frames` being the callback's own length
// (the places of stamps are counted in it). With commit, finished slots are marked and published
// as the callback does; without, only the cursor moves, for a look ahead.
void SdlWaveOutDevice::produce(std::int16_t* out, std::size_t length, std::size_t frames, Cursor& cursor,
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
            // The buffer's first sample: silence up to its moment.
            const std::size_t start = std::min(length, std::max(done, startFrame(slot.writtenNs, frames)));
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
                finished = cursor.passesPlayed >= slot.passes ||
                           (cursor.slot < breakBefore_ && done >= breakFrame_);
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
    applyPendingBreak(frames);
    produce(out, frames, frames, cursor_, true);
    breakFrame_ = 0;
    previousCallbackNs_ = callbackNs;
    calledBefore_ = true;
}

} // namespace cw
