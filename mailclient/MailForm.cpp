/*
 * Builds the mail client's main window, wires its controls, timers, socket and sub-windows
 * together, restores and saves its settings, and handles closing. The constructor runs
 * buildControls and then FormCreate. FormCreate creates the configuration object and the four
 * sub-windows, connects every signal, installs the HTTP header hook, restores the settings and
 * only then starts Timer1. The status panels take their text and background colour together
 * through colourPanel. Closing is deferred while any handler is under way. The final close saves
 * the settings, stops the timers and socket, hides the sub-windows and emits closed once.
 */
#include "mailclient/MailForm.h"

#include "common/ConfigForm.h"
#include "common/config_lines.h"
#include "common/latin1.h"
#include "mailclient/FindForm.h"
#include "mailclient/MailFormEntry.h"
#include "mailclient/MessageForm.h"
#include "mailclient/SearchForm.h"
#include "mailclient/VWindow.h"
#include "mailclient/engine/poll_rules.h"
#include "mailclient/engine/service_url.h"
#include "platform/clock.h"
#include "platform/http_client.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace cw {

namespace {

// The panel is a sunken, centred label; an empty hint leaves it with no tooltip.
QLabel* panel(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* p = new QLabel(caption, parent);
    p->setObjectName(name);
    p->setTextFormat(Qt::PlainText);  // texts come from the station and the service
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    // Without autoFillBackground the Window colour that colourPanel sets would not be painted.
    p->setAutoFillBackground(true);
    if (*hint != 0)
        p->setToolTip(hint);
    return p;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

void colourPanel(QLabel* p, const QString& text, const QColor& colour) {
    p->setText(text);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colour);
    p->setPalette(pal);
}

} // namespace

TMailForm::TMailForm(MailClientSetup setup) : QWidget(nullptr), setup_(std::move(setup)) {
    // With no clock given, the window uses this computer's time in milliseconds since 1970.
    if (!setup_.wallClock)
        setup_.wallClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    setObjectName("MailForm");
    setWindowTitle("Orvanta Client");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(343, 380);
    // FormCreate uses the controls, timers and socket that buildControls makes, so the order
    // matters.
    buildControls();
    FormCreate();
}

TMailForm::~TMailForm() = default;

