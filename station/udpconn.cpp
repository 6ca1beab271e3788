/*
 * Builds the connect window and runs the station's one link through it. The constructor lays out
 * the reflector and mail tabs, takes the pad's UDP endpoint and own-address source or makes its
 * own, and creates the StationLink with this window as its listener. A reflector open runs from
 * ConnectButtonClick to StationLink::OpenReflector, then through LinkOpened into ReflectorLinkUp;
 * a failure at either step ends in ConnectFailed. bDisconnectClick and ResetToDisconnected return
 * this window and the main window to the unconnected state. Settings are read from the pad's
 * config store when loaded and written whenever the program hides the window, and the two
 * call-sign boxes are kept equal and in upper case.
 */
#include "station/udpconn.h"

#include "common/ConfigForm.h"
#include "common/config_lines.h"
#include "common/conversion_failures.h"
#include "common/latin1.h"
#include "common/textfield.h"
#include "platform/clock.h"
#include "platform/own_address.h"
#include "platform/qt_udp_endpoint.h"
#include "station/calllist.h"
#include "station/cwpad.h"
#include "station/engine/ring.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace cw {

namespace {

// Caps what can be typed into cbCallSign's line edit; cbOVCallsign gets no such limit.
constexpr int CALLSIGN_MAX = 50;
constexpr int DEFAULT_REFLECTOR_PORT = 7890;
constexpr int DEFAULT_CHANNEL = 1000;
constexpr int DEFAULT_MAIL_SERVER_PORT = 8873;
// These bounds apply only while Auto is off; cbAutoPortClick switches seHostPort between 0 and
// this range.
constexpr int CHOSEN_PORT_MIN = 1025;
constexpr int CHOSEN_PORT_MAX = 60000;
// This is Timer2's interval as ReflectorLinkUp starts it; ReflectorLinkUp also calls the timer's
// handler once straight away.
constexpr int KEEP_ALIVE_FIRST_MS = 1000;
// This is how long KeyingRecordArrived freezes local keying when a record arrives during break-in.
constexpr std::uint32_t COLLISION_PAUSE_MS = 500;
// The reflector and the mail server the boxes start with: the stand-ins on this computer.
const QString DEFAULT_REFLECTOR_HOST = "localhost";
const QString DEFAULT_MAIL_SERVER_HOST = "localhost";

QComboBox* MakeHistoryBox(QWidget* parent, const char* name, const QString& hint) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // NoInsert stops Enter from adding items, so the list grows only through AddToHistory.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setToolTip(hint);
    return box;
}

QSpinBox* MakeSpinEdit(QWidget* parent, const char* name, const QString& hint, int min, int max, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setToolTip(hint);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QLabel* MakePanel(QWidget* parent, const char* name, const QString& hint, const QString& caption,
                  const QColor& colour) {
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(name);
    panel->setToolTip(hint);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    // Without auto-fill the palette's Window colour would not be painted behind the label.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

// The two speed buttons of a tab: pressing one releases the other; a pressed one is released
// only by pressing its partner.
QToolButton* MakeLinkButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                            QButtonGroup* group) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    group->addButton(b);
    return b;
}

void SetCallsignText(QComboBox* box, const QString& text) {
    // The compare stops an echo. setEditText emits editTextChanged, which calls cbCallSignChange
    // again; that call copies the same text back, which this check then skips.
    if (box->currentText() != text)
        box->setEditText(text);
}

} // namespace

void AddToHistory(QComboBox* box) {
    const QString text = box->currentText();
    // The match is exact and case-sensitive, so "g4abc" and "G4ABC" would both be kept.
    if (box->findText(text, Qt::MatchExactly) < 0)
        box->addItem(text);
}

QString UpperCaseAscii(const QString& text) {
    QString out = text;
    // Only a to z change. For example, "g4abc/é" becomes "G4ABC/é".
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out;
}

