/*
 * Builds the station's audio and status window: four sliders (volume, transmit pitch, incoming
 * speed, incoming pitch), each with a caption and a value panel, beside the WPM, count and
 * elapsed-time figures. The incoming speed and pitch sliders mirror the settings window's
 * tbRxSpeed and tbRxTone through the host, and each side copies its value to the other. Because
 * QSlider emits valueChanged only on a real change, the copy stops after one round. Showing the
 * window refreshes its panels, hiding it stores the position, volume and tone, and LoadSettings
 * restores those three.
 */
#include "station/StatusBar.h"

#include "common/ConfigForm.h"
#include "common/conversion_failures.h"
#include "common/rounding.h"
#include "station/SettingsForm.h"
#include "station/SettingsHost.h"
#include "station/settings_widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSlider>

namespace cw {

namespace {

// Short enough to leave the captions and the value panels whole, long enough to be set to
// any of a hundred values by mouse.
constexpr int SLIDER_MINIMUM_WIDTH = 80;

QLabel* CaptionPanel(QWidget* parent, const char* caption, const char* hint) {
    auto* panel = new QLabel(QString::fromLatin1(caption), parent);
    panel->setToolTip(QString::fromLatin1(hint));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

QLabel* HintedPanel(QWidget* parent, const char* name, const char* text, const char* hint) {
    QLabel* panel = ValuePanel(parent, name, text);
    panel->setToolTip(QString::fromLatin1(hint));
    return panel;
}

// Pads to at least two digits with zeros. ElapsedTimeText only passes values from 0 to 59, so the
// result is always exactly two characters.
QString TwoDigits(std::int64_t v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// Rounds to whole seconds first, then drops whole hours: 3,725,600 ms gives 3726 s, 62 minutes mod
// 60 = 2, and 6 s, so "02:06". 59,600 ms rounds to 60 s and shows "01:00".
QString ElapsedTimeText(std::uint32_t elapsedMs) {
    const std::int64_t seconds = Round(elapsedMs / 1000.0L);
    return TwoDigits((seconds / 60) % 60) + QLatin1Char(':') + TwoDigits(seconds % 60);
}

TStatus::TStatus(SettingsHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(host) {
    setObjectName(QStringLiteral("Status"));
    setWindowTitle(QStringLiteral("DALVO Audio and Status"));

    Volume = MakeTrackBar(this, "Volume", "Volume adjustment", 0, 100, 15, 5);
    morse = HintedPanel(this, "morse", "000", "Morse volume level");
    Tone = MakeTrackBar(this, "Tone", "Your Morse Pitch adjustment", 100, 1500, 1000, 100);
    pitch = HintedPanel(this, "pitch", "000", "Morse pitch in Hertz");
    // tbSpeed and tbInPitch take the same 50..150 and 100..1500 ranges as the settings window's
    // tbRxSpeed and tbRxTone that they mirror.
    tbSpeed = MakeTrackBar(this, "tbSpeed", "Incoming Morse Speed adjustment", 50, 150, 100, 10);
    pSpeed = HintedPanel(this, "pSpeed", "000", "Morse pitch in Hertz");
    tbInPitch = MakeTrackBar(this, "tbInPitch", "Incoming Morse Pitch adjustment", 100, 1500, 1000, 100);
    pInPitch = HintedPanel(this, "pInPitch", "000", "Morse pitch in Hertz");

    auto* figures = new QGroupBox(this);
    wpm = HintedPanel(figures, "wpm", "000", "Total Morse speed in words per minute");
    count = HintedPanel(figures, "count", "000", "Character count");
    time = HintedPanel(figures, "time", "00:00", "Elapsed time");
    auto* figuresLayout = new QGridLayout(figures);
    figuresLayout->setContentsMargins(4, 4, 4, 4);
    figuresLayout->addWidget(new QLabel(QStringLiteral("WPM"), figures), 0, 0);
    figuresLayout->addWidget(wpm, 0, 1);
    figuresLayout->addWidget(new QLabel(QStringLiteral("Count"), figures), 1, 0);
    figuresLayout->addWidget(count, 1, 1);
    figuresLayout->addWidget(new QLabel(QStringLiteral("Time"), figures), 2, 0);
    figuresLayout->addWidget(time, 2, 1);

    // The window's size is fixed: the sliders take what the captions, the value panels and
    // the figures leave, whatever the system font.
    auto* sliders = new QGridLayout;
    sliders->setVerticalSpacing(2);
    sliders->setHorizontalSpacing(4);
    sliders->setColumnStretch(1, 1);
    const struct {
        const char* caption;
        const char* hint;
        QSlider* slider;
        QLabel* panel;
    } rows[] = {{"Volume", "Total Volume", Volume, morse},
                {"TX Pitch", "Your Morse Pitch", Tone, pitch},
                {"RX Speed", "Vary incoming Morse Speed", tbSpeed, pSpeed},
                {"RX Pitch", "Incoming Morse Tone", tbInPitch, pInPitch}};
    int row = 0;
    // Each row puts the caption in column 0, the slider in the stretching column 1 and the panel
    // in column 2. It also routes the slider's key presses through eventFilter.
    for (const auto& r : rows) {
        r.slider->setMinimumWidth(SLIDER_MINIMUM_WIDTH);
        sliders->addWidget(CaptionPanel(this, r.caption, r.hint), row, 0);
        sliders->addWidget(r.slider, row, 1);
        sliders->addWidget(r.panel, row, 2);
        r.slider->installEventFilter(this);
        ++row;
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(sliders, 1);
    layout->addWidget(figures);
    // The fixed size holds the whole layout; column 1's stretch lets the sliders absorb whatever
    // width the system font leaves.
    setFixedSize(347, 143);

    connect(Volume, &QSlider::valueChanged, this, [this] { VolumeChange(); });
    connect(Tone, &QSlider::valueChanged, this, [this] { VolumeChange(); });
    connect(tbSpeed, &QSlider::valueChanged, this, [this] { tbSpeedChange(); });
    connect(tbInPitch, &QSlider::valueChanged, this, [this] { tbInPitchChange(); });
}

void TStatus::VolumeChange() {
    morse->setText(QString::number(Volume->value()));
    pitch->setText(QString::number(Tone->value()));
    // A change to either the volume or the transmit pitch marks both rebuild flags.
    RebuildTone = true;
    RebuildTone2 = true;
}

void TStatus::tbSpeedChange() {
    pSpeed->setText(QString::number(tbSpeed->value()) + QLatin1Char('%'));
    TSettingsForm* settings = host_.SettingsWindow();
    // The comparison skips the write when the settings slider already matches. This keeps the
    // mirror from running the other window's handler again.
    if (settings && settings->tbRxSpeed->value() != tbSpeed->value())
        settings->tbRxSpeed->setValue(tbSpeed->value());
}

void TStatus::tbInPitchChange() {
    pInPitch->setText(QString::number(tbInPitch->value()));
    TSettingsForm* settings = host_.SettingsWindow();
    if (settings && settings->tbRxTone->value() != tbInPitch->value())
        settings->tbRxTone->setValue(tbInPitch->value());
}

void TStatus::VolumeKeyDown(int& key) {
    if (key == Qt::Key_Down)
        key = 0;
}

// A key press that VolumeKeyDown turns into 0 (the Down arrow) is consumed here, so it never
// reaches the slider. Every other event goes to the default filter.
bool TStatus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        VolumeKeyDown(key);
        if (key == 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TStatus::UpdateTime(std::uint32_t start) {
    // The unsigned 32-bit subtraction still gives the right elapsed time when the clock has
    // wrapped past start.
    time->setText(ElapsedTimeText(host_.TimeGetTime() - start));
}

void TStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the system, such as restoring a minimised window. Only a show
    // made by the program refreshes the panels.
    if (!event->spontaneous())
        FormShow();
}

void TStatus::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        FormHide(); // not when the system only minimises the window
}

void TStatus::FormShow() {
    VolumeChange();
    // Sets the speed and pitch panels directly, because the sliders may have been set before the
    // window was shown.
    pSpeed->setText(QString::number(tbSpeed->value()) + QLatin1Char('%'));
    pInPitch->setText(QString::number(tbInPitch->value()));
}

void TStatus::FormHide() {
    SaveSettings();
}

void TStatus::SaveSettings() {
    TConfig& config = host_.ConfigStore();
    config.StorePosition(this);
    config.StoreValue(Volume);
    config.StoreValue(Tone);
}

void TStatus::LoadSettings() {
    TConfig& config = host_.ConfigStore();
    ConversionFailures failures;
    // Each Run keeps a failed conversion from stopping the restores after it. ThrowIfAny reports
    // all failures only once the position, volume and tone have all been tried.
    failures.Run([&] { config.GetPosition(this); });
    failures.Run([&] { config.GetValue(Volume); });
    failures.Run([&] { config.GetValue(Tone); });
    failures.ThrowIfAny();
}

} // namespace cw
