// How the sound device kept pace during a benchmark's run: the samples it pulled per second
// against the station's 11025, and, where the benchmark runs on scripts/pulse_bench.sh's private
// PulseAudio server, the underruns that server logged. A driver whose pull rate is off 11025 (SDL's
// dummy driver sleeps whole milliseconds per buffer and pulls about 1.37 times too fast; a starved
// server stream pulls too slowly) does not play a sample 1/11025 s after the one before it, so a
// benchmark times sound on the device's own sample clock only while the rate is in step.
#pragma once

#include "bench/bench_timing.h"
#include "platform/wave_out.h"

#include <cmath>
#include <cstdint>

namespace sound_pace {

// Within 2 % of 11025 samples per second.
inline bool InStep(double pulledPerSecond) {
    return std::abs(pulledPerSecond / cw::kWaveSampleRate - 1) < 0.02;
}

// Underruns of playback streams the sound server has logged so far (scripts/pulse_bench.sh runs
// it with its debug log, which notes each), or -1 when there is no such log.
long ServerUnderruns();

struct Pace {
    double seconds = 0;
    double pulledPerSecond = 0;
    long underruns = -1; // -1: not on a server that logs them

    bool inStep() const { return InStep(pulledPerSecond); }
};

// Measures the pace over a stretch of the run, from the frames the audio tap counted
// (bench/audio_tap.h).
class Meter {
  public:
    void start();
    Pace stop() const;

  private:
    bench::SteadyNs startNs_ = 0;
    std::uint64_t startFrames_ = 0;
    long startUnderruns_ = -1;
};

// The pace as the benchmarks print it, two lines indented like their other figures; the second
// only on a server that logs underruns.
void Print(const Pace& pace);

} // namespace sound_pace
