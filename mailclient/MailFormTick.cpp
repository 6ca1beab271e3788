// The timer's tick: one step of the link's state machine per tick.
#include "mailclient/MailForm.h"

#include "common/latin1.h"
#include "mailclient/FindForm.h"
#include "mailclient/MailFormEntry.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/engine/poll_rules.h"
#include "mailclient/engine/service_url.h"
#include "mailclient/engine/tags.h"
#include "mailclient/servicetime.h"
#include "platform/http_client.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUdpSocket>

namespace cw {

namespace {

// The channel list as the station can take it: within one text datagram, cut before the entry
// that does not fit, so that no channel name arrives cut off.
std::string channelListForStation(const std::string& body) {
    // A list that fits in TEXT_SZ characters goes to the station as it is; only a longer one is
    // cut.
    if (body.size() <= static_cast<std::size_t>(TEXT_SZ))
        return body;
    // rfind looks for the last '<' at or before index TEXT_SZ, and substr keeps everything before
    // it. With a limit of 8, "<ch1><ch2><ch3>" has '<' at 0, 5 and 10, so the cut is at 5 and
    // "<ch1>" is sent. With no '<' in range the text is cut hard at TEXT_SZ.
    const std::size_t cut = body.rfind('<', TEXT_SZ);
    return body.substr(0, cut == std::string::npos ? TEXT_SZ : cut);
}

} // namespace

void TMailForm::Timer1Timer() {
    // No tick runs while a search is in progress or once the form is closed for good.
    if (OVSearching || closedForGood_)
        return;
    Entry entry(*this);
    OVChecking = true;
    // Stopping the timer while a step runs keeps another tick from firing during the step's event
    // processing and pauses. The timer is restarted at the end of the tick with whatever interval
    // the step set.
    Timer1->stop();
    try {
        // One step is run per tick, chosen from the link flags and whether the HTTP client is
        // busy. Each step moves the link on by changing those flags or the timer interval.
        switch (mail::chooseTickStep(CWConnected, OVDataReady, OVConnected, http()->busy())) {
        case mail::TickStep::Socket: SocketStep(); break;
        case mail::TickStep::Greeting: GreetingStep(); break;
        case mail::TickStep::Channel: ChannelStep(); break;
        case mail::TickStep::Busy: BusyStep(); break;
        case mail::TickStep::Poll: PollStep(); break;
        }
    } catch (const std::exception& e) {
        // A step's exception is only logged, so the tick still reaches the restart below and the
        // link is tried again.
        log(QString("Error in timer step: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // With polling unchecked and the Orvanta link up, the timer is not restarted and ticks stop.
    if (!closedForGood_ && (cbPoll->isChecked() || !OVConnected))
        Timer1->start();
    OVChecking = false;
}

void TMailForm::SocketStep() {
    log("Creating UDP connection to Dalvo");
    // The socket is closed before binding so that a retry starts from an unbound socket.
    UDP1->close();
    // Not shared: a second copy of the client must fail to bind rather than steal datagrams.
    if (UDP1->bind(QHostAddress::LocalHost, setup_.localPort, QUdpSocket::DontShareAddress)) {
        StatusGreen("UDP Port Open");
        // With CWConnected set, later ticks move past the socket step.
        CWConnected = true;
        log("Connected to Dalvo");
        return;
    }
    log("Error creating UDP connection");
    StatusRed("UDP ERROR");
    SendRed("No COMMS with DALVO!");
    CWConnected = false;
    // On a failed bind the tick repeats every 5 s, and each repeat tries the bind again.
    Timer1->setInterval(5000);
}

void TMailForm::GreetingStep() {
    StatusGreen("Sending ALIVE");
    log("Sending ALIVE message to Dalvo");
    // Pending events, such as the repaint of the status text, are handled before the ALIVE
    // datagram goes out.
    QCoreApplication::processEvents();
    pause(100);
    UDPSendMsg(MSG_OV_ALIVE, "ALIVE!");
    SendGreen("Waiting for Orvanta connection data");
    log("Sent ALIVE, waiting for Dalvo response");
    // The ALIVE datagram is sent again every 5 s for as long as the chooser keeps picking this
    // step.
    Timer1->setInterval(5000);
    pause(200);
    StatusGrey("Waiting");
}

void TMailForm::ChannelStep() {
    // With no address or port, OVDataReady is cleared and OVConnected is left as it was, so
    // nothing is requested.
    if (pAddress->text().isEmpty() || pPort->text().isEmpty()) {
        OVDataReady = false;
        return;
    }
    try {
        log("Got Dalvo connection details");
        StatusGreen("Getting Channels");
        log("Connecting to Orvanta Server");
        log("Requesting Channel list");
        // baseAddressOrThrow and httpGet can throw; the catch below turns any failure into a 15 s
        // retry with OVConnected cleared.
        const HttpReply reply = httpGet(mail::channelListUrl(baseAddressOrThrow()));
        if (!mail::isSuccessStatus(reply.status))
            throw HttpError("status " + std::to_string(reply.status));
        std::vector<std::string> unreachable;
        // withoutUnreachableChannels fills unreachable with the names it left out, and each one is
        // logged.
        const std::string channels = mail::withoutUnreachableChannels(reply.body, unreachable);
        for (const std::string& name : unreachable)
            log(Latin1ToQString("The channel \"" + name + "\" cannot be named in a request: it is left out"));
        // The station gets the list cut to one datagram, while the find form's channel box gets
        // the whole filtered list.
        UDPSendMsg(MSG_OV_CHANNEL, channelListForStation(channels));
        log("Sending Channel list to Dalvo");
        TFindForm::StripChannels(channels, FindForm->cbChannels);
        FindForm->FormShow();
        log("Requesting Orvanta Server time");
        GetTime(pChannel->text());
        log("Sending Server Time to Dalvo");
        // MTime, as GetTime left it, is sent even when it is empty; the search date below is set
        // only when readServiceTime accepts it.
        UDPSendMsg(MSG_OV_TIME, MTime);
        if (mail::readServiceTime(MTime)) {
            const auto t = mail::civilTime(MS1970ToDateTime2(MTime));
            FindForm->setSearchDate(QDate(t.year, t.month, t.day));
        }
        // From here the tick comes at the poll period, for example 30 s gives 30000 ms.
        Timer1->setInterval(pollSeconds() * 1000);
        StatusGreen("Connected to Orvanta Server");
        // OVConnected is set only after every request and send above has succeeded.
        OVConnected = true;
        FindForm->SearchButton->setEnabled(true);
    } catch (const std::exception& e) {
        StatusRed("Error getting Orvanta Channels");
        log(QString("Error getting Orvanta Channels: %1").arg(QString::fromLocal8Bit(e.what())));
        Timer1->setInterval(15000);
        OVConnected = false;
    }
}

void TMailForm::BusyStep() {
    // Polling itself is skipped on this tick; the only effect is the red status when polling is
    // off.
    if (!cbPoll->isChecked())
        StatusRed("Server Polling Disabled");
}

void TMailForm::PollStep() {
    try {
        StatusGreen("Checking Server");
        // A fresh server time is fetched whenever one is outstanding or none is held, and it is
        // passed on to the station.
        if (TimeOutstanding || MTime.empty()) {
            GetTime(pChannel->text());
            log("Sending Server Time to Dalvo");
            UDPSendMsg(MSG_OV_TIME, MTime);
        }
        // Asking from no time would fetch the channel's whole history, and from another
        // channel's position the part of it since then.
        if (MTime.empty() || pChannel->text() != positionChannel_)
            throw HttpError("no server time to poll from");
        Timer1->setInterval(pollSeconds() * 1000);
        // asked keeps the position this poll started from, because MTime may move below.
        const std::string asked = MTime;
        const std::string base = baseAddressOrThrow();
        const std::string channel = QStringToLatin1(pChannel->text());
        // While the HTTP client is busy this tick asks nothing; only a pending search is handled.
        if (!http()->busy()) {
            HttpReply reply;
            try {
                reply = httpGet(mail::nextMessageUrl(base, channel, asked));
            } catch (const HttpError& e) {
                // Only a too-large reply is handled here; any other HTTP error goes to the general
                // handler.
                if (!isReplyTooLarge(e))
                    throw;
                // Asking again from the same time would meet the same message for good.
                MTime = positionPastOversized(base, channel, asked);
                log(Latin1ToQString("A message after " + asked + " is too large to read: passed over, polling from " +
                                    MTime));
                StatusRed("Message too large to read: passed over");
                pTime->setText(Latin1ToQString(mail::lastMessageText(MTime)));
                // Returning here skips the finishPollStep call at the end, so it still runs once
                // per poll.
                return finishPollStep();
            }
            const auto outcome = mail::judgePoll(reply.status, reply.body, asked, QStringToLatin1(pCallsign->text()));
            if (outcome.failed)
                throw HttpError("no usable reply (status " + std::to_string(reply.status) + ")");
            // checkMessageTime may throw RefusedTime before MTime is moved, so a refused time
            // never becomes the position.
            if (outcome.isNew)
                checkMessageTime(base, channel, asked, outcome.lastTime);
            // The slider's position is moved on according to whether the reply held a new message.
            tbPolltimer->setValue(mail::nextPollPosition(tbPolltimer->value(), outcome.isNew));
            // The time moves on before the replay, so a message is played at most once.
            if (outcome.isNew)
                MTime = outcome.lastTime;
            // The text part is replayed only if the Morse part succeeded, because && stops early.
            // A failure is logged and the poll continues.
            if (outcome.replay && !(XMLtoCWData(reply.body) && XMLTexttoCWData(reply.body)))
                log("Error sending message to DALVO");
            pTime->setText(Latin1ToQString(mail::lastMessageText(MTime)));
            StatusGrey("Waiting");
        }
    } catch (const RefusedTime& e) {
        // The position stays, so the messages stamped after it still play.
        reportRefusedTime(e);
    } catch (const std::exception& e) {
        StatusRed("Comms Error checking Orvanta Server");
        log(QString("Comms Error while checking Orvanta Server: %1").arg(QString::fromLocal8Bit(e.what())));
        // After a failure the next poll comes in 5 s; the poll period is set again on the next
        // good poll.
        Timer1->setInterval(5000);
    }
    finishPollStep();
}

void TMailForm::finishPollStep() {
    // A search asked for while the poll ran is started only here, after the poll has finished with
    // the link. The timer is stopped first, and the flag is cleared once Search returns.
    if (OVSearchPending) {
        Timer1->stop();
        Search(SearchTime, SearchCall, SearchTo, SearchChan);
        OVSearchPending = false;
    }
}

void TMailForm::checkMessageTime(const std::string& base, const std::string& channel, const std::string& asked,
                                 const std::string& time) {
    // Messages a day apart are common enough; only then is the service's clock asked.
    if (mail::laterByMoreThanADay(time, asked) && mail::laterByMoreThanADay(time, serviceClock(base, channel)))
        throw RefusedTime("The Orvanta Server sent the time " + time +
                              ", more than a day past its own clock: the message is refused",
                          "Bad message time from the Orvanta Server");
}

std::optional<std::string> TMailForm::oversizedStamp(const std::string& base, const std::string& channel,
                                                    const std::string& asked) {
    // readHeadOnly_ is set only around this one request and cleared after it. A failed request
    // gives no stamp, because the HttpError is swallowed.
    readHeadOnly_ = true;
    std::optional<std::string> stamp;
    try {
        const HttpReply head = httpGet(mail::nextMessageUrl(base, channel, asked));
        // replyTime gives a stamp only when the reply's status and body yield one; otherwise the
        // result stays empty.
        stamp = mail::replyTime(head.status, head.body);
    } catch (const HttpError&) {
    }
    readHeadOnly_ = false;
    return stamp;
}

std::string TMailForm::positionPastOversized(const std::string& base, const std::string& channel,
                                             const std::string& asked) {
    std::optional<std::string> past = oversizedStamp(base, channel, asked);
    // The oversized message's own stamp is used only when it is later than asked. It is still
    // checked against the service clock, and that check may throw RefusedTime.
    if (past && mail::laterTime(*past, asked)) {
        checkMessageTime(base, channel, asked, *past);
        return *past;
    }
    // Else the service's present time: later messages are then passed over too, and this is said.
    past = serviceClock(base, channel);
    // If even the service clock is not past asked, the position cannot move, and the failure is
    // thrown to PollStep's general handler.
    if (!mail::laterTime(*past, asked))
        throw HttpError("a message after " + asked + " is too large to read and no later time is known");
    log(Latin1ToQString("Messages up to the server's time " + *past + " are passed over"));
    return *past;
}

} // namespace cw
