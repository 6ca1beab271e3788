// The keying loop's side of the iambic keyer: the paddles read from the chosen source, the
// element starts with their lamp, RTS, status and shaped tone, and the element end. The keyer's
// decisions are station/engine/iambic.cpp's.
#include "station/keying_loop.h"

#include "platform/clock.h"
#include "platform/serial_lines.h"
#include "platform/wave_out.h"
#include "station/SettingsForm.h"
#include "station/cwpad.h"

#include <QRadioButton>
#include <QSlider>

namespace cw {

void KeyingLoop::IambicKeyerPass(bool holdOffKeyDown, std::pair<bool, bool> mousePaddles) {
    Stat_Data& stat = pad_.StatData;
    if (pad_.SettingsForm->rbJoystick->isChecked())
        PassResult = pad_.Devices().joystick->readJoystick(Joystick);
    if (PassResult != 0) {
        // A failed read starts nothing: its result decides the pass. The paddles count as
        // released, so an element that sounds ends here, at the latest at its planned end.
        if (stat.Sending) {
            EndElement();
            if (ClockElapsed(static_cast<std::uint32_t>(stat.k_off), PassTime) < 0)
                stat.k_off = static_cast<std::int32_t>(PassTime);
        }
        return;
    }
    if (holdOffKeyDown) {
        IambicHeldOffPass(stat, PassTime, *this);
        return;
    }
    PassResult = IambicPass(stat, Memory, Keyed, ReadPaddles(mousePaddles), PassTime, *this);
}

Paddles KeyingLoop::ReadPaddles(std::pair<bool, bool> mousePaddles) {
    const bool serialSource = pad_.SettingsForm->rbComport->isChecked();
    SerialLines& serial = *pad_.Devices().serial;
    const bool dsr = serialSource && serial.dsr();
    const bool cts = serialSource && serial.cts();
    // The mask is the last one read: once the joystick is no longer the key it holds nothing.
    const std::uint32_t mask = pad_.SettingsForm->rbJoystick->isChecked() ? Joystick.wButtons : 0;
    const auto [left, right] = mousePaddles;
    if (mask == 3 || (cts && dsr) || (left && right))
        return Paddles::Both;
    if (mask == 1 || dsr || left)
        return Paddles::Dit;
    if (mask == 2 || cts || right)
        return Paddles::Dah;
    return Paddles::None;
}

int KeyingLoop::StartDit() {
    return StartIambicElement(false);
}

int KeyingLoop::StartDah() {
    return StartIambicElement(true);
}

int KeyingLoop::StartIambicElement(bool dah) {
    Stat_Data& stat = pad_.StatData;
    if (stat.Sending)
        return 0;
    BeginTransmitting();

    const TSettingsForm& settings = *pad_.SettingsForm;
    const int dit = settings.tbDit->value();
    const std::int32_t length = dah ? PlannedDah(stat, settings.tbDah->value()) : dit;
    const std::int32_t space = dah ? PlannedSpace(stat, dit) : dit;
    BeginElement(stat, dah, pad_.TimeGetTime(), length, space);
    keyerElement_ = true;

    // Paddle elements always sound, whatever the sidetone setting of the straight key says.
    ResetQueuedOutput();
    return pad_.Pcm.WriteShapedElement(length);
}

void KeyingLoop::EndElement() {
    pad_.StatData.Sending = false;
    pad_.EnableTimer1(true);
    pad_.LightOFF();
    pad_.SetRTSIdle();
}

void KeyingLoop::ResetQueuedOutput() {
    WaveOutDevice* device = pad_.Pcm.WaveOut();
    const auto queued = [](WaveHeader& h) { return (h.dwFlags.load() & WHDR_INQUEUE) != 0; };
    if (device && (queued(pad_.Pcm.WaveHeaderA()) || queued(pad_.Pcm.WaveHeaderB())))
        device->reset();
}

void KeyingLoop::EndSoundingElement() {
    Stat_Data& stat = pad_.StatData;
    if (!stat.Sending)
        return;
    if (!keyerElement_) {
        StopTone();
        return;
    }
    EndElement();
    const std::uint32_t now = pad_.TimeGetTime();
    if (ClockElapsed(static_cast<std::uint32_t>(stat.k_off), now) < 0)
        stat.k_off = static_cast<std::int32_t>(now);
    ResetQueuedOutput();
}

} // namespace cw
