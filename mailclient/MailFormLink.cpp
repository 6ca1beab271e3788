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
#include "mailclient/engine/station_texts.h"
#include "mailclient/engine/tags.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/servicetime.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/own_address.h"

#include <QComboBox>
#include <QLabel>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace cw {

namespace {

// When an incoming message's Morse part is longer than 20 bytes, its word records carry
// mail::TEXT_ONLY_SHOWN as their first Morse value, so the words are shown but not sounded. At 20
// bytes or fewer they carry 0; for example, a 25-byte Morse part gives TEXT_ONLY_SHOWN.
constexpr std::size_t LONG_MORSE = 20;      // longer: word records are shown, not sounded
// On MSG_OV_WORD a send is requested only once Composed.morse is longer than 200 bytes. At exactly
// 200 bytes nothing is posted and the words keep gathering.
constexpr std::size_t WORD_POST_MORSE = 200;  // word-by-word sending posts past this

} // namespace

// The loop drains every pending datagram in one call. The Entry is held across the whole loop, so
// a close asked for by any datagram, such as MSG_LOGOFF, waits until this handler has returned.
void TMailForm::UDP1DataAvailable() {
    Entry entry(*this);
    while (UDP1->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = UDP1->receiveDatagram();
        // Only the station on this computer, from its own port, speaks on this link; anything else
        // is dropped before it can touch the timer.
        if (datagram.senderPort() != setup_.stationPort || !isLocalSender(datagram.senderAddress()))
            continue;
        // Timer1 is stopped for each accepted datagram and started again after it, so its interval
        // counts from the station's last datagram. It is not started again once closedForGood_ is
        // set.
        Timer1->stop();
        const QByteArray data = datagram.data();
        if (!data.isEmpty()) {
            // Empty datagrams and those that readStationDatagram cannot read are dropped without a
            // word.
            if (const auto d = mail::readStationDatagram(data.constData(), static_cast<std::size_t>(data.size())))
                handleDatagram(*d);
        }
        if (!closedForGood_)
            Timer1->start();
    }
}

// Several requests made before the queued call runs come to one send. The first run clears
// sendWanted_, and the later queued calls return at once.
void TMailForm::requestSend() {
    sendWanted_ = true;
    QMetaObject::invokeMethod(this, &TMailForm::runPendingSend, Qt::QueuedConnection);
}

void TMailForm::runPendingSend() {
    if (!sendWanted_ || closedForGood_)
        return;
    // sendWanted_ stays set while the service is busy. Each request, on ending, queues this method
    // again through requestEnded.
    if (http()->busy()) {
        // The request under way ends with a call back here (see requestEnded).
        StatusGrey("Send waits for the Orvanta Server");
        return;
    }
    Entry entry(*this);
    // The flag is cleared before SendMail, so a request that arrives while SendMail waits sets it
    // again and gets a run of its own.
    sendWanted_ = false;
    if (!Composed.empty())
        SendMail();
    SendGreen("Connected to DALVO");
    if (!closedForGood_)
        Timer1->start();
}

