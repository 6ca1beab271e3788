// What a sound benchmark heard: the sound server's monitor, recorded over PulseAudio, or the
// station's own device output as its audio callback hands it over (bench/audio_tap.h). Each
// sample gets a time on the steady clock, so that sound can be set against key times.
#pragma once

#include "bench/bench_timing.h"

#include <pulse/simple.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace sound_recording {

struct Sound {
    int rate = 0;
    std::vector<std::int16_t> samples;
    std::vector<bench::SteadyNs> timeNs; // of each sample
    // The sample clock runs at its nominal rate, so lengths count in samples; else each sample is
    // timed by the hand-off of the buffer it came in.
    bool deviceClockInStep = true;
    // Stretches the server dropped from the recording, by the first sample after each: the time
    // they left out is the recorder's gap, not the player's, and is not taken for a drop-out.
    struct Loss {
        std::size_t beforeSample = 0;
        bench::SteadyNs lengthNs = 0;
    };
    std::vector<Loss> recordingLosses;
};

// One stretch of tone, from its first to just past its last audible sample. Silences of more than
// a millisecond inside it are drop-outs.
struct Burst {
    bench::SteadyNs startNs = 0;
    bench::SteadyNs endNs = 0;
    bench::SteadyNs longestGapNs = 0; // 0: none
};

// Tones are told apart by silences of 30 ms and more.
std::vector<Burst> Bursts(const Sound& sound);

// The audio tap's observer: keeps the frames the device pulled while the recorder listens to the
// device.
void ObserveCallback(const std::int16_t* samples, int count);

class Recorder {
  public:
    explicit Recorder(bool fromServer) : fromServer_(fromServer) {}
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool fromServer() const { return fromServer_; }
    // False, said on stderr, when the server's monitor cannot be recorded.
    bool start();
    // pulledPerSecond: what the device pulled, which says whether its clock is in step.
    Sound stop(double pulledPerSecond);

  private:
    void readServer();

    bool fromServer_;
    pa_simple* stream_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::vector<std::int16_t> serverSamples_;
    std::vector<bench::SteadyNs> blockArrivedNs_; // per block of serverSamples_
};

} // namespace sound_recording
