// The editor's rules without windows: the records a save builds from the grid rows, the rows
// a load lists, the backslash wrapping, the key filter of each column and the type choice.
#include "libedit/editrules.h"
#include "libedit/librarygrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using kesp::DefinitionRow;

// Builds a string from only the first len characters, so bytes past the length (junk or 'z' filler
// in the tests below) never reach a comparison.
template <int Capacity> std::string value(const cw::ShortString<Capacity>& s) {
    return std::string(s.chars, s.len);
}

// The fields run Text, Symbol, Filename, Response, type, Alternate, as the checks against record 3
// below show. Each field except Symbol is derived from the text, so a stored record shows which
// grid row it came from.
DefinitionRow row(const std::string& text, const std::string& type) {
    return {text, "13", "W" + text, "r" + text, type, "a" + text};
}

// Starts at record 1 because record 0 holds the space record. It stops at the first record with an
// empty Text, so a gap ends the list, unlike ListLibraryDefinitions below.
std::vector<std::string> storedTexts(const cw::Morse_Library& lib) {
    std::vector<std::string> texts;
    for (std::size_t r = 1; r < cw::LIB_SZ && lib[r].Text.len; ++r)
        texts.push_back(value(lib[r].Text));
    return texts;
}

TEST(StoreDefinitions, GroupsRowsByTypeInGridOrder) {
    // Grid rows 1 to 6: Script, Letter, Modifier, Figure, Letter and a type of none of the names.
    const std::vector<DefinitionRow> rows{row("s1", "Script"), row("l2", "Letter"), row("m3", "Modifier"),
                                          row("f4", "Figure"), row("l5", "Letter"), row("x6", "Unknown")};
    // The image lives on the heap; make_unique value-initialises it, so every byte starts at zero.
    auto lib = std::make_unique<cw::Morse_Library>();
    const kesp::StoreReport report = kesp::StoreDefinitions(*lib, rows);
    EXPECT_EQ(report.stored, 5);
    // recordOfRow is indexed by grid row. Script row 1 goes to record 4, Letter row 2 to record 1,
    // Modifier row 3 to record 5, Figure row 4 to record 3, Letter row 5 to record 2, and the
    // unknown row 6 gets 0, meaning not stored.
    EXPECT_EQ(report.recordOfRow, (std::vector<int>{4, 1, 5, 3, 2, 0}));
    EXPECT_EQ(storedTexts(*lib), (std::vector<std::string>{"l2", "l5", "f4", "s1", "m3"}));
    // Record 3 is the Figure row's, and every one of its fields is copied from that row, the type
    // going into Gname.
    const cw::Library_Data& rec = (*lib)[3];
    EXPECT_EQ(value(rec.Symbol), "13");
    EXPECT_EQ(value(rec.Filename), "Wf4");
    EXPECT_EQ(value(rec.Response), "rf4");
    EXPECT_EQ(value(rec.Gname), "Figure");
    EXPECT_EQ(value(rec.Alternate), "af4");
}

TEST(StoreDefinitions, FollowsTheFullGroupOrderAndMixesScriptWithModifier) {
    // Rows are stored in group order: Letter, Figure, Prosign, Punct., Special, then Script and
    // Modifier together as one group kept in grid order (m1, s2, m3).
    const std::vector<DefinitionRow> rows{row("m1", "Modifier"), row("sp", "Special"), row("s2", "Script"),
                                          row("pu", "Punct."),   row("pr", "Prosign"), row("m3", "Modifier"),
                                          row("fi", "Figure"),   row("le", "Letter")};
    auto lib = std::make_unique<cw::Morse_Library>();
    kesp::StoreDefinitions(*lib, rows);
    EXPECT_EQ(storedTexts(*lib), (std::vector<std::string>{"le", "fi", "pr", "pu", "sp", "m1", "s2", "m3"}));
}

TEST(StoreDefinitions, DropsUnknownTypesAndRowsBelowAnEmptyRow) {
    // "letter" is refused, so type names are matched case by case. "Control" is refused too,
    // although the space record carries it and TypeButtonFor maps it to Modifier.
    const std::vector<DefinitionRow> rows{row("a", "letter"), row("b", "Control"), row("c", "Letter"),
                                          DefinitionRow{}, row("d", "Letter")};
    auto lib = std::make_unique<cw::Morse_Library>();
    const kesp::StoreReport report = kesp::StoreDefinitions(*lib, rows);
    EXPECT_EQ(report.stored, 1);
    EXPECT_EQ(storedTexts(*lib), std::vector<std::string>{"c"});
    // Three drops, not four. The empty grid row 4 is not itself reported, and row 5 below it is
    // reported as BelowEmptyRow. Drop rows are grid row numbers counted from 1.
    ASSERT_EQ(report.dropped.size(), 3u);
    const std::vector<std::pair<int, kesp::DropReason>> dropped{{1, kesp::DropReason::UnknownType},
                                                                {2, kesp::DropReason::UnknownType},
                                                                {5, kesp::DropReason::BelowEmptyRow}};
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        EXPECT_EQ(report.dropped[i].row, dropped[i].first) << i;
        EXPECT_EQ(report.dropped[i].reason, dropped[i].second) << i;
    }
}

