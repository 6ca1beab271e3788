// A library saved by the editor is one the station loads and decodes: read with the station's
// reader, looked up with the station's decoder.
#include "editor_fixture.h"

#include "common/morselib.h"
#include "common/textfield.h"
#include "station/engine/lookup.h"

#include <QFileInfo>

namespace kesp::test {
namespace {

using StationReadsTest = EditorTest;

std::string decode(const std::string& symbol, const cw::Morse_Library& lib) {
    cw::symstr s{};
    cw::setShort(s, symbol);
    cw::GetSymbolData(s, lib);
    return cw::getShort(s);
}

TEST_F(StationReadsTest, TheSavedLibraryLoadsAndDecodesInGroupOrder) {
    start();
    // Entered out of group order; the punctuation shares the letter's symbol.
    add(".", "131313", "Punct.");
    add("AR", "13131", "Prosign");
    add("A", "13", "Letter");
    add("@", "13", "Special");
    add("5", "11111", "Figure");
    fake_.dialogReplies.push_back(path("MORSE.LIB"));
    click("Save1");
    ASSERT_TRUE(fake_.messages.empty());

    auto lib = std::make_unique<cw::Morse_Library>();
    ASSERT_EQ(cw::ReadMorseLibrary(*lib, path("MORSE.LIB").toStdString()), 0);
    EXPECT_EQ(decode("0", *lib), " ");
    EXPECT_EQ(decode("13", *lib), "A"); // the letter comes before the special of the same symbol
    EXPECT_EQ(decode("11111", *lib), "5");
    EXPECT_EQ(decode("13131", *lib), "<AR>");
    EXPECT_EQ(decode("131313", *lib), ".");
    EXPECT_EQ(decode("3333333", *lib), "?");
}

// The default library of the program folder, changed in the editor and saved: the station
// reads the result and finds the new definition in its group.
TEST_F(StationReadsTest, TheDefaultLibraryChangedAndSavedStillLoads) {
    const QString defaultLibrary = QStringLiteral(DALVO_PROGRAM_DIR) + "/MORSE.LIB";
    ASSERT_TRUE(QFile::copy(defaultLibrary, path("MORSE.LIB"))) << defaultLibrary.toStdString();
    start({"MORSE.LIB"});
    const QStringList before = texts();
    ASSERT_FALSE(before.isEmpty());
    click("BitBtn4");
    add("SOS", "1113331111", "Prosign");
    fake_.dialogReplies.push_back(path("MORSE.LIB"));
    click("Save1");
    ASSERT_TRUE(fake_.messages.empty());
    EXPECT_EQ(QFileInfo(path("MORSE.LIB")).size(), static_cast<qint64>(cw::LIBRARY_FILE_SIZE));
    EXPECT_EQ(texts().size(), before.size() + 1);
    EXPECT_TRUE(texts().contains("\\SOS\\"));

    auto lib = std::make_unique<cw::Morse_Library>();
    ASSERT_EQ(cw::ReadMorseLibrary(*lib, path("MORSE.LIB").toStdString()), 0);
    EXPECT_EQ(decode("1113331111", *lib), "<SOS>");
    EXPECT_EQ(decode("0", *lib), " ");
    EXPECT_EQ(decode("13", *lib), "A");
}

} // namespace
} // namespace kesp::test
