// Tcwpad: the station's main window (the pad window) and the spine of the station. It holds
// the program-wide keying state, the receive ring and the outgoing record, runs the first-show
// start-up, hands over to the keying loop, and shuts down in two passes: a close request while
// the wave device is open only asks the keying loop to end; the device's close notice closes
// the window again, and that close stores the configuration.
//
// Its methods are split by job over several files: cwpad.cpp (creation, small handlers, the
// host interface of the settings window), cwpad_layout.cpp (the controls), cwpad_startup.cpp
// (first show), cwpad_shutdown.cpp (close and the wave device's notices), key_inputs.cpp (lamp,
// mouse key, RTS), keying_loop.cpp (the loop), pad_output.cpp (text into the pad) and
// playback.cpp (received keying played back).
//
// Window thread only.
#pragma once

#include "common/cwconst.h"
#include "station/SettingsHost.h"
#include "station/engine/ring.h"
#include "station/keying_loop.h"
#include "station/pcm.h"
#include "station/station_devices.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <string_view>

class QButtonGroup;
class QComboBox;
class QFileDialog;
class QFontDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPrintDialog;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimer;
class QToolButton;

namespace cw {

class KeyStateTracker;
class TCallList;
class TConfig;
class TSettingsForm;
class TStatus;
class TUDPConn;

class Tcwpad : public QMainWindow, public SettingsHost {
    Q_OBJECT
  public:
    // Creates the window and its controls and runs FormCreate. callList is the station list the
    // program entry created (it must outlive the window).
    Tcwpad(const StationDevices& devices, TCallList* callList, QWidget* parent = nullptr);
    ~Tcwpad() override;

    // --- Controls -------------------------------------------------------------------------
    QFrame* Panel1;
    QFrame* Panel2;
    QFrame* Flasher;
    QToolButton* sbConnect;
    QToolButton* sbCallsign;
    QToolButton* SpeedButton1;
    QToolButton* sbOpenFile;
    QToolButton* sbPrint;
    QToolButton* sbFont;
    QToolButton* sbSettings;
    QToolButton* sbStatus;
    QToolButton* sbHelp;
    QToolButton* sbLibrary;
    QToolButton* sbQRV;
    QToolButton* sbQRL;
    QToolButton* sbQRX;
    QPushButton* ConfigButton;
    QLineEdit* eComment;
    QTextEdit* MorsePad;
    QFrame* Panel3;
    QLabel* lMorselib;
    QProgressBar* pProgress;
    QPushButton* bSend;
    QPushButton* bClearOV;
    QPushButton* bStopPlay;
    QSpinBox* sbChannel;
    QComboBox* cbOVChannels;
    QFrame* Panel4;
    QToolButton* sbBreakIn;
    QToolButton* sbConnected;
    QToolButton* sbCollision;
    QLabel* Panel5;
    QFontDialog* FontDialog1;
    QPrintDialog* PrintDialog1;
    QFileDialog* dFileOpen;
    QTimer* Timer1; // break-in timer; its first tick after the wave device opened enters the loop
    QTimer* Timer2; // keep-alive of the reflector link

    // --- Windows ----------------------------------------------------------------------------
    TCallList* CallList;       // created by the program entry
    TConfig* Config = nullptr; // these four from the first show on
    TSettingsForm* SettingsForm = nullptr;
    TStatus* Status = nullptr;
    TUDPConn* UDPConn = nullptr;

    // --- Program-wide state -----------------------------------------------------------------
    Stat_Data StatData;
    LLCwData LCwData;
    TCwData TxCwData{};
    bool FirstShow = true;     // the first-show start-up has not run yet
    bool InputStarted = false; // the keying loop has been entered

