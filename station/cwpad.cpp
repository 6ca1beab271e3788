// The pad window's creation, its small handlers and tool buttons, and what it offers the
// settings window and the status panel.
#include "station/cwpad.h"

#include "common/ConfigForm.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/calllist.h"
#include "station/engine/decoder.h"
#include "station/udpconn.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace cw {

namespace {
// The users' web page; SpeedButton1 opens "http://" followed by this host.
constexpr const char* USERS_WEB_PAGE_HOST = "localhost";
// Why a page did not open when the desktop has nothing to open it with.
const QString NO_BROWSER = "This desktop has no program set up to show web pages (xdg-open and a web browser); "
                           "open the page in a web browser yourself.";
} // namespace

Tcwpad::Tcwpad(const StationDevices& devices, TCallList* callList, QWidget* parent)
    : QMainWindow(parent), CallList(callList), Loop(*this), devices_(devices) {
    if (!devices_.clock || !devices_.wave || !devices_.joystick || !devices_.serial || !devices_.shell) {
        throw std::invalid_argument(
            "Tcwpad needs a clock, a wave device, a joystick, a serial port and a shell");
    }
    if (!devices_.messageBox)
        devices_.messageBox = QtMessageBox();
    BuildControls();
    idleWake_ = new QTimer(this);
    idleWake_->setSingleShot(true);
    mouseKeyEdges_ = std::make_unique<KeyEdgeLog>(*devices_.clock);
    if (!devices_.downArrow) {
        ownDownArrow_ = std::make_unique<KeyStateTracker>(*devices_.clock);
        ownDownArrow_->watch(MorsePad);
        devices_.downArrow = ownDownArrow_.get();
    }
    ConnectHandlers();
    if (CallList) {
        AttachCallList();
        CallList->SetHeaderCallsign([this] { return GetCallsign(); });
        CallList->SetStation([this] { return OwnCallsign(); }, [this] { return TimeGetTime(); },
                             [this] { return Now(); });
    }
    FormCreate();
    Timer1->start(); // enabled when the window is created
    Timer2->start(); // the keep-alive ticks from start-up; it sends only while linked
}

Tcwpad::~Tcwpad() {
    // The windows store their settings when they hide, which they do as they are destroyed:
    // they go before the configuration store.
    delete UDPConn;
    delete SettingsForm;
    delete Status;
    UDPConn = nullptr;
    SettingsForm = nullptr;
    Status = nullptr;
    if (CallList) {
        // The list belongs to the program entry, not to the pad it docks onto.
        removeDockWidget(CallList);
        CallList->setParent(nullptr);
        CallList->SetConfig(nullptr);
        CallList->SetHeaderCallsign({});
        CallList->SetStation({}, {}, {});
    }
}

void Tcwpad::AttachCallList() {
    // The station list floats as a tool window of the pad, and can be docked beside the pad.
    // Hidden first, so that neither docking nor floating shows it. Above or below the pad it
    // would take the height the pad needs (a third of the window): it docks only left or right.
    CallList->hide();
    CallList->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, CallList);
    CallList->setFloating(true);
    // Docked, the list takes its width from the window: the window's least size grows by it, so
    // the bars keep every control whole (a window narrower than that widens). Queued, because
    // the main window's layout takes the change in after these signals.
    const auto fit = [this] { QMetaObject::invokeMethod(this, &Tcwpad::FormResize, Qt::QueuedConnection); };
    connect(CallList, &QDockWidget::topLevelChanged, this, fit);
    connect(CallList, &QDockWidget::dockLocationChanged, this, fit);
    connect(CallList, &QDockWidget::visibilityChanged, this, fit);
}

int Tcwpad::DockedListHeight() const {
    if (!CallList || CallList->isFloating() || !CallList->isVisibleTo(this))
        return 0;
    return qMax(CallList->minimumHeight(), CallList->minimumSizeHint().height());
}

