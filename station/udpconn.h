// TUDPConn: the connect window and the owner of the station's one link. Its "UDP Comms" tab
// opens and closes the reflector link (address, ports, channel, call sign); its "Orvanta" tab
// holds the mail-client link's settings. While one link is open the other tab is hidden.
//
// The link itself (socket, sender check, duplicate filter, packet count) is StationLink; this
// window is its listener and does what the station does with what arrives: the "IONOSPHERE"
// header when the link comes alive, keying records into the receive ring, station records into
// the station list, the collision lamp. Window thread only.
#pragma once

#include "station/link/link_listener.h"
#include "station/link/station_link.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace cw {

class OwnAddress;
class TConfig;
class Tcwpad;
class UdpEndpoint;

class TUDPConn : public QWidget, private LinkListener {
    Q_OBJECT
  public:
    // A separate top-level window owned by pad, created hidden. The link goes through the
    // pad's devices' UDP endpoint and own-address source (real ones when they give none).
    explicit TUDPConn(Tcwpad& pad);
    ~TUDPConn() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "UDP Comms": the reflector link
    QWidget* TabSheet2; // "Orvanta": the mail-client link

    // Reflector tab.
    QComboBox* cbRemote;
    QSpinBox* sePort;
    QLabel* pPacketCount;
    QSpinBox* sbChannel;
    QLabel* InternetAddr;
    QSpinBox* seHostPort;
    QCheckBox* cbAutoPort;
    QComboBox* cbCallSign;
    QToolButton* ConnectButton;
    QToolButton* bDisconnect;
    QPushButton* bOK1;

    // Mail tab (the mail-client link's settings).
    QComboBox* cbOVServer;
    QSpinBox* seOVPort;
    QLabel* pOVPacketCount;
    QComboBox* cbOVChannels;
    QLabel* pOVInternetAddress;
    QComboBox* cbOVCallsign;
    QToolButton* bOVConnect;
    QToolButton* bOVDisconnect;
    QPushButton* bOK;

    // Keying loop's guard around playback; cleared whenever the link opens.
    bool IncomingBusy = false;

    StationLink& Link() { return *link_; }

    // A stored remote port that is no number or lies outside the port's range is added to
    // failures, and the port keeps its value; the other controls still load. Any other stored
    // number that does not convert leaves its own control as it was; every other setting is
    // restored, then ConfigConversionError names the failures.
    void LoadSettings(QStringList& failures);
    void SaveSettings();

    // Opens the reflector link. Called by the start-up with "Disconnect" down (a host from the
    // command line): then it only shows the window.
    void ConnectButtonClick();
    // Closes whichever link is open (log-off first) and resets the window; also run by the
    // main window's close request.
    void bDisconnectClick();
    void bOKClick() { hide(); }

    // The link's peer was heard within the last 60010 ms.
    bool CommsConnected() const { return link_->CommsConnected(); }

    void sbChannelChange();
    void cbAutoPortClick();
    void cbRemoteChange();
    // Call-sign handlers shared by cbCallSign and cbOVCallsign, which carry the same call sign.
    void cbCallSignChange();
    void cbCallSignClick();
    void cbOVCallsignClick();
    void cbCallSignExit();
    void cbOVCallsignExit();

    // Mail tab (udpconn_mail.cpp). Connect starts the mail client from the program folder and
    // opens the link to it; a Connect while the link is up is ignored.
    void bOVConnectClick();
    // Log-off to the client, then the link closes.
    void bOVDisconnectClick();
    // The user picked a mail channel here: the bottom bar's list follows and the client is told.
    void cbOVChannelsChange();
    // One text datagram to the mail client; nothing unless the mail-client link is the one open.
    void SendOVText(std::uint16_t code, const QString& text);
    // The server time the mail client last reported, as it sent it.
    QString OVServerTime;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildReflectorTab();
    QWidget* BuildMailTab();
    void ConnectHandlers();
    void ShowOwnAddress();
    void LoadRemotePort(TConfig& config, QStringList& failures);
    // Steps of an open that run once the socket is open; a failure there takes the failure
    // path.
    void ReflectorLinkUp();
    // The failure path; reason, when given, follows the message's first line.
    void ConnectFailed(const QString& reason);
    // The window and the main window as they are with no reflector link.
    void ResetToDisconnected();
    // Steps of a mail-link open that run once the socket is open: the client starts.
    void MailLinkUp();
    // The mail link did not open; state: what pOVPacketCount shows.
    void MailLinkRefused(const QString& state);
    // The mail link closes (Disconnect, or the client's exit).
    void MailLinkDown();
    void AnswerGreeting();

    // LinkListener
    void LinkOpened() override;
    void LinkOpenFailed(const QString& reason) override;
    void LinkClosed() override;
    void DatagramSent(std::uint32_t count) override;
    void DatagramArrived() override;
    void KeyingRecordArrived(const TCwData& record) override;
    void StationRecordArrived(const std::string& callsign, const std::string& text) override;
    void MailCommandArrived(std::uint16_t code, const std::string& text) override;

    Tcwpad& pad_;
    std::unique_ptr<UdpEndpoint> ownEndpoint_;
    std::unique_ptr<OwnAddress> ownAddressSource_;
    OwnAddress* ownAddress_;
    std::unique_ptr<StationLink> link_;
    // A mail-link open is under way (between Connect and the socket's opened event).
    bool openingMail_ = false;
    // The channel the mail client polls: the last one sent to it (none before the greeting).
    std::optional<QString> polledChannel_;
};

// A-Z for a-z; every other character stays.
QString UpperCaseAscii(const QString& text);
// Adds a combo box's text to its items when not yet there (the history of used addresses).
void AddToHistory(QComboBox* box);

} // namespace cw
