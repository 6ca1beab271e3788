// What the station announces on the reflector link: the join and log-off datagrams, the
// call-sign and status records, the 30 s keep-alive, the status buttons' and the comment's
// sends, and the bottom bar's channel field. The records are built by the engine
// (link_records.h) from TxCwData and TxPacket.
#include "common/latin1.h"
#include "common/textfield.h"
#include "station/StatusBar.h"
#include "station/calllist.h"
#include "station/cwpad.h"
#include "station/engine/link_records.h"
#include "station/udpconn.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace cw {

namespace {
constexpr int KEEP_ALIVE_MS = 30000;
constexpr int STATUS_COPIES = 2;
} // namespace

void Tcwpad::SendDatagram(const std::vector<std::uint8_t>& datagram, int copies) {
    if (!UDPConn)
        return;
    for (int i = 0; i < copies; ++i)
        UDPConn->Link().Send(datagram);
}

void Tcwpad::RefreshStatusPanel() {
    Status->UpdateTime(StartTime);
    Status->count->setText(QString::number(StatData.Count));
}

void Tcwpad::SendStatusMessage(const QString& status) {
    if (!Connected)
        return;
    // The break-in timer is left as it is: a status sent during a held mark or while typing
    // must not restart (or fire) the break-in timeout.
    RefreshStatusPanel();
    const std::string text = StatusText(QStringToLatin1(status), QStringToLatin1(eComment->text()));
    SendDatagram(BuildStatusRecord(TxCwData, TxPacket, QStringToLatin1(OwnCallsign()), Status->Tone->value(), text),
                 STATUS_COPIES);
    if (CallList)
        CallList->AddActivity(OwnCallsign(), Latin1ToQString(readZText(TxCwData.MorseText)));
}

void Tcwpad::SendCallsign() {
    if (!Connected)
        return;
    RefreshStatusPanel();
    SendDatagram(BuildCallsignRecord(TxCwData, TxPacket, QStringToLatin1(OwnCallsign()), Status->Tone->value()));
}

void Tcwpad::SendFrequency() {
    if (!Connected || !UDPConn)
        return;
    RefreshStatusPanel();
    SendDatagram(BuildChannelDatagram(TxPacket, MSG_FREQ, static_cast<std::uint16_t>(UDPConn->sbChannel->value())));
}

void Tcwpad::SendLogoff() {
    if ((!Connected && !OVConnected) || !UDPConn)
        return;
    RefreshStatusPanel();
    SendDatagram(
        BuildChannelDatagram(TxPacket, MSG_LOGOFF, static_cast<std::uint16_t>(UDPConn->sbChannel->value())));
}

void Tcwpad::Timer2Timer() {
    RewindPacketCounter(TxPacket);
    if (Connected) {
        SendFrequency();
        SendCallsign();
        SendStatusMessage(StationStatus);
        if (UDPConn)
            sbConnected->setEnabled(UDPConn->CommsConnected());
    }
    Timer2->start(KEEP_ALIVE_MS);
    if (CallList)
        CallList->ShowTime();
}

void Tcwpad::eCommentKeyDown(int& key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = Qt::Key_Space;
        SendStatusMessage(StationStatus);
    }
}

void Tcwpad::eCommentClick() {
    eComment->selectAll();
}

void Tcwpad::sbChannelChange() {
    if (UDPConn)
        UDPConn->sbChannel->setValue(sbChannel->value());
    if (Initialised && CallList) {
        CallList->bClearClick();
        CallList->setWindowTitle("Channel : " + QString::number(sbChannel->value()));
    }
}

} // namespace cw
