// The configuration lines without widgets: look-up, AddItem, integer values and file bytes.
#include "common/config_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cw;
using Lines = std::vector<std::string>;

namespace {

// Joins the lines with CR LF and parses the result as file bytes, so every case goes through the
// same reading path as a real file; an empty list gives empty bytes and no lines.
ConfigLines FromLines(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return ConfigLines::FromFileBytes(bytes);
}

}  // namespace

// Find and Value are checked on the same key: a missing key gives npos and an empty value, while
// "k=" gives index 0 and an empty value. So only the index tells a missing key from an empty one.
TEST(ConfigLines, LookUp) {
    struct Case {
        const char* what;
        Lines lines;
        const char* key;
        std::size_t index;
        const char* value;
    } cases[] = {
        {"letter case ignored", {"x=1", "TBSPEED=7"}, "tbSpeed", 1, "7"},
        {"first of two wins", {"a=1", "A=2"}, "a", 0, "1"},
        {"value keeps later =", {"k=x=y=", "kk=2"}, "k", 0, "x=y="},
        {"value untrimmed", {"k= v "}, "k", 0, " v "},
        {"blank before = is part of the key", {"k =1"}, "k", ConfigLines::npos, ""},
        {"key with its blank matches", {"k =1"}, "k ", 0, "1"},
        {"line without = never matches", {"plain words", "plain words=2"}, "plain words", 1, "2"},
        {"empty value is found but empty", {"k=", "k=2"}, "k", 0, ""},
        {"missing key", {"a=1"}, "b", ConfigLines::npos, ""},
        {"Latin-1 capitals fold", {"\xC4RGER=1"}, "\xE4rger", 0, "1"},
        {"multiplication sign is no letter", {"\xD7=1"}, "\xF7", ConfigLines::npos, ""},
        {"prefix is not the key", {"tbSpeed2=5"}, "tbSpeed", ConfigLines::npos, ""},
    };
    // Each case parses its own lines, so nothing carries over from one case to the next.
    for (const Case& c : cases) {
        const ConfigLines lines = FromLines(c.lines);
        EXPECT_EQ(lines.Find(c.key), c.index) << c.what;
        EXPECT_EQ(lines.Value(c.key), c.value) << c.what;
    }
}

// AddItem replaces the first line whose key matches without regard to letter case, writing the key
// as passed; otherwise it appends. In a value, each CR and each LF becomes one blank:
// "two\r\nlines\n" becomes "two  lines ", so a key always stays on one line.
TEST(ConfigLines, AddItem) {
    struct Case {
        const char* what;
        Lines before;
        const char* key;
        const char* value;
        Lines after;
    } cases[] = {
        {"replaced in place, spelt as passed", {"x=1", "TBSPEED=7", "y=2"}, "tbSpeed", "9",
         {"x=1", "tbSpeed=9", "y=2"}},
        {"first of two replaced, second kept", {"a=1", "A=2"}, "a", "3", {"a=3", "A=2"}},
        {"empty value replaces the old one", {"e=old", "E=later"}, "e", "", {"e=", "E=later"}},
        {"empty value appended", {}, "e", "", {"e="}},
        {"new key appended", {"a=1"}, "b", "2", {"a=1", "b=2"}},
        {"line without = is not replaced", {"junk"}, "junk", "1", {"junk", "junk=1"}},
        {"line break kept to one line", {}, "lbl", "two\r\nlines\n", {"lbl=two  lines "}},
    };
    for (const Case& c : cases) {
        ConfigLines lines = FromLines(c.before);
        lines.AddItem(c.key, c.value);
        EXPECT_EQ(lines.Lines(), c.after) << c.what;
    }
}