    // --- Fields -----------------------------------------------------------------------------
    QString LastCallsign;
    bool SpaceDue = false;
    bool Initialised = false;
    Morse_Library MorseLib{};
    std::uint32_t StartTime = 0;
    std::uint16_t RxBacklog = 0;
    bool SendExtra = false;
    bool MouseLeft = false;
    bool MouseRight = false;
    QDateTime LastActivity;
    bool StopPlay = false;
    std::uint16_t AudioMethod = RESET_AUDIO;
    bool Connected = false;
    bool OVConnected = false;
    bool SerialOpen = false;
    std::uint32_t TxPacket = 0;
    std::uint16_t PollInterval = 1;
    QString StationStatus;
    // End of the collision pause on the station's clock; none while there is no pause.
    std::optional<std::uint32_t> KeyingFrozenUntil;

    // The sound: tone table, the two buffers and their headers, and UseBufferA (which of the
    // two is written next).
    PcmUnit Pcm;
    // The keying loop's own state (one run for the program's life).
    KeyingLoop Loop;

    // --- Start-up and shut-down (cwpad.cpp, cwpad_startup.cpp, cwpad_shutdown.cpp) ----------
    void FormCreate();
    void FormShow();
    // Timer1: enters the keying loop on the first tick after the device opened, otherwise the
    // break-in timeout.
    void Button1Click();
    // True when the close may go ahead.
    bool FormCloseQuery();
    void FormClose();
    void LoadLibraryPath();
    void StoreLibraryPath();
    QString GetCallsign() const { return LastCallsign; }
    // Reads the library file named by lMorselib into MorseLib: 0 or an I/O error number.
    int ReadMorseLibrary();
    // The start-up's read: the library lMorselib names, else MORSE.LIB of the program folder
    // (put into lMorselib then); says which path failed and why. False when neither was read.
    bool ReadStartLibrary();
    // The wave device's notices.
    void WaveOutOpened();
    void WaveOutDone(WaveHeader* header);
    void WaveOutClosed();

    // --- Tool buttons -----------------------------------------------------------------------
    void sbStatusClick();
    void sbSettingsClick();
    void sbConnectClick();
    void ConfigButtonClick();
    void sbCallsignClick();
    void SpeedButton1Click();
    void AboutPanelClick();
    void sbLibraryClick();
    void sbQRVClick();
    void sbQRLClick();
    void sbQRXClick();

    // --- Outgoing records (outgoing_records.cpp) --------------------------------------------
    // Each sends only while linked to the reflector (the log-off also on the mail-client link),
    // and none of them touches the break-in timer.
    void SendStatusMessage(const QString& status);
    void SendCallsign();
    void SendFrequency();
    void SendLogoff();
    // The keep-alive (Timer2): join, call sign and status while linked; the station list's
    // clock and ageing always.
    void Timer2Timer();
    // Enter in the comment sends the status with the new comment at once.
    void eCommentKeyDown(int& key);
    void eCommentClick();

    // --- Mail-client commands (mail_commands.cpp) --------------------------------------------
    // A command to the mail client (MSG_OV_SEND, MSG_OV_WORD, MSG_OV_CLEAR), sent only while the
    // mail-client link is up.
    void SendOVCommand(std::uint16_t code);
    // The bottom bar's Send and Clear.
    void bSendClick();
    void bClearOVClick();
    // The user picked a mail channel in the bottom bar: the connect window's list follows and
    // the mail client is told.
    void cbOVChannelsChange();
    // The bottom bar's channel changed: the connect window's follows, the station list starts
    // anew.
    void sbChannelChange();
    // One datagram on the link; copies: how many times.
    void SendDatagram(const std::vector<std::uint8_t>& datagram, int copies = 1);
    // A record arrived while the user keys: new key-downs are held off until ms have passed.
    // A pause that is running already is not lengthened.
    void FreezeKeying(std::uint32_t ms);
    // True while such a pause lasts.
    bool KeyingFrozen();

