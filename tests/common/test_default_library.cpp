// The MORSE.LIB that the build puts into the program folder, read as the station reads it.
#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/textfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace cw;

namespace {

const std::string LIBRARY_PATH = std::string(DALVO_PROGRAM_DIR) + "/MORSE.LIB";

// The station's look-up: records 0 to 249 from the start, ending at the first empty Text; the
// first exact match wins. Returns the record's index or -1.
int firstMatch(const Morse_Library& lib, const std::string& key, symstr Library_Data::*field) {
    for (int i = 0; i < LIB_SZ && lib[i].Text.len != 0; ++i)
        if (getShort(lib[i].*field) == key) return i;
    return -1;
}

std::string withoutBackslashes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\\'), s.end());
    return s;
}

class DefaultLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib = std::make_unique<Morse_Library>();
        readResult = ReadMorseLibrary(*lib, LIBRARY_PATH);
    }
    static void TearDownTestSuite() { lib.reset(); }
    void SetUp() override { ASSERT_EQ(readResult, 0) << "cannot read " << LIBRARY_PATH; }

    // Number of definitions: records 1 up to the first empty Text.
    static int definitionCount() {
        int n = 1;
        while (n < LIB_SZ && (*lib)[n].Text.len != 0) ++n;
        return n - 1;
    }

    std::string decode(const std::string& symbol) const {
        const int i = firstMatch(*lib, symbol, &Library_Data::Symbol);
        return i < 0 ? "?" : getShort((*lib)[i].Response);
    }

    inline static std::unique_ptr<Morse_Library> lib;  // 214 kB: kept off the stack
    inline static int readResult = -1;
};

TEST_F(DefaultLibrary, IsExactlyOneImageLong) {
    EXPECT_EQ(std::filesystem::file_size(LIBRARY_PATH), LIBRARY_FILE_SIZE);
}

TEST_F(DefaultLibrary, RecordZeroIsTheSpaceRecordByteForByte) {
    const auto* b = reinterpret_cast<const unsigned char*>(lib->data());
    const struct {
        std::size_t offset;
        const char* bytes;
        std::size_t size;
    } expected[] = {
        {0, "\x01 ", 2},          {129, "\x01" "0", 2},     {258, "\x05SPACE", 6},
        {338, "\x01 ", 2},        {467, "\x01 ", 2},        {596, "\x07" "Control", 8},
    };
    for (const auto& e : expected)
        EXPECT_EQ(std::memcmp(b + e.offset, e.bytes, e.size), 0) << "at byte " << e.offset;
    EXPECT_EQ(decode("0"), " ") << "a character without a mark decodes to a blank";
}

TEST_F(DefaultLibrary, DecodesEveryItuLetterAndFigure) {
    // The accented e is one Latin-1 byte, as the pad reads it.
    const struct {
        const char* symbol;
        const char* text;
    } itu[] = {
        {"13", "A"},       {"3111", "B"},    {"3131", "C"},    {"311", "D"},     {"1", "E"},
        {"1131", "F"},     {"331", "G"},     {"1111", "H"},    {"11", "I"},      {"1333", "J"},
        {"313", "K"},      {"1311", "L"},    {"33", "M"},      {"31", "N"},      {"333", "O"},
        {"1331", "P"},     {"3313", "Q"},    {"131", "R"},     {"111", "S"},     {"3", "T"},
        {"113", "U"},      {"1113", "V"},    {"133", "W"},     {"3113", "X"},    {"3133", "Y"},
        {"3311", "Z"},     {"11311", "\xE9"},
        {"13333", "1"},    {"11333", "2"},   {"11133", "3"},   {"11113", "4"},   {"11111", "5"},
        {"31111", "6"},    {"33111", "7"},   {"33311", "8"},   {"33331", "9"},   {"33333", "0"},
    };
    for (const auto& c : itu) EXPECT_EQ(decode(c.symbol), c.text) << "symbol " << c.symbol;
}

TEST_F(DefaultLibrary, PunctuationSoundsWithItsSymbol) {
    const struct {
        const char* text;
        const char* symbol;
    } marks[] = {
        {".", "131313"}, {",", "331133"}, {"?", "113311"}, {"'", "133331"},  {"!", "313133"},
        {"/", "31131"},  {"(", "31331"},  {")", "313313"}, {"&", "13111"},   {":", "333111"},
        {";", "313131"}, {"=", "31113"},  {"+", "13131"},  {"-", "311113"},  {"_", "113313"},
        {"\"", "131131"}, {"$", "1113113"}, {"@", "133131"},
    };
    for (const auto& m : marks) {
        const int i = firstMatch(*lib, m.text, &Library_Data::Text);
        ASSERT_GT(i, 0) << m.text;
        EXPECT_EQ(getShort((*lib)[i].Symbol), m.symbol) << m.text;
    }
}

TEST_F(DefaultLibrary, ProsignsDecodeToTheWordsThePadActsOn) {
    // The pad compares a decoded text, its backslashes removed, with the words HH (erase) and
    // BT, AR (new line); the prosigns also win over the punctuation that shares their symbol.
    const struct {
        const char* symbol;
        const char* word;
    } prosigns[] = {
        {"11111111", "HH"}, {"31113", "BT"}, {"13131", "AR"}, {"31331", "KN"},
        {"13111", "AS"},    {"111313", "SK"}, {"11131", "SN"}, {"31313", "CT"},
    };
    for (const auto& p : prosigns) {
        const std::string response = decode(p.symbol);
        EXPECT_EQ(response, std::string("\\") + p.word + "\\") << "symbol " << p.symbol;
        EXPECT_EQ(withoutBackslashes(response), p.word);
    }
}

TEST_F(DefaultLibrary, DefinitionsAreContiguousAndGroupedInSaveOrder) {
    const int n = definitionCount();
    ASSERT_GE(n, 36 + 18);
    int previousGroup = 0;
    for (int i = 1; i <= n; ++i) {
        const Library_Data& rec = (*lib)[i];
        const int group = LibraryGroupOf(getShort(rec.Gname));
        SCOPED_TRACE("record " + std::to_string(i) + " " + getShort(rec.Text));
        ASSERT_GE(group, 0) << "type " << getShort(rec.Gname);
        EXPECT_GE(group, previousGroup) << "group order";
        previousGroup = group;
        const std::string symbol = getShort(rec.Symbol);
        EXPECT_FALSE(symbol.empty());
        EXPECT_EQ(symbol.find_first_not_of("13"), std::string::npos);
        EXPECT_FALSE(getShort(rec.Response).empty());
        EXPECT_EQ(firstMatch(*lib, getShort(rec.Text), &Library_Data::Text), i) << "Text shadowed";
    }
    // Unused records, 250 included, are zero: nothing hides behind the first empty one.
    const auto* b = reinterpret_cast<const unsigned char*>(&(*lib)[n + 1]);
    const std::size_t rest = (LIB_SZ - n) * sizeof(Library_Data);
    EXPECT_TRUE(std::all_of(b, b + rest, [](unsigned char c) { return c == 0; }));
}

}  // namespace
