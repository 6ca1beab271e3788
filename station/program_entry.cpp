#include "station/program_entry.h"

#include "common/cwconst.h"
#include "station/aboutbox.h"
#include "station/calllist.h"
#include "station/cwpad.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace cw {

int RunStation(const StationDevices& devices) {
    const QString library = QDir(devices.programFolder).filePath(CW_MORSE_LIBRARY);
    if (!QFileInfo::exists(library)) {
        const MessageBoxFn box = devices.messageBox ? devices.messageBox : QtMessageBox();
        box(nullptr, MessageKind::Information, "DALVO", QString("Error \"%1\" not found!").arg(library));
        return 0;
    }
    // The pad window's close ends the program, also while the about box or another window shows.
    QApplication::setQuitOnLastWindowClosed(false);

    TCallList callList;
    Tcwpad cwpad(devices, &callList);
    TAboutBox aboutBox;
    QObject::connect(&cwpad, &Tcwpad::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    aboutBox.show();
    // Shown by the main event loop, so that the station's start-up runs inside that loop and
    // the keying loop can be entered from it.
    QMetaObject::invokeMethod(&cwpad, &QWidget::show, Qt::QueuedConnection);
    return QApplication::exec();
}

} // namespace cw
