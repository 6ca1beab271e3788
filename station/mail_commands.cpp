// The main window's side of the mail-client link: the commands it sends to the mail client
// (send, word end, clear) and the bottom bar's Send, Clear and mail-channel list.
#include "station/cwpad.h"
#include "station/udpconn.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

namespace cw {

void Tcwpad::SendOVCommand(std::uint16_t code) {
    // The mail client reads only the code of these commands.
    if (OVConnected && UDPConn)
        UDPConn->SendOVText(code, "Send Text!");
}

void Tcwpad::bSendClick() {
    if (!OVConnected)
        return;
    bSend->setEnabled(false);
    SendOVCommand(MSG_OV_SEND);
}

void Tcwpad::bClearOVClick() {
    if (OVConnected) {
        bSend->setEnabled(false);
        SendOVCommand(MSG_OV_CLEAR);
    }
    // The next character shown starts with a header line again.
    MorsePad->clear();
    LastCallsign.clear();
}

void Tcwpad::cbOVChannelsChange() {
    if (!UDPConn)
        return;
    UDPConn->cbOVChannels->setCurrentIndex(cbOVChannels->currentIndex());
    UDPConn->SendOVText(MSG_OV_CHANNEL, cbOVChannels->currentText());
}

} // namespace cw
