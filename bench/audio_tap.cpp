/*
 * Replaces SDL_OpenAudioDevice so that the opened device runs TappingCallback. TappingCallback
 * calls the station's saved callback, counts the 16-bit samples it wrote, and hands them to the
 * observer on the audio thread. Opening records the device's obtained buffer size and rate for the
 * getters. Each open overwrites the single saved station callback and userdata.
 */
#include "bench/audio_tap.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>

namespace {

SDL_AudioCallback g_stationCallback = nullptr;
void* g_stationUserdata = nullptr;
std::atomic<audio_tap::Observer> g_observer{nullptr};
std::atomic<int> g_obtainedFrames{0};
std::atomic<int> g_obtainedRate{0};
std::atomic<std::uint64_t> g_pulledFrames{0};

void SDLCALL TappingCallback(void*, Uint8* stream, int len) {
    g_stationCallback(g_stationUserdata, stream, len);
    // len is in bytes, so a 2048-byte buffer adds 1024 samples.
    g_pulledFrames += static_cast<std::uint64_t>(len) / sizeof(std::int16_t);
    if (const audio_tap::Observer observer = g_observer.load())
        observer(reinterpret_cast<const std::int16_t*>(stream), len / static_cast<int>(sizeof(std::int16_t)));
}

} // namespace

namespace audio_tap {

void SetObserver(Observer observer) {
    g_observer.store(observer);
}
int ObtainedFrames() {
    return g_obtainedFrames.load();
}
int ObtainedRate() {
    return g_obtainedRate.load();
}
std::uint64_t PulledFrames() {
    return g_pulledFrames.load();
}

} // namespace audio_tap

// Takes the place of SDL's own function for the station code linked into the benchmark.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
    using OpenFn = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    // RTLD_NEXT finds SDL's own definition after this one; being static, it is looked up only
    // once.
    static const auto real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    SDL_AudioSpec wrapped = *desired;
    g_stationCallback = desired->callback;
    g_stationUserdata = desired->userdata;
    wrapped.callback = TappingCallback;
    // The station's userdata stays in g_stationUserdata, which TappingCallback passes on.
    wrapped.userdata = nullptr;
    // A local spec lets the size and rate be recorded even when the caller passes a null obtained;
    // if the open fails, the zeroed spec stores 0.
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = real(device, iscapture, &wrapped, &have, allowed_changes);
    g_obtainedFrames.store(have.samples);
    g_obtainedRate.store(have.freq);
    if (obtained)
        *obtained = have;
    return id;
}
