// Tone table, copied tone and shaped elements: the sample values operators' ears depend on.
#include "station/engine/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using cw::ToneTable;

// Each case pairs a pitch with the table period MakeTone must store for it: 100 Hz giving 110
// samples fixes the rate, and 750 Hz lands near 14.7, so it is the case that must round up to 15
// rather than truncate.
struct PeriodCase {
    std::uint16_t pitch;
    std::uint16_t period;
};

class TonePeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(TonePeriodTest, PeriodIsRoundedSampleRateOverPitch) {
    ToneTable table;
    cw::MakeTone(table, GetParam().pitch, 15);
    EXPECT_EQ(table.TonePeriod, GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Pitches, TonePeriodTest,
                         ::testing::Values(PeriodCase{1000, 11}, PeriodCase{1500, 7}, PeriodCase{100, 110},
                                           PeriodCase{750, 15}));

TEST(MakeTone, OnePeriodAtDefaultVolume) {
    ToneTable table;
    cw::MakeTone(table, 1000, 15);
    // One 11-sample cycle of the 1000 Hz sine at volume 15: samples 6 to 10 mirror samples 5 to 1
    // with the sign flipped, and the peak, 4622, falls at index 3.
    const std::vector<std::int16_t> expected{0,     2524,  4247,  4622,  3529, 1315,
                                             -1315, -3529, -4622, -4247, -2524};
    EXPECT_EQ(std::vector<std::int16_t>(table.ToneBuffer.begin(), table.ToneBuffer.begin() + 11), expected);
}

TEST(MakeTone, FullVolumePeak) {
    ToneTable table;
    cw::MakeTone(table, 1000, 100);
    // Index 2 holds 4247 at volume 15, and 4247 × 100 / 15 is about 28313, so the sample grows
    // with volume close to linearly.
    EXPECT_EQ(table.ToneBuffer[2], 28316);
}

// The pitch stays 1000 throughout, so MakeTone must rebuild on a volume change alone and not skip
// when the period is unchanged.
TEST(MakeTone, AChangeOfVolumeAloneRebuildsTheTable) {
    ToneTable table;
    cw::MakeTone(table, 1000, 15);
    cw::MakeTone(table, 1000, 100);
    EXPECT_EQ(table.ToneBuffer[2], 28316);
    cw::MakeTone(table, 1000, 15);
    EXPECT_EQ(table.ToneBuffer[2], 4247);
}

TEST(MakeTone, VolumeZeroIsSilent) {
    ToneTable table;
    cw::MakeTone(table, 1000, 0);
    EXPECT_EQ(table.TonePeriod, 11);
    EXPECT_TRUE(std::all_of(table.ToneBuffer.begin(), table.ToneBuffer.end(), [](auto s) { return s == 0; }));
}

// The 100 Hz table fills 110 samples; the 1000 Hz rebuild must zero everything past its own 11
// rather than leave the old wave there, and it must not resize the buffer.
TEST(MakeTone, ClearsWhatALongerPeriodLeftBehind) {
    ToneTable table;
    cw::MakeTone(table, 100, 100);
    cw::MakeTone(table, 1000, 100);
    EXPECT_EQ(table.ToneBuffer.size(), std::size_t(cw::TONE_BUFFER_SAMPLES));
    EXPECT_TRUE(
        std::all_of(table.ToneBuffer.begin() + 11, table.ToneBuffer.end(), [](auto s) { return s == 0; }));
}

TEST(MakeTone, PitchZeroIsRefused) {
    ToneTable table;
    EXPECT_THROW(cw::MakeTone(table, 0, 15), std::invalid_argument);
}

class CopyToneTest : public ::testing::Test {
  protected:
    void SetUp() override { cw::MakeTone(table, 1000, 15); }
    // CopyTone clears the rebuild flags, and the tests read that clearing back from the two
    // fixture fields below.
    cw::ToneRebuild flags(std::uint16_t pitch, std::uint16_t volume) {
        return {rebuildTone, rebuildTone2, pitch, volume};
    }
    ToneTable table;
    bool rebuildTone = false;
    bool rebuildTone2 = false;
    // 777 marks untouched samples, so any write past the requested count shows up.
    std::vector<std::int16_t> dest = std::vector<std::int16_t>(200, 777);
};

// With 25 samples and a period of 11, the copy wraps twice: dest[22] is ToneBuffer[0] again.
TEST_F(CopyToneTest, RepeatsThePeriodWithoutRebuildWhenNoFlagIsSet) {
    cw::CopyTone(dest, table, 25, flags(100, 100));
    EXPECT_EQ(table.TonePeriod, 11); // pitch and volume were not used
    for (int j = 0; j < 25; ++j)
        EXPECT_EQ(dest[j], table.ToneBuffer[j % 11]) << j;
    EXPECT_EQ(dest[25], 777);
}

TEST_F(CopyToneTest, EitherFlagRebuildsAtTheGivenPitchAndVolumeAndClearsBoth) {
    for (bool* flag : {&rebuildTone, &rebuildTone2}) {
        cw::MakeTone(table, 1000, 15);
        *flag = true;
        // 750 Hz at volume 100 gives a 15-sample period, so a count of 15 copies exactly one
        // rebuilt cycle. The table is remade at 1000 Hz before each pass, so each flag starts from
        // period 11.
        cw::CopyTone(dest, table, 15, flags(750, 100));
        EXPECT_EQ(table.TonePeriod, 15);
        EXPECT_FALSE(rebuildTone);
        EXPECT_FALSE(rebuildTone2);
        EXPECT_EQ(dest[14], table.ToneBuffer[14]);
        EXPECT_EQ(dest[3], table.ToneBuffer[3]);
        EXPECT_GT(dest[3], 25000); // the louder rebuilt table, not the old one
    }
}

TEST_F(CopyToneTest, RefusesADestinationTooSmall) {
    // A count of 201 is one past the 200-sample destination; the check happens before any write,
    // so dest[0] keeps its 777.
    EXPECT_THROW(cw::CopyTone(dest, table, 201, flags(1000, 15)), std::out_of_range);
    EXPECT_EQ(dest[0], 777);
}

TEST_F(CopyToneTest, RebuildToneIfFlaggedRebuildsOnlyWhenAsked) {
    // With neither flag set, the call returns false and the period stays 11. With a flag set, 1500
    // Hz rebuilds to period 7 and the flag is cleared.
    EXPECT_FALSE(cw::RebuildToneIfFlagged(table, flags(1500, 15)));
    EXPECT_EQ(table.TonePeriod, 11);
    rebuildTone2 = true;
    EXPECT_TRUE(cw::RebuildToneIfFlagged(table, flags(1500, 15)));
    EXPECT_EQ(table.TonePeriod, 7);
    EXPECT_FALSE(rebuildTone2);
}

TEST(ShapeTone, BeginsWithTheRisingEdgeOfTheTable) {
    ToneTable table;
    cw::MakeTone(table, 1000, 15);
    std::vector<std::int16_t> dest(cw::MAX_ELEMENT_SAMPLES);
    int position = 0;
    int count = 1000;
    cw::ShapeTone(dest, table, position, count);
    // Each sample is the table value times a gain of i/100, rounded: 2524 × 0.01 → 25, 4247 × 0.02
    // → 85, -1315 × 0.06 → -79.
    EXPECT_EQ(std::vector<std::int16_t>(dest.begin(), dest.begin() + 7),
              (std::vector<std::int16_t>{0, 25, 85, 139, 141, 66, -79}));
    EXPECT_EQ(position, 1000);
    EXPECT_EQ(dest[500], table.ToneBuffer[500 % 11]); // the body is the tone unchanged
}

// A constant table (period 1, value 10000) shows each sample's gain directly.
class ShapeGainTest : public ::testing::Test {
  protected:
    // A period of 1 makes every sample read ToneBuffer[0], so the output equals gain × 10000.
    void SetUp() override {
        table.TonePeriod = 1;
        table.ToneBuffer[0] = 10000;
    }
    // Count is taken by reference because ShapeTone writes the clamped count back. -1 marks the
    // samples it never reached.
    std::vector<std::int16_t> shape(int& count, int position = 0) {
        std::vector<std::int16_t> dest(cw::MAX_ELEMENT_SAMPLES + 10, -1);
        cw::ShapeTone(dest, table, position, count);
        end = position;
        return dest;
    }
    ToneTable table;
    int end = 0;
};

TEST_F(ShapeGainTest, ElementOf1000HasEdgesOf101And100Samples) {
    int count = 1000;
    const auto s = shape(count);
    // The rise covers samples 0 to 100 inclusive at gain i/100, and the fall starts at count −
    // 100.
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(s[i], 100 * i) << i;
    for (int i = 101; i < 900; ++i)
        ASSERT_EQ(s[i], 10000) << i;
    for (int j = 0; j < 100; ++j)
        EXPECT_EQ(s[900 + j], 10000 - 100 * j) << j; // 1.00 down to 0.01
    EXPECT_EQ(s[1000], -1);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(end, 1000);
}

TEST_F(ShapeGainTest, ShortestElementRisesFor101AndFallsFor99) {
    int count = 200;
    const auto s = shape(count);
    // At 200 samples the rise ends at 10000 on sample 100, and the fall starts at 101 from full
    // gain, so only 99 falling samples fit.
    EXPECT_EQ(s[100], 10000);
    EXPECT_EQ(s[101], 10000);
    EXPECT_EQ(s[199], 200); // the fall stops at gain 0.02
    EXPECT_EQ(s[200], -1);
}

struct ClampCase {
    int requested;
    int written;
};

// The suite reuses ShapeGainTest's constant table and adds the parameter.
class ShapeClampTest : public ShapeGainTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ShapeClampTest, CountIsClampedAndWrittenBack) {
    int count = GetParam().requested;
    const auto s = shape(count);
    EXPECT_EQ(count, GetParam().written);
    EXPECT_EQ(end, GetParam().written);
    EXPECT_NE(s[GetParam().written - 1], -1);
    EXPECT_EQ(s[GetParam().written], -1);
}

