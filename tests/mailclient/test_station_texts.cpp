// The station's channel and call sign as the mail client takes them.
#include "mailclient/engine/station_texts.h"

#include <gtest/gtest.h>

using namespace cw::mail;

TEST(PlainChannelName, NamesOfTheServiceAreTakenAndAnythingElseIsNot) {
    struct Case {
        std::string name;
        bool plain;
    };
    // Plain names here use letters, digits, blank, '-', '_' and '.', from 1 to 100 bytes. "..."
    // passes while "." and ".." do not, and bytes above 0x7f fail.
    const Case cases[] = {
        {"CQ", true},
        {"TEST", true},
        {"MY CH", true},
        {"qrs-20_b.x", true},
        {"...", true},
        {"7", true},
        {std::string(100, 'A'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"%2e%2e", false},
        {"x?y", false},
        {"x#y", false},
        {"<b>", false},
        {"C\x1bQ", false},
        {"CQ\r\n", false},
        {"\x7f", false},
        {"C\x85Q", false},
        {"\xc9T\xc9", false},
        {std::string(101, 'A'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainChannelName(c.name), c.plain) << visibleBytes(c.name);
}

TEST(StationTexts, ControlCharactersAreLeftOutOrShownAsEscapes) {
    // ESC, BEL, DEL and the C1 byte 0x9b are dropped while the Latin-1 letter 0xc9 is kept.
    // visibleBytes writes the same control bytes as lowercase "\x" escapes and leaves 0xa0 and
    // 0xff alone.
    EXPECT_EQ(withoutControlBytes("\x1b[31ma1\x07\x7f\x9b"), "[31ma1");
    EXPECT_EQ(withoutControlBytes("A1\xc9Z"), "A1\xc9Z");
    EXPECT_EQ(visibleBytes("\x1b[31ma1\r\n\x9b"), "\\x1b[31ma1\\x0d\\x0a\\x9b");
    EXPECT_EQ(visibleBytes("CQ \xa0\xff"), "CQ \xa0\xff");
}
