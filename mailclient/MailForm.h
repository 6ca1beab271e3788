// TMailForm: the mail client's main window and hub. It owns the UDP socket to the station, the
// HTTP client of the mail service and the one timer whose ticks run the link's state machine:
// open the socket, greet the station until it has sent the mail settings, fetch the channel list
// and the server time, then poll the service and play new messages of other stations into the
// station. It also gathers the station's keying into the message being composed and posts it,
// and runs the search. Window thread only; requests wait with the window's events running, so
// every entry point may run nested inside another.
#pragma once

#include "common/cwconst.h"
#include "mailclient/engine/message_body.h"
#include "mailclient/engine/replay_pacer.h"
#include "mailclient/engine/replay_records.h"
#include "mailclient/engine/service_clock_judge.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QUdpSocket;

namespace cw {

class Clock;
class HttpClient;
struct HttpReply;
class TConfig;
class TFindForm;
class TMessageForm;
class TSearchForm;
class TVWindow;
namespace mail {
struct StationDatagram;
}

// What the window needs from outside; tests pass fakes and ports of their own.
struct MailClientSetup {
    HttpClient* http = nullptr;
    Clock* clock = nullptr;                  // the short pauses between records and greetings
    QString programFolder;                   // where "Orvanta.CFG" lives
    QString ownAddress = "127.0.0.1";        // shown in pOVInternetAddress
    quint16 localPort = CLIENT_OV_PORT;      // the client's socket, on 127.0.0.1
    quint16 stationPort = DALVO_OV_PORT;     // the station's socket, on 127.0.0.1
    // Shows an error that the user must see (a replay with the station link closed).
    std::function<void(QWidget* parent, const QString& text)> showError;
    // This computer's time in milliseconds since 1970; the system's when not set.
    std::function<std::int64_t()> wallClock;
};

class TMailForm : public QWidget {
    Q_OBJECT

  public:
    explicit TMailForm(MailClientSetup setup);
    ~TMailForm() override;

    // One tick of the state machine (the timer, bCheckOV).
    void Timer1Timer();
    // Posts the message being composed.
    void SendMail();
    // Fetches the channel's server time into MTime.
    void GetTime(const QString& channel);
    // Runs a whole search over the channel from start (decimal ms since 1970).
    void Search(const std::string& start, const std::string& sender, const std::string& addressee,
                const std::string& channel);
    // Queue a message body's Morse part, then its text part, for the station, which gets them one
    // record at a time from the event loop; the sender becomes the addressee when setAddressee.
    // Return false, changing nothing, when the station's socket is not open.
    bool XMLtoCWData(const std::string& body, bool setAddressee = true);
    bool XMLTexttoCWData(const std::string& body, bool setAddressee = true);
    // Sends a text datagram to the station while its socket is open.
    void UDPSendMsg(std::uint16_t code, const std::string& text);

    void StatusGreen(const QString& text);
    void StatusRed(const QString& text);
    void StatusGrey(const QString& text);
    void SendGreen(const QString& text);
    void SendRed(const QString& text);

    // State of the link and the composed message.
    std::string MTime;
    bool OVConnected = false;
    bool OVDataReady = false;
    bool CWConnected = false;
    bool TimeOutstanding = false;
    mail::PacketCounter PacketCount;
    QString ConfigName;
    mail::ComposedMessage Composed;  // Orvanta (Morse timing text) and Textmail
    bool OVChecking = false;
    bool OVSearchPending = false;
    bool OVSearching = false;
    std::string SearchTime, SearchCall, SearchChan, SearchTo;

    // Controls (objectNames as here) and owned windows.
    QLabel* pAddress;
    QLabel* pPort;
    QLabel* pTime;
    QLabel* pChannel;
    QLabel* pOVInternetAddress;
    QComboBox* eToCall;
    QLabel* pCallsign;
    QSlider* tbPolltimer;
    QLabel* pOVPolltime;
    QCheckBox* cbPoll;
    QLabel* pStatus;
    QLabel* pSendStatus;
    QPushButton* bSearch;
    QPushButton* bCheckOV;
    QPushButton* bResults;
    QPushButton* bTransmit;
    QPushButton* bShow;
    QPushButton* Button1;
    QTimer* Timer1;
    QUdpSocket* UDP1;
    TConfig* Config;
    TMessageForm* msgpad;
    TFindForm* FindForm;
    TSearchForm* SearchForm;
    TVWindow* VWindow;

  signals:
    // The window has closed for good: the program ends.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Counts the handlers under way; a close asked for meanwhile waits until the last returns.
    class Entry;
    friend class Entry;

