// What the station's main window is handed from outside: the platform devices it keys, sounds
// and opens files through, the message-box function, the wall clock, the program folder and the
// command line. main() hands the real ones; tests hand fakes. Window thread only.
#pragma once

#include "common/cwconst.h"
#include "station/message_box.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace cw {

class Clock;
class Joystick;
class KeyState;
class OwnAddress;
class SerialLines;
class ShellOpener;
class UdpEndpoint;
class WaveOutDevice;

struct StationDevices {
    Clock* clock = nullptr;           // the 32-bit millisecond clock and the loop's sleep
    WaveOutDevice* wave = nullptr;    // sidetone and playback output
    Joystick* joystick = nullptr;     // joystick 1
    SerialLines* serial = nullptr;    // the serial key port (DSR key, RTS sounder)
    ShellOpener* shell = nullptr;     // help page, library editor, web page
    KeyState* downArrow = nullptr;    // nullptr: the pad tracks the Down arrow on its own pad
    UdpEndpoint* udp = nullptr;       // the link's socket; nullptr: a real UDP socket
    OwnAddress* ownAddress = nullptr; // this computer's addresses; nullptr: its interfaces'
    MessageBoxFn messageBox;          // empty: real Qt message boxes
    std::function<QDateTime()> now;   // local date and time; empty: the system's
    // Runs window events, waiting up to ms for one to arrive when none is pending; empty: the
    // window event loop's own wait.
    std::function<void(unsigned ms)> waitForEvents;
    QString programFolder;            // MORSE.LIB, DALVO.CFG, Help.htm and kesp live here
    QString commandLineHost;          // first command-line argument, or empty
    // The mail-client link's ports: the station's own and the mail client's, both on this
    // computer; moved when several stations share one computer, and by tests.
    std::uint16_t mailLinkPort = DALVO_OV_PORT;
    std::uint16_t mailClientPort = CLIENT_OV_PORT;
};

}  // namespace cw
