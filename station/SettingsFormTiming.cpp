// The speed and timing sliders of the settings window: the rules that keep the four timings in
// proportion while the user moves one of them, the speed that follows from the timings, the
// reset of the timings from the speed, and the decoder's view of the sliders.
#include "station/SettingsForm.h"

#include "common/rounding.h"
#include "station/SettingsHost.h"
#include "station/StatusBar.h"
#include "station/settings_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace cw {

namespace {

void ShowPosition(QLabel* panel, const QSlider* slider) {
    panel->setText(QString::number(slider->value()));
}

int ToInt(std::int64_t v) {
    return static_cast<int>(v);
}

} // namespace

// --- Speed -------------------------------------------------------------------------------------

void TSettingsForm::ApplySpeedFormula() {
    const int elements = 10 * tbDit->value() + 4 * tbDah->value() + 9 * tbInter->value();
    const long double wordMs = tbChar->value() * 5.3L + elements;
    tbSpeed->setValue(ToInt(Round(60 / (wordMs / 1000))));
}

void TSettingsForm::tbSpeedChange() {
    ShowPosition(SpeedPanel, tbSpeed);
    if (tbSpeed->InHand())
        AdvancedBtnClick(); // the user is moving the speed
}

int TSettingsForm::DahFromSpeed() const {
    const long double speed = tbSpeed->value();
    return ToInt(Round(60 / speed / 50 * 3000));
}

void TSettingsForm::AdvancedBtnClick() {
    const long double speed = tbSpeed->value();
    tbDit->setValue(ToInt(Round(60 / speed / 50 * 1000)));
    tbDah->setValue(DahFromSpeed());
    host_.ClearAVG();
    host_.CalculateAVG();
}

// --- Timings -----------------------------------------------------------------------------------
// Each rule acts only while the user has its slider in hand, whatever moves it: focus, a click
// on the track, a drag, the wheel or a key. When it corrects the position, the handler runs once
// more on the corrected position, still in hand.

void TSettingsForm::tbDitChange() {
    if (tbDit->InHand()) {
        const long double halfDah = tbDah->value() / 2.0L;
        if (halfDah > tbDit->value()) {
            ApplySpeedFormula();
            host_.ClearAVG();
        } else {
            tbDit->setValue(ToInt(Round(halfDah)));
        }
    }
    ShowPosition(DitPanel, tbDit);
}

void TSettingsForm::tbDahChange() {
    if (tbDah->InHand()) {
        if (tbDah->value() >= 2 * tbDit->value()) {
            ApplySpeedFormula();
            host_.ClearAVG();
        } else {
            tbDah->setValue(2 * tbDit->value());
        }
    }
    ShowPosition(DahPanel, tbDah);
}

void TSettingsForm::tbInterChange() {
    if (tbInter->InHand()) {
        const long double least = 0.8L * tbDit->value();
        if (tbInter->value() >= least) {
            ApplySpeedFormula();
            host_.ClearAVG();
        } else {
            tbInter->setValue(ToInt(Round(least)));
        }
    }
    ShowPosition(MaxInterPanel, tbInter);
}

void TSettingsForm::tbCharChange() {
    if (tbChar->InHand()) {
        const long double least = 2.5L * tbInter->value();
        if (tbChar->value() >= least) {
            ApplySpeedFormula();
            host_.ClearAVG();
        } else {
            tbChar->setValue(ToInt(Round(least)));
        }
    }
    ShowPosition(MaxCharPanel, tbChar);
}

// --- The decoder's view of the sliders ---------------------------------------------------------

QSlider* TSettingsForm::Slider(TimingSlider slider) const {
    switch (slider) {
    case TimingSlider::Average:
        return tbAverage;
    case TimingSlider::Dit:
        return tbDit;
    case TimingSlider::Dah:
        return tbDah;
    case TimingSlider::Inter:
        return tbInter;
    case TimingSlider::Char:
        return tbChar;
    case TimingSlider::Speed:
        return tbSpeed;
    }
    return tbSpeed;
}

int TSettingsForm::Position(TimingSlider slider) const {
    return Slider(slider)->value();
}

void TSettingsForm::SetPosition(TimingSlider slider, int position) {
    Slider(slider)->setValue(position);
}

void TSettingsForm::RunChangeHandler(TimingSlider slider) {
    switch (slider) {
    case TimingSlider::Average:
        tbAverageChange();
        break;
    case TimingSlider::Dit:
        tbDitChange();
        break;
    case TimingSlider::Dah:
        tbDahChange();
        break;
    case TimingSlider::Inter:
        tbInterChange();
        break;
    case TimingSlider::Char:
        tbCharChange();
        break;
    case TimingSlider::Speed:
        tbSpeedChange();
        break;
    }
}

bool TSettingsForm::LockSpeed() const {
    return cbLockSpeed->isChecked();
}

bool TSettingsForm::Iambic() const {
    return rbIambic->isChecked();
}

bool TSettingsForm::SpeedControlsFocused() const {
    return tbSpeed->InHand() || AdvancedBtn->hasFocus();
}

void TSettingsForm::ShowEstimatedSpeed(std::uint16_t wpm) {
    SpeedPanel->setText(QString::number(wpm));
}

void TSettingsForm::ShowActualSpeed(std::uint16_t wpm) {
    if (TStatus* status = host_.StatusPanel())
        status->wpm->setText(QString::number(wpm));
}

} // namespace cw