// Qt::Window makes this a separate top-level window that pad still owns. The size is fixed from
// the size hint after both tabs exist, so it fits the larger tab.
TUDPConn::TUDPConn(Tcwpad& pad) : QWidget(&pad, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), pad_(pad) {
    setObjectName("UDPConn");
    setWindowTitle("Connect");

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = BuildReflectorTab();
    TabSheet2 = BuildMailTab();
    PageControl1->addTab(TabSheet1, "UDP Comms");
    PageControl1->addTab(TabSheet2, "Orvanta");
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(PageControl1);
    setFixedSize(sizeHint());

    UdpEndpoint* endpoint = pad_.Devices().udp;
    // A missing device is replaced by one this window owns. The owning pointer keeps it alive for
    // as long as link_ holds its reference.
    if (!endpoint) {
        ownEndpoint_ = std::make_unique<QtUdpEndpoint>();
        endpoint = ownEndpoint_.get();
    }
    ownAddress_ = pad_.Devices().ownAddress;
    if (!ownAddress_) {
        ownAddressSource_ = std::make_unique<SystemOwnAddress>();
        ownAddress_ = ownAddressSource_.get();
    }
    link_ = std::make_unique<StationLink>(*endpoint, *ownAddress_, *pad_.Devices().clock,
                                          static_cast<LinkListener&>(*this));
    ConnectHandlers();
}

TUDPConn::~TUDPConn() {
    // Drops the link first, while the endpoint, the address source and the widgets it reaches
    // still exist.
    link_.reset();
}

QWidget* TUDPConn::BuildReflectorTab() {
    auto* tab = new QWidget;
    tab->setObjectName("TabSheet1");

    auto* remote = new QGroupBox("Remote Details", tab);
    cbRemote = MakeHistoryBox(remote, "cbRemote", "Remote computer address or name");
    cbRemote->setEditText(DEFAULT_REFLECTOR_HOST);
    sePort = MakeSpinEdit(remote, "sePort", "Remote computer port", 0, 65535, DEFAULT_REFLECTOR_PORT);
    pPacketCount = MakePanel(remote, "pPacketCount", "UDP Packets Sent to the Remot Address", "0", Qt::white);
    sbChannel = MakeSpinEdit(remote, "sbChannel", "Communications channel", 1, 65535, DEFAULT_CHANNEL);
    auto* remoteForm = new QFormLayout(remote);
    remoteForm->addRow("Address", cbRemote);
    remoteForm->addRow("Port", sePort);
    remoteForm->addRow("Packets", pPacketCount);
    remoteForm->addRow("Channel", sbChannel);

    auto* local = new QGroupBox("Local Details", tab);
    InternetAddr = MakePanel(local, "InternetAddr", "Local computer IP Address", {}, palette().color(QPalette::Window));
    seHostPort = MakeSpinEdit(local, "seHostPort",
                              "Your PC send port, leave at zero for auto-set, or pick a port number", 0, 65535, 0);
    // Starts disabled because Auto starts checked; the value 0 means the port is chosen
    // automatically.
    seHostPort->setEnabled(false);
    cbAutoPort = new QCheckBox("Auto", local);
    cbAutoPort->setObjectName("cbAutoPort");
    cbAutoPort->setToolTip("Let the computer manage the port number");
    cbAutoPort->setChecked(true);
    cbCallSign = MakeHistoryBox(local, "cbCallSign", "Name or callsign to display");
    cbCallSign->lineEdit()->setMaxLength(CALLSIGN_MAX);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(seHostPort, 1);
    portRow->addWidget(cbAutoPort);
    auto* localForm = new QFormLayout(local);
    localForm->addRow("IP Address", InternetAddr);
    localForm->addRow("Port", portRow);
    localForm->addRow("Call Sign", cbCallSign);

    auto* group = new QButtonGroup(tab);
    group->setExclusive(true);
    ConnectButton = MakeLinkButton(tab, "ConnectButton", "Connect", "Connect to remote computer", group);
    bDisconnect = MakeLinkButton(tab, "bDisconnect", "Disconnect", "Disconnect from remote computer", group);
    // Disconnect starts pressed, which is how the window shows that no link is open.
    bDisconnect->setChecked(true);
    bOK1 = new QPushButton("Cancel", tab);
    bOK1->setObjectName("bOK1");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ConnectButton);
    buttons->addWidget(bDisconnect);
    buttons->addStretch(1);
    buttons->addWidget(bOK1);
    auto* column = new QVBoxLayout(tab);
    column->addWidget(remote);
    column->addWidget(local);
    column->addLayout(buttons);
    return tab;
}