void TMailForm::handleDatagram(const mail::StationDatagram& d) {
    const QString text = Latin1ToQString(d.text);
    // Codes not listed here are ignored.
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
        // A channel that is not a plain name is refused, and the channel already shown stays in
        // use.
        if (!mail::plainChannelName(d.text)) {
            refuseChannel(d.text);
            break;
        }
        // A running search loops only while CanSearch is true, so a new channel ends it after its
        // current step.
        if (OVSearching)
            SearchForm->CanSearch = false;
        pChannel->setText(text);
        // The server time is marked as still to fetch for the new channel (GetTime clears the
        // mark), and Timer1 is shortened to 100 ms.
        TimeOutstanding = true;
        Timer1->setInterval(100);
        break;
    case MSG_OV_CALLSIGN:
        SendGreen("Connected to DALVO");
        takeCallsign(d.text);
        OVDataReady = true;
        break;
    case MSG_OV_ERROR:
        SendRed(text);
        break;
    case MSG_OV_SEND:
        SendGreen("Sending to Orvanta Server");
        log("Sending to Orvanta Server");
        // Posted from the event loop, so this handler returns at once and the station's next
        // datagrams are read while the post waits for the service.
        if (!Composed.empty())
            requestSend();
        else
            SendGreen("Connected to DALVO");
        break;
    case MSG_OV_DATA:
        // MSG_OV_DATA only gathers text and Morse into Composed. Nothing is posted until
        // MSG_OV_SEND or MSG_OV_WORD asks for it.
        mail::AddText(Composed.text, d.text);
        Composed.morse += d.morse;
        log("Got MSG_OV_DATA from Dalvo");
        SendGreen("Connected to DALVO");
        break;
    case MSG_OV_WORD:
        SendGreen("Sending to Orvanta Server");
        log("Got MSG_OV_WORD from Dalvo");
        if (Composed.morse.size() > WORD_POST_MORSE)
            requestSend();
        else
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

void TMailForm::refuseChannel(const std::string& channel) {
    // "." and ".." would reach other resources once the request path is normalised, and what is
    // shown and logged must not carry the station's control characters.
    log(Latin1ToQString("The channel \"" + mail::visibleBytes(channel) + "\" from DALVO is refused: " +
                        std::string(mail::PLAIN_CHANNEL_RULE) + "; the channel stays ") +
        pChannel->text());
    SendRed("Channel from DALVO refused: not a plain name");
}

void TMailForm::takeCallsign(const std::string& call) {
    // Control bytes are left out of the shown call sign, and a shorter result means some were
    // found. For example, "k1ab" followed by a bell byte is shown as "K1AB", and the original is
    // logged with its bytes made visible.
    const std::string shown = mail::withoutControlBytes(call);
    if (shown.size() != call.size())
        log(Latin1ToQString("Control characters were left out of the call sign \"" + mail::visibleBytes(call) +
                            "\" from DALVO"));
    pCallsign->setText(Latin1ToQString(mail::upperAscii(shown)));
}

void TMailForm::gatherRecord(const TCwData& record) {
    // gatherPiece is told whether Composed.morse is still empty, that is, whether this is the
    // first piece of the message. The piece goes into the Morse and onto the pad with CRLF turned
    // into LF, and the record's text is read up to its terminating zero.
    const std::string piece = mail::gatherPiece(record, Composed.morse.empty());
    mail::AddText(Composed.text, readZText(record.MorseText));
    Composed.morse += piece;
    VWindow->AddText(Latin1ToQString(piece).replace("\r\n", "\n"));
}

void TMailForm::searchRequestDatagram(const std::string& text) {
    // The criteria are read and logged before the busy check, so a refused request still shows in
    // the log.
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
    // Run from the event loop, so the station's datagrams are read while the search waits.
    QMetaObject::invokeMethod(this, [this] {
        if (!closedForGood_)
            Search(SearchTime, SearchCall, SearchTo, SearchChan);
    }, Qt::QueuedConnection);
}

// This returns false with no link, or when the datagram written is shorter than the record, since
// writeDatagram gives -1 on an error. pumpReplay stops the whole replay on false.
bool TMailForm::sendRecord(const TRadioDataHdr& record) {
    if (!CWConnected)
        return false;
    return UDP1->writeDatagram(reinterpret_cast<const char*>(&record), sizeof record, QHostAddress::LocalHost,
                               setup_.stationPort) == static_cast<qint64>(sizeof record);
}

void TMailForm::UDPSendMsg(std::uint16_t code, const std::string& text) {
    if (!CWConnected)
        return;
    // Unlike sendRecord, the result of the write is not looked at here.
    const TOVTextHdr record = mail::textRecord(code, text);
    UDP1->writeDatagram(reinterpret_cast<const char*>(&record), sizeof record, QHostAddress::LocalHost,
                        setup_.stationPort);
}

void TMailForm::queueRecords(std::vector<TRadioDataHdr> records) {
    // The note rides only on the last record, so "Sent N Packets" is logged when that record goes
    // out. With three records, only the record at index 2 carries it; with none, it is logged at
    // once.
    const QString note = QString("Sent %1 Packets to DALVO").arg(records.size());
    if (records.empty()) {
        log(note);
        SendGreen("Connected to DALVO");
        return;
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        replay_.push({records[i], i + 1 == records.size() ? QStringToLatin1(note) : std::string()});
    pumpReplay();
}

void TMailForm::pumpReplay() {
    // Every record that is due now is sent, and the timer is then armed for the wait until the
    // next one. A failed send drops everything still queued.
    while (auto item = replay_.takeDue(setup_.clock->now())) {
        if (!sendRecord(item->record)) {
            replay_.clear();
            log("Error sending message to DALVO");
            SendRed("Error sending message to DALVO");
            return;
        }
        if (!item->doneNote.empty()) {
            log(Latin1ToQString(item->doneNote));
            // The status turns green only when the record with the note was the last one queued.
            // If another message's records wait behind it, the status stays as it is.
            if (replay_.empty())
                SendGreen("Connected to DALVO");
        }
    }
    if (!replay_.empty())
        replayTimer_->start(static_cast<int>(replay_.waitMs(setup_.clock->now())));
}

// This returns true when the body has no Morse part, since there is nothing to play, and false
// only when there is Morse but no link. A true result means the records were queued, not that they
// were sent.
bool TMailForm::XMLtoCWData(const std::string& body, bool setAddresseeFromSender) {
    log(Latin1ToQString(body));
    const std::string m = mail::GetXMLData(XML_ORVANTA, body);
    if (m.empty())
        return true;
    if (!CWConnected)
        return false;
    const std::string call = mail::restoreTags(mail::GetXMLData(XML_DE, body));
    SendGreen("Incoming Orvanta Message");
    log("Received Orvanta message size: " + QString::number(m.size()));
    log("Callsign: " + Latin1ToQString(call));
    if (setAddresseeFromSender)
        setAddressee(Latin1ToQString(call));
    const mail::MorseRecords read = mail::readMorseText(m);
    // Values of the Morse text that cannot be read are passed over and counted, and the rest is
    // still played.
    if (read.skippedValues > 0)
        log(QString("Passed over %1 damaged values of the Morse text").arg(read.skippedValues));
    std::vector<TRadioDataHdr> records;
    for (const auto& values : read.records)
        records.push_back(mail::keyingRecord(call, values, PacketCount.take()));
    queueRecords(std::move(records));
    return true;
}

bool TMailForm::XMLTexttoCWData(const std::string& body, bool setAddresseeFromSender) {
    const std::string t = mail::restoreTags(mail::GetXMLData(XML_TEXTMAIL, body));
    if (t.empty())
        return true;
    if (!CWConnected)
        return false;
    const std::string m = mail::GetXMLData(XML_ORVANTA, body);
    const std::string call = mail::restoreTags(mail::GetXMLData(XML_DE, body));
    const std::int32_t morse0 = m.size() > LONG_MORSE ? mail::TEXT_ONLY_SHOWN : 0;
    log("Callsign: " + Latin1ToQString(call));
    log(Latin1ToQString(t));
    if (setAddresseeFromSender)
        setAddressee(Latin1ToQString(call));
    std::vector<TRadioDataHdr> records;
    // One word record is made for each word of the text, each with its own packet number.
    for (const std::string& word : mail::splitWords(t))
        records.push_back(mail::wordRecord(call, word, morse0, PacketCount.take()));
    queueRecords(std::move(records));
    return true;
}

void TMailForm::addCallItem(QComboBox* combo, const QString& call) {
    // The match ignores case, so "k1ab" counts as a duplicate of "K1AB". Empty calls and
    // duplicates are not added.
    if (call.isEmpty() || combo->findText(call, Qt::MatchFixedString) >= 0)
        return;
    // The first item of an empty list would also become the text: the addressee stays as it is.
    const QString text = combo->currentText();
    combo->addItem(call);
    combo->setEditText(text);
}

void TMailForm::setAddressee(const QString& call) {
    // The text is set first, and addCallItem keeps it, so the combo box ends up showing this call.
    eToCall->setEditText(call);
    addCallItem(eToCall, call);
}

void TMailForm::playTransmitView(const QString& padText) {
    Entry entry(*this);
    const std::string v = QStringToLatin1(padText);
    // The pad may hold the Morse inside its tag or as bare text, and either form is accepted.
    std::string m = mail::GetXMLData(XML_ORVANTA, v);
    if (m.empty())
        m = v;
    const std::string body = std::string(XML_DE) + QStringToLatin1(pCallsign->text()) + XML_DE_END + XML_ORVANTA + m +
                             XML_ORVANTA_END;
    // The own call is the sender here: the addressee of the next message stays as it is.
    if (!XMLtoCWData(body, false))
        setup_.showError(VWindow, "The Morse could not be played: there is no link to DALVO.");
}

// The composed message is cleared here, and the station is told to clear as well.
void TMailForm::clearTransmitView() {
    Composed.clear();
    UDPSendMsg(MSG_OV_CLEAR, "Clear!");
}

void TMailForm::replayResult(const QString& mailText, const QString& from) {
    Entry entry(*this);
    const std::string body = QStringToLatin1(mailText);
    // The && stops early: when the Morse part fails for want of a link, the text part is not
    // tried. Either part can fail only for want of a link.
    if (!(XMLtoCWData(body) && XMLTexttoCWData(body)))
        setup_.showError(SearchForm, "The message could not be played: there is no link to DALVO.");
    addCallItem(eToCall, from);
    // The sender is added to the list before it is set as the text, because addCallItem puts back
    // the text that was showing before it.
    eToCall->setEditText(from);
}

} // namespace cw
