// The settings window's rules: key inputs and keyer, the serial key port, the audio method, the
// mirrors onto the status panel, and the order in which settings are stored and restored.
#include "station/SettingsForm.h"

#include "common/ConfigForm.h"
#include "common/conversion_failures.h"
#include "common/cwconst.h"
#include "station/SettingsHost.h"
#include "station/StatusBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <utility>

namespace cw {

namespace {

const char* const kKeyboardHelp =
    "To use the Keyboard (Down Arrow) as a Morse Key, the main Dalvo window must have focus.";
const char* const kMouseHelp =
    "To use the Mouse as a morse key place the CURSOR in the Flasher box then press a button";

} // namespace

// --- Key inputs and keyer ----------------------------------------------------------------------

void TSettingsForm::rbKeyboardClick() {
    rbManual->setChecked(true); // the keyboard always keys as a straight key
    rbIambic->setEnabled(false);
    host_.SetPollInterval(1);
    ShowKeyboardHelp();
}

void TSettingsForm::ShowKeyboardHelp() {
    Memo1->setPlainText(QString::fromLatin1(kKeyboardHelp));
}

void TSettingsForm::rbJoystickClick() {
    host_.SetPollInterval(1);
    rbIambic->setEnabled(true);
}

void TSettingsForm::rbMouseClick() {
    Memo1->setPlainText(QString::fromLatin1(kMouseHelp));
    rbIambic->setEnabled(true);
}

void TSettingsForm::rbIambicClick() {
    rbKeyboard->setEnabled(false);
    if (rbKeyboard->isChecked())
        rbMouse->setChecked(true);
    cbDitMemory->setEnabled(true);
}

void TSettingsForm::rbManualClick() {
    rbKeyboard->setEnabled(true);
    cbDitMemory->setEnabled(false);
}

// --- Serial key port ---------------------------------------------------------------------------

void TSettingsForm::rbComportClick() {
    if (deferSerialOpen_) {
        serialOpenDeferred_ = true;
        return;
    }
    if (host_.IsSerialOpen()) {
        rbIambic->setEnabled(true);
        return;
    }
    if (!host_.OpenSerialPort(seComport->value())) {
        FallBackToKeyboard();
        return;
    }
    host_.SetSerialOpen(true);
    host_.SetPollInterval(10);
    if (!host_.SetSerialRTS(!cbReverseRTS->isChecked())) {
        host_.CloseSerialPort(); // a port whose sounder line cannot be set is not kept open
        FallBackToKeyboard();
        return;
    }
    rbIambic->setEnabled(true);
}

void TSettingsForm::seComportChange() {
    if (!host_.IsSerialOpen())
        return;
    host_.CloseSerialPort();
    if (host_.OpenSerialPort(seComport->value())) {
        host_.SetSerialOpen(true);
    } else {
        FallBackToKeyboard();
    }
}

void TSettingsForm::OpenDeferredSerialPort() {
    deferSerialOpen_ = false;
    if (std::exchange(serialOpenDeferred_, false) && rbComport->isChecked())
        rbComportClick();
}

// A serial port that cannot be used switches to the keyboard key, without a message.
void TSettingsForm::FallBackToKeyboard() {
    host_.SetSerialOpen(false);
    rbKeyboard->setChecked(true);
}

// --- Audio method ------------------------------------------------------------------------------

void TSettingsForm::rbLoopClick() {
    host_.SetAudioMethod(LOOP_AUDIO);
}

void TSettingsForm::rbResetClick() {
    host_.SetAudioMethod(RESET_AUDIO);
}

// --- Mirrors and value panels ------------------------------------------------------------------

void TSettingsForm::ShowSliderPositions() {
    pPlaybackSpeed->setText(QString::number(tbRxSpeed->value()) + QLatin1Char('%'));
    pRxTone->setText(QString::number(tbRxTone->value()));
    TranslationPanel->setText(QString::number(tbTranslationSpeed->value()));
    AveragePanel->setText(QString::number(tbAverage->value()));
    BreakInPanel->setText(QString::number(tbBreakIn->value()));
    SpeedPanel->setText(QString::number(tbSpeed->value()));
    DitPanel->setText(QString::number(tbDit->value()));
    DahPanel->setText(QString::number(tbDah->value()));
    MaxInterPanel->setText(QString::number(tbInter->value()));
    MaxCharPanel->setText(QString::number(tbChar->value()));
}

void TSettingsForm::tbRxSpeedChange() {
    pPlaybackSpeed->setText(QString::number(tbRxSpeed->value()) + QLatin1Char('%'));
    if (TStatus* status = host_.StatusPanel())
        status->tbSpeed->setValue(tbRxSpeed->value());
}

void TSettingsForm::tbRxToneChange() {
    pRxTone->setText(QString::number(tbRxTone->value()));
    TStatus* status = host_.StatusPanel();
    if (status && status->tbInPitch->value() != tbRxTone->value())
        status->tbInPitch->setValue(tbRxTone->value());
}

void TSettingsForm::tbTranslationSpeedChange() {
    TranslationPanel->setText(QString::number(tbTranslationSpeed->value()));
}

void TSettingsForm::tbAverageChange() {
    AveragePanel->setText(QString::number(tbAverage->value()));
}

void TSettingsForm::tbBreakInChange() {
    BreakInPanel->setText(QString::number(tbBreakIn->value()));
}

// --- Store and restore -------------------------------------------------------------------------

void TSettingsForm::SaveSettings() {
    TConfig& config = host_.ConfigStore();
    config.StorePosition(this);
    QWidget* const stored[] = {
        rbIambic,  cbDitMemory,      rbKeyboard,      rbManual,       rbJoystick,         rbComport,
        seComport, tbSpeed,          cbFlashingLight, cbAudio,        rbAutoTranslation,  tbDit,
        tbDah,     tbInter,          tbChar,          tbAverage,      tbBreakIn,          cbRxFlashingLight,
        cbRxAudio, tbRxSpeed,        tbRxTone,        cbIncomingText, tbTranslationSpeed, rbLoop,
        rbReset,   cbTranslateMorse, rbWordSend,      rbOrvanta,      cbSendText,         rbManualSend,
        rbMouse,   cbLockSpeed,      cbReverseRTS};
    for (QWidget* control : stored)
        config.StoreValue(control);
}

void TSettingsForm::LoadSettings() {
    TConfig& config = host_.ConfigStore();
    // A value that does not convert keeps only its own control at what it had; the restores
    // after it still run, and the failures go up at the end.
    ConversionFailures failures;
    const auto restore = [&config, &failures](std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls)
            failures.Run([&config, control] { config.GetValue(control); });
    };

