// The timing decoder: classing of marks and gaps, the sample rings, the averaging into the
// timing sliders, the thresholds (with their half-to-even rounding), the reseeding and the
// speed figures, against sliders that behave like the settings window's.
#include "station/engine/decoder.h"

#include "common/textfield.h"
#include "station/engine/lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using cw::TimingSlider;

// Sliders with the settings window's ranges: a position is held within the range and the
// change handler "runs" (is recorded) only when the position really changes.
class FakeTimingControls : public cw::TimingControls {
  public:
    struct Bar {
        int min, max, pos;
    };
    std::map<TimingSlider, Bar> bars{
        {TimingSlider::Average, {5, 50, 20}}, {TimingSlider::Dit, {15, 750, 100}},
        {TimingSlider::Dah, {1, 750, 300}},   {TimingSlider::Inter, {1, 1000, 1}},
        {TimingSlider::Char, {1, 1000, 1}},   {TimingSlider::Speed, {5, 50, 12}}};
    std::vector<TimingSlider> moved;       // handlers run by a real change of position
    std::vector<TimingSlider> handlersRun; // handlers called with no sender
    bool lock = false;
    bool iambic = false;
    bool speedFocused = false;
    std::optional<std::uint16_t> estimatedShown;
    std::optional<std::uint16_t> actualShown;

    void Set(TimingSlider s, int pos) { bars.at(s).pos = pos; }

    int Position(TimingSlider s) const override { return bars.at(s).pos; }
    void SetPosition(TimingSlider s, int position) override {
        Bar& bar = bars.at(s);
        const int held = std::clamp(position, bar.min, bar.max);
        if (held == bar.pos)
            return;
        bar.pos = held;
        moved.push_back(s);
    }
    void RunChangeHandler(TimingSlider s) override { handlersRun.push_back(s); }
    bool LockSpeed() const override { return lock; }
    bool Iambic() const override { return iambic; }
    bool SpeedControlsFocused() const override { return speedFocused; }
    void ShowEstimatedSpeed(std::uint16_t wpm) override { estimatedShown = wpm; }
    void ShowActualSpeed(std::uint16_t wpm) override { actualShown = wpm; }
};

void SetRecord(cw::Library_Data& rec, const char* text, const char* symbol, const char* response) {
    cw::setShort(rec.Text, text);
    cw::setShort(rec.Symbol, symbol);
    cw::setShort(rec.Response, response);
}

// A small library: the space record first, then a few letters; the first empty Text ends it.
cw::Morse_Library MakeLibrary() {
    cw::Morse_Library lib{};
    SetRecord(lib[0], " ", "0", " ");
    SetRecord(lib[1], "E", "1", "E");
    SetRecord(lib[2], "T", "3", "T");
    SetRecord(lib[3], "A", "13", "A");
    SetRecord(lib[4], "C", "3131", "C");
    SetRecord(lib[5], "Q", "3313", "Q");
    return lib;
}

cw::Char_Array List(std::initializer_list<std::int32_t> values) {
    cw::Char_Array list{};
    std::copy(values.begin(), values.end(), list.begin());
    return list;
}

class DecoderTest : public ::testing::Test {
  protected:
    DecoderTest() {
        stat.MaxDit = 150;
        stat.MaxInter = 225;
        stat.MaxChar = 675;
        stat.Inter_idx = stat.Dit_idx = stat.Dah_idx = stat.Char_idx = 1;
        stat.ditvar = stat.spcvar = 1;
    }

    std::string Translate(const cw::Char_Array& list, std::uint16_t n = 20, int* result = nullptr) {
        const int r = cw::TranslateSymbolAVG(n, stat, stat.InputSym, lib, list, tx);
        if (result)
            *result = r;
        return cw::getShort(stat.InputSym);
    }

    cw::Stat_Data stat;
    cw::Morse_Library lib = MakeLibrary();
    cw::TCwData tx{};
    FakeTimingControls controls;
};

