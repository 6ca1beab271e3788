#include "station/keying_loop.h"

#include "common/mmerrmsg.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/serial_lines.h"
#include "platform/wave_out.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/cwpad.h"
#include "station/engine/decoder.h"
#include "station/udpconn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace cw {

namespace {

const QString APP_CAPTION = "Dalvo";

} // namespace

bool KeyingLoop::Start() {
    Stat_Data& stat = pad_.StatData;
    TSettingsForm& settings = *pad_.SettingsForm;

    pad_.EnableTimer1(true);
    pad_.Pcm.UseBufferA = true;
    pad_.Status->RebuildTone2 = true;

    stat.k_off = 0;
    stat.k_on = 0;
    stat.b_off = 0;
    PassResult = 0;
    stat.Sending = false;
    stat.sent = false;
    stat.num = 0;
    pad_.SpaceDue = false;
    Keyed = false;

    stat.Inter_idx = 1;
    stat.Dit_idx = 1;
    stat.Dah_idx = 1;
    stat.Char_idx = 1;
    stat.FileSym = symstr{};
    stat.InputSym = symstr{};

    const std::int64_t startNs = pad_.Devices().clock->nowNs();
    pad_.StartTime = ClockReadingAt(startNs);
    lastEdgeNs_ = startNs;
    toneDelayNs_ = 0;
    toneEndNs_ = startNs;
    markUnheard_ = false;
    stat.ditvar = 1;
    stat.spcvar = 1;
    Memory = ElementMemory{};
    Joystick.wButtons = 0;

    if (!stat.Closing) {
        stat.Count = 0;
        stat.k_off = static_cast<std::int32_t>(pad_.StartTime);
        // The keyer is free from the start: its clock comparisons are differences, which need a
        // time stamp of this run rather than 0.
        stat.b_off = stat.k_off;
        stat.Sending = false;
        stat.time_a.fill(0);
        CalculateAVG(stat, settings);
        stat.SendDit = false;
        stat.SendDah = true;
    }
    pad_.SetRTSIdle();
    return !stat.Closing;
}

void KeyingLoop::Run() {
    if (Start()) {
        do {
            Pass();
        } while (!pad_.StatData.Closing);
    }
    Finish();
}

void KeyingLoop::Pass() {
    try {
        PassSteps();
    } catch (const std::exception& e) {
        pad_.StatData.Closing = true;
        pad_.ShowMessage(MessageKind::Warning, APP_CAPTION,
                         QString("The keying stopped after an internal error: %1").arg(e.what()));
        pad_.close();
    }
}

void KeyingLoop::PassSteps() {
    Stat_Data& stat = pad_.StatData;
    TSettingsForm& settings = *pad_.SettingsForm;

    if (!settings.cbDitMemory->isChecked())
        Memory = ElementMemory{};
    RebuildToneIfFlagged(pad_.Pcm.Tone, pad_.TransmitToneRebuild());
    PassTime = pad_.TimeGetTime();
    PassResult = 0;

    // A record that arrived while the user keys holds off new key-downs for a moment. A key-up
    // is always acted on: a held-over mark would keep the tone and a real transmitter keyed.
    KeyInput(pad_.KeyingFrozen());
    HandlePassResult();
    CharacterAndWordEnd(PassTime);
    CalculateWPM(stat, pad_.TimeGetTime(), pad_.StartTime, settings);

    if (WaitsForEvents()) {
        pad_.WaitForWindowEvents(IDLE_WAIT_MS);
    } else {
        QCoreApplication::processEvents();
        pad_.Devices().clock->sleep(pad_.PollInterval);
    }

    if (pad_.UDPConn && !pad_.UDPConn->IncomingBusy) {
        pad_.UDPConn->IncomingBusy = true;
        bool played = false;
        try {
            played = pad_.IncomingSignal(pad_.LCwData);
        } catch (...) {
            pad_.UDPConn->IncomingBusy = false;
            throw;
        }
        pad_.UDPConn->IncomingBusy = false;
        if (played)
            ForgetKeyingHeardDuringPlayback();
    }
}