void TMailForm::buildControls() {
    auto* server = new QGroupBox("Orvanta Server", this);
    pAddress = panel(server, "pAddress", "", "Orvanta Server Address");
    pPort = panel(server, "pPort", "", "Orvanta Server Port");
    pTime = panel(server, "pTime", "", "Orvanta Server Time (seconds since 1970)");
    auto* serverGrid = new QGridLayout(server);
    serverGrid->addWidget(new QLabel("Address", server), 0, 0);
    serverGrid->addWidget(pAddress, 0, 1);
    serverGrid->addWidget(new QLabel("Port", server), 1, 0);
    serverGrid->addWidget(pPort, 1, 1);
    serverGrid->addWidget(pTime, 2, 0, 1, 2);

    auto* local = new QGroupBox("Local Details", this);
    pChannel = panel(local, "pChannel", "CQ", "Orvanta Channel Connection");
    pOVInternetAddress = panel(local, "pOVInternetAddress", "", "Local computer IP Address");
    eToCall = new QComboBox(local);
    eToCall->setObjectName("eToCall");
    eToCall->setEditable(true);
    eToCall->setInsertPolicy(QComboBox::NoInsert);
    eToCall->setMaxVisibleItems(30);
    eToCall->setEditText("CQ");
    eToCall->setToolTip("Callsign of sender.   * = All Messages");
    pCallsign = panel(local, "pCallsign", "", "Your Callsign");
    tbPolltimer = new QSlider(Qt::Horizontal, local);
    tbPolltimer->setObjectName("tbPolltimer");
    tbPolltimer->setRange(2, 300);
    // Poll period in seconds, 2 to 300; the default 5 matches pOVPolltime's initial caption.
    tbPolltimer->setValue(5);
    tbPolltimer->setTickInterval(25);
    tbPolltimer->setTickPosition(QSlider::TicksBelow);
    tbPolltimer->setToolTip("How often to check Orvanta Server for messages");
    pOVPolltime = panel(local, "pOVPolltime", "5", "Poll time in seconds");
    cbPoll = new QCheckBox("Check Server for Messages", local);
    cbPoll->setObjectName("cbPoll");
    cbPoll->setChecked(true);
    auto* localGrid = new QGridLayout(local);
    localGrid->addWidget(new QLabel("Channel", local), 0, 0);
    localGrid->addWidget(pChannel, 0, 1);
    localGrid->addWidget(new QLabel("IP Address", local), 1, 0);
    localGrid->addWidget(pOVInternetAddress, 1, 1);
    localGrid->addWidget(new QLabel("TO Call", local), 2, 0);
    localGrid->addWidget(eToCall, 2, 1);
    localGrid->addWidget(new QLabel("DE Call", local), 3, 0);
    localGrid->addWidget(pCallsign, 3, 1);
    localGrid->addWidget(new QLabel("Poll Timer", local), 4, 0);
    auto* pollRow = new QHBoxLayout;
    pollRow->addWidget(tbPolltimer, 1);
    pollRow->addWidget(pOVPolltime);
    localGrid->addLayout(pollRow, 4, 1);
    localGrid->addWidget(cbPoll, 5, 0, 1, 2);

    pStatus = panel(this, "pStatus", "Off Line", "Messages about comms with Orvanta Server");
    pSendStatus = panel(this, "pSendStatus", "Off Line", "Messages about comms with DALVO");
    // The fixed window is narrower than the longest states: they wrap instead of being cut.
    for (QLabel* p : {pStatus, pSendStatus}) {
        p->setWordWrap(true);
        p->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Room for two lines of text plus 4 pixels, so a wrapped state is not cut off.
        p->setMinimumHeight(2 * p->fontMetrics().height() + 4);
    }
    colourPanel(pStatus, "Off Line", Qt::lightGray);
    colourPanel(pSendStatus, "Off Line", Qt::lightGray);
    auto* states = new QGridLayout;
    states->addWidget(new QLabel("Server", this), 0, 0);
    states->addWidget(pStatus, 0, 1);
    states->addWidget(new QLabel("DALVO", this), 1, 0);
    states->addWidget(pSendStatus, 1, 1);

    bSearch = button(this, "bSearch", "Search", "Search For Messages on Orvanta");
    QFont bold = bSearch->font();
    bold.setBold(true);
    bSearch->setFont(bold);
    bCheckOV = button(this, "bCheckOV", "Check OV", "Check for Messages on Orvanta server");
    bResults = button(this, "bResults", "Results", "Display search results");
    bTransmit = button(this, "bTransmit", "View TX", "Display and edit your Morse Transmit");
    bShow = button(this, "bShow", "Log File", "Show Event Log");
    Button1 = button(this, "Button1", "Close", "Disconnect from Orvanta Server...");
    auto* buttons = new QGridLayout;
    buttons->addWidget(bSearch, 0, 0);
    buttons->addWidget(bCheckOV, 0, 1);
    buttons->addWidget(bResults, 0, 2);
    buttons->addWidget(bTransmit, 1, 0);
    buttons->addWidget(bShow, 1, 1);
    buttons->addWidget(Button1, 1, 2);

    // The window keeps its fixed size: the groups sit close together.
    for (QGridLayout* grid : {serverGrid, localGrid, states, buttons}) {
        grid->setVerticalSpacing(2);
        grid->setContentsMargins(4, 2, 4, 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(server);
    layout->addWidget(local);
    layout->addLayout(states);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // FormCreate sets the interval to 1000 ms before the timer is first started.
    Timer1->setInterval(500);
    UDP1 = new QUdpSocket(this);
    UDP1->setObjectName("UDP1");
    // Single shot: pumpReplay sends the records that are due and the timer calls it again for the
    // rest.
    replayTimer_ = new QTimer(this);
    replayTimer_->setSingleShot(true);
}

void TMailForm::FormCreate() {
    // An empty own address falls back to the loopback address.
    pOVInternetAddress->setText(setup_.ownAddress.isEmpty() ? QStringLiteral("127.0.0.1") : setup_.ownAddress);
    Timer1->setInterval(1000);

    Config = new TConfig(this);
    msgpad = new TMessageForm(this);
    FindForm = new TFindForm(this);
    SearchForm = new TSearchForm(this, *Config);
    VWindow = new TVWindow(this, *Config);
    ConfigName = QDir(setup_.programFolder).filePath(OV_CONFIG_FILENAME);

    connect(Timer1, &QTimer::timeout, this, &TMailForm::Timer1Timer);
    connect(UDP1, &QUdpSocket::readyRead, this, &TMailForm::UDP1DataAvailable);
    connect(replayTimer_, &QTimer::timeout, this, &TMailForm::pumpReplay);
    // Check OV runs one tick at once, exactly as the timer would, even while Timer1 is stopped.
    connect(bCheckOV, &QPushButton::clicked, this, &TMailForm::Timer1Timer);
    connect(cbPoll, &QCheckBox::toggled, this, &TMailForm::cbPollClick);
    connect(tbPolltimer, &QSlider::valueChanged, this, &TMailForm::tbPolltimerChange);
    connect(bShow, &QPushButton::clicked, msgpad, &QWidget::show);
    connect(bSearch, &QPushButton::clicked, FindForm, &QWidget::show);
    connect(bResults, &QPushButton::clicked, SearchForm, &QWidget::show);
    connect(bTransmit, &QPushButton::clicked, VWindow, &QWidget::show);
    connect(Button1, &QPushButton::clicked, this, &TMailForm::Button1Click);
    connect(FindForm->SearchButton, &QPushButton::clicked, this, &TMailForm::SearchButtonClick);
    // Stop Search clears the same flag that a deferred close clears.
    connect(FindForm->bStopSearch, &QPushButton::clicked, this, [this] { SearchForm->CanSearch = false; });
    connect(VWindow, &TVWindow::playRequested, this, &TMailForm::playTransmitView);
    connect(VWindow, &TVWindow::clearRequested, this, &TMailForm::clearTransmitView);
    connect(SearchForm, &TSearchForm::replayRequested, this, &TMailForm::replayResult);
    // The hook exists only when an HTTP client was given. It reads readHeadOnly_ each time a
    // request is about to go out. For a head of N bytes the Range header asks for bytes 0 through
    // N-1.
    if (http())
        http()->aboutToSend = [this](HttpHeaders& headers) {
            setHttpHeader(headers, "Content-type", "text/html");
            setHttpHeader(headers, "User-Agent", "ORVANTA");
            if (readHeadOnly_)
                setHttpHeader(headers, "Range", "bytes=0-" + std::to_string(mail::REPLY_HEAD_BYTES - 1));
        };

    // Settings are restored before the first tick, so polling starts with the saved period and
    // checkbox.
    restoreConfig();
    Timer1->start();
}

void TMailForm::restoreConfig() {
    // With no settings file, the defaults stay and only the slider is set to 5.
    if (!QFileInfo::exists(ConfigName)) {
        tbPolltimer->setValue(5);
        return;
    }
    try {
        // When the file cannot be read, the error is logged and every control keeps its default;
        // the poll caption is left as it was.
        Config->LoadConfig(ConfigName);
    } catch (const ConfigFileError& e) {
        log(QString("Cannot read %1: %2").arg(ConfigName, QString::fromLocal8Bit(e.what())));
        return;
    }
    // One damaged value leaves its control at its default and the others still load.
    const auto restore = [this](const std::function<void()>& step) {
        try {
            step();
        } catch (const ConfigConversionError& e) {
            log(QString("Bad value in %1: %2").arg(OV_CONFIG_FILENAME, QString::fromLocal8Bit(e.what())));
        }
    };
    restore([this] { Config->GetPosition(msgpad); });
    restore([this] { Config->GetPosition(SearchForm); });
    restore([this] { Config->GetPosition(FindForm); });
    restore([this] { Config->GetPosition(this); });
    restore([this] { Config->GetValue(tbPolltimer); });
    restore([this] { Config->GetValue(cbPoll); });
    restore([this] { Config->GetPosition(VWindow); });
    // Brings pOVPolltime in line with the slider's restored value.
    tbPolltimerChange();
}

void TMailForm::storeConfig() {
    // The first failing step skips every later one, including SaveConfig, so this call never
    // writes a file with only some of the values.
    try {
        Config->StorePosition(VWindow);
        Config->StorePosition(msgpad);
        Config->StorePosition(SearchForm);
        Config->StorePosition(FindForm);
        Config->StorePosition(this);
        Config->StoreValue(tbPolltimer);
        Config->StoreValue(cbPoll);
        Config->SaveConfig(ConfigName);
    } catch (const std::exception&) {
        // closing is always allowed; the old file stays as it was
    }
}

void TMailForm::StatusGreen(const QString& text) { colourPanel(pStatus, text, QColor(0, 200, 0)); }
void TMailForm::StatusRed(const QString& text) { colourPanel(pStatus, text, Qt::red); }
void TMailForm::StatusGrey(const QString& text) { colourPanel(pStatus, text, Qt::lightGray); }
void TMailForm::SendGreen(const QString& text) { colourPanel(pSendStatus, text, QColor(0, 200, 0)); }
void TMailForm::SendRed(const QString& text) { colourPanel(pSendStatus, text, Qt::red); }

void TMailForm::log(const QString& text) { msgpad->AddText(text); }

void TMailForm::pause(unsigned ms) { setup_.clock->sleep(ms); }

HttpClient* TMailForm::http() const { return setup_.http; }

std::string TMailForm::baseAddressOrThrow() const {
    const auto base = mail::baseAddress(QStringToLatin1(pAddress->text()), QStringToLatin1(pPort->text()));
    if (!base)
        throw HttpError("the mail server's address or port is not usable");
    return *base;
}

// The period is read from the caption, not the slider; text that is not a number gives 0.
int TMailForm::pollSeconds() const { return pOVPolltime->text().toInt(); }

void TMailForm::tbPolltimerChange() { pOVPolltime->setText(QString::number(tbPolltimer->value())); }

void TMailForm::cbPollClick() {
    // Before the link is up, toggling the checkbox starts or stops nothing.
    if (!OVConnected)
        return;
    if (cbPoll->isChecked())
        Timer1->start();
    else
        Timer1->stop();
}

void TMailForm::Button1Click() {
    // The timer stops first so no tick runs while the exit is under way; EXIT goes to the station,
    // then comes a 100 ms pause, then any request in progress is ended. close() then passes
    // through closeEvent.
    Timer1->stop();
    msgpad->hide();
    StatusRed("CLOSING");
    UDPSendMsg(MSG_OV_EXIT, "EXIT!");
    pause(100);
    if (http()->busy())
        http()->disconnect();
    close();
}

void TMailForm::closeEvent(QCloseEvent* event) {
    // After the first complete close, every later close is accepted at once, so the shutdown and
    // closed() happen only once.
    if (closedForGood_) {
        event->accept();
        return;
    }
    if (entries_ > 0) {
        // Code below this handler waits for the service: end its request, close once it returned.
        closeWanted_ = true;
        if (http()->busy())
            http()->disconnect();
        SearchForm->CanSearch = false;
        event->ignore();
        return;
    }
    storeConfig();
    // Marks the station link as down before the socket closes.
    CWConnected = false;
    Timer1->stop();
    replayTimer_->stop();
    replay_.clear();
    UDP1->close();
    for (QWidget* w : {static_cast<QWidget*>(msgpad), static_cast<QWidget*>(FindForm),
                       static_cast<QWidget*>(SearchForm), static_cast<QWidget*>(VWindow)})
        w->hide();
    // Set before the signal, so a close caused by a receiver of closed() returns at the top.
    closedForGood_ = true;
    event->accept();
    emit closed();
}

} // namespace cw
