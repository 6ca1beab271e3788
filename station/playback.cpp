// The window side of the receive ring: playing received keying back as tone and light at the
// user's incoming pitch and speed, sounding text-only records as Morse, the silent drain at the
// end of the user's own transmission, the backlog bar and the Stop button.
#include "common/latin1.h"
#include "common/rounding.h"
#include "common/textfield.h"
#include "platform/clock.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/cwpad.h"
#include "station/engine/lookup.h"
#include "station/engine/padtext.h"
#include "station/engine/played_entry.h"
#include "station/pad_output.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QSlider>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <string>

namespace cw {

namespace {

// Longest sleep of a wait between two looks at the window messages.
constexpr unsigned MARK_WAIT_STEP_MS = 2;
constexpr unsigned SPACE_WAIT_STEP_MS = 1;
constexpr unsigned BETWEEN_RECORDS_MS = 5;
constexpr unsigned BETWEEN_DRAINED_RECORDS_MS = 1;

// A record's text up to its terminating zero, at most 128 characters.
std::string RecordText(const TCwData& r) {
    return readZText(r.MorseText).substr(0, SYMSTR_SZ);
}

// The tone table at the incoming pitch, for playback and drain alike.
void MakeReceiveTone(Tcwpad& pad) {
    MakeTone(pad.Pcm.Tone, static_cast<std::uint16_t>(pad.SettingsForm->tbRxTone->value()),
             pad.TransmitVolume());
}

// The reading a wait's next sleep ends at: a step on from now, or the reading that ends the wait
// when that comes first. Sleeping to a reading wakes at the start of that millisecond, so a wait
// ends as soon as the clock reads its end, not up to a step (and the part of a millisecond it
// began in) later.
std::uint32_t NextWakeReading(std::uint32_t now, std::uint32_t waitEnds, unsigned step) {
    const std::uint32_t stepped = now + step;
    return ClockElapsed(stepped, waitEnds) < 0 ? waitEnds : stepped;
}

// Waits until the clock reads `end`, running window events every step, for as long as keepOn
// says so.
template <class KeepOn>
void WaitRunningEvents(Clock& clock, std::uint32_t end, unsigned step, KeepOn keepOn) {
    while (ClockElapsed(clock.now(), end) > 0 && keepOn()) {
        clock.sleepUntil(NextWakeReading(clock.now(), end, step));
        QCoreApplication::processEvents();
    }
}

// The pause after a record, with window events run every millisecond as in the sound waits: a
// burst of text records, which sound nothing, must not keep the pad's keys and the socket
// waiting. It runs only between records, when no record is half handled, so whatever runs
// inside it (the break-in timeout's drain included) finds the ring in order.
void PauseBetweenRecords(Clock& clock, unsigned ms) {
    WaitRunningEvents(clock, clock.now() + ms, SPACE_WAIT_STEP_MS, [] { return true; });
}

} // namespace

void Tcwpad::InitProgress(int minimum, int maximum) {
    // An empty range would turn the bar into a busy indicator; it shows as an empty bar.
    SetProgressBar(minimum, maximum > minimum ? maximum : minimum + 1, RxBacklog);
}

void Tcwpad::UpdateProgress(int value) {
    SetProgressBar(pProgress->minimum(), pProgress->maximum(), value);
}

void Tcwpad::SetProgressBar(int minimum, int maximum, int value) {
    value = qBound(minimum, value, maximum);
    if (pProgress->minimum() == minimum && pProgress->maximum() == maximum && pProgress->value() == value)
        return;
    // The bar paints itself at once, and with it all of the window that waits to be painted,
    // whenever its value reaches an end of its range, as every arriving record makes it do. With
    // its updates off it only joins the window's next paint: a round of records costs one paint.
    pProgress->setUpdatesEnabled(false);
    pProgress->setRange(minimum, maximum);
    pProgress->setValue(value);
    pProgress->setUpdatesEnabled(true);
}

void Tcwpad::IncProgress(std::uint16_t n) {
    // After the ring overflowed, the records cut off from the playback are not counted.
    RxBacklog = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(RxBacklog) + n, WaitingCwCount(LCwData)));
}

void Tcwpad::bStopPlayClick() {
    StopPlay = true;
    StopText = true;
}

void Tcwpad::TakeRecordOffBacklog(LLCwData& ring) {
    if (RxBacklog > 0)
        --RxBacklog;
    UpdateProgress(RxBacklog);
    NextCwData(ring);
}

void Tcwpad::DiscardStoppedRecords(LLCwData& ring) {
    while (CurrentCwReady(ring) && StopPlay)
        TakeRecordOffBacklog(ring);
    Status->RebuildTone = true;
}

