// A look at what the station hands to the audio device. The benchmark program that links
// audio_tap.cpp takes the place of SDL_OpenAudioDevice: the device it opens runs the station's
// own callback, then the observer with the samples just produced (audio thread). The station's
// code is unchanged.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace audio_tap {

using Observer = void (*)(const std::int16_t* samples, int count);

// Set before the station opens its device.
void SetObserver(Observer observer);
// What the device opened with (0 until then).
int ObtainedFrames();
int ObtainedRate();
// Frames the device has pulled through the station's callback since it opened (any thread).
std::uint64_t PulledFrames();

} // namespace audio_tap
