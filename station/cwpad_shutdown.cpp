// The two-pass shut-down and the wave device's notices. A close request while the wave device
// is open is refused and only asks the keying loop to end; the loop closes the device, and the
// device's close notice closes the window again, which then stores the configuration.
#include "station/cwpad.h"

#include "common/ConfigForm.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/calllist.h"
#include "station/udpconn.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace cw {

namespace {
const QString STATION_CAPTION = "DALVO";
}

void Tcwpad::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit closed();
}

bool Tcwpad::FormCloseQuery() {
    StopPlay = true;
    StopText = true;
    bool canClose = true;
    if (StatData.Waveopen) {
        StatData.Closing = true;
        canClose = false;
    }
    if ((Connected || OVConnected) && UDPConn)
        UDPConn->bDisconnectClick();
    if (CallList)
        CallList->Button1Click();
    return canClose;
}

void Tcwpad::FormClose() {
    if (!Config) {
        // Closed before the first show: nothing was loaded, so nothing is stored.
        return;
    }
    const QString path = ConfigPath();
    Status->SaveSettings();
    SettingsForm->SaveSettings();
    Config->StoreFont(MorsePad);
    Config->StorePosition(this);
    Config->StorePosition(MorsePad);
    Config->StoreText(eComment);
    StoreLibraryPath();
    if (Connected || OVConnected)
        UDPConn->Link().Close();
    UDPConn->SaveSettings();
    delete UDPConn;
    UDPConn = nullptr;
    if (SerialOpen)
        CloseSerialPort();
    try {
        Config->SaveConfig(path);
    } catch (const std::exception& e) {
        ShowMessage(MessageKind::Error, STATION_CAPTION,
                    QString("The settings could not be written to %1: %2")
                        .arg(path, QString::fromLocal8Bit(e.what())));
    }
    Pcm.ReleaseWaveBuffers();
    delete SettingsForm;
    SettingsForm = nullptr;
    delete Status;
    Status = nullptr;
    if (CallList)
        CallList->SetConfig(nullptr);
    delete Config;
    Config = nullptr;
}

void Tcwpad::WaveOutOpened() {
    StatData.Waveopen = true;
}

void Tcwpad::WaveOutDone(WaveHeader* header) {
    if (WaveOutDevice* device = Pcm.WaveOut())
        device->unprepareHeader(header);
}

void Tcwpad::WaveOutClosed() {
    StatData.Waveopen = false;
    close();
}

} // namespace cw