    // --- Keying (key_inputs.cpp, keying_loop.cpp) -------------------------------------------
    // Runs the keying loop until closing; returns once the wave device's close was asked for.
    void CW_Input(Stat_Data& Stat);
    // Flasher takes the colour ($00BBGGRR), then pending window events run.
    void LightON(std::int32_t colour);
    void LightOFF();
    // Mouse down and up on Panel2 or Flasher: which buttons are held now, reported by an event
    // stamped eventMs (0: no stamp). A change of the straight key (some button held) is noted as
    // its edge.
    void Panel2MouseDown(Qt::MouseButtons held, std::uint64_t eventMs = 0);
    // The mouse key's presses and releases since the last call, oldest first.
    std::vector<KeyEdge> TakeMouseKeyEdges();
    // The mouse paddles held now or pressed since the last call: a paddle tapped while no pass
    // ran still counts once.
    std::pair<bool, bool> TakeMousePaddles();
    // Key down on the channel controls: the Down arrow never changes a channel.
    void cbOVChannelsKeyDown(int& key);
    // RTS of the serial key port at its keyed or idle level (only while the port is open).
    void SetRTSKeyed();
    void SetRTSIdle();
    // The keyboard key counts only while this window is active and the pad has the focus.
    bool PadKeyFocused() const;
    bool DownArrowHeld() const;

    // --- Pad output (pad_output.cpp) --------------------------------------------------------
    void TX_ShowInput(Stat_Data& Stat);
    void CheckCallsign(const QString& Call);
    void ShowText(const QString& Text);
    // The own call sign: the connect window's cbCallSign.
    QString OwnCallsign() const;
    // Erases the pad's last word (trailing blanks and the word); SpaceDue follows.
    void EraseLastWord();

    // --- Pad input (pad_input.cpp, pad_files.cpp, pad_resize.cpp) ----------------------------
    // A key pressed in the pad: the key-down handler, then the character handler for the text it
    // types. True when the key is swallowed.
    bool MorsePadKeyEvent(QKeyEvent* event);
    // key: a Qt key code, set to 0 to swallow the key; paste: the key is a paste key.
    void MorsePadKeyDown(int& key, bool paste);
    // key: the typed character (Latin-1), set to 0 to swallow it.
    void MorsePadKeyPress(char& key);
    // Text put into the pad from outside (paste keys, middle-click, drop): it is sent (at most
    // TEXT_SEND_LIMIT bytes as Latin-1), then the pad's end shows, as Latin-1, what was sent, or
    // the whole text when nothing was.
    void PasteText(const QString& text);
    // Sends data as text records of at most 128 bytes while a link takes text; Stop and a close
    // end it early. Returns how many of its bytes went out to the reflector.
    std::size_t SendText(std::string_view data);
    void sbOpenFileClick();
    // The open button's two roads: another library (taken only when it reads whole), or a text
    // file sent and shown after its heading.
    void OpenLibraryFile(const QString& path);
    void SendTextFile(const QString& path);
    void sbPrintClick();
    void sbFontClick();
    void FormResize();
    // The least width at which every control of the bottom bar shows whole and usable.
    int BottomBarMinimumWidth() const;
    // Prints the pad's lines in its font on printer: an empty text, or why printing failed.
    QString PrintPad(QPrinter& printer);
    QPrinter& Printer() { return *printer_; }
    // Set by Stop and by a close request: a text being sent stops after its current chunk.
    bool StopText = false;

    // --- Playback (playback.cpp) ------------------------------------------------------------
    // Plays the records that wait while break-in allows; true when it played any.
    bool IncomingSignal(LLCwData& ring);
    void SoundSignal(TCwData& R);
    void ClearBufferedSignals(LLCwData& ring);
    // The ring's current record is done with: the backlog bar counts it off.
    void TakeRecordOffBacklog(LLCwData& ring);
    // After Stop, the records still queued go unplayed and unshown; the receive tone is rebuilt.
    void DiscardStoppedRecords(LLCwData& ring);
    void InitProgress(int minimum, int maximum);
    void UpdateProgress(int value);
    void IncProgress(std::uint16_t n);
    std::uint16_t GetProgressLevel() const { return RxBacklog; }
    void bStopPlayClick();