// --- Classing -----------------------------------------------------------------------------------

struct ClassCase {
    const char* what;
    std::vector<std::int32_t> list;
    const char* text;
    int result;
};

class ClassingTest : public DecoderTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ClassingTest, ClassesMarksAgainstMaxDitAndLooksTheSymbolUp) {
    const ClassCase& c = GetParam();
    cw::Char_Array list{};
    std::copy(c.list.begin(), c.list.end(), list.begin());
    int result = 0;
    EXPECT_EQ(Translate(list, 20, &result), c.text) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClassingTest,
    ::testing::Values(ClassCase{"100 ms mark is a dit", {-2000, 100}, "E", 1},
                      ClassCase{"151 ms mark is a dah", {-2000, 151}, "T", 2},
                      ClassCase{"a mark equal to MaxDit is a dit", {-2000, 150}, "E", 1},
                      ClassCase{"dit dah", {-2000, 100, -100, 300}, "A", 3},
                      ClassCase{"dah dah dit dah", {-900, 300, -100, 300, -100, 100, -100, 300}, "Q", 5},
                      ClassCase{"no mark gives the blank of record 0", {-3000}, " ", 0},
                      ClassCase{"an empty list gives the blank too", {}, " ", 0},
                      ClassCase{"an unknown symbol gives ?",
                                {-900, 100, -100, 100, -100, 100, -100, 100, -100, 100},
                                "?",
                                cw::LOOKUP_NOT_FOUND}));

TEST_F(DecoderTest, GapsAreFiledByThresholds) {
    // A gap equal to MaxInter is inside the character; one between MaxInter and MaxChar is a
    // character gap; one equal to MaxChar is not sampled at all.
    Translate(List({-675, 100, -225, 100, -226, 100, -674, 100}));
    EXPECT_EQ(stat.Tx_inter[1], 225);
    EXPECT_EQ(stat.Tx_inter[2], 0);
    EXPECT_EQ(stat.TX_char[1], 226);
    EXPECT_EQ(stat.TX_char[2], 674);
    EXPECT_EQ(stat.TX_char[3], 0);
    EXPECT_EQ(stat.Inter_idx, 2);
    EXPECT_EQ(stat.Char_idx, 3);
    EXPECT_EQ(stat.TX_dit[4], 100);
    EXPECT_EQ(stat.Dit_idx, 5);
    EXPECT_EQ(stat.Dah_idx, 1); // only the ring that received a sample advances
}

TEST_F(DecoderTest, TimingListGoesIntoTheOutgoingRecordUnbounded) {
    cw::Char_Array full{};
    for (int i = 0; i <= cw::TX_ARRAY_SZ; ++i)
        full[i] = (i % 2 == 0) ? -(100 + i) : 100 + i;
    full[0] = -70000; // a long pause goes out at full length
    Translate(full);
    EXPECT_EQ(tx.MorseIdx, 50);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), tx.Morse.begin()));

    Translate(List({-800, 100, -100, 300}));
    EXPECT_EQ(tx.MorseIdx, 4);
    EXPECT_EQ(tx.Morse[3], 300);
    EXPECT_TRUE(std::all_of(tx.Morse.begin() + 4, tx.Morse.end(), [](std::int32_t v) { return v == 0; }));
}

TEST_F(DecoderTest, RingIndexWrapsAfterTheAveragingDepth) {
    stat.Dit_idx = 20;
    Translate(List({-900, 90}), 20);
    EXPECT_EQ(stat.TX_dit[20], 90);
    EXPECT_EQ(stat.Dit_idx, 1);

    // Depth lowered from 50 to 5 while the index stands at 30: the sample still goes to 30.
    stat.Dit_idx = 30;
    Translate(List({-900, 80}), 5);
    EXPECT_EQ(stat.TX_dit[30], 80);
    EXPECT_EQ(stat.Dit_idx, 1);
}