bool Tcwpad::IncomingSignal(LLCwData& ring) {
    TSettingsForm& settings = *SettingsForm;

    bool played = false;
    while (CurrentCwReady(ring) && StatData.BreakIn && !StopPlay) {
        played = true;
        TCwData& R = *CurrentCwData(ring);
        const QString call = Latin1ToQString(readZText(R.Callsign));
        CheckCallsign(call);
        // The sound lets events run: the user may have typed under a header of his own
        // meanwhile, and what the sender said must still stand under the sender's header.
        const auto showFromSender = [this, &call](const QString& text) {
            CheckCallsign(call);
            ShowText(text);
        };

        const std::string text = RecordText(R);
        if (settings.cbIncomingText->isChecked() && R.Morse[0] == 0 && !text.empty()) {
            const auto wpm = static_cast<std::uint16_t>(settings.tbTranslationSpeed->value());
            for (const char c : text) {
                if (StopPlay)
                    break;
                R.Morse.fill(0);
                if (c == ' ' || c == CR) {
                    R.MorseIdx = 1;
                    R.Morse[0] = static_cast<std::int32_t>(Round(60.0L / wpm / 50 * -3000));
                    SoundSignal(R);
                } else {
                    Library_Data definition{};
                    if (GetMorseData(std::string_view(&c, 1), MorseLib, definition) > 0) {
                        MakeReceiveTone(*this);
                        R.MorseIdx = Build_Symbol(R.Morse, definition, wpm);
                        SoundSignal(R);
                    }
                }
                showFromSender(Latin1ToQString(std::string(1, c)));
                LastActivity = Now();
            }
            R.MorseText.fill(0);
        } else if (R.Morse[0] != 0) {
            MakeReceiveTone(*this);
            SoundSignal(R);
            LastActivity = Now();
        }

        const std::string shown = RecordText(R);
        if (settings.rbAutoTranslation->isChecked() && !shown.empty())
            showFromSender(Latin1ToQString(shown));

        TakeRecordOffBacklog(ring);
        PauseBetweenRecords(*devices_.clock, BETWEEN_RECORDS_MS);
    }

    DiscardStoppedRecords(ring);
    return played;
}

void Tcwpad::SoundSignal(TCwData& R) {
    const TSettingsForm& settings = *SettingsForm;
    Clock& clock = *devices_.clock;
    if (R.Morse[0] < -LONGEST_ENTRY_MS)
        R.Morse[0] = -LONGEST_ENTRY_MS;

    const bool light = settings.cbRxFlashingLight->isChecked();
    const bool audio = settings.cbRxAudio->isChecked();
    const std::int64_t speed = settings.tbRxSpeed->value();

    // Stop and a close request (which sets StopPlay) end a wait at once, as does transmitting.
    const auto playing = [this] { return StatData.BreakIn && !StopPlay; };
    if ((light || audio) && R.Morse[0] != 0) {
        std::optional<PlayedEntry> entry;
        for (int i = 0; playing() && (entry = PlayedEntryAt(R, i, speed)); ++i) {
            const std::int64_t d = entry->ms;
            const std::uint32_t end = clock.now() + static_cast<std::uint32_t>(d);
            if (entry->mark) {
                if (light)
                    LightON(R.Colour);
                SetRTSKeyed();
                if (audio)
                    Pcm.WriteShapedElement(d);
                WaitRunningEvents(clock, end + 1, MARK_WAIT_STEP_MS, playing);
                if (light)
                    LightOFF();
                SetRTSIdle();
            } else {
                WaitRunningEvents(clock, end, SPACE_WAIT_STEP_MS, playing);
            }
        }
    }
    SetRTSIdle();
}

void Tcwpad::ClearBufferedSignals(LLCwData& ring) {
    const TSettingsForm& settings = *SettingsForm;
    while (CurrentCwReady(ring) && !StopPlay) {
        TCwData& R = *CurrentCwData(ring);
        MakeReceiveTone(*this);
        const std::string t = RecordText(R);
        if (settings.rbAutoTranslation->isChecked() && !t.empty()) {
            PadCaretToEnd(MorsePad);
            CheckCallsign(Latin1ToQString(readZText(R.Callsign)));
            if (t == std::string(1, BKSPC)) {
                SpaceDue = true;
                PadDeleteLastCharacter(MorsePad);
            } else if (t == std::string(1, CR)) {
                PadInsert(MorsePad, QString(QChar(LF)));
            } else if (ConfirmSubWord(t, ERASE_WORD_LIST)) {
                // On an empty pad the erase word ends the drain: it and the records behind it
                // wait for the playback.
                if (PadIsEmpty(MorsePad))
                    return;
                EraseLastWord();
            } else {
                PadInsert(MorsePad, Latin1ToQString(t));
            }
        }
        TakeRecordOffBacklog(ring);
        PauseBetweenRecords(*devices_.clock, BETWEEN_DRAINED_RECORDS_MS);
    }

    DiscardStoppedRecords(ring);
}

} // namespace cw
