// The key lamp, the mouse key on the lamp, the serial port's RTS sounder levels, the collision
// pause, the keyboard key's conditions, and the tone settings the keying reads from the status
// panel.
#include "station/cwpad.h"

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/serial_lines.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QSlider>
#include <QTextEdit>

namespace cw {

namespace {

// $00BBGGRR: red in the low byte.
QColor FromColourValue(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

} // namespace

void Tcwpad::LightON(std::int32_t colour) {
    QPalette pal = Flasher->palette();
    pal.setColor(QPalette::Window, FromColourValue(colour));
    Flasher->setPalette(pal);
    QCoreApplication::processEvents();
}

void Tcwpad::LightOFF() {
    LightON(LITE_OFF);
}

void Tcwpad::Panel2MouseDown(Qt::MouseButtons held, std::uint64_t eventMs) {
    const bool wasDown = MouseLeft || MouseRight;
    MouseLeft = held.testFlag(Qt::LeftButton);
    MouseRight = held.testFlag(Qt::RightButton);
    mouseLeftPressed_ = mouseLeftPressed_ || MouseLeft;
    mouseRightPressed_ = mouseRightPressed_ || MouseRight;
    const bool down = MouseLeft || MouseRight;
    if (down != wasDown)
        mouseKeyEdges_->note(down, eventMs);
}

std::vector<KeyEdge> Tcwpad::TakeMouseKeyEdges() {
    return mouseKeyEdges_->take();
}

std::pair<bool, bool> Tcwpad::TakeMousePaddles() {
    const std::pair<bool, bool> paddles{MouseLeft || mouseLeftPressed_, MouseRight || mouseRightPressed_};
    mouseLeftPressed_ = false;
    mouseRightPressed_ = false;
    return paddles;
}

void Tcwpad::cbOVChannelsKeyDown(int& key) {
    if (key == Qt::Key_Down)
        key = 0;
}

void Tcwpad::SetRTSKeyed() {
    if (SerialOpen)
        devices_.serial->setRTS(SettingsForm->cbReverseRTS->isChecked());
}

void Tcwpad::SetRTSIdle() {
    if (SerialOpen)
        devices_.serial->setRTS(!SettingsForm->cbReverseRTS->isChecked());
}

void Tcwpad::FreezeKeying(std::uint32_t ms) {
    // Records that keep arriving during the pause do not lengthen it: a peer sending on and on
    // would otherwise hold the key for as long as it sends.
    if (!KeyingFrozen())
        KeyingFrozenUntil = TimeGetTime() + ms;
}

bool Tcwpad::KeyingFrozen() {
    if (KeyingFrozenUntil && ClockElapsed(TimeGetTime(), *KeyingFrozenUntil) > 0)
        return true;
    KeyingFrozenUntil.reset();
    return false;
}

bool Tcwpad::PadKeyFocused() const {
    return isActiveWindow() && MorsePad->hasFocus();
}

bool Tcwpad::DownArrowHeld() const {
    return devices_.downArrow->isDown();
}

std::uint16_t Tcwpad::TransmitPitch() const {
    return static_cast<std::uint16_t>(Status->Tone->value());
}

std::uint16_t Tcwpad::TransmitVolume() const {
    return static_cast<std::uint16_t>(Status->Volume->value());
}

ToneRebuild Tcwpad::TransmitToneRebuild() {
    return ToneRebuild{Status->RebuildTone, Status->RebuildTone2, TransmitPitch(), TransmitVolume()};
}

} // namespace cw