void KeyingLoop::ForgetKeyingHeardDuringPlayback() {
    // The key is not keyed while received records play: presses and taps made meanwhile would
    // otherwise come back as marks once the playback ends. A key still held then starts its mark
    // at the next pass, as its state shows.
    pad_.Devices().downArrow->takeEdges();
    pad_.TakeMouseKeyEdges();
    pad_.TakeMousePaddles();
}

bool KeyingLoop::WaitsForEvents() const {
    const Stat_Data& stat = pad_.StatData;
    const TSettingsForm& settings = *pad_.SettingsForm;
    const bool eventKey =
        settings.rbKeyboard->isChecked() || (settings.rbMouse->isChecked() && settings.rbManual->isChecked());
    const bool wordEndDue = Keyed && !pad_.SpaceDue;
    // A key held through a collision pause starts its mark when the pause ends, not at the next
    // event.
    const bool keyHeldOff = pad_.KeyingFrozenUntil.has_value();
    return eventKey && !stat.Sending && !stat.sent && !wordEndDue && !keyHeldOff;
}

bool KeyingLoop::PolledKeyDown() {
    const TSettingsForm& settings = *pad_.SettingsForm;
    // The mask is the last one read: once the joystick is no longer the key it holds nothing.
    if (settings.rbJoystick->isChecked() && Joystick.wButtons == 1)
        return true; // button 1 alone
    return settings.rbComport->isChecked() && pad_.Devices().serial->dsr();
}

bool KeyingLoop::StraightKeyDown() {
    return PolledKeyDown() || pad_.MouseLeft || pad_.MouseRight;
}

void KeyingLoop::KeyInput(bool holdOffKeyDown) {
    const TSettingsForm& settings = *pad_.SettingsForm;
    const bool paddleSource =
        settings.rbJoystick->isChecked() || settings.rbComport->isChecked() || settings.rbMouse->isChecked();
    // Both keys that report their edges are emptied on every pass, so that the edges of a key not
    // in use never pile up or come back late.
    const std::vector<KeyEdge> downArrowEdges = pad_.Devices().downArrow->takeEdges();
    const std::vector<KeyEdge> mouseEdges = pad_.TakeMouseKeyEdges();
    const std::pair<bool, bool> mousePaddles = pad_.TakeMousePaddles();

    if (settings.rbManual->isChecked() && paddleSource) {
        if (settings.rbJoystick->isChecked())
            PassResult = pad_.Devices().joystick->readJoystick(Joystick);
        // The joystick and the serial line are polled; while neither holds the key, the mouse's
        // presses and releases are timed as they happened.
        if (PassResult == 0 && !PolledKeyDown())
            ReplayEdges(mouseEdges, holdOffKeyDown);
        if (StraightKeyDown()) {
            if (!holdOffKeyDown)
                StraightKeyHeld();
        } else if (PassResult == 0) {
            StopTone();
        }
    } else if (settings.rbIambic->isChecked() && paddleSource) {
        IambicKeyerPass(holdOffKeyDown, mousePaddles);
    } else if (settings.rbKeyboard->isChecked()) {
        // Its events reach the pad only while the pad has the focus in the active window, and
        // its losing them is a key-up: every edge counts, whenever it is read.
        ReplayEdges(downArrowEdges, holdOffKeyDown);
        if (!pad_.PadKeyFocused()) {
            // The key's release would go elsewhere: a mark that is sounding ends here, or the
            // tone and RTS (a real transmitter) would stay keyed.
            if (pad_.StatData.Sending)
                StopTone();
        } else if (pad_.DownArrowHeld()) {
            if (!holdOffKeyDown)
                StraightKeyHeld();
        } else {
            StopTone();
        }
    }
}

void KeyingLoop::StraightKeyHeld() {
    Keyed = true;
    PassResult = StartTone(std::nullopt);
}