TEST(StoreDefinitions, StoresAtMost249RowsInSaveOrder) {
    std::vector<DefinitionRow> rows;
    // The Figure sits at grid row 1, ahead of 249 Letters at rows 2 to 250.
    rows.push_back(row("fig", "Figure"));
    for (int i = 0; i < 249; ++i)
        rows.push_back(row("L" + std::to_string(i), "Letter"));
    auto lib = std::make_unique<cw::Morse_Library>();
    const kesp::StoreReport report = kesp::StoreDefinitions(*lib, rows);
    // Only records 1 to 249 take definitions: record 0 is the space record and record LIB_SZ is
    // left alone. The 249 letters fill them all, so the figure, which is stored after the letters,
    // is dropped as LibraryFull under its grid row 1.
    EXPECT_EQ(report.stored, 249);
    EXPECT_EQ(value((*lib)[249].Text), "L248"); // the figure comes after every letter: no room left
    ASSERT_EQ(report.dropped.size(), 1u);
    EXPECT_EQ(report.dropped[0].row, 1);
    EXPECT_EQ(report.dropped[0].reason, kesp::DropReason::LibraryFull);
}

TEST(StoreDefinitions, WritesTheSpaceRecordAndEmptiesTheRestKeepingOtherBytes) {
    auto lib = std::make_unique<cw::Morse_Library>();
    // Filling every byte with 'z' and giving each Previous a length of 3 makes any byte the store
    // writes stand out from the ones it leaves.
    std::memset(static_cast<void*>(lib->data()), 'z', sizeof(cw::Morse_Library));
    for (cw::Library_Data& rec : *lib)
        rec.Previous.len = 3;
    kesp::StoreDefinitions(*lib, {row("E", "Letter")});

    const auto* bytes = reinterpret_cast<const unsigned char*>(lib->data());
    // Record 0 is checked as raw length-prefixed bytes at fixed offsets, which pins the layout of
    // the space record in the image, not just its field values.
    const std::vector<std::pair<std::size_t, std::string>> spaceRecord{{0, "\x01 "},
                                                                       {129, "\x01"
                                                                             "0"},
                                                                       {258, "\x05SPACE"},
                                                                       {338, "\x01 "},
                                                                       {467, "\x01 "},
                                                                       {596, "\x07"
                                                                             "Control"}};
    for (const auto& [offset, expected] : spaceRecord)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + offset), expected.size()), expected)
            << offset;

    // Record 2 lies past the single stored definition. Its six field lengths are cleared but its
    // characters and its Previous field are kept, so emptying a record only zeroes lengths.
    const cw::Library_Data& emptied = (*lib)[2];
    EXPECT_EQ(emptied.Text.len + emptied.Symbol.len + emptied.Filename.len + emptied.Response.len +
                  emptied.Alternate.len + emptied.Gname.len,
              0);
    EXPECT_EQ(emptied.Previous.len, 3);
    EXPECT_EQ(emptied.Text.chars[0], 'z');
    // The image holds LIB_SZ + 1 records. The last one keeps its filler byte 'z' as a length,
    // which shows the store never writes it.
    EXPECT_EQ((*lib)[cw::LIB_SZ].Text.len, 'z'); // record 250 is not touched
}

TEST(ListLibraryDefinitions, SkipsEmptyAndSpaceRecordsWithoutStopping) {
    auto lib = std::make_unique<cw::Morse_Library>();
    kesp::StoreDefinitions(*lib, {row("A", "Letter"), row("B", "Letter"), row("C", "Letter")});
    (*lib)[2].Text.len = 0; // an empty record between definitions
    // A load skips record 0 and the emptied record 2 and goes on past the gap, so C is still
    // listed.
    const std::vector<DefinitionRow> rows = kesp::ListLibraryDefinitions(*lib);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], row("A", "Letter"));
    EXPECT_EQ(rows[1], row("C", "Letter"));
    // Where a load lists each record: the space record and the empty one nowhere.
    const std::vector<int> listedAt{0, 1, 0, 2, 0};
    for (int record = 0; record < static_cast<int>(listedAt.size()); ++record)
        EXPECT_EQ(kesp::ListedRowOfRecord(*lib, record), listedAt[static_cast<std::size_t>(record)]) << record;
}

