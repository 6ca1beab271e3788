// TStatus: the station's status panel "DALVO Audio and Status". It holds the volume and the
// transmit pitch of the user's keying, mirrors the settings window's incoming speed and pitch,
// and shows the running figures (words per minute, character count, elapsed time) that the
// keying and sending code write into it. It owns the two flags that tell the sound code to
// rebuild the tone table. Window thread only.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QSlider;

namespace cw {

class SettingsHost;

class TStatus : public QWidget {
    Q_OBJECT

  public:
    // A separate top-level window (owned by parent), created hidden.
    explicit TStatus(SettingsHost& host, QWidget* parent = nullptr);

    QSlider* Volume;    // 0..100, volume of all sound (sent and played)
    QLabel* morse;      // Volume's value
    QSlider* Tone;      // 100..1500 Hz, transmit pitch
    QLabel* pitch;      // Tone's value
    QSlider* tbSpeed;   // 50..150 %, mirror of the settings window's tbRxSpeed
    QLabel* pSpeed;     // tbSpeed's value and "%"
    QSlider* tbInPitch; // 100..1500 Hz, mirror of the settings window's tbRxTone
    QLabel* pInPitch;   // tbInPitch's value
    QLabel* wpm;        // actual speed, written by the decoder's speed calculation
    QLabel* count;      // characters decoded, written by the senders
    QLabel* time;       // elapsed time, written through UpdateTime

    // The tone table must be rebuilt at the transmit pitch and volume before it is next used.
    // Both are set by every change of Volume or Tone; the sound code clears them.
    bool RebuildTone = false;
    bool RebuildTone2 = false;

    // Change of Volume or Tone: both panels follow, both rebuild flags are set.
    void VolumeChange();
    // Mirrors: the panel follows; the settings window's slider is set only when it differs.
    void tbSpeedChange();
    void tbInPitchChange();
    // Key-down of the four sliders: the Down arrow (the keyboard Morse key) becomes 0.
    void VolumeKeyDown(int& key);
    // Shows the time since the start tick (the station clock's reading) as mm:ss.
    void UpdateTime(std::uint32_t start);
    void FormShow();
    void FormHide();
    // The window's position, then Volume, then Tone; restored in the same order. A stored number
    // that does not convert leaves its own value as it was; the others are restored, then
    // ConfigConversionError names the failures.
    void SaveSettings();
    void LoadSettings();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    SettingsHost& host_;
};

// The elapsed-time text of the status panel: the milliseconds rounded to whole seconds
// (halves to even), shown as minutes and seconds of the running hour, "mm:ss".
QString ElapsedTimeText(std::uint32_t elapsedMs);

} // namespace cw