QWidget* TUDPConn::BuildMailTab() {
    auto* tab = new QWidget;
    tab->setObjectName("TabSheet2");

    auto* server = new QGroupBox("Orvanta Server", tab);
    cbOVServer = MakeHistoryBox(server, "cbOVServer", "Remote computer address or name");
    cbOVServer->setEditText(DEFAULT_MAIL_SERVER_HOST);
    seOVPort = MakeSpinEdit(server, "seOVPort", "Remote computer port", 0, 65535, DEFAULT_MAIL_SERVER_PORT);
    pOVPacketCount = MakePanel(server, "pOVPacketCount", {}, "Off Line", Qt::lightGray);
    cbOVChannels = new QComboBox(server);
    cbOVChannels->setObjectName("cbOVChannels");
    cbOVChannels->addItem("CQ");
    auto* serverForm = new QFormLayout(server);
    serverForm->addRow("Address", cbOVServer);
    serverForm->addRow("Port", seOVPort);
    serverForm->addRow("State", pOVPacketCount);
    serverForm->addRow("Channel", cbOVChannels);

    auto* local = new QGroupBox("Local Details", tab);
    pOVInternetAddress =
        MakePanel(local, "pOVInternetAddress", "Local computer IP Address", {}, palette().color(QPalette::Window));
    cbOVCallsign = MakeHistoryBox(local, "cbOVCallsign", "Name or callsign to display");
    auto* localForm = new QFormLayout(local);
    localForm->addRow("IP Address", pOVInternetAddress);
    localForm->addRow("Call Sign", cbOVCallsign);

    auto* group = new QButtonGroup(tab);
    group->setExclusive(true);
    bOVConnect = MakeLinkButton(tab, "bOVConnect", "Connect", "Connect to remote computer", group);
    bOVDisconnect = MakeLinkButton(tab, "bOVDisconnect", "Disconnect", "Disconnect from remote computer", group);
    bOVDisconnect->setChecked(true);
    bOK = new QPushButton("Close", tab);
    bOK->setObjectName("bOK");
    bOK->setToolTip("Close the form");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bOVConnect);
    buttons->addWidget(bOVDisconnect);
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    auto* column = new QVBoxLayout(tab);
    column->addWidget(server);
    column->addWidget(local);
    column->addLayout(buttons);
    return tab;
}

