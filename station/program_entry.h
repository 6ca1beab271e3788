// The station program's entry, once the application object exists. Window thread.
#pragma once

#include "station/station_devices.h"

namespace cw {

// Without "MORSE.LIB" in devices.programFolder it says so in a message box and returns 0
// without creating a window. Otherwise it creates the pad window, the about box and the
// station list, shows the about box, lets the main event loop show the pad window (whose first
// show starts the station) and runs that loop until the pad window has closed; returns the
// loop's exit code.
int RunStation(const StationDevices& devices);

} // namespace cw