void Tcwpad::ConnectHandlers() {
    connect(Timer1, &QTimer::timeout, this, &Tcwpad::Button1Click);
    connect(sbStatus, &QToolButton::clicked, this, &Tcwpad::sbStatusClick);
    connect(sbSettings, &QToolButton::clicked, this, &Tcwpad::sbSettingsClick);
    connect(sbConnect, &QToolButton::clicked, this, &Tcwpad::sbConnectClick);
    connect(ConfigButton, &QPushButton::clicked, this, &Tcwpad::ConfigButtonClick);
    connect(sbCallsign, &QToolButton::clicked, this, &Tcwpad::sbCallsignClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tcwpad::SpeedButton1Click);
    connect(sbHelp, &QToolButton::clicked, this, &Tcwpad::AboutPanelClick);
    connect(sbLibrary, &QToolButton::clicked, this, &Tcwpad::sbLibraryClick);
    connect(sbQRV, &QToolButton::clicked, this, &Tcwpad::sbQRVClick);
    connect(sbQRL, &QToolButton::clicked, this, &Tcwpad::sbQRLClick);
    connect(sbQRX, &QToolButton::clicked, this, &Tcwpad::sbQRXClick);
    connect(bStopPlay, &QPushButton::clicked, this, &Tcwpad::bStopPlayClick);
    connect(bSend, &QPushButton::clicked, this, &Tcwpad::bSendClick);
    connect(bClearOV, &QPushButton::clicked, this, &Tcwpad::bClearOVClick);
    // Only the user's pick: a list filled or set by the program sends nothing.
    connect(cbOVChannels, &QComboBox::activated, this, &Tcwpad::cbOVChannelsChange);
    connect(Timer2, &QTimer::timeout, this, &Tcwpad::Timer2Timer);
    connect(sbChannel, &QSpinBox::valueChanged, this, &Tcwpad::sbChannelChange);
    eComment->installEventFilter(this);
    connect(sbOpenFile, &QToolButton::clicked, this, &Tcwpad::sbOpenFileClick);
    connect(sbPrint, &QToolButton::clicked, this, &Tcwpad::sbPrintClick);
    connect(sbFont, &QToolButton::clicked, this, &Tcwpad::sbFontClick);
}

void Tcwpad::FormCreate() {
    Initialised = false;
    InitCwList(LCwData);
    LCwData.Callsign.clear();
    TxPacket = 1;
    PollInterval = 1;
    Connected = false;
    OVConnected = false;
    StopPlay = false;
    MouseLeft = false;
    MouseRight = false;
    LastActivity = Now();
    SendExtra = true;
    StationStatus = "QRV";
}

void Tcwpad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    const bool first = FirstShow;
    if (first)
        mainLoopLevel_ = QThread::currentThread()->loopLevel();
    FormShow();
    if (first)
        firstShowReturned_ = true;
}

void Tcwpad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