void KeyingLoop::ReplayEdges(const std::vector<KeyEdge>& edges, bool holdOffKeyDown) {
    for (const KeyEdge& edge : edges) {
        if (PassResult != 0)
            return;
        if (!edge.down) {
            StopTone(edge.ns);
        } else if (!holdOffKeyDown) {
            // The silence before a key-down read late may have ended a character and a word
            // already: they end as the passes in between would have ended them.
            EndsBefore(ClockReadingAt(std::max(edge.ns, lastEdgeNs_)));
            Keyed = true;
            PassResult = StartTone(edge.ns);
        }
    }
}

void KeyingLoop::EndsBefore(std::uint32_t at) {
    const bool characterOpen = pad_.StatData.sent;
    CharacterAndWordEnd(at);
    if (characterOpen && !pad_.StatData.sent)
        CharacterAndWordEnd(at);
}

void KeyingLoop::HandlePassResult() {
    if (PassResult == 0)
        return;
    TSettingsForm& settings = *pad_.SettingsForm;
    if (PassResult == JOYERR_UNPLUGGED) {
        pad_.ShowMessage(MessageKind::Information, APP_CAPTION, "Morse Key (Joystick) Unplugged");
        settings.rbKeyboard->setChecked(true);
    } else if (PassResult == JOYERR_PARMS || PassResult == JOYERR_NOCANDO) {
        pad_.ShowMessage(MessageKind::Information, APP_CAPTION,
                         "Joystick port not configured, Use DOWN arrow key for Morse");
        settings.rbKeyboard->setChecked(true);
    } else {
        pad_.ShowMessage(MessageKind::Warning, APP_CAPTION, MultimediaErrorText(PassResult));
        pad_.StatData.Closing = true;
        pad_.close();
    }
}

void KeyingLoop::ClearTimingList() {
    pad_.StatData.num = 0;
    pad_.StatData.time_a.fill(0);
}

void KeyingLoop::CharacterAndWordEnd(std::uint32_t at) {
    Stat_Data& stat = pad_.StatData;
    TSettingsForm& settings = *pad_.SettingsForm;
    const std::int32_t silence = ClockElapsed(static_cast<std::uint32_t>(stat.k_off), at);

    if (stat.sent && !stat.Sending) {
        if (silence >= stat.MaxInter) {
            pad_.TX_ShowInput(stat);
            pad_.SpaceDue = false;
            stat.sent = false;
            ClearTimingList();
            CalculateAVG(stat, settings);
            pad_.LastActivity = pad_.Now();
            if (settings.rbManualSend->isChecked() && pad_.OVConnected)
                pad_.bSend->setEnabled(true);
        }
    } else if (!stat.sent && Keyed && !pad_.SpaceDue && silence >= stat.MaxChar) {
        pad_.SpaceDue = true;
        pad_.SendExtra = true;
        ClearTimingList();
        CalculateAVG(stat, settings);
        if (pad_.OVConnected && settings.rbWordSend->isChecked())
            pad_.SendOVCommand(MSG_OV_WORD);
    }
}

void KeyingLoop::BeginTransmitting() {
    if (pad_.SettingsForm->cbFlashingLight->isChecked())
        pad_.LightON(LITE_ON);
    pad_.SetRTSKeyed();
    pad_.sbBreakIn->setEnabled(true);
    pad_.StatData.BreakIn = false;
    pad_.SendStatusMessage("TXing");
    pad_.EnableTimer1(false);
}