// 10 ms is 110 samples, 2000 ms is 22050 samples.
INSTANTIATE_TEST_SUITE_P(Counts, ShapeClampTest,
                         ::testing::Values(ClampCase{110, 200}, ClampCase{-5, 200}, ClampCase{201, 201},
                                           ClampCase{11025, 11025}, ClampCase{22050, 11025}));

TEST_F(ShapeGainTest, StartsAtTheGivenPosition) {
    int count = 200;
    const auto s = shape(count, 5);
    EXPECT_EQ(s[4], -1);
    // The rise begins at the given position, and the end is position + count: 5 + 200 = 205.
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(s[6], 100);
    EXPECT_EQ(end, 205);
}

TEST_F(ShapeGainTest, RefusesAnElementThatDoesNotFit) {
    std::vector<std::int16_t> dest(300, -1);
    int position = 101;
    int count = 200;
    // 101 + 200 = 301 exceeds 300 samples, so the call throws before writing and leaves position
    // unchanged.
    EXPECT_THROW(cw::ShapeTone(dest, table, position, count), std::out_of_range);
    EXPECT_EQ(dest[101], -1);
    EXPECT_EQ(position, 101);
}

// Volume 0 still writes all 300 samples as zeros, rather than skipping the element; dest[300]
// keeps its 5.
TEST(ShapeTone, VolumeZeroWritesASilentElementOfFullLength) {
    ToneTable table;
    cw::MakeTone(table, 1000, 0);
    std::vector<std::int16_t> dest(500, 5);
    int position = 0;
    int count = 300;
    cw::ShapeTone(dest, table, position, count);
    EXPECT_TRUE(std::all_of(dest.begin(), dest.begin() + 300, [](auto s) { return s == 0; }));
    EXPECT_EQ(dest[300], 5);
}

} // namespace
