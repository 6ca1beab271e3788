// What the station benchmarks share for timing: the steady clock in nanoseconds, percentiles, a
// program folder whose library holds only the space record (the benchmarks key no characters),
// and the SDL wave device with the moments of its writes noted.
#pragma once

#include "common/cwconst.h"
#include "common/morselib.h"
#include "platform/sdl_wave_out.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench {

using SteadyNs = std::int64_t;

inline SteadyNs NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(index, v.size() - 1)];
}

// Signed deviations from what was meant, in ms, and their summaries.
struct Deviations {
    std::vector<double> signedMs;
    double MeanAbs() const {
        double sum = 0;
        for (const double d : signedMs)
            sum += std::fabs(d);
        return signedMs.empty() ? 0 : sum / static_cast<double>(signedMs.size());
    }
    double Mean() const {
        double sum = 0;
        for (const double d : signedMs)
            sum += d;
        return signedMs.empty() ? 0 : sum / static_cast<double>(signedMs.size());
    }
    double PercentileAbs(double p) const {
        std::vector<double> magnitudes;
        for (const double d : signedMs)
            magnitudes.push_back(std::fabs(d));
        return magnitudes.empty() ? 0 : Percentile(magnitudes, p);
    }
    double MaxAbs() const {
        double most = 0;
        for (const double d : signedMs)
            most = std::max(most, std::fabs(d));
        return most;
    }
    std::size_t Within(double ms) const {
        return static_cast<std::size_t>(
            std::count_if(signedMs.begin(), signedMs.end(), [ms](double d) { return std::fabs(d) <= ms; }));
    }
};

// A program folder for the benchmark's station with a library that holds only the space record;
// false, said on stderr, when it cannot be made.
inline bool PrepareProgramFolder(const QTemporaryDir& folder) {
    cw::Morse_Library lib{};
    cw::SetSpaceRecord(lib[0]);
    QFile f(QDir(folder.path()).filePath(cw::CW_MORSE_LIBRARY));
    if (folder.isValid() && f.open(QIODevice::WriteOnly) &&
        f.write(reinterpret_cast<const char*>(&lib), sizeof(lib)) == static_cast<qint64>(sizeof(lib)))
        return true;
    std::fprintf(stderr, "cannot prepare a program folder\n");
    return false;
}

// The SDL device with the moment of every write noted (window thread only).
class TimedWaveOut final : public cw::WaveOutDevice {
  public:
    explicit TimedWaveOut(cw::Clock& clock) : device(clock) {}
    int open(cw::WaveOutNotices notices) override { return device.open(std::move(notices)); }
    int prepareHeader(cw::WaveHeader* h) override { return device.prepareHeader(h); }
    int unprepareHeader(cw::WaveHeader* h) override { return device.unprepareHeader(h); }
    int write(cw::WaveHeader* h) override {
        lastWrite = NowNs();
        writes.push_back(lastWrite);
        return device.write(h);
    }
    int breakLoop() override { return device.breakLoop(); }
    int reset() override { return device.reset(); }
    int close() override { return device.close(); }
    bool isOpen() const override { return device.isOpen(); }

    cw::SdlWaveOutDevice device;
    std::vector<SteadyNs> writes;
    SteadyNs lastWrite = 0;
};

} // namespace bench