void TUDPConn::ConnectHandlers() {
    connect(bOK1, &QPushButton::clicked, this, &TUDPConn::bOKClick);
    connect(bOK, &QPushButton::clicked, this, &TUDPConn::bOKClick);
    connect(ConnectButton, &QToolButton::clicked, this, &TUDPConn::ConnectButtonClick);
    connect(bDisconnect, &QToolButton::clicked, this, &TUDPConn::bDisconnectClick);
    connect(bOVConnect, &QToolButton::clicked, this, &TUDPConn::bOVConnectClick);
    connect(bOVDisconnect, &QToolButton::clicked, this, &TUDPConn::bOVDisconnectClick);
    // Only the user's pick: a list filled or set by the program sends nothing.
    connect(cbOVChannels, &QComboBox::activated, this, &TUDPConn::cbOVChannelsChange);
    connect(sbChannel, &QSpinBox::valueChanged, this, &TUDPConn::sbChannelChange);
    connect(cbAutoPort, &QCheckBox::toggled, this, &TUDPConn::cbAutoPortClick);
    connect(cbRemote, &QComboBox::editTextChanged, this, &TUDPConn::cbRemoteChange);
    connect(cbCallSign, &QComboBox::editTextChanged, this, &TUDPConn::cbCallSignChange);
    connect(cbOVCallsign, &QComboBox::editTextChanged, this, &TUDPConn::cbCallSignChange);
    connect(cbCallSign, &QComboBox::activated, this, &TUDPConn::cbCallSignClick);
    connect(cbOVCallsign, &QComboBox::activated, this, &TUDPConn::cbOVCallsignClick);
    // The combo boxes take the focus and hand keys to their line edits directly, past the line
    // edits' filters: both are watched.
    for (QComboBox* box : {cbCallSign, cbOVCallsign}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
}

// --- Settings -------------------------------------------------------------------------------

void TUDPConn::LoadSettings(QStringList& failures) {
    // A failed window position is also collected rather than stopping the load.
    TConfig& config = pad_.ConfigStore();
    // A number that does not convert keeps only its own control at what it had: the call
    // signs and addresses after it must still come back, or the close would store them empty.
    ConversionFailures unreadable;
    const auto restoreValue = [&config, &unreadable](QWidget* control) {
        unreadable.Run([&config, control] { config.GetValue(control); });
    };
    unreadable.Run([this, &config] { config.GetPosition(this); });
    config.GetText(cbRemote);
    LoadRemotePort(config, failures);
    restoreValue(seHostPort);
    config.GetText(cbCallSign);
    // The main window's title follows the loaded call sign straight away.
    pad_.setWindowTitle("Dalvo : " + cbCallSign->currentText());
    restoreValue(cbAutoPort);
    restoreValue(bDisconnect);
    config.GetText(cbOVServer);
    restoreValue(seOVPort);
    config.GetText(cbOVCallsign);
    // Loading "Auto" set the port when it changed the box; the port stored goes back in.
    restoreValue(seHostPort);
    restoreValue(sbChannel);
    // Throws once after everything else has loaded, naming every control that did not convert.
    unreadable.ThrowIfAny();
}

void TUDPConn::LoadRemotePort(TConfig& config, QStringList& failures) {
    const QString key = sePort->objectName();
    const QString stored = config.Value(key);
    // If nothing is stored, the port stays at 7890.
    if (stored.isEmpty())
        return;
    // Held within the range, a stored -7 would become port 0, which reaches no reflector, and a
    // typing slip of 78900 would become 65535: the user is told and the port keeps its value.
    int port = 0;
    try {
        port = ConfigInt(QStringToLatin1(key), QStringToLatin1(stored));
    } catch (const ConfigConversionError& e) {
        failures << QString::fromLocal8Bit(e.what());
        return;
    }
    if (port < sePort->minimum() || port > sePort->maximum()) {
        // The message reads, for example, "'-7' is out of range for sePort (0 to 65535)".
        failures << QString("'%1' is out of range for %2 (%3 to %4)")
                        .arg(stored, key, QString::number(sePort->minimum()), QString::number(sePort->maximum()));
        return;
    }
    sePort->setValue(port);
}

void TUDPConn::SaveSettings() {
    TConfig& config = pad_.ConfigStore();
    // Saves in the same order LoadSettings reads.
    config.StorePosition(this);
    config.StoreText(cbRemote);
    config.StoreValue(sePort);
    config.StoreValue(seHostPort);
    config.StoreText(cbCallSign);
    config.StoreValue(cbAutoPort);
    config.StoreValue(bDisconnect);
    config.StoreText(cbOVServer);
    config.StoreValue(seOVPort);
    config.StoreText(cbOVCallsign);
    config.StoreValue(seHostPort);
    config.StoreValue(sbChannel);
}

// --- Opening and closing ----------------------------------------------------------------------

void TUDPConn::ShowOwnAddress() {
    const QString own = ownAddress_->firstAddress();
    InternetAddr->setText(own);
    pOVInternetAddress->setText(own);
}

void TUDPConn::ConnectButtonClick() {
    // A blank call sign is filled with the computer's first own address, and both address panels
    // are refreshed.
    if (cbCallSign->currentText().isEmpty()) {
        ShowOwnAddress();
        cbCallSign->setEditText(ownAddress_->firstAddress());
    }
    // A user's click on Connect has already released Disconnect in the exclusive group. So a
    // pressed Disconnect here means the call came from code, and the window is only shown.
    if (bDisconnect->isChecked() || cbRemote->currentText().isEmpty()) {
        pad_.sbConnected->setEnabled(false);
        if (cbRemote->currentText().isEmpty()) {
            bDisconnect->setChecked(true);
            show();
            cbRemote->setFocus();
            pad_.ShowMessage(MessageKind::Information, "Dalvo", "Remote Details - Address cannot be blank");
        } else {
            link_->ForgetPacketRxTime();
            pad_.Connected = false;
            show();
            bDisconnect->setChecked(true);
        }
        return;
    }
    // A second click while an open is under way does nothing.
    if (link_->IsConnecting())
        return;

    try {
        AddToHistory(cbRemote);
        AddToHistory(cbCallSign);
        pad_.sbChannel->setVisible(true);
        pad_.sbCallsign->setEnabled(true);
        if (pad_.CallList)
            pad_.CallList->setWindowTitle("Channel : " + QString::number(pad_.sbChannel->value()));
    } catch (const std::exception& e) {
        ConnectFailed(QString::fromLocal8Bit(e.what()));
        return;
    }
    if (link_->IsOpen()) {
        // Connect again on the open link: the socket keeps its first settings.
        ReflectorLinkUp();
        return;
    }
    // The rest follows once the socket is open (LinkOpened), or the failure path does.
    link_->OpenReflector(cbRemote->currentText(), static_cast<std::uint16_t>(sePort->value()),
                         static_cast<std::uint16_t>(seHostPort->value()));
}

void TUDPConn::ReflectorLinkUp() {
    try {
        link_->ResetPacketCount();
        pPacketCount->setText("0");
        pad_.Connected = true;
        // The timer is started before its handler is called directly, so the first run does not
        // wait for the first interval.
        pad_.Timer2->start(KEEP_ALIVE_FIRST_MS);
        pad_.bSend->setEnabled(false);
        // The open socket keeps these settings, so they are locked until ResetToDisconnected
        // unlocks them.
        for (QWidget* w : {static_cast<QWidget*>(seHostPort), static_cast<QWidget*>(cbRemote),
                           static_cast<QWidget*>(sePort), static_cast<QWidget*>(cbAutoPort)}) {
            w->setEnabled(false);
        }
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
        hide();
        pad_.Timer2Timer();
        if (pad_.CallList)
            pad_.CallList->show();
    } catch (const std::exception& e) {
        ConnectFailed(QString::fromLocal8Bit(e.what()));
    }
}

void TUDPConn::ConnectFailed(const QString& reason) {
    // Nothing stays open behind a link the window shows as down.
    link_->Close();
    ResetToDisconnected();
    link_->ForgetPacketRxTime();
    show();
    pad_.ShowMessage(MessageKind::Information, "Dalvo",
                     reason.isEmpty() ? QString("Error Creating Connection...")
                                      : "Error Creating Connection...\n" + reason);
}

void TUDPConn::bDisconnectClick() {
    // The log-off goes out before Close, while the link can still carry it.
    pad_.SendLogoff();
    link_->Close();
    ResetToDisconnected();
}

void TUDPConn::ResetToDisconnected() {
    bDisconnect->setChecked(true);
    pad_.Connected = false;
    pad_.sbConnected->setEnabled(false);
    if (pad_.CallList)
        pad_.CallList->setWindowTitle("Not Connected");
    cbRemote->setEnabled(true);
    cbAutoPort->setEnabled(true);
    sePort->setEnabled(true);
    // The local port can be edited only when Auto is off.
    seHostPort->setEnabled(!cbAutoPort->isChecked());
    pad_.sbChannel->setVisible(false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), true);
    pad_.Timer2->stop();
    pad_.sbCallsign->setEnabled(false);
}

