// TUDPConn: the connect window. In this build it carries only what the station needs with no
// link open: the own call sign (cbCallSign), the reflector address (cbRemote, filled from the
// command line), the "Disconnect" button that stays down, the connect action as the start-up
// calls it (it only shows the window), the link-alive test and the playback guard, and the
// storing and restoring of these controls. Opening a link is not part of this build.
// Window thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QToolButton;

namespace cw {

class Tcwpad;

class TUDPConn : public QWidget {
    Q_OBJECT
  public:
    // A separate top-level window owned by pad, created hidden.
    explicit TUDPConn(Tcwpad& pad);

    QComboBox* cbRemote;   // reflector address, with the addresses used before
    QComboBox* cbCallSign; // own call sign (at most 50 characters, typed in upper case)
    QToolButton* bDisconnect;
    QPushButton* bOK1;

    // Keying loop's guard around playback.
    bool IncomingBusy = false;

    // Stores and restores the window's position, cbRemote, cbCallSign and bDisconnect; the load
    // also puts the call sign into the main window's caption.
    void LoadSettings();
    void SaveSettings();

    // As the start-up calls it with a host from the command line in cbRemote: an empty call
    // sign becomes this computer's address; the window is shown and nothing is opened
    // ("Disconnect" is down).
    void ConnectButtonClick();
    void bOKClick() { hide(); }

    // A datagram arrived within the last 60010 ms (unsigned 32-bit clock arithmetic).
    bool CommsConnected() const;
    void UpdatePacketRxTime(std::uint32_t t) { PacketRxTime = t; }
    std::uint32_t GetPacketRxTime() const { return PacketRxTime; }

    // Call sign typed in the window: upper case, and the main window's caption follows.
    void cbCallSignChange();
    void cbCallSignExit();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Tcwpad& pad_;
    std::uint32_t PacketRxTime = 0;
};

// This computer's first address in dotted form, or "127.0.0.1" when it cannot be found.
QString OwnIpAddress();

// A-Z for a-z; every other character stays.
QString UpperCaseAscii(const QString& text);

} // namespace cw
