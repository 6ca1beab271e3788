// Timer1: its first tick after the wave device opened enters the keying loop; every other
// tick is the break-in timeout that takes the station back from transmitting to receiving.
#include "station/cwpad.h"

#include "station/SettingsForm.h"
#include "station/udpconn.h"

#include <QLabel>
#include <QMetaObject>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace cw {

void Tcwpad::Button1Click() {
    if (StatData.Waveopen && !InputStarted) {
        // A tick inside a start-up box: a later tick, from the main event loop, enters the loop.
        if (!KeyingLoopMayStart())
            return;
        InputStarted = true;
        StatData.BreakIn = true;
        // Qt never delivers a timer's tick while that timer's own handler is still running, and
        // the loop runs for the program's life: it is entered from a posted call, so Timer1
        // keeps ticking (the break-in timeout) while the loop lets events run.
        QMetaObject::invokeMethod(this, &Tcwpad::RunKeyingLoop, Qt::QueuedConnection);
        return;
    }

    if (!StatData.BreakIn) {
        if (Connected) {
            const std::uint32_t packetBefore = TxPacket;
            ClearBufferedSignals(LCwData);
            // The drain lets events run: a key typed or keyed meanwhile went out as a record and
            // the station transmits again, until the break-in timeout after that key. (A
            // keep-alive sent meanwhile only puts the return to receiving off to the next tick.)
            if (TxPacket != packetBefore)
                return;
        }
        if (OVConnected && SettingsForm && !SettingsForm->rbManualSend->isChecked())
            SendOVCommand(MSG_OV_SEND);
        if (UDPConn)
            sbConnected->setEnabled(UDPConn->CommsConnected());
        sbQRVClick();
    }
    sbBreakIn->setEnabled(false);
    sbCollision->setEnabled(false);
    Panel5->clear();
    StatData.BreakIn = true;
    if (SettingsForm)
        Timer1->setInterval(SettingsForm->tbBreakIn->value());
}

bool Tcwpad::KeyingLoopMayStart() const {
    return firstShowReturned_ && QThread::currentThread()->loopLevel() == mainLoopLevel_;
}

void Tcwpad::RunKeyingLoop() {
    if (!KeyingLoopMayStart()) {
        // A box opened between the tick and this call: the next tick tries again.
        InputStarted = false;
        return;
    }
    CW_Input(StatData);
    MorsePad->setFocus();
}

void Tcwpad::CW_Input(Stat_Data& /*Stat*/) {
    // The loop works on StatData, the station's one keying state, which every caller passes.
    Loop.Run();
}

} // namespace cw
