#include "station/udpconn.h"

#include "common/ConfigForm.h"
#include "platform/clock.h"
#include "station/cwpad.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {

namespace {
constexpr int CALLSIGN_MAX = 50;
constexpr std::uint32_t LINK_ALIVE_MS = 60010;
} // namespace

QString UpperCaseAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out;
}

QString OwnIpAddress() {
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty())
        return "127.0.0.1";
    for (const QHostAddress& a : QHostInfo::fromName(name).addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    }
    return "127.0.0.1";
}

TUDPConn::TUDPConn(Tcwpad& pad) : QWidget(&pad, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), pad_(pad) {
    setObjectName("UDPConn");
    setWindowTitle("Connect");

    auto* remote = new QGroupBox("Remote Details", this);
    cbRemote = new QComboBox(remote);
    cbRemote->setObjectName("cbRemote");
    cbRemote->setEditable(true);
    cbRemote->setInsertPolicy(QComboBox::NoInsert);
    cbRemote->setToolTip("Remote computer address or name");
    auto* remoteForm = new QFormLayout(remote);
    remoteForm->addRow("Address", cbRemote);

    auto* local = new QGroupBox("Local Details", this);
    cbCallSign = new QComboBox(local);
    cbCallSign->setObjectName("cbCallSign");
    cbCallSign->setEditable(true);
    cbCallSign->setInsertPolicy(QComboBox::NoInsert);
    cbCallSign->setToolTip("Name or callsign to display");
    cbCallSign->lineEdit()->setMaxLength(CALLSIGN_MAX);
    // The combo box takes the focus and hands keys to its line edit directly, past the line
    // edit's filters: both are watched.
    cbCallSign->installEventFilter(this);
    cbCallSign->lineEdit()->installEventFilter(this);
    auto* localForm = new QFormLayout(local);
    localForm->addRow("Call Sign", cbCallSign);

    bDisconnect = new QToolButton(this);
    bDisconnect->setObjectName("bDisconnect");
    bDisconnect->setText("Disconnect");
    bDisconnect->setToolTip("Disconnect from remote computer");
    bDisconnect->setCheckable(true);
    bDisconnect->setChecked(true);
    // A pressed button of the group is released only by pressing its partner.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(bDisconnect);

    bOK1 = new QPushButton("Cancel", this);
    bOK1->setObjectName("bOK1");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bDisconnect);
    buttons->addStretch(1);
    buttons->addWidget(bOK1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(remote);
    outer->addWidget(local);
    outer->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(bOK1, &QPushButton::clicked, this, &TUDPConn::bOKClick);
    connect(cbCallSign, &QComboBox::editTextChanged, this, &TUDPConn::cbCallSignChange);
}

void TUDPConn::LoadSettings() {
    TConfig& config = pad_.ConfigStore();
    config.GetPosition(this);
    config.GetText(cbRemote);
    config.GetText(cbCallSign);
    pad_.setWindowTitle("Dalvo : " + cbCallSign->currentText());
    config.GetValue(bDisconnect);
}

void TUDPConn::SaveSettings() {
    TConfig& config = pad_.ConfigStore();
    config.StorePosition(this);
    config.StoreText(cbRemote);
    config.StoreText(cbCallSign);
    config.StoreValue(bDisconnect);
}

void TUDPConn::ConnectButtonClick() {
    if (cbCallSign->currentText().isEmpty())
        cbCallSign->setEditText(OwnIpAddress());
    // "Disconnect" is down and the start-up calls this only with a host from the command line:
    // the window is shown and nothing is opened.
    PacketRxTime = 0;
    pad_.Connected = false;
    pad_.sbConnected->setEnabled(false);
    show();
    bDisconnect->setChecked(true);
}

bool TUDPConn::CommsConnected() const {
    return static_cast<std::uint32_t>(PacketRxTime + LINK_ALIVE_MS) > pad_.TimeGetTime();
}

void TUDPConn::cbCallSignChange() {
    if (!cbCallSign->hasFocus() && !cbCallSign->lineEdit()->hasFocus())
        return;
    pad_.setWindowTitle("Dalvo : " + UpperCaseAscii(cbCallSign->currentText()));
}

void TUDPConn::cbCallSignExit() {
    const QString upper = UpperCaseAscii(cbCallSign->currentText());
    if (upper != cbCallSign->currentText())
        cbCallSign->setEditText(upper);
}

void TUDPConn::closeEvent(QCloseEvent* event) {
    // The window lives until the main window closes; closing only hides it.
    event->ignore();
    hide();
}

void TUDPConn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        SaveSettings();
}

bool TUDPConn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbCallSign || watched == cbCallSign->lineEdit()) {
        if (event->type() == QEvent::FocusOut)
            cbCallSignExit();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            if (typed.size() == 1 && typed[0] >= QLatin1Char('a') && typed[0] <= QLatin1Char('z')) {
                cbCallSign->lineEdit()->insert(UpperCaseAscii(typed));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cw
