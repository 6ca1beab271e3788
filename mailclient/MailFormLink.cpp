// The link with the station: its datagrams, the gathering of its keying, and the replay of
// messages into it as keying and word records.
#include "mailclient/MailForm.h"

#include "common/latin1.h"
#include "common/records.h"
#include "common/textfield.h"
#include "mailclient/MailFormEntry.h"
#include "mailclient/MessageForm.h"
#include "mailclient/SearchForm.h"
#include "mailclient/VWindow.h"
#include "mailclient/engine/datagram.h"
#include "mailclient/engine/morse_text.h"
#include "mailclient/engine/tags.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/servicetime.h"
#include "platform/own_address.h"

#include <QComboBox>
#include <QLabel>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace cw {

namespace {

constexpr std::size_t LONG_MORSE = 20;      // longer: word records are shown, not sounded
constexpr std::size_t WORD_POST_MORSE = 200;  // word-by-word sending posts past this
constexpr unsigned RECORD_GAP_MS = 5;

} // namespace

void TMailForm::UDP1DataAvailable() {
    Entry entry(*this);
    while (UDP1->hasPendingDatagrams()) {
        Timer1->stop();
        const QNetworkDatagram datagram = UDP1->receiveDatagram();
        const QByteArray data = datagram.data();
        // Only the station on this computer, from its own port, speaks on this link.
        if (!data.isEmpty() && datagram.senderPort() == setup_.stationPort &&
            isLocalSender(datagram.senderAddress())) {
            if (const auto d = mail::readStationDatagram(data.constData(), static_cast<std::size_t>(data.size())))
                handleDatagram(*d);
        }
        if (!closedForGood_)
            Timer1->start();
    }
}

void TMailForm::handleDatagram(const mail::StationDatagram& d) {
    const QString text = Latin1ToQString(d.text);
    switch (d.code) {
    case MSG_LOGOFF:
        msgpad->hide();
        StatusRed("CLOSING");
        close();
        break;
    case MSG_BROADCAST:
        gatherRecord(d.record);
        break;
    case MSG_OV_ADDR:
        pAddress->setText(text);
        break;
    case MSG_OV_PORT:
        pPort->setText(text);
        break;
    case MSG_OV_CHANNEL:
        if (OVSearching)
            SearchForm->CanSearch = false;
        pChannel->setText(text);
        TimeOutstanding = true;
        Timer1->setInterval(100);
        break;
    case MSG_OV_CALLSIGN:
        SendGreen("Connected to DALVO");
        pCallsign->setText(Latin1ToQString(mail::upperAscii(d.text)));
        OVDataReady = true;
        break;
    case MSG_OV_ERROR:
        SendRed(text);
        break;
    case MSG_OV_SEND:
        SendGreen("Sending to Orvanta Server");
        log("Sending to Orvanta Server");
        if (!Composed.empty())
            SendMail();
        SendGreen("Connected to DALVO");
        break;
    case MSG_OV_DATA:
        mail::AddText(Composed.text, d.text);
        Composed.morse += d.morse;
        log("Got MSG_OV_DATA from Dalvo");
        SendGreen("Connected to DALVO");
        break;
    case MSG_OV_WORD:
        SendGreen("Sending to Orvanta Server");
        log("Got MSG_OV_WORD from Dalvo");
        if (Composed.morse.size() > WORD_POST_MORSE)
            SendMail();
        SendGreen("Connected to DALVO");
        break;
    case MSG_OV_SEARCH:
        searchRequestDatagram(d.text);
        break;
    case MSG_OV_CLEAR:
        VWindow->clearPad();
        Composed.clear();
        break;
    default:
        break;
    }
}

void TMailForm::gatherRecord(const TCwData& record) {
    const std::string piece = mail::gatherPiece(record, Composed.morse.empty());
    mail::AddText(Composed.text, readZText(record.MorseText));
    Composed.morse += piece;
    VWindow->AddText(Latin1ToQString(piece).replace("\r\n", "\n"));
}

void TMailForm::searchRequestDatagram(const std::string& text) {
    SearchTime = mail::GetXMLData(XML_MS1970, text);
    SearchCall = mail::GetXMLData(XML_DE, text);
    SearchChan = mail::GetXMLData(XML_CHANNELS, text);
    SearchTo = mail::GetXMLData(XML_TO, text);
    const auto when = mail::civilTime(MS1970ToDateTime(SearchTime));
    log(Latin1ToQString("Searching " + SearchChan + " for " + SearchCall + " from " + mail::formatDate(when) + " " +
                        mail::formatClock(when)));
    if (OVSearching) {
        StatusRed("Search busy");
        log("A search is running already: the search request is refused");
        return;
    }
    SearchForm->CanSearch = false;
    SearchForm->show();
    Search(SearchTime, SearchCall, SearchTo, SearchChan);
}

