// Configuration store benchmark: the time to load a configuration file and restore a combo
// box's history from it, and to store the history and save the file, for histories of growing
// length. Linear work shows as a time per item that stays flat as the history grows; a
// look-up that scanned the lines would make it grow with the length. Times are the process's
// CPU time, so other work on the machine does not blur them.
//
// Usage: config_store_bench [--items N] (the largest history; default 20000)
// Runs headless: QT_QPA_PLATFORM=offscreen.
#include "common/ConfigForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

double CpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MillisecondsOf(const std::function<void()>& work) {
    const double start = CpuMilliseconds();
    work();
    return CpuMilliseconds() - start;
}

struct Times {
    double storeAndSave;
    double loadAndRestore;
};

Times Measure(int items, const QString& path) {
    QComboBox history;
    history.setObjectName("cbRemote");
    history.setEditable(true);
    for (int i = 0; i < items; ++i)
        history.addItem(QString("host%1.example.net").arg(i));

    Times t{};
    t.storeAndSave = MillisecondsOf([&] {
        cw::TConfig config;
        config.StoreText(&history);
        config.SaveConfig(path);
    });
    t.loadAndRestore = MillisecondsOf([&] {
        cw::TConfig config;
        config.LoadConfig(path);
        QComboBox restored;
        restored.setObjectName("cbRemote");
        restored.setEditable(true);
        config.GetText(&restored);
        if (restored.count() != items)
            std::fprintf(stderr, "restored %d of %d items\n", restored.count(), items);
    });
    return t;
}

} // namespace

int main(int argc, char* argv[]) {
    int largest = 20000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--items") == 0)
            largest = std::atoi(argv[i + 1]);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("DALVO.CFG");

    std::printf("history items   store+save CPU ms   load+restore CPU ms   us per item (store / load)\n");
    for (int items = largest / 8; items <= largest; items *= 2) {
        const Times t = Measure(items, path);
        std::printf("%13d   %16.1f   %19.1f   %8.2f / %.2f\n", items, t.storeAndSave, t.loadAndRestore,
                    1000.0 * t.storeAndSave / items, 1000.0 * t.loadAndRestore / items);
    }
    std::printf("target: the time per item stays about flat from %d to %d items (linear work); "
                "%d items load and save in well under a second of CPU each\n",
                largest / 8, largest, largest);
    return 0;
}