// Accepted forms: leading blanks, one sign, decimal, and "$" or lower-case "0x" hexadecimal,
// within int range. Tabs, trailing blanks, "0X", two signs and values past the int limits throw,
// including "$80000000".
TEST(ConfigLines, IntegerValues) {
    struct Good {
        const char* value;
        int expected;
    } good[] = {
        {"12", 12},   {"-3", -3}, {"  7", 7}, {"+5", 5}, {"007", 7}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"$1F", 31}, {"0x1F", 31}, {"-$10", -16},
    };
    for (const Good& c : good) EXPECT_EQ(ConfigInt("k", c.value), c.expected) << c.value;

    const char* bad[] = {"", " ", "abc", "12 ", "1x", "1F", "$", "0X1F", "1.5", "\t5", "+", "-", "+-1", "--1",
                         "2147483648", "-2147483649", "$80000000"};
    for (const char* value : bad) EXPECT_THROW(ConfigInt("k", value), ConfigConversionError) << value;

    // The message must name both the key and the value in quotes, so the user can find the bad
    // line.
    try {
        ConfigInt("tbSpeed", "fast");
        FAIL() << "no error";
    } catch (const ConfigConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("tbSpeed"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'fast'"), std::string::npos) << e.what();
    }
}

// In the message, control bytes and DEL are written as \x and two upper-case hex digits, while
// bytes from 0x80 up stay raw. For example, "12", NUL, "3" is shown as '12\x003'.
TEST(ConfigLines, BadIntegerMessageShowsControlCharactersAndNamesTheKey) {
    // The windows show what() as a C string: a NUL byte of a damaged value must not end it.
    struct Case {
        // A std::string with an explicit length, so that embedded NUL bytes stay in the value. The
        // literal "12\0" "3" is split so that the 3 is not read as part of an octal escape.
        std::string value;
        const char* shown;
    } cases[] = {
        {std::string("12\0" "3", 4), "'12\\x003'"},
        {std::string("\0", 1), "'\\x00'"},
        {"7\x01\x1F\x7F", "'7\\x01\\x1F\\x7F'"},
        {"\xE9t\xE9", "'\xE9t\xE9'"},
    };
    for (const Case& c : cases) {
        try {
            ConfigInt("tbSpeed", c.value);
            ADD_FAILURE() << "no error for " << c.shown;
        } catch (const ConfigConversionError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.shown) + " is not a valid integer value for tbSpeed");
        }
    }
}

// Lines are split at LF, and a CR just before the LF is dropped. A lone CR stays in the line. A
// final line end adds no empty line, but a file that is only "\r\n" holds one empty line.
TEST(ConfigLines, ReadsFileBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF after the last line", "a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"no line end after the last line", "a=1\r\nb=2", {"a=1", "b=2"}},
        {"bare LF", "a=1\nb=2\n", {"a=1", "b=2"}},
        {"one empty line", "\r\n", {""}},
        {"empty lines inside", "a\r\n\r\nb", {"a", "", "b"}},
        {"CR without LF stays in the line", "a\rb\r\n", {"a\rb"}},
        {"8-bit bytes and NUL kept", std::string("k=\xE9\xFF\x80\0\r\n", 8), {std::string("k=\xE9\xFF\x80\0", 6)}},
    };
    for (const Case& c : cases) EXPECT_EQ(ConfigLines::FromFileBytes(c.bytes).Lines(), c.lines) << c.what;
}

// Every line is written with CR LF, the last line included; no lines give an empty file.
TEST(ConfigLines, WritesFileBytes) {
    EXPECT_EQ(ConfigLines().ToFileBytes(), "");
    EXPECT_EQ(FromLines({"a=1", "", "junk"}).ToFileBytes(), "a=1\r\n\r\njunk\r\n");

    // Lines without "=" and a second line of one key come back unchanged.
    const std::string file = "no equals here\r\nTBSPEED=7\r\ntbspeed=8\r\n\xB0=\xB1\r\n";
    // This file holds a line without "=", two spellings of one key and 8-bit bytes; it must come
    // back byte for byte.
    ConfigLines lines = ConfigLines::FromFileBytes(file);
    EXPECT_EQ(lines.ToFileBytes(), file);
    // Only the first TBSPEED line is replaced, spelt as passed; the later tbspeed line stays.
    lines.AddItem("tbSpeed", "9");
    EXPECT_EQ(lines.ToFileBytes(), "no equals here\r\ntbSpeed=9\r\ntbspeed=8\r\n\xB0=\xB1\r\n");
}
