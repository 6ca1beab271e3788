// Gathering keyed records into the Morse timing text and reading it back into records.
#include "common/records.h"
#include "mailclient/engine/morse_text.h"

#include <gtest/gtest.h>

using namespace cw;
using namespace cw::mail;

namespace {

// Builds a zeroed record holding the values in order, with MorseIdx set to their count.
TCwData keyed(std::initializer_list<std::int32_t> values) {
    auto r = zeroRecord<TCwData>();
    int i = 0;
    for (const auto v : values)
        r.Morse[i++] = v;
    r.MorseIdx = i;
    return r;
}

using Records = std::vector<std::vector<std::int32_t>>;

} // namespace

TEST(GatherPiece, LeadingSilenceDroppedOnlyIntoAnEmptyText) {
    EXPECT_EQ(gatherPiece(keyed({-3000, 60, -60, 180}), true), "+60-60+180");
    // Into a text that already has keying, the leading silence is kept and a line end follows it.
    // A silence of -5000 is written as -2500, and a zero value is left out.
    EXPECT_EQ(gatherPiece(keyed({-420, 180, -60, 60}), false), "-420\r\n+180-60+60");
    EXPECT_EQ(gatherPiece(keyed({-5000, 60}), false), "-2500\r\n+60");
    EXPECT_EQ(gatherPiece(keyed({60, 0, -60}), true), "+60-60");
}

TEST(GatherPiece, NeverReadsPastTheTimingList) {
    auto r = keyed({});
    r.Morse.fill(60);
    r.MorseIdx = 1000;
    // The index claims 1000 values, but only 51 "+60" are read, giving 153 characters; a negative
    // index reads none.
    EXPECT_EQ(gatherPiece(r, true).size(), 51u * 3);
    r.MorseIdx = -4;
    EXPECT_EQ(gatherPiece(r, true), "");
}

TEST(AddText, BackspaceRemovesTheLastCharacter) {
    std::string b = "CQ";
    // Each "\b" removes the last character gathered so far, and on an empty buffer it does
    // nothing.
    AddText(b, "X\bD");
    EXPECT_EQ(b, "CQD");
    std::string empty;
    AddText(empty, "\b\b");
    EXPECT_EQ(empty, "");
}

TEST(ReadMorseText, LinesBecomeRecords) {
    // The version line is skipped and each following line becomes one record.
    const auto r = readMorseText("DALVO_V1.3\n+60-60+180-420\r\n+180-60+60-500");
    EXPECT_EQ(r.records, (Records{{60, -60, 180, -420}, {180, -60, 60, -500}}));
    EXPECT_EQ(r.skippedValues, 0);
}

TEST(ReadMorseText, RecordsHoldAtMostFiftyValues) {
    std::string joined, spaced;
    for (int i = 0; i < 60; ++i) {
        joined += "+10";
        spaced += "+10 ";
    }
    const auto a = readMorseText(joined);
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_EQ(a.records[0].size(), 50u);
    EXPECT_EQ(a.records[1].size(), 10u);
    const auto b = readMorseText(spaced);
    ASSERT_EQ(b.records.size(), 2u);
    // Sixty "+10" values joined split into records of 50 and 10; with a blank after each, they
    // split into 49 and 11.
    EXPECT_EQ(b.records[0].size(), 49u);
    EXPECT_EQ(b.records[1].size(), 11u);
}

TEST(ReadMorseText, BadValuesArePassedOverAndTheRestStillPlays) {
    // The lone '-', the value past 32 bits and the trailing '+' are the three skipped values; the
    // 32-bit limits themselves are kept.
    const auto r = readMorseText("+60-+60\r\n+99999999999-40+\r\n-2147483648+2147483647");
    EXPECT_EQ(r.records, (Records{{60, 60}, {-40}, {-2147483648LL, 2147483647}}));
    EXPECT_EQ(r.skippedValues, 3);
}

TEST(SplitWords, SeparatorsAndLongWords) {
    using W = std::vector<std::string>;
    // Each word keeps one blank after it, and a second blank becomes a word of its own. A line end
    // gives an empty word and a NUL is dropped. 130 letters split into 118 letters, then 12
    // letters plus a blank.
    EXPECT_EQ(splitWords("CQ  CQ DE"), (W{"CQ ", " ", "CQ ", "DE "}));
    EXPECT_EQ(splitWords("A\r\nB"), (W{"A", "", "B "}));
    EXPECT_EQ(splitWords(std::string("AB\0CD EF", 8)), (W{"ABCD ", "EF "}));
    const auto long130 = splitWords(std::string(130, 'X'));
    ASSERT_EQ(long130.size(), 2u);
    EXPECT_EQ(long130[0].size(), 118u);
    EXPECT_EQ(long130[1].size(), 13u);
}