// --- The link's events ------------------------------------------------------------------------

void TUDPConn::LinkOpened() {
    pad_.MorsePad->setFocus();
    IncomingBusy = false;
    // A link of any other kind gets no further steps here.
    if (link_->kind() == StationLink::Kind::Reflector)
        ReflectorLinkUp();
    else if (link_->kind() == StationLink::Kind::MailClient)
        MailLinkUp();
}

void TUDPConn::LinkOpenFailed(const QString& reason) {
    // The mail link's port is taken (another station on this computer, most likely).
    if (openingMail_) {
        MailLinkRefused("Failed!");
        return;
    }
    // A wrong host and a local port in use fail alike: the message tells them apart.
    const QString localPort = seHostPort->value() == 0 ? QString("automatic") : QString::number(seHostPort->value());
    ConnectFailed(QString("Reflector \"%1\" port %2, local port %3: %4")
                      .arg(cbRemote->currentText(), QString::number(sePort->value()), localPort, reason));
}

void TUDPConn::LinkClosed() {
    // Both tabs show Disconnect pressed. The fields stay as they are; ResetToDisconnected is what
    // unlocks them.
    bDisconnect->setChecked(true);
    bOVDisconnect->setChecked(true);
    pad_.Connected = false;
    pad_.OVConnected = false;
    pOVPacketCount->setText("Off Line");
}

