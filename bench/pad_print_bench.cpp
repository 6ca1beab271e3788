// Pad printing benchmark of the station.
//
// The real pad window holds a received 10240-byte text file, shown as the playback shows it (a
// header, the heading's line feeds, then the file's records of 128 bytes), and prints it to a
// PDF file through its print routine. Two files: one without line breaks (a single pad line of
// 10240 characters) and one of 64-character lines. For each it gives the first print (fonts not
// yet loaded) and the median of the next runs. Target: under 1000 ms each.
//
// Usage: pad_print_bench [--runs N]
#include "bench/bench_station.h"
#include "bench/bench_timing.h"
#include "platform/fake_clock.h"
#include "platform/fake_wave_out.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double TARGET_MS = 1000.0;
constexpr int FILE_BYTES = 10240;
constexpr int RECORD_BYTES = 128;

QString FileText(int lineLength) {
    const QString words = "CQ CQ DE K2XY K2XY PSE K = THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 ";
    QString text;
    while (text.size() < FILE_BYTES) {
        text += words[text.size() % words.size()];
        if (lineLength > 0 && text.size() % (lineLength + 1) == lineLength)
            text += '\n';
    }
    text.truncate(FILE_BYTES);
    return text;
}

void Receive(cw::Tcwpad& pad, const QString& file) {
    pad.MorsePad->clear();
    pad.CheckCallsign("K2XY");
    pad.ShowText("\n\n");
    for (int i = 0; i < file.size(); i += RECORD_BYTES)
        pad.ShowText(file.mid(i, RECORD_BYTES));
}

double PrintMs(cw::Tcwpad& pad, const QString& pdf) {
    QPrinter& printer = pad.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const bench::SteadyNs start = bench::NowNs();
    const QString failure = pad.PrintPad(printer);
    const double ms = static_cast<double>(bench::NowNs() - start) / 1e6;
    if (!failure.isEmpty())
        std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
    return failure.isEmpty() ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir folder;
    if (!bench::PrepareProgramFolder(folder))
        return 1;
    cw::FakeClock clock(100000);
    cw::FakeWaveOutDevice wave;
    BenchStation station(clock, wave, folder.path());

    bool met = true;
    std::printf("printing a pad that holds a received %d-byte file to PDF (target < %.0f ms)\n", FILE_BYTES, TARGET_MS);
    for (const auto& [name, lineLength] : {std::pair{"one line", 0}, std::pair{"64-character lines", 64}}) {
        Receive(station.pad, FileText(lineLength));
        const QString pdf = QDir(folder.path()).filePath("pad.pdf");
        const double first = PrintMs(station.pad, pdf);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back(PrintMs(station.pad, pdf));
        const double median = bench::Percentile(times, 0.5);
        const bool ok = first >= 0 && median >= 0 && first < TARGET_MS && median < TARGET_MS;
        met = met && ok;
        std::printf("  %-20s first %7.1f ms  median of %d %7.1f ms  %s\n", name, first, runs, median,
                    ok ? "ok" : "OVER TARGET");
    }
    return met ? 0 : 2;
}