    void buildControls();
    void FormCreate();
    void restoreConfig();
    void SocketStep();
    void GreetingStep();
    void ChannelStep();
    void BusyStep();
    void PollStep();
    void finishPollStep();
    // A time of the service that is not taken: out of step with the service's earlier times, or
    // a message time more than a day past the service's clock. what() is the log line, status the
    // Server panel's text.
    struct RefusedTime : std::runtime_error {
        RefusedTime(const std::string& logLine, QString statusText)
            : std::runtime_error(logLine), status(std::move(statusText)) {}
        QString status;
    };
    void reportRefusedTime(const RefusedTime& e);
    // The service's present time for the channel, and the earliest time of its clock as the
    // client now believes it (earlier than now when the answer bore out a clock that had jumped).
    struct ServiceNow {
        std::string now;
        std::string since;
    };
    // Throws RefusedTime when the answer jumps against the service's earlier times (see
    // ServiceClockJudge), HttpError when there is none.
    ServiceNow serviceNow(const std::string& base, const std::string& channel);
    std::string serviceClock(const std::string& base, const std::string& channel);
    // Throws RefusedTime when a message time later than asked by more than a day also lies
    // more than a day past the service's own clock.
    void checkMessageTime(const std::string& base, const std::string& channel, const std::string& asked,
                          const std::string& time);
    // The stamp of the first message after asked, whose reply is too large to read, from the head
    // of the reply where the service sends ranges; none when it cannot be read.
    std::optional<std::string> oversizedStamp(const std::string& base, const std::string& channel,
                                              const std::string& asked);
    // A position past the first message after asked, whose reply is too large to read.
    std::string positionPastOversized(const std::string& base, const std::string& channel, const std::string& asked);
    // The parts of the composed message that one post carries.
    struct PostedParts {
        mail::ComposedMessage::Snapshot sent;
        bool morse = false;
        bool text = false;
    };
    // Where a message goes: the channel's post URL, and the service's time read just before,
    // which no stamp of the post can be earlier than.
    struct PostTarget {
        std::string url;
        std::string channel;
        std::string before;
    };
    // A post that got no answer: whether the service stored it is found out before the next one.
    struct UnconfirmedPost {
        std::string channel;
        std::string before;  // the service's time just before the post
        std::string body;
        PostedParts posted;
        int failedChecks = 0;
    };
    void removeSent(const PostedParts& posted);
    // Posts one body: true once stored, false when refused as too large (the parts are dropped);
    // throws when the post failed (the parts stay).
    bool postPart(const PostTarget& target, const std::string& body, const PostedParts& posted);
    // Posts what the snapshot holds, whole or in two parts, and shows the outcome.
    void postComposed(const mail::ComposedMessage::Snapshot& sent, const PostTarget& target);
    // Reads the channel's messages stamped from the post's time on for its body; throws when it
    // cannot tell.
    bool unconfirmedPostStored(const UnconfirmedPost& u);
    void UDP1DataAvailable();
    // A send asked for by the station: posted from the event loop once no request is under way.
    void requestSend();
    void runPendingSend();
    // Every request of the window goes through these; when one ends, a send that waited runs.
    HttpReply httpGet(const std::string& url);
    HttpReply httpPut(const std::string& url, const std::string& body);
    void requestEnded();
    void handleDatagram(const mail::StationDatagram& d);
    void gatherRecord(const TCwData& record);
    // The station's channel when it is not a plain name: logged, shown red, and not taken.
    void refuseChannel(const std::string& channel);
    void takeCallsign(const std::string& call);
    void searchRequestDatagram(const std::string& text);
    void SearchButtonClick();
    void Button1Click();
    void cbPollClick();
    void tbPolltimerChange();
    void playTransmitView(const QString& padText);
    void clearTransmitView();
    void replayResult(const QString& mail, const QString& from);
    void setAddressee(const QString& call);
    void addCallItem(QComboBox* combo, const QString& call);
    bool sendRecord(const TRadioDataHdr& record);
    void queueRecords(std::vector<TRadioDataHdr> records);
    // Sends the records that are due; the replay timer calls it again for the rest.
    void pumpReplay();
    void pause(unsigned ms);
    void log(const QString& text);
    HttpClient* http() const;
    std::string baseAddressOrThrow() const;
    int pollSeconds() const;
    void endTick();
    void storeConfig();

    MailClientSetup setup_;
    mail::ReplayPacer replay_;
    QTimer* replayTimer_;
    int entries_ = 0;
    bool closeWanted_ = false;
    bool closedForGood_ = false;
    bool sendWanted_ = false;
    bool readHeadOnly_ = false;  // the next GET asks for the head of its reply only
    std::optional<UnconfirmedPost> unconfirmed_;
    mail::ServiceClockJudge clockJudge_;
    QString positionChannel_;  // the channel whose server time MTime was set from
};

} // namespace cw