bool TMailForm::sendRecord(const TRadioDataHdr& record) {
    if (!CWConnected)
        return false;
    return UDP1->writeDatagram(reinterpret_cast<const char*>(&record), sizeof record, QHostAddress::LocalHost,
                               setup_.stationPort) == static_cast<qint64>(sizeof record);
}

void TMailForm::UDPSendMsg(std::uint16_t code, const std::string& text) {
    if (!CWConnected)
        return;
    const TOVTextHdr record = mail::textRecord(code, text);
    UDP1->writeDatagram(reinterpret_cast<const char*>(&record), sizeof record, QHostAddress::LocalHost,
                        setup_.stationPort);
}

bool TMailForm::XMLtoCWData(const std::string& body, bool setAddresseeFromSender) {
    log(Latin1ToQString(body));
    const std::string m = mail::GetXMLData(XML_ORVANTA, body);
    if (m.empty())
        return true;
    const std::string call = mail::GetXMLData(XML_DE, body);
    SendGreen("Incoming Orvanta Message");
    log("Received Orvanta message size: " + QString::number(m.size()));
    log("Callsign: " + Latin1ToQString(call));
    if (setAddresseeFromSender)
        setAddressee(Latin1ToQString(call));
    const mail::MorseRecords read = mail::readMorseText(m);
    if (read.skippedValues > 0)
        log(QString("Passed over %1 damaged values of the Morse text").arg(read.skippedValues));
    int sent = 0;
    for (std::size_t i = 0; i < read.records.size(); ++i) {
        if (!sendRecord(mail::keyingRecord(call, read.records[i], PacketCount.take())))
            return false;
        ++sent;
        if (i + 1 < read.records.size())
            pause(RECORD_GAP_MS);
    }
    log(QString("Sent %1 Packets to DALVO").arg(sent));
    SendGreen("Connected to DALVO");
    return true;
}

bool TMailForm::XMLTexttoCWData(const std::string& body, bool setAddresseeFromSender) {
    const std::string t = mail::GetXMLData(XML_TEXTMAIL, body);
    if (t.empty())
        return true;
    const std::string m = mail::GetXMLData(XML_ORVANTA, body);
    const std::string call = mail::GetXMLData(XML_DE, body);
    const std::int32_t morse0 = m.size() > LONG_MORSE ? mail::TEXT_ONLY_SHOWN : 0;
    log("Callsign: " + Latin1ToQString(call));
    log(Latin1ToQString(t));
    if (setAddresseeFromSender)
        setAddressee(Latin1ToQString(call));
    const std::vector<std::string> words = mail::splitWords(t);
    int sent = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!sendRecord(mail::wordRecord(call, words[i], morse0, PacketCount.take())))
            return false;
        ++sent;
        if (i + 1 < words.size())
            pause(RECORD_GAP_MS);
    }
    log(QString("Sent %1 Packets to DALVO").arg(sent));
    SendGreen("Connected to DALVO");
    return true;
}

void TMailForm::addCallItem(QComboBox* combo, const QString& call) {
    if (combo->findText(call, Qt::MatchFixedString) < 0)
        combo->addItem(call);
}

void TMailForm::setAddressee(const QString& call) {
    eToCall->setEditText(call);
    addCallItem(eToCall, call);
}

void TMailForm::playTransmitView(const QString& padText) {
    Entry entry(*this);
    const std::string v = QStringToLatin1(padText);
    std::string m = mail::GetXMLData(XML_ORVANTA, v);
    if (m.empty())
        m = v;
    const std::string body = std::string(XML_DE) + QStringToLatin1(pCallsign->text()) + XML_DE_END + XML_ORVANTA + m +
                             XML_ORVANTA_END;
    // The own call is the sender here: the addressee of the next message stays as it is.
    if (!XMLtoCWData(body, false))
        setup_.showError(VWindow, "The Morse could not be played: there is no link to DALVO.");
}

void TMailForm::clearTransmitView() {
    Composed.clear();
    UDPSendMsg(MSG_OV_CLEAR, "Clear!");
}

void TMailForm::replayResult(const QString& mailText, const QString& from) {
    Entry entry(*this);
    const std::string body = QStringToLatin1(mailText);
    if (!(XMLtoCWData(body) && XMLTexttoCWData(body)))
        setup_.showError(SearchForm, "The message could not be played: there is no link to DALVO.");
    addCallItem(eToCall, from);
    eToCall->setEditText(from);
}

} // namespace cw