    // --- SettingsHost -----------------------------------------------------------------------
    TConfig& ConfigStore() override;
    TSettingsForm* SettingsWindow() override { return SettingsForm; }
    TStatus* StatusPanel() override { return Status; }
    void ClearAVG() override;
    void CalculateAVG() override;
    bool IsSerialOpen() const override { return SerialOpen; }
    void SetSerialOpen(bool open) override { SerialOpen = open; }
    void SetPollInterval(std::uint16_t ms) override { PollInterval = ms; }
    void SetAudioMethod(std::uint16_t method) override { AudioMethod = method; }
    bool OpenSerialPort(int portNumber) override;
    void CloseSerialPort() override;
    bool SetSerialRTS(bool raised) override;
    std::uint32_t TimeGetTime() const override;

    // --- Devices and helpers ----------------------------------------------------------------
    const StationDevices& Devices() const { return devices_; }
    QString ProgramFolder() const { return devices_.programFolder; }
    QString ConfigPath() const;
    QDateTime Now() const;
    // A modal message box with an OK button (message_box.cpp); the element sounding now ends
    // first, as a key-up.
    void ShowMessage(MessageKind kind, const QString& caption, const QString& text);
    // Timer1 on or off as the break-in logic wants it: enabling a running timer leaves it
    // running (its interval is not restarted); enabling a stopped one starts it anew.
    void EnableTimer1(bool on);
    // Runs window events, waiting up to ms for one when none is pending (the idle keying loop).
    void WaitForWindowEvents(unsigned ms);
    // The status panel's transmit pitch and volume with its rebuild flags, for CopyTone.
    ToneRebuild TransmitToneRebuild();
    std::uint16_t TransmitPitch() const;
    std::uint16_t TransmitVolume() const;

  signals:
    // The accepted close has stored everything: the program may end.
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The backlog bar's range and value, changed without painting at once.
    void SetProgressBar(int minimum, int maximum, int value);
    void BuildControls();
    QWidget* BuildToolBar();
    QWidget* BuildStatusBar();
    void ConnectHandlers();
    // The station list docked beside the pad: allowed edges, and the window's least size
    // following the list as it docks, floats, shows or hides.
    void AttachCallList();
    // The least height the docked list needs (0 while it floats or is hidden).
    int DockedListHeight() const;
    void ApplyDefaultSettings();
    void LoadStoredSettings(QStringList& failures);
    void RestorePadSettings(QStringList& failures);
    void ReportConfigFailures(QStringList& failures);
    void OpenStoredSerialKey();
    WaveOutNotices WaveNotices();
    void TakeCommandLineHost();
    void RunKeyingLoop();
    // The keying loop runs for the program's life, so whatever event loop it is entered from
    // can never return: only the event loop that showed the window may enter it, after that
    // first show has returned, never a modal box's loop.
    bool KeyingLoopMayStart() const;
    // The status panel's time and count, refreshed before each record is built.
    void RefreshStatusPanel();
    // Pad input helpers (pad_input.cpp, pad_files.cpp).
    bool TextLinked() const;
    void StartTextTransmission();
    void RestartBreakInTimer();
    // False when no link took it.
    bool SendTextRecord(int copies);

    StationDevices devices_;
    std::unique_ptr<KeyStateTracker> ownDownArrow_;
    std::unique_ptr<KeyEdgeLog> mouseKeyEdges_;
    bool mouseLeftPressed_ = false; // since the last TakeMousePaddles
    bool mouseRightPressed_ = false;
    std::unique_ptr<QPrinter> printer_;
    QTimer* idleWake_; // bounds WaitForWindowEvents
    int mainLoopLevel_ = 0;          // the event-loop depth the first show ran at
    bool firstShowReturned_ = false; // the first show and every box it showed are over
};

} // namespace cw