void TUDPConn::DatagramSent(std::uint32_t count) {
    pPacketCount->setText(QString::number(count));
}

void TUDPConn::DatagramArrived() {
    // A disabled sbConnected means the peer has not been heard yet, so only the first datagram
    // after a reset shows the header and "CONNECTED!".
    if (!pad_.sbConnected->isEnabled()) {
        pad_.CheckCallsign("IONOSPHERE");
        pad_.ShowText("CONNECTED!");
        pad_.sbConnected->setEnabled(true);
    }
}

void TUDPConn::KeyingRecordArrived(const TCwData& record) {
    const QString call = Latin1ToQString(readZText(record.Callsign));
    // The station's own call sign is never added to the call list.
    if (call != pad_.GetCallsign() && pad_.CallList)
        pad_.CallList->AddCallsign(call);
    AddCwData(pad_.LCwData, record);
    pad_.IncProgress(1);
    pad_.InitProgress(0, pad_.GetProgressLevel());
    pad_.StopPlay = false;
    // A record that arrives while break-in is on lights the collision lamp and pauses local
    // keying.
    if (pad_.sbBreakIn->isEnabled()) {
        pad_.sbCollision->setEnabled(true);
        pad_.Panel5->setText("Collision!");
        pad_.FreezeKeying(COLLISION_PAUSE_MS);
    }
}

void TUDPConn::StationRecordArrived(const std::string& callsign, const std::string& text) {
    if (pad_.CallList)
        pad_.CallList->AddActivity(Latin1ToQString(callsign), Latin1ToQString(text));
}

// --- Channel, port, address and call-sign handlers -------------------------------------------

void TUDPConn::sbChannelChange() {
    // Mirrors the channel into the main window's spin box, then sends it with SendFrequency.
    pad_.sbChannel->setValue(sbChannel->value());
    if (pad_.CallList)
        pad_.CallList->setWindowTitle("Channel : " + QString::number(pad_.sbChannel->value()));
    pad_.SendFrequency();
}

