// The one QApplication of a station test program, created on first use (widgets need it before
// they are built) and kept for the program's life.
#pragma once

#include <QApplication>

namespace station_testing {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "station_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

} // namespace station_testing