TEST_F(DecoderTest, SampleIsKeptModulo65536) {
    Translate(List({-900, 65536 + 200}));
    EXPECT_EQ(getShort(stat.InputSym), "T");
    EXPECT_EQ(stat.TX_dah[1], 200);
}

// --- Averaging ----------------------------------------------------------------------------------

struct RoundingCase {
    int dit;
    int maxDit;
};

class ThresholdRoundingTest : public DecoderTest, public ::testing::WithParamInterface<RoundingCase> {};

TEST_P(ThresholdRoundingTest, MaxDitIsHalfToEven) {
    controls.Set(TimingSlider::Dit, GetParam().dit);
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(stat.MaxDit, GetParam().maxDit);
}

// 25 x 1.5 = 37.5 goes to the even 38, 15 x 1.5 = 22.5 to the even 22.
INSTANTIATE_TEST_SUITE_P(Table, ThresholdRoundingTest,
                         ::testing::Values(RoundingCase{25, 38}, RoundingCase{15, 22}, RoundingCase{35, 52},
                                           RoundingCase{100, 150}));

TEST_F(DecoderTest, EmptyRingsDeriveTheGapsFromTheDit) {
    controls.Set(TimingSlider::Dit, 100);
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 150);
    EXPECT_EQ(controls.Position(TimingSlider::Char), 450);
    EXPECT_EQ(controls.Position(TimingSlider::Dit), 100);
    EXPECT_EQ(stat.MaxDit, 150);
    EXPECT_EQ(stat.MaxInter, 225);
    EXPECT_EQ(stat.MaxChar, 675); // 450 raised to 3 x MaxInter
}

// With no gap samples, tbInter follows the dit of before this averaging's dit step and tbChar
// the dit of after it: the steps' order shows.
TEST_F(DecoderTest, EmptyGapRingsFollowTheDitFromBeforeAndAfterItsStep) {
    controls.Set(TimingSlider::Dit, 100);
    stat.TX_dit[1] = 80; // the dit step moves tbDit to 80
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Dit), 80);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 150) << "Round(100 x 1.5): the dit before";
    EXPECT_EQ(controls.Position(TimingSlider::Char), 360) << "Round(80 x 4.5): the dit after";
}

TEST_F(DecoderTest, ManualKeyRaisesGapThresholds) {
    controls.Set(TimingSlider::Dit, 25);
    stat.Tx_inter[1] = 10;
    stat.TX_char[1] = 20;
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 10);
    EXPECT_EQ(controls.Position(TimingSlider::Char), 20);
    EXPECT_EQ(stat.MaxDit, 38);
    EXPECT_EQ(stat.MaxInter, 25); // Round(15) raised to tbDit
    EXPECT_EQ(stat.MaxChar, 75);  // 20 raised to 3 x MaxInter
    const std::vector<TimingSlider> order{TimingSlider::Dah, TimingSlider::Dit, TimingSlider::Inter,
                                          TimingSlider::Char};
    EXPECT_EQ(controls.handlersRun, order);
}

TEST_F(DecoderTest, MeansRoundHalfToEvenAndStopAtTheFirstEmptyEntry) {
    stat.TX_dit[1] = 90;
    stat.TX_dit[2] = 91;  // mean 90.5 -> 90
    stat.TX_dit[4] = 500; // behind the empty entry 3: not averaged
    stat.TX_dah[1] = 301;
    stat.TX_dah[2] = 302; // mean 301.5 -> 302
    stat.Tx_inter[1] = 120;
    stat.TX_char[1] = 5000; // beyond the slider: held at 1000
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Dit), 90);
    EXPECT_EQ(controls.Position(TimingSlider::Dah), 302);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 120);
    EXPECT_EQ(controls.Position(TimingSlider::Char), 1000);
    EXPECT_EQ(stat.MaxChar, 1000);
}

