/*
 * Measures how fast the device pulled frames over a stretch of a run and, where
 * PULSE_BENCH_SERVER_LOG names a readable log, how many underruns that log gained meanwhile.
 * Meter::start records the log's count, the audio tap's frame count and the steady time;
 * Meter::stop takes differences from them, so start must come first.
 */
#include "bench/sound_pace.h"

#include "bench/audio_tap.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace sound_pace {

long ServerUnderruns() {
    const QByteArray path = qgetenv("PULSE_BENCH_SERVER_LOG");
    QFile log(QString::fromLocal8Bit(path));
    if (path.isEmpty() || !log.open(QIODevice::ReadOnly))
        return -1;
    // Counts every occurrence of this text in the whole log; only the difference between two
    // counts is used.
    return static_cast<long>(log.readAll().count("underrun of '"));
}

void Meter::start() {
    startUnderruns_ = ServerUnderruns();
    startFrames_ = audio_tap::PulledFrames();
    startNs_ = bench::NowNs();
}

Pace Meter::stop() const {
    Pace pace;
    pace.seconds = static_cast<double>(bench::NowNs() - startNs_) / 1e9;
    if (pace.seconds > 0)
        pace.pulledPerSecond = static_cast<double>(audio_tap::PulledFrames() - startFrames_) / pace.seconds;
    // With no readable log at start the underruns stay -1, and Print leaves out their line.
    if (startUnderruns_ >= 0)
        pace.underruns = ServerUnderruns() - startUnderruns_;
    return pace;
}

void Print(const Pace& pace) {
    std::printf("  samples pulled       %.0f per second (%.3f x 11025)%s\n", pace.pulledPerSecond,
                pace.pulledPerSecond / cw::kWaveSampleRate, pace.inStep() ? ", in step" : ": not in step");
    if (pace.underruns >= 0)
        std::printf("  server underruns     %.1f per second (%ld in %.1f s)\n",
                    pace.seconds > 0 ? static_cast<double>(pace.underruns) / pace.seconds : 0.0,
                    pace.underruns, pace.seconds);
}

} // namespace sound_pace
