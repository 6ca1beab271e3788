// The speed and timing sliders moved by the user's own mouse, wheel and keys, as real events on
// the real settings window (offscreen). The settings window is left inactive behind another
// window, as it is when the user reaches for it from the pad: the slider's rule must act however
// the user moved it, not only when it already had the keyboard focus.
#include "settings_fake_host.h"

#include "station/settings_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using testing_support::StationWindows;

enum class Means { TrackClick, TrackHeld, Drag, Wheel, Key };

const char* Name(Means m) {
    switch (m) {
    case Means::TrackClick:
        return "TrackClick";
    case Means::TrackHeld:
        return "TrackHeld";
    case Means::Drag:
        return "Drag";
    case Means::Wheel:
        return "Wheel";
    case Means::Key:
        return "Key";
    }
    return "?";
}

// The style's picture of the slider, as the slider paints and hit-tests itself.
QStyleOptionSlider Picture(const QSlider* slider) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.subControls = QStyle::SC_All;
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = slider->invertedAppearance();
    return opt;
}

QRect Part(const QSlider* slider, QStyle::SubControl part) {
    const QStyleOptionSlider opt = Picture(slider);
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, part, slider);
}

// Moves the slider up by the user's means. The window stays inactive where the means allow
// (a key needs the focus, which activates the window).
void MoveUp(cw::TrackBar* slider, Means means) {
    const QRect handle = Part(slider, QStyle::SC_SliderHandle);
    const QRect groove = Part(slider, QStyle::SC_SliderGroove);
    const QPoint onTrack((handle.right() + groove.right()) / 2, groove.center().y()); // right of the handle
    switch (means) {
    case Means::TrackClick:
        QTest::mouseClick(slider, Qt::LeftButton, {}, onTrack);
        break;
    case Means::TrackHeld: // the repeat of the held button moves it on
        QTest::mousePress(slider, Qt::LeftButton, {}, onTrack);
        QTest::qWait(700); // the repeat starts after 500 ms
        QTest::mouseRelease(slider, Qt::LeftButton, {}, onTrack);
        break;
    case Means::Drag: {
        const QPoint from = handle.center();
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        ASSERT_TRUE(slider->isSliderDown()) << "the press missed the handle";
        QTest::mouseMove(slider, from + QPoint(25, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(25, 0));
        break;
    }
    case Means::Wheel: {
        const QPointF at(onTrack);
        QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        break;
    }
    case Means::Key:
        slider->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(slider->window()));
        slider->setFocus(Qt::TabFocusReason);
        QTest::keyClick(slider, Qt::Key_Right);
        break;
    }
}

class SliderInputTest : public ::testing::TestWithParam<Means> {
  protected:
    void SetUp() override {
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
        auto* tabs = form().findChild<QTabWidget*>();
        tabs->setCurrentWidget(tabs->widget(3)); // "Transmit"
        form().bOK->setFocus();
        // The user works in another window; the settings window is not the active one.
        other_.resize(200, 100);
        other_.show();
        other_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other_));
        ASSERT_FALSE(form().isActiveWindow());
    }

    cw::TSettingsForm& form() { return *w_.settings; }

    StationWindows w_;
    QWidget other_;
};

TEST_P(SliderInputTest, SpeedMovedByHandResetsDitAndDah) {
    form().tbSpeed->setValue(25);
    form().AdvancedBtn->click();
    ASSERT_EQ(form().tbDit->value(), 48);
    ASSERT_EQ(form().tbDah->value(), 144);
    const int resets = w_.host.calculateCalls;

    MoveUp(form().tbSpeed, GetParam());
    const int wpm = form().tbSpeed->value();
    ASSERT_GT(wpm, 25);
    EXPECT_EQ(form().SpeedPanel->text(), QString::number(wpm));
    EXPECT_GT(w_.host.calculateCalls, resets);

    // Exactly what pressing Reset at the new speed gives.
    const int dit = form().tbDit->value();
    const int dah = form().tbDah->value();
    form().AdvancedBtn->click();
    EXPECT_EQ(dit, form().tbDit->value()) << "at " << wpm << " wpm";
    EXPECT_EQ(dah, form().tbDah->value()) << "at " << wpm << " wpm";
}

// Half of a 301 ms dah is 150.5: a dit moved above it goes back to 150, which keeps within
// the rule, so the speed follows from the timings.
TEST_P(SliderInputTest, DitMovedByHandStaysWithinHalfTheDah) {
    form().tbDah->setValue(301);
    form().tbInter->setValue(100);
    form().tbChar->setValue(300);
    form().tbDit->setValue(150);
    form().tbSpeed->setValue(40);

    MoveUp(form().tbDit, GetParam());
    EXPECT_EQ(form().tbDit->value(), 150);
    EXPECT_EQ(form().DitPanel->text(), "150");
    EXPECT_EQ(form().tbSpeed->value(), 12);
}

TEST_P(SliderInputTest, TimingMovedByHandRecomputesTheSpeed) {
    form().tbDit->setValue(100);
    form().tbDah->setValue(300);
    form().tbChar->setValue(500);
    form().tbInter->setValue(100);
    form().tbSpeed->setValue(40);

    MoveUp(form().tbInter, GetParam());
    ASSERT_GT(form().tbInter->value(), 100);
    EXPECT_LT(form().tbSpeed->value(), 40);
    EXPECT_GE(w_.host.clearCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Means, SliderInputTest,
                         ::testing::Values(Means::TrackClick, Means::TrackHeld, Means::Drag, Means::Wheel,
                                           Means::Key),
                         [](const auto& info) { return std::string(Name(info.param)); });

} // namespace