TEST_F(DecoderTest, MeanTakesAtMostTheAveragingDepth) {
    controls.Set(TimingSlider::Average, 5);
    controls.Set(TimingSlider::Dit, 200);
    for (int i = 1; i <= 5; ++i)
        stat.TX_dit[i] = 100;
    for (int i = 6; i <= 50; ++i)
        stat.TX_dit[i] = 40;
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Dit), 100);
}

TEST_F(DecoderTest, IambicKeyCollectsButNeverSetsDitAndDah) {
    controls.iambic = true;
    Translate(List({-900, 60, -60, 200}));
    EXPECT_EQ(stat.TX_dit[1], 60);
    EXPECT_EQ(stat.TX_dah[1], 200);
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Dit), 100);
    EXPECT_EQ(controls.Position(TimingSlider::Dah), 300);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 60);
    EXPECT_EQ(stat.MaxDit, 150);
    EXPECT_EQ(stat.MaxInter, 100); // Round(60 x 1.5) = 90 raised to tbDit
    EXPECT_EQ(stat.MaxChar, 675);  // Round(450 x 1.5) = 675, not below 3 x MaxInter
    const std::vector<TimingSlider> order{TimingSlider::Inter, TimingSlider::Char};
    EXPECT_EQ(controls.handlersRun, order);
}

TEST_F(DecoderTest, LockFreezesSlidersAndThresholds) {
    cw::CalculateAVG(stat, controls);
    const cw::Stat_Data before = stat;
    const auto barsBefore = controls.bars;
    controls.lock = true;
    for (int i = 0; i < 30; ++i) {
        Translate(List({-900, 40, -40, 120}));
        cw::CalculateAVG(stat, controls);
    }
    EXPECT_EQ(stat.MaxDit, before.MaxDit);
    EXPECT_EQ(stat.MaxInter, before.MaxInter);
    EXPECT_EQ(stat.MaxChar, before.MaxChar);
    for (const auto& [slider, bar] : barsBefore)
        EXPECT_EQ(controls.Position(slider), bar.pos);
    EXPECT_EQ(stat.TX_dit[5], 40); // samples are still collected
}

// The settings' load runs a reseeding and an averaging before the keying loop has set the
// multipliers, then restores the lock; the loop's averaging then does nothing.
class LockedAtLoadTest : public DecoderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LockedAtLoadTest, FirstThresholdsAreUsable) {
    controls.iambic = GetParam();
    stat = cw::Stat_Data{};               // multipliers 0, as at start-up
    controls.Set(TimingSlider::Dit, 100); // Reset at 12 wpm
    cw::ClearAVG(stat, controls);
    cw::CalculateAVG(stat, controls);
    controls.lock = true;
    stat.ditvar = stat.spcvar = 1; // the keying loop starts
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 150);
    EXPECT_EQ(controls.Position(TimingSlider::Char), 450);
    EXPECT_EQ(stat.MaxDit, 150);
    EXPECT_EQ(stat.MaxInter, 225);
    EXPECT_EQ(stat.MaxChar, 675);
}

INSTANTIATE_TEST_SUITE_P(ManualAndIambic, LockedAtLoadTest, ::testing::Values(false, true));

// --- Reseeding ----------------------------------------------------------------------------------

