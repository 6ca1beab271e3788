// Library look-ups in both directions and timing lists built from definitions.
#include "station/engine/lookup.h"

#include "common/textfield.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using cw::Library_Data;
using cw::symstr;

// A small library: space, E, T, A, N, and the prosign AR, contiguous from record 0.
class LookupTest : public ::testing::Test {
  protected:
    // Zeroes the whole library first, so every record after index 5 has an empty Text, and an
    // empty Text ends every search.
    void SetUp() override {
        std::memset(lib.get(), 0, sizeof(cw::Morse_Library));
        define(0, " ", "0", " ");
        define(1, "E", "1", "E");
        define(2, "T", "3", "T");
        define(3, "A", "13", "A");
        define(4, "N", "31", "N");
        define(5, "<AR>", "13131", " AR ");
    }
    // Each record also gets its own Filename F<i>, so a copied record can be told apart by it.
    void define(int i, const std::string& text, const std::string& symbol, const std::string& response) {
        Library_Data& r = (*lib)[i];
        cw::setShort(r.Text, text);
        cw::setShort(r.Symbol, symbol);
        cw::setShort(r.Response, response);
        cw::setShort(r.Filename, "F" + std::to_string(i));
    }
    static symstr sym(const std::string& s) {
        symstr out{};
        cw::setShort(out, s);
        return out;
    }
    std::unique_ptr<cw::Morse_Library> lib = std::make_unique<cw::Morse_Library>();
};

struct SymbolCase {
    std::string symbol;
    int result;
    std::string text;
};

class GetSymbolDataTest : public LookupTest, public ::testing::WithParamInterface<SymbolCase> {};

// GetSymbolData returns the matching index and overwrites the symbol with that record's Response.
// With no match it returns -1, or -2 for a key of one zero byte, and leaves "?" in the symbol.
TEST_P(GetSymbolDataTest, GivesTheResponseOrAQuestionMark) {
    symstr s = sym(GetParam().symbol);
    EXPECT_EQ(cw::GetSymbolData(s, *lib), GetParam().result);
    EXPECT_EQ(cw::getShort(s), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Symbols, GetSymbolDataTest,
                         ::testing::Values(SymbolCase{"1", 1, "E"}, SymbolCase{"13", 3, "A"},
                                           SymbolCase{"31", 4, "N"}, SymbolCase{"0", 0, " "},
                                           SymbolCase{"13131", 5, " AR "}, SymbolCase{"3333333", -1, "?"},
                                           SymbolCase{"", -1, "?"},
                                           SymbolCase{std::string(1, '\0'), -2, "?"}));

// Record 6 is empty, so neither look-up reaches Q at 7. Emptying record 3's Text likewise stops
// the search before N at 4.
TEST_F(LookupTest, AnEmptyTextEndsTheSearch) {
    define(7, "Q", "3313", "Q"); // behind the empty record 6
    symstr s = sym("3313");
    EXPECT_EQ(cw::GetSymbolData(s, *lib), -1);
    Library_Data rec{};
    EXPECT_EQ(cw::GetMorseData("Q", *lib, rec), -1);

    cw::setShort((*lib)[3].Text, ""); // an empty Text at 3 hides 4 and 5 as well
    s = sym("31");
    EXPECT_EQ(cw::GetSymbolData(s, *lib), -1);
}

// Records 6 to 24 get distinct fillers. The search runs upward and stops at the first match, so
// index 10 wins over 20.
TEST_F(LookupTest, TheLowerOfTwoEqualDefinitionsWins) {
    for (int i = 6; i < 25; ++i)
        define(i, "X" + std::to_string(i), "33333" + std::to_string(i), "x");
    define(10, "K", "313", "first");
    define(20, "K", "313", "second");
    symstr s = sym("313");
    EXPECT_EQ(cw::GetSymbolData(s, *lib), 10);
    EXPECT_EQ(cw::getShort(s), "first");
    Library_Data rec{};
    EXPECT_EQ(cw::GetMorseData("K", *lib, rec), 10);
}

// Every index up to LIB_SZ is defined, yet X249 at 249 is found and X250 at 250 is not.
TEST_F(LookupTest, The250thRecordIsNeverExamined) {
    for (int i = 6; i <= cw::LIB_SZ; ++i)
        define(i, "X" + std::to_string(i), "9" + std::to_string(i), "x");
    Library_Data rec{};
    EXPECT_EQ(cw::GetMorseData("X249", *lib, rec), 249);
    EXPECT_EQ(cw::GetMorseData("X250", *lib, rec), -1);
}

// The found record is copied byte for byte. A symstr key takes the same path as a std::string and
// finds the space record 0.
TEST_F(LookupTest, GetMorseDataCopiesTheWholeRecord) {
    Library_Data rec{};
    EXPECT_EQ(cw::GetMorseData("T", *lib, rec), 2);
    EXPECT_EQ(std::memcmp(&rec, &(*lib)[2], sizeof(Library_Data)), 0);
    EXPECT_EQ(cw::GetMorseData(sym(" "), *lib, rec), 0);
    EXPECT_EQ(cw::getShort(rec.Filename), "F0");
}

// Text comparison is case-sensitive. On -1 or -2, rec keeps its old contents.
TEST_F(LookupTest, GetMorseDataLeavesRecAloneWhenNothingIsFound) {
    Library_Data rec{};
    cw::setShort(rec.Text, "keep");
    EXPECT_EQ(cw::GetMorseData("e", *lib, rec), -1); // case matters
    EXPECT_EQ(cw::GetMorseData(std::string(1, '\0'), *lib, rec), -2);
    EXPECT_EQ(cw::GetMorseData("", *lib, rec), -1);
    EXPECT_EQ(cw::getShort(rec.Text), "keep");
}

// A key of SYMSTR_SZ characters plus a tail still finds record 6, so only the first SYMSTR_SZ
// characters are compared.
TEST_F(LookupTest, GetMorseDataCutsTheKeyTo128Characters) {
    const std::string longText(cw::SYMSTR_SZ, 'L');
    define(6, longText, "333", "L");
    Library_Data rec{};
    EXPECT_EQ(cw::GetMorseData(longText + "tail", *lib, rec), 6);
}

struct DitCase {
    std::uint16_t wpm;
    std::uint16_t dit;
};

class DitLengthTest : public ::testing::TestWithParam<DitCase> {};

// The dit length is 1200 / wpm, rounded: 32 gives 37.5, rounded to 38, and 16 gives exactly 75.
// Speed 0 falls back to the 12 wpm length of 100.
TEST_P(DitLengthTest, IsRoundedTwelveHundredOverSpeed) {
    EXPECT_EQ(cw::DitLength(GetParam().wpm), GetParam().dit);
}

INSTANTIATE_TEST_SUITE_P(Speeds, DitLengthTest,
                         ::testing::Values(DitCase{5, 240}, DitCase{12, 100}, DitCase{25, 48},
                                           DitCase{32, 38}, DitCase{50, 24}, DitCase{0, 100},
                                           DitCase{16, 75}));

// The list lives in a frame with guards either side, so a write beyond entry 50 shows.
struct GuardedList {
    // Both guards start as 0x5A5A5A5A, so a changed guard shows a write outside the list.
    std::int32_t before = 0x5A5A5A5A;
    cw::Char_Array values;
    std::int32_t after = 0x5A5A5A5A;
};

struct BuildCase {
    std::string text;
    std::string symbol;
    std::uint16_t wpm;
    std::vector<std::int32_t> values;
};

class BuildSymbolTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildSymbolTest, WritesTheTimingListAndItsCount) {
    Library_Data rec{};
    cw::setShort(rec.Text, GetParam().text);
    cw::setShort(rec.Symbol, GetParam().symbol);
    GuardedList list;
    // Entries start at 7777, so a 7777 still in the entry after the written ones shows nothing was
    // written beyond the count.
    list.values.fill(7777);
    const auto& expected = GetParam().values;
    const std::uint16_t count = cw::Build_Symbol(list.values, rec, GetParam().wpm);
    // The space record writes a closing 0 that is not counted.
    const std::size_t written = GetParam().text == " " ? 2 : count;
    EXPECT_EQ(std::vector<std::int32_t>(list.values.begin(), list.values.begin() + written), expected);
    if (written < list.values.size()) {
        EXPECT_EQ(list.values[written], 7777);
    }
}

