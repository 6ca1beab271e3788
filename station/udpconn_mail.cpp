// The connect window's mail tab: opening and closing the link to the mail client, which the
// station starts from its program folder, and what the station does with the client's
// commands (greeting, channel list, server time, clear, exit).
#include "common/latin1.h"
#include "platform/shell_opener.h"
#include "station/cwpad.h"
#include "station/engine/mail_link_texts.h"
#include "station/udpconn.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace cw {

namespace {

const char* const MAIL_CLIENT_PROGRAM = "orvantaclient";

// Fills a channel list from the program: no change event, so nothing goes back to the client.
// The list shows the channel the client polls, kept as an item when the service's list lacks
// it, so the bar never names a channel that is not the one heard.
void FillChannels(QComboBox* box, const std::vector<std::string>& names,
                  const std::optional<QString>& polled) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string& name : names)
        box->addItem(Latin1ToQString(name));
    if (polled) {
        int index = box->findText(*polled, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            box->insertItem(0, *polled);
            index = 0;
        }
        box->setCurrentIndex(index);
    } else if (box->count() > 0) {
        box->setCurrentIndex(0);
    }
}

} // namespace

void TUDPConn::bOVConnectClick() {
    // A second Connect while the link is up (or opening) would start a second client, which
    // could not take the client's port: it is ignored.
    if (pad_.OVConnected || openingMail_) {
        bOVConnect->setChecked(true);
        return;
    }
    if (cbOVCallsign->currentText().isEmpty()) {
        pad_.ShowMessage(MessageKind::Error, "Dalvo", "Missing callsign!");
        cbOVCallsign->setFocus();
        MailLinkRefused("Error!");
        return;
    }
    const QString program = QDir(pad_.ProgramFolder()).filePath(MAIL_CLIENT_PROGRAM);
    if (!QFileInfo(program).isFile()) {
        bOVConnect->setEnabled(false); // stays off until the station restarts
        MailLinkRefused("Failed!");
        return;
    }
    AddToHistory(cbOVServer);
    AddToHistory(cbOVCallsign);
    // The socket comes first, so a port that cannot be had leaves no client behind; the client
    // greets until the station answers, so it may start after the socket.
    openingMail_ = true;
    link_->OpenMailClient(pad_.Devices().mailLinkPort, pad_.Devices().mailClientPort);
}

void TUDPConn::MailLinkUp() {
    openingMail_ = false;
    const QString program = QDir(pad_.ProgramFolder()).filePath(MAIL_CLIENT_PROGRAM);
    if (!pad_.Devices().shell->shellOpenFile(program, {}, pad_.ProgramFolder(), 1)) {
        link_->Close();
        MailLinkRefused("Failed!");
        return;
    }
    pad_.OVConnected = true;
    polledChannel_.reset();
    pad_.bSend->setEnabled(false);
    cbOVServer->setEnabled(false);
    seOVPort->setEnabled(false);
    pOVPacketCount->setText("Connected");
    bOVConnect->setChecked(true);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), false);
    hide();
}

void TUDPConn::MailLinkRefused(const QString& state) {
    openingMail_ = false;
    bOVDisconnect->setChecked(true);
    pad_.OVConnected = false;
    pOVPacketCount->setText(state);
}

void TUDPConn::bOVDisconnectClick() {
    pad_.SendLogoff();
    MailLinkDown();
}

void TUDPConn::MailLinkDown() {
    openingMail_ = false;
    polledChannel_.reset();
    pad_.OVConnected = false;
    pad_.sbConnected->setEnabled(false);
    seOVPort->setEnabled(true);
    cbOVServer->setEnabled(true);
    pad_.cbOVChannels->setVisible(false);
    pOVPacketCount->setText("Off Line");
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), true);
    link_->Close(); // the closed event presses both Disconnect buttons
    bOVDisconnect->setChecked(true);
}

void TUDPConn::cbOVChannelsChange() {
    pad_.cbOVChannels->setCurrentIndex(cbOVChannels->currentIndex());
    SendOVText(MSG_OV_CHANNEL, cbOVChannels->currentText());
}

void TUDPConn::SendOVText(std::uint16_t code, const QString& text) {
    if (link_->kind() != StationLink::Kind::MailClient)
        return;
    link_->Send(BuildOVText(code, QStringToLatin1(text)));
    if (code == MSG_OV_CHANNEL)
        polledChannel_ = text;
}

void TUDPConn::MailCommandArrived(std::uint16_t code, const std::string& text) {
    if (!pad_.OVConnected)
        return;
    switch (code) {
    case MSG_OV_ALIVE:
        AnswerGreeting();
        break;
    case MSG_OV_CHANNEL: {
        // No channel goes back: the client keeps the one the station last sent.
        const std::vector<std::string> names = StripChannels(text);
        FillChannels(cbOVChannels, names, polledChannel_);
        FillChannels(pad_.cbOVChannels, names, polledChannel_);
        pad_.cbOVChannels->setVisible(true);
        break;
    }
    case MSG_OV_EXIT:
        MailLinkDown();
        break;
    case MSG_OV_TIME:
        OVServerTime = Latin1ToQString(text);
        break;
    case MSG_OV_CLEAR:
        pad_.bSend->setEnabled(false);
        break;
    default:
        break;
    }
}

void TUDPConn::AnswerGreeting() {
    if (cbOVChannels->currentText().isEmpty() && cbOVChannels->count() > 0)
        cbOVChannels->setCurrentIndex(0);
    const MailLinkSettings settings{QStringToLatin1(cbOVServer->currentText()), seOVPort->value(),
                                    QStringToLatin1(cbOVChannels->currentText()),
                                    QStringToLatin1(cbOVCallsign->currentText())};
    const auto answers = GreetingAnswers(settings);
    for (const auto& answer : answers)
        link_->Send(answer);
    if (answers.size() > 1) // the full answer tells the client its channel
        polledChannel_ = cbOVChannels->currentText();
}

} // namespace cw
