// The status panel with real widgets (offscreen): its panels, the rebuild flags, the mirrors of
// the settings window's incoming speed and pitch, the elapsed time, and storing and restoring.
#include "settings_fake_host.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::StationWindows;
using testing_support::TakeInHand;

// ClearFlags resets both rebuild flags, so the next step's effect on them shows alone.
class StatusTest : public ::testing::Test {
  protected:
    cw::TStatus& status() { return *w.status; }
    cw::TSettingsForm& settings() { return *w.settings; }
    testing_support::FakeSettingsHost& host() { return w.host; }
    void ClearFlags() { status().RebuildTone = status().RebuildTone2 = false; }

    StationWindows w;
};

TEST_F(StatusTest, DesignValues) {
    EXPECT_EQ(status().objectName(), "Status");
    EXPECT_EQ(status().windowTitle(), "DALVO Audio and Status");
    EXPECT_EQ(status().size(), QSize(347, 143));
    const struct {
        QSlider* slider;
        const char* name;
        int min, max, value;
    } bars[] = {{status().Volume, "Volume", 0, 100, 15},
                {status().Tone, "Tone", 100, 1500, 1000},
                {status().tbSpeed, "tbSpeed", 50, 150, 100},
                {status().tbInPitch, "tbInPitch", 100, 1500, 1000}};
    for (const auto& b : bars) {
        EXPECT_EQ(b.slider->objectName(), b.name);
        EXPECT_EQ(b.slider->minimum(), b.min) << b.name;
        EXPECT_EQ(b.slider->maximum(), b.max) << b.name;
        EXPECT_EQ(b.slider->value(), b.value) << b.name;
    }
    EXPECT_EQ(status().time->text(), "00:00");
    EXPECT_EQ(status().wpm->text(), "000");
    EXPECT_FALSE(status().RebuildTone);
}

// At its fixed size, with the font of the platform it runs on, every control lies whole inside
// its parent, none covers another, and every text (the longest values included) fits its panel.
TEST_F(StatusTest, EveryControlIsWholeAndReadableAtTheFixedSize) {
    // The widest values (1500, 150%, 1500 and "59:59") are set first, so each panel is measured
    // holding its longest text. The layout's minimum must then fit the fixed 347 by 143.
    status().Tone->setValue(1500);
    status().tbSpeed->setValue(150);
    status().tbInPitch->setValue(1500);
    status().show();
    status().time->setText("59:59");
    QApplication::processEvents();
    ASSERT_EQ(status().size(), QSize(347, 143));
    const QSize needed = status().layout()->minimumSize();
    EXPECT_LE(needed.width(), status().width());
    EXPECT_LE(needed.height(), status().height());

    const QList<QWidget*> controls = status().findChildren<QWidget*>();
    // Hidden children are skipped. Each visible one must fit in its parent, reach its minimum size
    // hint, and, for labels, reach its full size hint.
    for (QWidget* c : controls) {
        if (!c->isVisible())
            continue;
        SCOPED_TRACE(c->objectName().toStdString() + " " + c->metaObject()->className());
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << "lies whole inside its parent";
        EXPECT_GE(c->width(), c->minimumSizeHint().width());
        EXPECT_GE(c->height(), c->minimumSizeHint().height());
        if (auto* label = qobject_cast<QLabel*>(c)) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        }
        for (QWidget* other : controls) {
            // Only visible siblings are compared, because geometry is relative to the parent.
            if (other == c || !other->isVisible() || other->parentWidget() != c->parentWidget())
                continue;
            EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                << "covers " << other->objectName().toStdString();
        }
    }
}

// Each change writes its panel and sets both flags. Setting the same value again emits no
// valueChanged, so neither flag is set.
TEST_F(StatusTest, VolumeAndPitchChangesAskForANewTone) {
    status().Volume->setValue(40);
    EXPECT_EQ(status().morse->text(), "40");
    EXPECT_TRUE(status().RebuildTone);
    EXPECT_TRUE(status().RebuildTone2);

    ClearFlags();
    status().Tone->setValue(700);
    EXPECT_EQ(status().pitch->text(), "700");
    EXPECT_TRUE(status().RebuildTone);
    EXPECT_TRUE(status().RebuildTone2);

    ClearFlags();
    status().Tone->setValue(700); // no change, no rebuild
    EXPECT_FALSE(status().RebuildTone);
    EXPECT_FALSE(status().RebuildTone2);
}

// Showing fills the panels from the design values: 15, 1000, 100% and 1000.
TEST_F(StatusTest, ShowingFillsThePanels) {
    status().show();
    EXPECT_EQ(status().morse->text(), "15");
    EXPECT_EQ(status().pitch->text(), "1000");
    EXPECT_EQ(status().pSpeed->text(), "100%");
    EXPECT_EQ(status().pInPitch->text(), "1000");
    EXPECT_TRUE(status().RebuildTone);
}

// A change travels once each way and stops.
TEST_F(StatusTest, IncomingSpeedMirrorsBothWays) {
    // The spies count valueChanged on both sliders. One emission on each side per change shows the
    // mirror does not bounce back and forth, and two changes give a count of 2.
    QSignalSpy here(status().tbSpeed, &QSlider::valueChanged);
    QSignalSpy there(settings().tbRxSpeed, &QSlider::valueChanged);
    settings().tbRxSpeed->setValue(120);
    EXPECT_EQ(status().tbSpeed->value(), 120);
    EXPECT_EQ(status().pSpeed->text(), "120%");
    EXPECT_EQ(settings().pPlaybackSpeed->text(), "120%");
    EXPECT_EQ(here.count(), 1);
    EXPECT_EQ(there.count(), 1);

    status().tbSpeed->setValue(80);
    EXPECT_EQ(settings().tbRxSpeed->value(), 80);
    EXPECT_EQ(settings().pPlaybackSpeed->text(), "80%");
    EXPECT_EQ(here.count(), 2);
    EXPECT_EQ(there.count(), 2);
}

