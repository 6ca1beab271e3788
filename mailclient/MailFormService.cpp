// Posting the composed message and fetching the server time.
#include "mailclient/MailForm.h"

#include "common/latin1.h"
#include "mailclient/MessageForm.h"
#include "mailclient/VWindow.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/engine/poll_rules.h"
#include "mailclient/engine/service_url.h"
#include "mailclient/engine/tags.h"
#include "platform/http_client.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <limits>

namespace cw {

namespace {

constexpr long PAYLOAD_TOO_LARGE = 413;
// Sends that try to find out whether a post without an answer was stored, before it goes again.
constexpr int MAX_FAILED_CHECKS = 3;

// A post that the service answered with a refusal: the message was surely not stored.
struct PostRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

HttpReply TMailForm::httpGet(const std::string& url) {
    struct Ended {
        TMailForm& form;
        ~Ended() { form.requestEnded(); }
    } ended{*this};
    return http()->get(url);
}

HttpReply TMailForm::httpPut(const std::string& url, const std::string& body) {
    struct Ended {
        TMailForm& form;
        ~Ended() { form.requestEnded(); }
    } ended{*this};
    return http()->put(url, body);
}

void TMailForm::requestEnded() {
    if (sendWanted_)
        QMetaObject::invokeMethod(this, &TMailForm::runPendingSend, Qt::QueuedConnection);
}

void TMailForm::removeSent(const PostedParts& posted) {
    if (posted.morse)
        Composed.removeSentMorse(posted.sent);
    if (posted.text)
        Composed.removeSentText(posted.sent);
}

bool TMailForm::postPart(const PostTarget& target, const std::string& body, const PostedParts& posted) {
    HttpReply reply;
    try {
        reply = httpPut(target.url, body);
    } catch (const HttpError&) {
        // No answer: the service may have stored the message all the same. It is checked for
        // before the next post, so that a stored over is never posted (and played) twice.
        unconfirmed_ = UnconfirmedPost{target.channel, target.before, body, posted};
        throw;
    }
    if (reply.status == PAYLOAD_TOO_LARGE) {
        // Posting it again would be refused again and hold up every later over.
        removeSent(posted);
        log(QString("The Orvanta Server refused the message as too large (%1 bytes): it is dropped")
                .arg(body.size()));
        StatusRed("Message too large for the Orvanta Server: dropped");
        return false;
    }
    if (!mail::isSuccessStatus(reply.status))
        throw PostRefused("the service refused the message (status " + std::to_string(reply.status) + ")");
    removeSent(posted);
    return true;
}

bool TMailForm::unconfirmedPostStored(const UnconfirmedPost& u) {
    const auto before = mail::readServiceTime(u.before);
    if (!before)
        return false;
    const std::string base = baseAddressOrThrow();
    // The post was stamped between the time read before it and the service's time now, so only
    // the messages of that span are read, however many came after the client's last position.
    // A clock that stepped back since may have stamped it up to the step allowance past now.
    const std::int64_t now = *mail::readServiceTime(serviceClock(base, u.channel));
    const std::int64_t until = now > std::numeric_limits<std::int64_t>::max() - mail::STEP_ALLOWANCE_MS
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : now + mail::STEP_ALLOWANCE_MS;
    // Its stamp may equal the time read before it: the walk starts just short of that time.
    std::int64_t position = *before > std::numeric_limits<std::int64_t>::min() ? *before - 1 : *before;
    for (;;) {
        const std::string asked = std::to_string(position);
        HttpReply reply;
        try {
            reply = httpGet(mail::nextMessageUrl(base, u.channel, asked));
        } catch (const HttpError& e) {
            if (!isReplyTooLarge(e))
                throw;
            // Its body cannot be compared with the post: it is stepped past by its stamp, where
            // that can be read alone.
            const auto stamp = oversizedStamp(base, u.channel, asked);
            if (!stamp || !mail::laterTime(*stamp, asked)) {
                log(Latin1ToQString("A message after " + asked +
                                    " is too large to read: whether the last post reached the Orvanta Server "
                                    "cannot be told, it is sent again"));
                return false;
            }
            position = *mail::readServiceTime(*stamp);
            if (position > until)
                return false;
            continue;
        }
        const auto t = mail::replyTime(reply.status, reply.body);
        if (!t)
            throw HttpError("no usable reply (status " + std::to_string(reply.status) + ")");
        const std::int64_t stamp = *mail::readServiceTime(*t);
        if (stamp <= position || stamp > until)
            return false;  // the end of the channel, or of the span
        if (mail::replyHoldsBody(reply.body, u.body))
            return true;
        position = stamp;
    }
}

void TMailForm::postComposed(const mail::ComposedMessage::Snapshot& sent, const PostTarget& target) {
    const std::string call = QStringToLatin1(pCallsign->text());
    if (sent.morse.size() + sent.text.size() < mail::MAX_CONTENT) {
        if (eToCall->currentText().isEmpty())
            eToCall->setEditText("CQ");
        // The end value goes only into this body: a retry after a failure ends the Morse part
        // once, not once per attempt.
        const std::string body = mail::singleBody(call, QStringToLatin1(eToCall->currentText()),
                                                  mail::endedMorse(sent.morse), sent.text);
        log(Latin1ToQString(body));
        if (postPart(target, body, {sent, true, true}))
            StatusGreen("Sent Message to Orvanta Server");
        return;
    }
    // Each part leaves the composed message once its own request has succeeded.
    bool morseStored = true;
    if (!sent.morse.empty()) {
        const std::string body = mail::splitMorseBody(call, sent.morse);
        log(Latin1ToQString(body));
        morseStored = postPart(target, body, {sent, true, false});
    }
    // A Morse part refused as too large stays shown as dropped, whatever the text part did.
    if (!sent.text.empty() && postPart(target, mail::splitTextBody(call, sent.text), {sent, false, true}) &&
        morseStored)
        StatusGreen("Sent Message to Orvanta Server");
}

void TMailForm::SendMail() {
    Timer1->stop();
    if (http()->busy()) {
        // Goes as soon as the request under way has ended.
        sendWanted_ = true;
        tbPolltimer->setValue(mail::MINPOLL);
        return;
    }
    try {
        if (unconfirmed_) {
            bool stored = false;
            try {
                stored = unconfirmedPostStored(*unconfirmed_);
            } catch (const std::exception& e) {
                // A check that can never finish must not hold up every later over.
                if (++unconfirmed_->failedChecks < MAX_FAILED_CHECKS)
                    throw;
                log(QString("Whether the last post reached the Orvanta Server could not be told in %1 tries (%2): "
                            "it is sent again")
                        .arg(MAX_FAILED_CHECKS)
                        .arg(QString::fromLocal8Bit(e.what())));
            }
            if (stored) {
                removeSent(unconfirmed_->posted);
                log("The last post had reached the Orvanta Server: it is not sent again");
            }
            unconfirmed_.reset();
        }
        const mail::ComposedMessage::Snapshot sent = Composed.snapshot();
        const std::string base = baseAddressOrThrow();
        const std::string channel = QStringToLatin1(pChannel->text());
        if (Composed.empty())
            StatusGreen("Sent Message to Orvanta Server");
        else
            postComposed(sent, PostTarget{mail::postUrl(base, channel), channel, serviceClock(base, channel)});
        VWindow->clearPad();
        VWindow->AddText(Latin1ToQString(Composed.morse).replace("\r\n", "\n"));
    } catch (const std::exception& e) {
        StatusRed("Error sending Message to Orvanta");
        log(QString("Error sending Message to Orvanta: %1").arg(QString::fromLocal8Bit(e.what())));
        QCoreApplication::processEvents();
        Timer1->start();
    }
    tbPolltimer->setValue(mail::MINPOLL);
}

void TMailForm::GetTime(const QString& channel) {
    if (http()->busy()) {
        TimeOutstanding = true;
        return;
    }
    try {
        const ServiceNow time = serviceNow(baseAddressOrThrow(), QStringToLatin1(channel));
        // At start, from the first time of the service's clock, so that a message stored while
        // that clock was being borne out still plays.
        MTime = MTime.empty() ? time.since : time.now;
        positionChannel_ = channel;
        log("Got SERVER time for " + channel + ": " + Latin1ToQString(MTime));
        pTime->setText(Latin1ToQString(mail::lastMessageText(MTime)));
        TimeOutstanding = false;
    } catch (const RefusedTime& e) {
        reportRefusedTime(e);
        // The channel's position stays. Fetched later, the time would pass over the messages
        // stored until then, which polls from the position kept still play.
        if (channel == positionChannel_)
            TimeOutstanding = false;
        Timer1->start();
    } catch (const std::exception& e) {
        StatusRed("Comms Error getting time");
        log(QString("Comms Error getting time from Server: %1").arg(QString::fromLocal8Bit(e.what())));
        Timer1->start();
    }
}

TMailForm::ServiceNow TMailForm::serviceNow(const std::string& base, const std::string& channel) {
    const HttpReply reply = httpGet(mail::timeUrl(base, channel));
    const auto now = mail::replyTime(reply.status, reply.body);
    if (!now)
        throw HttpError("no server time in the reply (status " + std::to_string(reply.status) + ")");
    // Polling from a time far ahead would pass over every message the service stamps meanwhile,
    // and from a time far behind would play the channel's history.
    const mail::ClockVerdict verdict = clockJudge_.judge(*mail::readServiceTime(*now), setup_.wallClock());
    if (!verdict.taken)
        throw RefusedTime("The Orvanta Server gave its time as " + *now +
                              ", out of step with its earlier times: the time is refused",
                          "Bad time from the Orvanta Server");
    const std::string since = std::to_string(verdict.since);
    // The position stays where it is: moved back, it would play again what was played before.
    if (verdict.jumped)
        log(Latin1ToQString("The Orvanta Server's clock has moved to " + since + " and kept in step since: it is taken"));
    return {*now, since};
}

std::string TMailForm::serviceClock(const std::string& base, const std::string& channel) {
    return serviceNow(base, channel).now;
}

void TMailForm::reportRefusedTime(const RefusedTime& e) {
    log(Latin1ToQString(e.what()));
    StatusRed(e.status);
}

} // namespace cw
