#include "platform/sdl_wave_out.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cw {

namespace {

// How often the window thread looks for finished buffers while some are queued. Only the done
// notices wait for it: the done flag is set by the audio thread itself.
constexpr int kNoticePollMs = 5;

constexpr std::uint32_t kLoopFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;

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
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes, the callback always sees
    // 16-bit mono at 11025 Hz.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        openFailure_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_BADDEVICEID;
    }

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
    breakBefore_.store(written_.load(std::memory_order_relaxed), std::memory_order_release);
    return MMSYSERR_NOERROR;
}

int SdlWaveOutDevice::reset() {
    if (device_ == 0)
        return MMSYSERR_INVALHANDLE;
    SDL_LockAudioDevice(device_);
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
    position_ = 0;
    passesPlayed_ = 0;
    finished_.store(end, std::memory_order_release);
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

// Audio thread. The frame of this callback's output where a buffer written at writtenNs starts:
// as far in as the write came after the previous callback began, so that it sounds one callback
// period after it was made. A write from before that (it waited behind another buffer) starts at
// once; one from after a callback that came late is held to the last frame.
std::size_t SdlWaveOutDevice::startFrame(std::int64_t writtenNs, std::size_t frames) const {
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    if (!calledBefore_ || writtenNs <= previousCallbackNs_)
        return 0;
    const std::int64_t sincePrevious = std::min(writtenNs - previousCallbackNs_, kNsPerSecond);
    const auto frame =
        static_cast<std::size_t>((sincePrevious * kWaveSampleRate + kNsPerSecond / 2) / kNsPerSecond);
    return std::min(frame, frames - 1);
}

// Audio thread: no allocation, no Qt, no lock of its own (SDL holds the device lock around it).
void SdlWaveOutDevice::fill(std::int16_t* out, std::size_t frames) {
    const std::int64_t callbackNs = clock_.nowNs();
    std::size_t done = 0;
    std::uint64_t current = finished_.load(std::memory_order_relaxed);
    while (done < frames && current != written_.load(std::memory_order_acquire)) {
        Slot& slot = slots_[current % kQueueSlots];
        const std::size_t length = slot.samples.size();
        bool finished = length == 0;
        if (!finished && position_ == 0 && passesPlayed_ == 0) {
            // The buffer's first sample: silence up to its moment.
            const std::size_t start = std::max(done, startFrame(slot.writtenNs, frames));
            std::fill(out + done, out + start, std::int16_t{0});
            done = start;
        }
        if (!finished) {
            const std::size_t take = std::min(frames - done, length - position_);
            std::memcpy(out + done, slot.samples.data() + position_, take * sizeof(std::int16_t));
            done += take;
            position_ += take;
            if (position_ == length) {
                position_ = 0;
                ++passesPlayed_;
                finished =
                    passesPlayed_ >= slot.passes || current < breakBefore_.load(std::memory_order_acquire);
            }
        }
        if (finished) {
            markFinished(*slot.header);
            position_ = 0;
            passesPlayed_ = 0;
            finished_.store(++current, std::memory_order_release);
        }
    }
    std::fill(out + done, out + frames, std::int16_t{0});
    previousCallbackNs_ = callbackNs;
    calledBefore_ = true;
}

} // namespace cw