int KeyingLoop::StartTone(std::optional<std::int64_t> atNs) {
    Stat_Data& stat = pad_.StatData;
    const TSettingsForm& settings = *pad_.SettingsForm;
    if (stat.Sending)
        return 0;

    BeginTransmitting();
    keyerElement_ = false;
    stat.Sending = true;
    stat.sent = true;
    Clock& clock = *pad_.Devices().clock;
    // A polled key went down now; a key that reports its edges went down when it says, which is
    // never before the last key-up.
    const std::int64_t downNs = std::max(atNs ? *atNs : clock.nowNs(), lastEdgeNs_);
    const std::int64_t silenceNs = downNs - lastEdgeNs_;
    const std::int64_t lastToneDelayNs = toneDelayNs_;
    lastEdgeNs_ = downNs;
    stat.k_on = static_cast<std::int32_t>(ClockReadingAt(downNs));
    stat.t_off = ClockElapsed(static_cast<std::uint32_t>(stat.k_on), static_cast<std::uint32_t>(stat.k_off));
    AppendTiming(stat, stat.t_off);

    toneDelayNs_ = 0;
    if (!settings.cbAudio->isChecked())
        return 0;
    // The tone starts where its key went down. When the device has sounded that moment already
    // (a key-down read late while the sound went on), it starts as soon as it can and keeps that
    // delay to its key-up, so that it is as long as the mark. The spaces inside a character keep
    // the delay too, so they keep their lengths; a longer silence gives it back, but stays longer
    // than MaxInter, so what is heard still ends the character there.
    WaveOutDevice* device = pad_.Pcm.WaveOut();
    const std::int64_t earliest = device ? device->earliestPlacementNs() : downNs;
    const std::int64_t late = earliest > downNs ? earliest - downNs : 0;
    const std::int64_t givenBack =
        std::max<std::int64_t>(0, silenceNs - std::int64_t{stat.MaxInter} * kNsPerMs);
    toneDelayNs_ = std::max(late, lastToneDelayNs - givenBack);
    if (toneDelayNs_ > kMostEndAheadNs) {
        // Heard so late it would no longer follow the key, and cut short where the device stops
        // keeping it: none rather than another length. The next press starts from its own delay.
        toneDelayNs_ = 0;
        markUnheard_ = true;
        return 0;
    }
    return pad_.Pcm.WriteLoopedTone(pad_.TransmitToneRebuild(), downNs + toneDelayNs_);
}

void KeyingLoop::StopTone(std::optional<std::int64_t> atNs) {
    Stat_Data& stat = pad_.StatData;
    if (stat.Sending) {
        pad_.EnableTimer1(true);
        stat.Sending = false;
        const std::int64_t upNs = std::max(atNs ? *atNs : pad_.Devices().clock->nowNs(), lastEdgeNs_);
        lastEdgeNs_ = upNs;
        // An unheard mark leaves the last tone's end where it was.
        if (!markUnheard_)
            toneEndNs_ = upNs + toneDelayNs_;
        markUnheard_ = false;
        stat.k_off = static_cast<std::int32_t>(ClockReadingAt(upNs));
        stat.t_on =
            ClockElapsed(static_cast<std::uint32_t>(stat.k_on), static_cast<std::uint32_t>(stat.k_off));
        AppendTiming(stat, stat.t_on);
        pad_.LightOFF();
        pad_.SetRTSIdle();
    }
    // Only the key's own looped tone is stopped, where its key-up placed its end: a received
    // element written last plays out with its falling edge, where a reset would cut it short
    // with a click.
    WaveOutDevice* device = pad_.Pcm.WaveOut();
    if (device && pad_.Pcm.LastWriteIsQueuedLoopedTone()) {
        if (pad_.AudioMethod == LOOP_AUDIO) {
            device->breakLoopAt(toneEndNs_);
        } else {
            device->resetAt(toneEndNs_);
        }
    }
}

void KeyingLoop::Finish() {
    WaveOutDevice* device = pad_.Pcm.WaveOut();
    if (device && device->isOpen()) {
        if (device->close() == 0)
            return;
        // A close refused while a buffer is queued: stop all output and try once more.
        device->reset();
        if (device->close() == 0)
            return;
    }
    // No close notice will come: finish the shut-down as it would, once this call has returned.
    QMetaObject::invokeMethod(&pad_, &Tcwpad::WaveOutClosed, Qt::QueuedConnection);
}

} // namespace cw