void TUDPConn::cbAutoPortClick() {
    const bool automatic = cbAutoPort->isChecked();
    seHostPort->setEnabled(!automatic);
    if (automatic) {
        // The minimum is lowered before the value is set. Otherwise, under the manual range,
        // setting 0 would clamp to 1025.
        seHostPort->setMinimum(0);
        seHostPort->setValue(0);
    } else {
        // The value is set before the range narrows, so it reads 1025 whichever port was there
        // before.
        seHostPort->setValue(CHOSEN_PORT_MIN);
        seHostPort->setRange(CHOSEN_PORT_MIN, CHOSEN_PORT_MAX);
    }
}

void TUDPConn::cbRemoteChange() {
    // Clearing the text does not disable the buttons again.
    if (!cbRemote->currentText().isEmpty()) {
        ConnectButton->setEnabled(true);
        pad_.sbConnect->setEnabled(true);
    }
}

void TUDPConn::cbCallSignChange() {
    auto focused = [](QComboBox* box) { return box->hasFocus() || box->lineEdit()->hasFocus(); };
    QComboBox* from = nullptr;
    QComboBox* to = nullptr;
    // Only the box that has the focus drives the copy, so changes made by code, such as loading or
    // the copy into the other box, are ignored. The source box itself is not uppercased here; the
    // key filter and the focus-out handlers do that.
    if (focused(cbCallSign)) {
        from = cbCallSign;
        to = cbOVCallsign;
    } else if (focused(cbOVCallsign)) {
        from = cbOVCallsign;
        to = cbCallSign;
    } else {
        return;
    }
    const QString upper = UpperCaseAscii(from->currentText());
    pad_.setWindowTitle("Dalvo : " + upper);
    SetCallsignText(to, upper);
}

void TUDPConn::cbCallSignClick() {
    // Picking a history item copies its text as it stands, without uppercasing.
    SetCallsignText(cbOVCallsign, cbCallSign->currentText());
}

void TUDPConn::cbOVCallsignClick() {
    SetCallsignText(cbCallSign, cbOVCallsign->currentText());
}

void TUDPConn::cbCallSignExit() {
    // The box is uppercased first, so the other box receives the uppercased text.
    SetCallsignText(cbCallSign, UpperCaseAscii(cbCallSign->currentText()));
    SetCallsignText(cbOVCallsign, cbCallSign->currentText());
}

void TUDPConn::cbOVCallsignExit() {
    SetCallsignText(cbOVCallsign, UpperCaseAscii(cbOVCallsign->currentText()));
    SetCallsignText(cbCallSign, cbOVCallsign->currentText());
}

// --- Window events ------------------------------------------------------------------------------

void TUDPConn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The own address is read again on each show, so the panels follow any address change.
    ShowOwnAddress();
    if (cbOVChannels->currentText().isEmpty() && cbOVChannels->count() > 0)
        cbOVChannels->setCurrentIndex(0);
}

void TUDPConn::closeEvent(QCloseEvent* event) {
    // The window lives until the main window closes; closing only hides it.
    event->ignore();
    hide();
}

void TUDPConn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hides made by the program (hide(), closing, Close, Cancel, a successful connect) save the
    // settings; hides the window system starts do not.
    if (!event->spontaneous())
        SaveSettings();
}

bool TUDPConn::eventFilter(QObject* watched, QEvent* event) {
    for (QComboBox* box : {cbCallSign, cbOVCallsign}) {
        // Both the box and its line edit are watched, so a focus-out may run the exit handler
        // twice; running it again sets the same text and changes nothing.
        if (watched != box && watched != box->lineEdit())
            continue;
        if (event->type() == QEvent::FocusOut) {
            if (box == cbCallSign)
                cbCallSignExit();
            else
                cbOVCallsignExit();
        }
        if (event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // A single lowercase a to z is inserted as its capital and the key is consumed. For
            // example, "g" inserts "G". The insert still honours the length limit and emits
            // editTextChanged; every other key passes on.
            if (typed.size() == 1 && typed[0] >= QLatin1Char('a') && typed[0] <= QLatin1Char('z')) {
                box->lineEdit()->insert(UpperCaseAscii(typed));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cw
