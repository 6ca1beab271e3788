// The station program dalvo. The first command-line argument, when given, is the reflector
// server's host.
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/sdl_wave_out.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/program_entry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dalvo");

    cw::SteadyClock clock;
    cw::SdlWaveOutDevice wave;
    cw::SdlJoystick joystick;
    cw::QtSerialLines serial;
    cw::DesktopShellOpener shell;

    cw::StationDevices devices;
    devices.clock = &clock;
    devices.wave = &wave;
    devices.joystick = &joystick;
    devices.serial = &serial;
    devices.shell = &shell;
    devices.programFolder = QCoreApplication::applicationDirPath();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        devices.commandLineHost = args.at(1);
    return cw::RunStation(devices);
}