// A '1' becomes a dit and a one-dit gap, and a '3' becomes three dits and the gap. The list closes
// with a two-dit gap, so E at 12 wpm gives 100, -100, -200. The space '0' gives -400 and an
// uncounted 0. An unknown character ends the elements, keeping only those before it and the
// closing gap.
INSTANTIATE_TEST_SUITE_P(Definitions, BuildSymbolTest,
                         ::testing::Values(BuildCase{"E", "1", 12, {100, -100, -200}},
                                           BuildCase{"A", "13", 12, {100, -100, 300, -100, -200}},
                                           BuildCase{" ", "0", 12, {-400, 0}},
                                           BuildCase{"?", "3x1", 12, {300, -100, -200}},
                                           BuildCase{"?", "x13", 12, {-200}}, BuildCase{"?", "", 12, {-200}},
                                           BuildCase{"T", "3", 32, {114, -38, -76}},
                                           BuildCase{"E", "1", 0, {100, -100, -200}}));

// 25 dits give 25 pairs plus the closing gap, which makes 51 entries ending at index 50 with the
// after guard untouched.
TEST(BuildSymbol, TwentyFiveElementsFillTheList) {
    Library_Data rec{};
    cw::setShort(rec.Text, "long");
    cw::setShort(rec.Symbol, std::string(25, '1'));
    GuardedList list;
    EXPECT_EQ(cw::Build_Symbol(list.values, rec, 12), 51);
    EXPECT_EQ(list.values[48], 100);
    EXPECT_EQ(list.values[49], -100);
    EXPECT_EQ(list.values[50], -200);
    EXPECT_EQ(list.after, 0x5A5A5A5A);
}

// Only the first 25 elements are kept, 24 dits and then a dah at index 48. The other 59 dahs are
// dropped, and the closing gap still lands at index 50.
TEST(BuildSymbol, ALongerSymbolKeepsItsFirst25ElementsAndTheClosingGap) {
    Library_Data rec{};
    cw::setShort(rec.Text, "longer");
    cw::setShort(rec.Symbol, std::string(24, '1') + std::string(60, '3'));
    GuardedList list;
    EXPECT_EQ(cw::Build_Symbol(list.values, rec, 12), 51);
    EXPECT_EQ(list.values[46], 100);
    EXPECT_EQ(list.values[48], 300); // the 25th element
    EXPECT_EQ(list.values[50], -200);
    EXPECT_EQ(list.before, 0x5A5A5A5A);
    EXPECT_EQ(list.after, 0x5A5A5A5A);
}

} // namespace