TEST_F(DecoderTest, ClearAVGSeedsFromTheDit) {
    for (int i = 0; i <= 50; ++i) {
        stat.Tx_inter[i] = stat.TX_dit[i] = stat.TX_dah[i] = stat.TX_char[i] = 7;
    }
    stat.Dit_idx = 9;
    controls.Set(TimingSlider::Dit, 80);
    cw::ClearAVG(stat, controls);
    EXPECT_EQ(stat.Tx_inter[1], 80);
    EXPECT_EQ(stat.TX_dit[1], 80);
    EXPECT_EQ(stat.TX_char[1], 240);
    EXPECT_EQ(stat.Tx_inter[0], 7);
    EXPECT_TRUE(std::all_of(stat.TX_dit.begin() + 2, stat.TX_dit.end(), [](auto v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(stat.TX_dah.begin(), stat.TX_dah.end(), [](auto v) { return v == 7; }));
    EXPECT_EQ(stat.Dit_idx, 9);

    // The next averaging: gap = dit, character gap = 3 dits, dit unchanged, dah from its samples.
    controls.Set(TimingSlider::Average, 50);
    cw::CalculateAVG(stat, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Inter), 80);
    EXPECT_EQ(controls.Position(TimingSlider::Char), 240);
    EXPECT_EQ(controls.Position(TimingSlider::Dit), 80);
    EXPECT_EQ(controls.Position(TimingSlider::Dah), 7);
}

TEST_F(DecoderTest, ClearAVGBeforeTheLoopLeavesTheRingsEmpty) {
    stat.ditvar = stat.spcvar = 0;
    stat.TX_dit[1] = 100;
    cw::ClearAVG(stat, controls);
    EXPECT_EQ(stat.Tx_inter[1], 0);
    EXPECT_EQ(stat.TX_dit[1], 0);
    EXPECT_EQ(stat.TX_char[1], 0);
}

// --- Speeds -------------------------------------------------------------------------------------

TEST_F(DecoderTest, NothingBeforeTheFirstCharacter) {
    stat.Count = 0;
    cw::CalculateWPM(stat, 60000, 0, controls);
    EXPECT_FALSE(controls.actualShown);
    EXPECT_FALSE(controls.estimatedShown);
    EXPECT_TRUE(controls.moved.empty());
}

struct WpmCase {
    std::uint16_t count;
    std::uint32_t start;
    std::uint32_t now;
    std::optional<std::uint16_t> shown;
};

class ActualSpeedTest : public DecoderTest, public ::testing::WithParamInterface<WpmCase> {};

TEST_P(ActualSpeedTest, CharactersPerFiveOverMinutes) {
    stat.Count = GetParam().count;
    cw::CalculateWPM(stat, GetParam().now, GetParam().start, controls);
    EXPECT_EQ(controls.actualShown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ActualSpeedTest,
                         ::testing::Values(WpmCase{12, 1000, 61000, 2},
                                           WpmCase{12, 0xFFFFF000u, 0xFFFFF000u + 60000u, 2}, // clock wrap
                                           WpmCase{1, 0, 500, std::nullopt}, // 0.5 s rounds to 0 s
                                           WpmCase{50, 0, 1500, 300}));      // 1.5 s rounds to 2 s

struct EstimateCase {
    int dit, dah, maxChar;
    int speedAfter;
    std::uint16_t shown;
};

class EstimateTest : public DecoderTest, public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(EstimateTest, StandardWordAtTheCurrentTimings) {
    const EstimateCase& c = GetParam();
    stat.Count = 1;
    controls.Set(TimingSlider::Dit, c.dit);
    controls.Set(TimingSlider::Dah, c.dah);
    controls.Set(TimingSlider::Speed, 20);
    stat.MaxChar = static_cast<std::uint16_t>(c.maxChar);
    cw::CalculateWPM(stat, 100, 0, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Speed), c.speedAfter);
    EXPECT_EQ(controls.estimatedShown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, EstimateTest,
                         ::testing::Values(EstimateCase{100, 300, 700, 12, 12},  // 60 / 5.0
                                           EstimateCase{100, 300, 450, 12, 12},  // Trunc(12.63)
                                           EstimateCase{15, 100, 135, 50, 60})); // slider held, panel not

TEST_F(DecoderTest, EstimateLeavesTheSpeedAloneWhileTheUserSetsIt) {
    stat.Count = 1;
    controls.speedFocused = true;
    cw::CalculateWPM(stat, 100, 0, controls);
    EXPECT_EQ(controls.Position(TimingSlider::Speed), 12);
    EXPECT_FALSE(controls.estimatedShown);
}

} // namespace
