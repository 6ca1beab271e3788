// TSettingsForm: the station's settings window "DALVO Configuration". Its controls are the
// station's settings; the keying, decoding, playback and sending code reads them directly.
// The window applies the rules that tie settings together (key inputs and keyer, the serial key
// port, the audio method), the rules of the speed and timing sliders, mirrors the incoming speed
// and pitch onto the status panel, and stores and restores every setting through the
// configuration store. It is also the decoder's view of the timing sliders (TimingControls).
// Window thread only.
#pragma once

#include "station/engine/decoder.h"
#include "station/settings_widgets.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace cw {

class SettingsHost;

class TSettingsForm : public QWidget, public TimingControls {
    Q_OBJECT

  public:
    // A separate top-level window (owned by parent), created hidden with the design values.
    explicit TSettingsForm(SettingsHost& host, QWidget* parent = nullptr);

    // Tab "Morse "
    QCheckBox* cbFlashingLight;
    QCheckBox* cbAudio;
    QCheckBox* cbRxFlashingLight;
    QCheckBox* cbRxAudio;
    QSlider* tbRxSpeed; // 50..150 %
    QLabel* pPlaybackSpeed;
    QSlider* tbRxTone; // 100..1500 Hz
    QLabel* pRxTone;

    // Tab "Translation"
    QCheckBox* rbAutoTranslation;
    QCheckBox* cbTranslateMorse;
    QCheckBox* cbIncomingText;
    QSlider* tbTranslationSpeed; // 5..50 wpm
    QLabel* TranslationPanel;

    // Tab "Morse Key"
    QRadioButton* rbIambic;
    QRadioButton* rbManual;
    QCheckBox* cbDitMemory;
    QRadioButton* rbJoystick;
    QRadioButton* rbKeyboard;
    QRadioButton* rbComport;
    QRadioButton* rbMouse;
    QCheckBox* cbReverseRTS;
    QRadioButton* rbLoop;
    QRadioButton* rbReset;
    QLabel* pLoop;       // count of the start-up loop test, written by the main window
    QSpinBox* seComport; // 1..6
    QPlainTextEdit* Memo1;

    // Tab "Transmit"
    TrackBar* tbSpeed; // 5..50 wpm
    QPushButton* AdvancedBtn;
    QLabel* SpeedPanel;
    QCheckBox* cbLockSpeed;
    TrackBar* tbDit; // 15..750 ms
    QLabel* DitPanel;
    TrackBar* tbDah; // 1..750 ms
    QLabel* DahPanel;
    TrackBar* tbInter; // 1..1000 ms
    QLabel* MaxInterPanel;
    TrackBar* tbChar; // 1..1000 ms
    QLabel* MaxCharPanel;
    QSlider* tbAverage; // 5..50 samples
    QLabel* AveragePanel;
    QSlider* tbBreakIn; // 100..10000 ms
    QLabel* BreakInPanel;

    // Tab "Orvanta"
    QCheckBox* cbSendText;
    QRadioButton* rbWordSend;   // invisible
    QRadioButton* rbOrvanta;    // invisible
    QRadioButton* rbManualSend; // invisible

    QPushButton* bOK;

    // Stores the window's position, then every setting (the order is in SettingsFormRules.cpp).
    void SaveSettings();
    // Restores every setting in the order that lets each handler apply its rules. A stored
    // number that does not convert leaves its own control as it was; every other setting is
    // restored, then ConfigConversionError names the failures.
    void LoadSettings();

    void FormHide();
    void bOKClick();
    // Key-down of the window and the sliders, check boxes and buttons that the keyboard Morse
    // key could otherwise move: the Down arrow becomes 0.
    void tbSpeedKeyDown(int& key);

    // Key inputs, keyer, serial key port, audio method.
    void rbKeyboardClick();
    void rbJoystickClick();
    void rbComportClick();
    void rbMouseClick();
    void rbIambicClick();
    void rbManualClick();
    void seComportChange();
    void rbLoopClick();
    void rbResetClick();

    // Mirrors and value panels.
    void tbRxSpeedChange();
    void tbRxToneChange();
    void tbTranslationSpeedChange();
    void tbAverageChange();
    void tbBreakInChange();

    // Speed and timing sliders.
    void tbSpeedChange();
    void AdvancedBtnClick();
    void tbDitChange();
    void tbDahChange();
    void tbInterChange();
    void tbCharChange();

    // TimingControls
    int Position(TimingSlider slider) const override;
    void SetPosition(TimingSlider slider, int position) override;
    void RunChangeHandler(TimingSlider slider) override;
    bool LockSpeed() const override;
    bool Iambic() const override;
    bool SpeedControlsFocused() const override;
    void ShowEstimatedSpeed(std::uint16_t wpm) override;
    void ShowActualSpeed(std::uint16_t wpm) override;

  protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMorseTab(QTabWidget* tabs);
    void BuildTranslationTab(QTabWidget* tabs);
    void BuildKeyTab(QTabWidget* tabs);
    void BuildTransmitTab(QTabWidget* tabs);
    void BuildOrvantaTab(QTabWidget* tabs);
    void ConnectHandlers();
    // Value panels show their sliders' positions from the start, not only after a change.
    void ShowSliderPositions();
    void SwallowDownArrowOn(std::initializer_list<QWidget*> controls);

    QSlider* Slider(TimingSlider slider) const;
    // Sets tbSpeed from the four timings (a word of 10 dits, 4 dahs, 9 element gaps and 5.3
    // character gaps).
    void ApplySpeedFormula();
    int DahFromSpeed() const;
    void FallBackToKeyboard();
    // Ends the deferral of the serial key port's opening and opens the port when it was chosen
    // meanwhile and is still the chosen input.
    void OpenDeferredSerialPort();
    void ShowKeyboardHelp();

    SettingsHost& host_;
    // While the key inputs are being restored, a serial port that gets chosen is opened only
    // once its number and the other inputs have been restored.
    bool deferSerialOpen_ = false;
    bool serialOpenDeferred_ = false;
};

} // namespace cw
