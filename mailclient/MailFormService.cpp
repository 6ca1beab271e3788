// Posting the composed message and fetching the server time.
#include "mailclient/MailForm.h"

#include "common/latin1.h"
#include "mailclient/MessageForm.h"
#include "mailclient/VWindow.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/engine/poll_rules.h"
#include "mailclient/engine/service_url.h"
#include "platform/http_client.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace cw {

namespace {

void putOrThrow(HttpClient& http, const std::string& url, const std::string& body) {
    const HttpReply reply = http.put(url, body);
    if (!mail::isSuccessStatus(reply.status))
        throw HttpError("the service refused the message (status " + std::to_string(reply.status) + ")");
}

} // namespace

void TMailForm::SendMail() {
    Timer1->stop();
    if (!http()->busy()) {
        const mail::ComposedMessage::Snapshot sent = Composed.snapshot();
        try {
            const std::string url = mail::postUrl(baseAddressOrThrow(), QStringToLatin1(pChannel->text()));
            const std::string call = QStringToLatin1(pCallsign->text());
            if (sent.morse.size() + sent.text.size() < mail::MAX_CONTENT) {
                if (eToCall->currentText().isEmpty())
                    eToCall->setEditText("CQ");
                // The end value goes only into this body: a retry after a failure ends the
                // Morse part once, not once per attempt.
                const std::string body = mail::singleBody(call, QStringToLatin1(eToCall->currentText()),
                                                          mail::endedMorse(sent.morse), sent.text);
                log(Latin1ToQString(body));
                putOrThrow(*http(), url, body);
                Composed.removeSentMorse(sent);
                Composed.removeSentText(sent);
                StatusGreen("Sent Message to Orvanta Server");
            } else {
                // Each part leaves the composed message once its own request has succeeded.
                if (!sent.morse.empty()) {
                    const std::string body = mail::splitMorseBody(call, sent.morse);
                    log(Latin1ToQString(body));
                    putOrThrow(*http(), url, body);
                    Composed.removeSentMorse(sent);
                }
                if (!sent.text.empty()) {
                    putOrThrow(*http(), url, mail::splitTextBody(call, sent.text));
                    Composed.removeSentText(sent);
                    StatusGreen("Sent Message to Orvanta Server");
                }
            }
            VWindow->clearPad();
            VWindow->AddText(Latin1ToQString(Composed.morse).replace("\r\n", "\n"));
        } catch (const std::exception& e) {
            log(QString("Error sending Message to Orvanta: %1").arg(QString::fromLocal8Bit(e.what())));
            QCoreApplication::processEvents();
            Timer1->start();
        }
    }
    tbPolltimer->setValue(mail::MINPOLL);
}

void TMailForm::GetTime(const QString& channel) {
    if (http()->busy()) {
        TimeOutstanding = true;
        return;
    }
    try {
        const HttpReply reply = http()->get(mail::timeUrl(baseAddressOrThrow(), QStringToLatin1(channel)));
        const auto t = mail::replyTime(reply.status, reply.body);
        if (!t)
            throw HttpError("no server time in the reply (status " + std::to_string(reply.status) + ")");
        MTime = *t;
        log("Got SERVER time for " + channel + ": " + Latin1ToQString(MTime));
        pTime->setText(Latin1ToQString(mail::lastMessageText(MTime)));
        TimeOutstanding = false;
    } catch (const std::exception& e) {
        StatusRed("Comms Error getting time");
        log(QString("Comms Error getting time from Server: %1").arg(QString::fromLocal8Bit(e.what())));
        Timer1->start();
    }
}

} // namespace cw
