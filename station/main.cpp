// The station program dalvo. It refuses to start without "MORSE.LIB" beside it; otherwise it
// creates the pad window, the about box and the station list, and runs until the pad window
// has closed. The first command-line argument, when given, is the reflector server's host.
#include "common/cwconst.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/sdl_wave_out.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/aboutbox.h"
#include "station/calllist.h"
#include "station/cwpad.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dalvo");
    // The pad window's close ends the program, also while the about box or another window shows.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = QCoreApplication::applicationDirPath();
    if (!QFileInfo::exists(QDir(folder).filePath(cw::CW_MORSE_LIBRARY))) {
        QMessageBox::information(nullptr, "DALVO", "Error \"Morse.lib\" not found!", QMessageBox::Ok);
        return 0;
    }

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
    devices.programFolder = folder;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        devices.commandLineHost = args.at(1);

    cw::TCallList callList;
    cw::Tcwpad cwpad(devices, &callList);
    cw::TAboutBox aboutBox;
    QObject::connect(&cwpad, &cw::Tcwpad::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    aboutBox.show();
    cwpad.show();
    return app.exec();
}