// The same one-step mirroring holds for pitch in both directions, checked over two changes.
TEST_F(StatusTest, IncomingPitchMirrorsBothWays) {
    QSignalSpy here(status().tbInPitch, &QSlider::valueChanged);
    QSignalSpy there(settings().tbRxTone, &QSlider::valueChanged);
    settings().tbRxTone->setValue(600);
    EXPECT_EQ(status().tbInPitch->value(), 600);
    EXPECT_EQ(status().pInPitch->text(), "600");
    status().tbInPitch->setValue(1200);
    EXPECT_EQ(settings().tbRxTone->value(), 1200);
    EXPECT_EQ(settings().pRxTone->text(), "1200");
    EXPECT_EQ(here.count(), 2);
    EXPECT_EQ(there.count(), 2);
}

// tbRxSpeed's 150 reaches the status slider and both panels. tbRxTone's 1000 equals the slider's
// value, so no change is emitted.
TEST_F(StatusTest, RestoredPlaybackSettingsReachTheMirrors) {
    host().config.AddItem("tbRxSpeed", "150");
    host().config.AddItem("tbRxTone", "1000"); // the design value: the panels are still shown
    settings().LoadSettings();
    EXPECT_EQ(status().tbSpeed->value(), 150);
    EXPECT_EQ(status().pSpeed->text(), "150%");
    EXPECT_EQ(settings().pRxTone->text(), "1000");
}

// Volume starts at 15. Down leaves it there, and Up raises it by one step to 16.
TEST_F(StatusTest, DownArrowMovesNoSlider) {
    ASSERT_TRUE(TakeInHand(status().Volume));
    QTest::keyClick(status().Volume, Qt::Key_Down);
    EXPECT_EQ(status().Volume->value(), 15);
    QTest::keyClick(status().Volume, Qt::Key_Up);
    EXPECT_EQ(status().Volume->value(), 16);
}

// The dit and dah sliders are set before the call. The single CalculateWPM call writes both the
// status wpm panel and the settings speed panel.
TEST_F(StatusTest, DecodersSpeedFigureLandsInTheWpmPanel) {
    cw::Stat_Data stat;
    stat.Count = 12;
    stat.MaxChar = 700;
    settings().tbDit->setValue(100);
    settings().tbDah->setValue(300);
    cw::CalculateWPM(stat, 61000, 1000, settings());
    EXPECT_EQ(status().wpm->text(), "2");
    EXPECT_EQ(settings().SpeedPanel->text(), "12");
}

// start is the clock value when timing began, elapsed is the ms since then, and shown is the
// expected mm:ss text.
struct TimeCase {
    std::uint32_t start;
    std::uint32_t elapsed;
    const char* shown;
};

class ElapsedTimeTest : public StatusTest, public ::testing::WithParamInterface<TimeCase> {};

// The host clock is set to start plus elapsed. UpdateTime(start) then shows the difference as
// minutes and seconds of the running hour.
TEST_P(ElapsedTimeTest, MinutesAndSecondsOfTheRunningHour) {
    host().now = GetParam().start + GetParam().elapsed;
    status().UpdateTime(GetParam().start);
    EXPECT_EQ(status().time->text(), GetParam().shown);
}

// 1.5 s and 2.5 s both round to 2, half to even. 3599.5 s rounds to 3600, a full hour, so it shows
// 00:00. 3665 s is 61 min 5 s, and its hour is dropped. The last case wraps past 2^32 yet still
// measures 65 s.
INSTANTIATE_TEST_SUITE_P(Table, ElapsedTimeTest,
                         ::testing::Values(TimeCase{5000, 499, "00:00"}, TimeCase{5000, 1500, "00:02"},
                                           TimeCase{5000, 2500, "00:02"}, // half to even
                                           TimeCase{0, 3599500, "00:00"}, // 3600 s after rounding
                                           TimeCase{0, 3665000, "01:05"}, TimeCase{0, 425000, "07:05"},
                                           TimeCase{0xFFFFFF00u, 65000, "01:05"})); // clock wrap

// Hiding stores the settings. The six keys must appear in this order: height, width, left, top,
// Volume, Tone.
TEST_F(StatusTest, StoresPositionVolumeAndTone) {
    status().Volume->setValue(60);
    status().Tone->setValue(800);
    status().show();
    status().hide();
    std::vector<std::string> keys;
    for (const QString& line : host().config.Lines())
        keys.push_back(line.section('=', 0, 0).toStdString());
    const std::vector<std::string> expected{"Status_POS_HEIGHT", "Status_POS_WIDTH", "Status_POS_LEFT",
                                            "Status_POS_TOP",    "Volume",           "Tone"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(host().config.Value("Volume"), "60");
    EXPECT_EQ(host().config.Value("Tone"), "800");
}

// 250 is beyond Volume's maximum and is clamped to 100. That is a change, so the panel updates and
// both flags are set. Loading the same values again changes nothing and sets no flag.
TEST_F(StatusTest, RestoringRunsTheChangeOnlyForNewValues) {
    host().config.AddItem("Volume", "250");
    host().config.AddItem("Tone", "1000");
    status().LoadSettings();
    EXPECT_EQ(status().Volume->value(), 100);
    EXPECT_EQ(status().morse->text(), "100");
    EXPECT_TRUE(status().RebuildTone);
    EXPECT_TRUE(status().RebuildTone2);

    ClearFlags();
    status().LoadSettings();
    EXPECT_FALSE(status().RebuildTone);
}

} // namespace
