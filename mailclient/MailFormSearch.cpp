// The search: the criteria window's Search button and the walk over the channel's messages.
#include "mailclient/MailForm.h"

#include "common/latin1.h"
#include "mailclient/FindForm.h"
#include "mailclient/MailFormEntry.h"
#include "mailclient/SearchForm.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/engine/poll_rules.h"
#include "mailclient/engine/search_walk.h"
#include "mailclient/engine/service_url.h"
#include "mailclient/engine/tags.h"
#include "mailclient/servicetime.h"
#include "platform/http_client.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace cw {

namespace {

// This is the pause after a failed request of the walk, before the same position is asked for
// again.
constexpr unsigned RETRY_PAUSE_MS = 50;

} // namespace

void TMailForm::SearchButtonClick() {
    Entry entry(*this);
    // Timer1 stays stopped while the search is started, or while its criteria are stored.
    Timer1->stop();
    if (OVSearching) {
        StatusRed("Search busy");
        log("A search is running already: stop it before starting another");
    } else if (FindForm->cbSearchCallsign->currentText().isEmpty() || FindForm->pSearchDate->text().isEmpty() ||
               FindForm->cbToCallsign->currentText().isEmpty()) {
        setup_.showError(FindForm, "Missing Search Details - callsign or date.");
    } else {
        const QString sender = FindForm->cbSearchCallsign->currentText();
        const QString addressee = FindForm->cbToCallsign->currentText();
        addCallItem(FindForm->cbSearchCallsign, sender);
        addCallItem(FindForm->cbToCallsign, addressee);
        const QDate day = FindForm->searchDate();
        const std::string start = DateTimeToMS1970(mail::dateTimeValue(day.year(), day.month(), day.day()));
        const std::string channel = QStringToLatin1(FindForm->cbChannels->currentText());
        SearchForm->CanSearch = false;
        SearchForm->show();
        // While OVChecking is set, the search does not start. Its criteria are stored in the
        // Search members and OVSearchPending is set, so the search can run later.
        if (OVChecking) {
            OVSearchPending = true;
            SearchTime = start;
            SearchCall = QStringToLatin1(sender);
            SearchChan = channel;
            SearchTo = QStringToLatin1(addressee);
        } else {
            OVSearchPending = false;
            Search(start, QStringToLatin1(sender), QStringToLatin1(addressee), channel);
        }
    }
    if (!closedForGood_)
        Timer1->start();
    SearchForm->CanSearch = true;
}

void TMailForm::Search(const std::string& start, const std::string& sender, const std::string& addressee,
                       const std::string& channel) {
    // A search is refused while another runs or while a request is under way. This check comes
    // before the Entry is taken and before Timer1 is stopped.
    if (OVSearching || http()->busy()) {
        StatusRed("Search busy");
        log("The search was not started: the mail service link is busy");
        return;
    }
    Entry entry(*this);
    Timer1->stop();
    OVSearching = true;
    SearchForm->ResultsGrid->setEnabled(false);
    try {
        auto walk = mail::SearchWalk::begin(start, sender, addressee);
        // The throw is caught by the outer handler, so a start that is not a time shows as a comms
        // error.
        if (!walk)
            throw HttpError("the start time " + start + " is not a time");
        const std::string base = baseAddressOrThrow();
        // The loop runs while CanSearch stays true, so clearing it anywhere, for example when the
        // channel changes, ends the walk after its current step.
        SearchForm->CanSearch = true;
        SearchForm->ClearGrid();
        StatusGreen(Latin1ToQString("Searching for Messages to " + addressee + " from " + sender));
        SearchForm->setWindowTitle(Latin1ToQString(channel + " Channel"));
        SearchChan = channel;
        log(Latin1ToQString("Searching " + channel + " for " + sender + " at time: " + start));
        bool stoppedBusy = false;
        while (!walk->finished() && SearchForm->CanSearch) {
            // The busy check is made at every step, and a request under way elsewhere ends the
            // walk as stoppedBusy.
            if (http()->busy()) {
                stoppedBusy = true;
                break;
            }
            HttpReply reply;
            try {
                reply = httpGet(mail::nextMessageUrl(base, channel, walk->asked()));
                if (!mail::isSuccessStatus(reply.status))
                    throw HttpError("status " + std::to_string(reply.status));
            } catch (const HttpError& e) {
                // A reply too large to read is stepped past at a position found on its own. If
                // that position is refused or cannot be fetched, it counts as an ordinary failure.
                if (isReplyTooLarge(e)) {
                    const std::string asked = walk->asked();
                    try {
                        walk->passOver(positionPastOversized(base, channel, asked));
                        log(Latin1ToQString("A message after " + asked + " is too large to read: passed over"));
                        continue;
                    } catch (const RefusedTime& refused) {
                        reportRefusedTime(refused);
                    } catch (const HttpError&) {
                    }
                }
                // The walk counts the failure and the same position is asked for again. The loop
                // ends once the walk reports that it has finished.
                walk->onFailure();
                pause(RETRY_PAUSE_MS);
                log(QString("Comms Error, Retry Number:%1").arg(walk->failures()));
                StatusRed(QString("Comms Error, Trying again... %1").arg(walk->failures()));
                continue;
            }
            const std::string time = mail::GetXMLData(XML_MS1970, reply.body);
            const QString from = Latin1ToQString(mail::GetXMLData(XML_DE, reply.body));
            const std::string to = mail::GetXMLData(XML_TO, reply.body);
            // Each sender found is added to all three call lists.
            addCallItem(eToCall, from);
            addCallItem(FindForm->cbSearchCallsign, from);
            addCallItem(FindForm->cbToCallsign, from);
            const auto shown = mail::civilTime(MS1970ToDateTime2(time));
            const QString date = Latin1ToQString(mail::formatDate(shown));
            const QString clock = Latin1ToQString(mail::formatClock(shown));
            log("Found: " + from + " at " + clock + "  " + date);
            StatusGreen("Message from: " + from);
            // Only replies that onReply accepts get a row, holding the body's size in bytes and
            // the body itself.
            if (walk->onReply(time, QStringToLatin1(from), to))
                SearchForm->AddRow(date, clock, from, Latin1ToQString(to), QString::number(reply.body.size()),
                                   Latin1ToQString(reply.body));
        }
        if (stoppedBusy) {
            log("The search stopped: the mail service link is busy");
            StatusRed("Search busy");
        } else if (walk->failures() == 0) {
            log("Search Task Completed ...");
            StatusGrey("Search Completed");
        } else {
            log("Search Task Stoped due to error...");
            StatusRed("Search Stopped due to error");
        }
    } catch (const std::exception& e) {
        log(QString("Comms Error searching Orvanta Server: %1").arg(QString::fromLocal8Bit(e.what())));
        log("Search Task Stopped.");
        StatusRed("Comms Error searching Orvanta Server");
    }
    OVSearching = false;
    // Queued events, such as station datagrams or a pending send, run before Timer1 starts again.
    // closedForGood_ is read afterwards because those events may have closed the window.
    QCoreApplication::processEvents();
    if (!closedForGood_)
        Timer1->start();
    SearchForm->ResultsGrid->setEnabled(true);
}

} // namespace cw
