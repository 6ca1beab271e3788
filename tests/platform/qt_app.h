// The Qt application object of a test program, made on first use and kept until the program
// ends: Qt allows one per process, and events, timers and widgets need it.
#pragma once

template <typename App> App& TestApp() {
    static int argc = 1;
    static char name[] = "platform_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new App(argc, argv);
    return *app;
}
