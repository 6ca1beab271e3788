// The pad's text rules: whole prosign words and the erase of the last word.
#include "station/engine/padtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// whole is the expected result of looking for word in list.
struct WordCase {
    std::string word;
    std::string_view list;
    bool whole;
};

class ConfirmSubWordTest : public ::testing::TestWithParam<WordCase> {};

// ConfirmSubWord is true only when the word appears in the list as a whole word. Backslashes
// around the word and a leading blank still match, but a trailing blank, "HHH", a lowercase word
// or an empty list do not. Only the first occurrence is tried: in " XHH HH " the first HH sits
// inside "XHH", so the result is false.
TEST_P(ConfirmSubWordTest, FindsOnlyWholeWords) {
    EXPECT_EQ(cw::ConfirmSubWord(GetParam().word, GetParam().list), GetParam().whole)
        << "'" << GetParam().word << "' in '" << GetParam().list << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Prosigns, ConfirmSubWordTest,
    ::testing::Values(
        WordCase{"HH", cw::ERASE_WORD_LIST, true}, WordCase{"\\HH\\", cw::ERASE_WORD_LIST, true},
        WordCase{" HH", cw::ERASE_WORD_LIST, true}, WordCase{"H", cw::ERASE_WORD_LIST, false},
        WordCase{"HHH", cw::ERASE_WORD_LIST, false}, WordCase{"HH ", cw::ERASE_WORD_LIST, false},
        WordCase{" ", cw::ERASE_WORD_LIST, false}, WordCase{"", cw::ERASE_WORD_LIST, false},
        WordCase{"\\", cw::ERASE_WORD_LIST, false}, WordCase{"hh", cw::ERASE_WORD_LIST, false},
        WordCase{"BT", cw::NEW_LINE_WORD_LIST, true}, WordCase{"AR", cw::NEW_LINE_WORD_LIST, true},
        WordCase{"BT AR", cw::NEW_LINE_WORD_LIST, true}, WordCase{"T", cw::NEW_LINE_WORD_LIST, false},
        WordCase{"R", cw::NEW_LINE_WORD_LIST, false}, WordCase{"B", cw::NEW_LINE_WORD_LIST, false},
        WordCase{"HH", "", false}, WordCase{"HH", "HH X", true},
        // only the first occurrence is tried
        WordCase{"HH", " XHH HH ", false}));

// 130 x's and a backslash lose the backslash and are then cut to 128 x's.
TEST(RemBackslash, RemovesEveryBackslashAndCutsTo128) {
    EXPECT_EQ(cw::RemBackslash("\\H\\H\\"), "HH");
    EXPECT_EQ(cw::RemBackslash("A B"), "A B");
    EXPECT_EQ(cw::RemBackslash(std::string(130, 'x') + "\\"), std::string(128, 'x'));
}

struct EraseCase {
    std::string pad;
    std::string left;
};

class EraseLastWordTest : public ::testing::TestWithParam<EraseCase> {};

// EraseLastWordStart returns the index where erasing starts, and the kept text is everything
// before it. Trailing blanks belong to the last word, and a Tab stops the erase. Index 0 is kept,
// so "ABC" leaves "A", "   " leaves " " and "" gives 0.
TEST_P(EraseLastWordTest, LeavesTheTextBeforeTheLastWord) {
    const std::string& pad = GetParam().pad;
    const std::size_t start = cw::EraseLastWordStart(pad);
    ASSERT_LE(start, pad.size());
    EXPECT_EQ(pad.substr(0, start), GetParam().left);
}

// The header has the same form the pad writes.
const std::string header = "\n14:05  DE  AB1CD:\t";

INSTANTIATE_TEST_SUITE_P(Pads, EraseLastWordTest,
                         ::testing::Values(EraseCase{"CQ CQ DE AB  ", "CQ CQ DE "}, EraseCase{header, header},
                                           EraseCase{header + "CQ", header},
                                           EraseCase{header + "CQ  ", header},
                                           EraseCase{header + "CQ DE", header + "CQ "}, EraseCase{"", ""},
                                           // the character at position 0 is never deleted
                                           EraseCase{"ABC", "A"}, EraseCase{"   ", " "},
                                           EraseCase{"X", "X"}));

} // namespace