bool Tcwpad::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MorsePad && event->type() == QEvent::KeyPress)
        return MorsePadKeyEvent(static_cast<QKeyEvent*>(event));
    // Only one of the two channel fields shows; the progress bar ends where the shown one starts.
    if ((watched == sbChannel || watched == cbOVChannels) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        FormResize();
    }
    if (watched == Panel2 || watched == Flasher) {
        // Qt turns a second press within the double-click interval into a double-click event:
        // for the key it is a key-down like any other, or quick elements would be lost.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            Panel2MouseDown(mouse->buttons(), mouse->timestamp());
            return true;
        }
    }
    if (watched == eComment && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        eCommentKeyDown(key);
        if (key == Qt::Key_Space && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
            return true;
    }
    if (watched == eComment && event->type() == QEvent::MouseButtonRelease)
        eCommentClick();
    if ((watched == sbChannel || watched == cbOVChannels) && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        cbOVChannelsKeyDown(key);
        if (key == 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tcwpad::changeEvent(QEvent* event) {
    // A window that is no longer active gets no more mouse releases (a box that pops up takes
    // them): the mouse key is up, or its mark would never end. A modal dialog opened from a
    // handler stops the passes until it closes, so the element sounding now ends here, whatever
    // the key; a key still held starts a new one at the next pass.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        Panel2MouseDown(Qt::NoButton);
        Loop.EndSoundingElement();
    }
    QWidget::changeEvent(event);
}

// --- Tool buttons -------------------------------------------------------------------------

void Tcwpad::sbStatusClick() {
    if (Status)
        Status->show();
}

void Tcwpad::sbSettingsClick() {
    if (SettingsForm)
        SettingsForm->show();
}

void Tcwpad::sbConnectClick() {
    if (UDPConn)
        UDPConn->show();
}

void Tcwpad::ConfigButtonClick() {
    if (Config)
        Config->show();
}

void Tcwpad::sbCallsignClick() {
    if (CallList)
        CallList->show();
}

void Tcwpad::SpeedButton1Click() {
    const QString page = QString("http://") + USERS_WEB_PAGE_HOST;
    if (!devices_.shell->shellOpenFile(page, {}, {}, 1))
        ShowMessage(MessageKind::Information, "Dalvo", "Cannot open the web page " + page + "\n" + NO_BROWSER);
}

void Tcwpad::AboutPanelClick() {
    const QString help = QDir(ProgramFolder()).filePath("Help.htm");
    if (!QFileInfo::exists(help)) {
        ShowMessage(MessageKind::Information, "Dalvo", "Cannot open the help page " + help + "\nThere is no such file.");
        return;
    }
    if (!devices_.shell->shellOpenFile(help, {}, ProgramFolder(), 1))
        ShowMessage(MessageKind::Information, "Dalvo", "Cannot open the help page " + help + "\n" + NO_BROWSER);
}

void Tcwpad::sbLibraryClick() {
    devices_.shell->shellOpenFile(QDir(ProgramFolder()).filePath("kesp"), {}, ProgramFolder(), 1);
}

void Tcwpad::sbQRVClick() {
    StationStatus = "QRV";
    sbQRV->setChecked(true);
    SendStatusMessage(StationStatus);
}

void Tcwpad::sbQRLClick() {
    StationStatus = "QRL";
    sbQRL->setChecked(true);
    SendStatusMessage(StationStatus);
}

void Tcwpad::sbQRXClick() {
    StationStatus = "QRX";
    sbQRX->setChecked(true);
    SendStatusMessage(StationStatus);
}

// --- SettingsHost -------------------------------------------------------------------------

TConfig& Tcwpad::ConfigStore() {
    if (!Config)
        throw std::logic_error("the configuration store exists from the pad's first show on");
    return *Config;
}

void Tcwpad::ClearAVG() {
    if (SettingsForm)
        cw::ClearAVG(StatData, *SettingsForm);
}

void Tcwpad::CalculateAVG() {
    if (SettingsForm)
        cw::CalculateAVG(StatData, *SettingsForm);
}

bool Tcwpad::OpenSerialPort(int portNumber) {
    return devices_.serial->open(portNumber);
}

void Tcwpad::CloseSerialPort() {
    if (devices_.serial->isOpen())
        devices_.serial->close();
}

bool Tcwpad::SetSerialRTS(bool raised) {
    return devices_.serial->setRTS(raised);
}

std::uint32_t Tcwpad::TimeGetTime() const {
    return devices_.clock->now();
}

// --- Helpers ------------------------------------------------------------------------------

QString Tcwpad::ConfigPath() const {
    return QDir(ProgramFolder()).filePath(CW_CONFIG_FILENAME);
}

QDateTime Tcwpad::Now() const {
    return devices_.now ? devices_.now() : QDateTime::currentDateTime();
}

void Tcwpad::WaitForWindowEvents(unsigned ms) {
    if (devices_.waitForEvents) {
        devices_.waitForEvents(ms);
        return;
    }
    // The wait returns after the first events it runs; the timer's own tick is such an event.
    idleWake_->start(static_cast<int>(ms));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    idleWake_->stop();
}

void Tcwpad::EnableTimer1(bool on) {
    if (!on) {
        Timer1->stop();
    } else if (!Timer1->isActive()) {
        Timer1->start();
    }
}

} // namespace cw
