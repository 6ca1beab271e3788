// The station program dalvo. The first command-line argument, when given, is the reflector
// server's host. The mail-client link's ports can be moved with ORVANTACLIENT_STATION_PORT (the
// station's) and ORVANTACLIENT_PORT (the mail client's); the mail client it starts reads the same
// two, so one pair moves a whole link when several stations share this computer.
#include "common/cwconst.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/sdl_wave_out.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/program_entry.h"

#include <QApplication>

namespace {

std::uint16_t portFromEnvironment(const char* name, std::uint16_t fallback) {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(name, &ok);
    return ok && port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : fallback;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dalvo");

    cw::SteadyClock clock;
    cw::SdlWaveOutDevice wave(clock);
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
    devices.mailLinkPort = portFromEnvironment("ORVANTACLIENT_STATION_PORT", cw::DALVO_OV_PORT);
    devices.mailClientPort = portFromEnvironment("ORVANTACLIENT_PORT", cw::CLIENT_OV_PORT);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        devices.commandLineHost = args.at(1);
    return cw::RunStation(devices);
}