TEST(AddBackslash, WrapsTextsAsTheStationExpects) {
    // Spaces are removed and a backslash already at either end is not doubled. A text of only
    // spaces, or a lone backslash, gives a single backslash.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"AR", "\\AR\\"},   {"A R", "\\AR\\"},    {" S K ", "\\SK\\"}, {"\\AR", "\\AR\\"},
        {"AR\\", "\\AR\\"}, {"\\AR\\", "\\AR\\"}, {"   ", "\\"},       {"\\", "\\"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(kesp::AddBackslash(in), out) << in;
    // Of these three cases, only the two-letter text needs wrapping; the single letter and the
    // bracketed text do not.
    EXPECT_FALSE(kesp::NeedsBackslashes("E"));
    EXPECT_FALSE(kesp::NeedsBackslashes("[noise]"));
    EXPECT_TRUE(kesp::NeedsBackslashes("AR"));
}

TEST(EditKeyAccepted, EachColumnTakesItsOwnKeys) {
    using namespace kesp;
    struct Case {
        int column;
        // The length the cell's text already has when the key comes.
        std::size_t length;
        char32_t key;
        bool accepted;
    };
    // Symbol takes only 1, 3 and 0 plus Ctrl+D, Backspace and Enter. The WAV column takes letters
    // (é too) and digits but not '.', '_' or ×. Text, Symbol, Response and Alternate refuse
    // characters once 129 are present, but Backspace and Enter still pass (Ctrl+D does not). Type
    // takes text at 500. € in Text and Ж in Type are refused.
    const std::vector<Case> cases{
        {ColSymbol, 0, '1', true},           {ColSymbol, 0, '3', true},
        {ColSymbol, 0, '0', true},           {ColSymbol, 0, '2', false},
        {ColSymbol, 0, 'A', false},          {ColSymbol, 0, ' ', false},
        {ColSymbol, 0, KEY_CTRL_D, true},    {ColSymbol, 0, KEY_BACKSPACE, true},
        {ColSymbol, 0, KEY_ENTER, true},     {ColWavFile, 0, 'q', true},
        {ColWavFile, 0, '7', true},          {ColWavFile, 0, U'\u00e9', true},
        {ColWavFile, 0, '.', false},         {ColWavFile, 0, '_', false},
        {ColWavFile, 0, U'\u00d7', false},   {ColText, 0, '.', true},
        {ColText, 128, 'x', true},           {ColText, 129, 'x', false},
        {ColText, 129, KEY_BACKSPACE, true}, {ColText, 129, KEY_ENTER, true},
        {ColText, 129, KEY_CTRL_D, false},   {ColSymbol, 129, '1', false},
        {ColResponse, 129, 'x', false},      {ColAlternate, 129, 'x', false},
        {ColType, 500, 'x', true},           {ColText, 0, U'\u20ac', false},
        {ColType, 0, U'\u0416', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditKeyAccepted(c.column, c.length, c.key), c.accepted)
            << "column " << c.column << " length " << c.length << " key " << static_cast<unsigned>(c.key);
}

TEST(TypeButtonFor, TheSecondCharacterChooses) {
    using kesp::TypeButton;
    // Only the second character is looked at: "Zebra" shares Letter's 'e' and so chooses Letter,
    // while "LETTER" has 'E' and chooses none. "Control" shares Modifier's 'o'. Texts shorter than
    // two characters choose none.
    const std::vector<std::pair<std::string, TypeButton>> cases{{"Letter", TypeButton::Letter},
                                                                {"Figure", TypeButton::Figure},
                                                                {"Prosign", TypeButton::Prosign},
                                                                {"Punct.", TypeButton::Punctuation},
                                                                {"Special", TypeButton::Special},
                                                                {"Script", TypeButton::Script},
                                                                {"Modifier", TypeButton::Modifier},
                                                                {"Control", TypeButton::Modifier},
                                                                {"Zebra", TypeButton::Letter},
                                                                {"LETTER", TypeButton::None},
                                                                {"Xyz", TypeButton::None},
                                                                {"L", TypeButton::None},
                                                                {"", TypeButton::None}};
    for (const auto& [text, button] : cases)
        EXPECT_EQ(kesp::TypeButtonFor(text), button) << text;
}

} // namespace