    // The RTS polarity first, so that a port opened below gets the stored idle level.
    restore({cbReverseRTS});

    // A stored serial key is opened only once its port number and the other key inputs are
    // restored: so it opens on the stored number, and a failed open's switch to the keyboard
    // is not undone by the keyboard's own stored "0". A port number that does not convert
    // leaves the port on the number the spin box holds.
    deferSerialOpen_ = true;
    serialOpenDeferred_ = false;
    restore({rbComport, seComport});
    failures.Run([this, &config] { config.GetPosition(this); });
    restore({rbIambic, cbDitMemory, rbKeyboard, rbManual, rbJoystick});
    OpenDeferredSerialPort();

    // The speed, then dit and dah from it with the averages cleared and recalculated.
    restore({tbSpeed});
    tbSpeedChange();
    AdvancedBtnClick();

    restore({cbFlashingLight, cbAudio, rbAutoTranslation});

    // Each slider shows its value even when the stored one equals the current one.
    restore({tbDit});
    tbDitChange();
    restore({tbDah});
    tbDahChange();
    restore({tbInter});
    tbInterChange();
    restore({tbChar});
    tbCharChange();
    restore({tbAverage});
    tbAverageChange();
    restore({tbBreakIn});
    tbBreakInChange();

    restore({cbRxFlashingLight, cbRxAudio});

    restore({tbRxTone});
    tbRxToneChange();
    restore({tbRxSpeed});
    tbRxSpeedChange();
    restore({tbTranslationSpeed});
    tbTranslationSpeedChange();

    restore({cbIncomingText, rbLoop, rbReset, cbTranslateMorse, rbWordSend, rbOrvanta, cbSendText,
             rbManualSend, rbMouse, cbLockSpeed});

    // A dah at its minimum (stored as 1 or less) is taken from the speed.
    if (tbDah->value() == tbDah->minimum())
        tbDah->setValue(DahFromSpeed());
    cbDitMemory->setEnabled(rbIambic->isChecked());
    failures.ThrowIfAny();
}

} // namespace cw
