// The default-library generator, run as the build runs it, on tables written here.
#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/textfield.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace cw;

namespace {

struct ToolRun {
    int exitCode;
    std::string errors;
};

class Generator : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    ToolRun generate(const std::string& table) {
        std::ofstream(path("table.txt"), std::ios::binary) << table;
        return runTool(path("table.txt"));
    }

    ToolRun runTool(const std::string& tablePath) {
        QProcess tool;
        // DALVO_MKLIBRARY names the generator built with the tests; it takes the table path first
        // and the output path second, as the build passes them.
        tool.start(DALVO_MKLIBRARY, {QString::fromStdString(tablePath), QString::fromStdString(output())});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                tool.readAllStandardError().toStdString()};
    }

    std::string output() const { return path("MORSE.LIB"); }

    std::unique_ptr<Morse_Library> readOutput() const {
        auto lib = std::make_unique<Morse_Library>();
        EXPECT_EQ(ReadMorseLibrary(*lib, output()), 0);
        return lib;
    }

    QTemporaryDir dir;
};

TEST_F(Generator, WritesTheSpaceRecordThenGroupsInSaveOrderKeepingTableOrderWithin) {
    const ToolRun run = generate("# comment\n"
                             "\n"
                             "Y | 3133 | y | | Script | Y\n"
                             "= | 31113 | = | | Punct. | EQ\n"
                             "\\BT\\ | 31113 | \\BT\\ | = | Prosign | BT\r\n"
                             "  A|13|A||Letter|A  \n"
                             "X | 3113 | x | | Modifier | X\n"
                             "[long] | 1 | long | | Special | L\n"
                             "1 | 13333 | 1 | | Figure | 1\n"
                             "E | 1 | E | e | Letter | E\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(QFile(QString::fromStdString(output())).size(), static_cast<qint64>(LIBRARY_FILE_SIZE));
    const auto lib = readOutput();

    Library_Data space{};
    SetSpaceRecord(space);
    EXPECT_EQ(std::memcmp(&(*lib)[0], &space, sizeof space), 0);

    const char* expectedTexts[] = {"A", "E", "1", "\\BT\\", "=", "[long]", "Y", "X"};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(getShort((*lib)[i].Text), expectedTexts[i - 1]) << "record " << i;

    const Library_Data& bt = (*lib)[4];
    EXPECT_EQ(getShort(bt.Symbol), "31113");
    EXPECT_EQ(getShort(bt.Response), "\\BT\\");
    EXPECT_EQ(getShort(bt.Alternate), "=");
    EXPECT_EQ(getShort(bt.Gname), "Prosign");
    EXPECT_EQ(getShort(bt.Filename), "BT");
    EXPECT_EQ(getShort((*lib)[2].Alternate), "e");

    const auto* rest = reinterpret_cast<const unsigned char*>(&(*lib)[9]);
    const auto* end = rest + (LIB_SZ - 8) * sizeof(Library_Data);
    EXPECT_TRUE(std::all_of(rest, end, [](unsigned char c) { return c == 0; }))
        << "records after the last definition, and record 250, are zero";
}

TEST_F(Generator, MalformedLineIsNamedAndNothingIsWritten) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"A | 13 | A | | Letter", "expected 6 columns"},
        {"A | 13 | A | | Letter | A | extra", "expected 6 columns"},
        {"A | 13a | A | | Letter | A", "other than 1 (dit) and 3 (dah)"},
        {"A | 1 3 | A | | Letter | A", "other than 1 (dit) and 3 (dah)"},
        {"A | 0 | A | | Letter | A", "other than 1 (dit) and 3 (dah)"},
        {"A | | A | | Letter | A", "Symbol is empty"},
        {"A | 13 | A | | letter | A", "unknown Type \"letter\""},
        {"A | 13 | A | | Control | A", "unknown Type \"Control\""},
        {" | 13 | A | | Letter | A", "Text is empty"},
        {"AR | 13131 | AR | | Prosign | AR", "neither one character"},
        {"A | 13 | | | Letter | A", "Response is empty"},
        {"A | 13 | A | | Letter | A.wav", "other than a letter or a digit"},
        {"A | 13 | A | | Letter | ", "Filename is empty"},
        {"\xE2\x82\xAC | 1 | E | | Letter | E", "up to U+00FF"},  // the euro sign
        {"\xE9 | 1 | E | | Letter | E", "not UTF-8"},               // a bare Latin-1 byte
        {"A | 13 | \xC3 | | Letter | A", "not UTF-8"},              // a cut sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ToolRun run = generate(std::string("E | 1 | E | | Letter | E\n") + c.line + "\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("table.txt:2: "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(output())));
    }
}

TEST_F(Generator, Utf8TableCharactersAreStoredAsSingleLatin1Bytes) {
    const ToolRun run = generate("\xC3\xA9 | 11311 | \xC3\xA9 | \xC2\xA0x\xC3\xBF | Letter | EACUTE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto lib = readOutput();
    EXPECT_EQ(getShort((*lib)[1].Text), "\xE9");
    EXPECT_EQ(getShort((*lib)[1].Response), "\xE9");
    EXPECT_EQ(getShort((*lib)[1].Alternate), "\xA0x\xFF");
}

TEST_F(Generator, MoreThan249DefinitionsAreRefusedAndTheOldLibraryIsKept) {
    std::ofstream(output(), std::ios::binary) << "previous library";
    std::string table;
    for (int i = 0; i < 250; ++i) table += "E | 1 | E | | Letter | E\n";

    const ToolRun run = generate(table);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("too many definitions: 250"), std::string::npos) << run.errors;
    std::ifstream kept(output(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "previous library");
}

TEST_F(Generator, ExactlyFullLibraryIsWritten) {
    std::string table;
    for (int i = 0; i < 249; ++i) table += "E | 1 | E | | Letter | E\n";
    const ToolRun run = generate(table);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto lib = readOutput();
    EXPECT_EQ(getShort((*lib)[249].Text), "E");
    EXPECT_EQ((*lib)[250].Text.len, 0);
}

TEST_F(Generator, MissingTableIsAnInputError) {
    const ToolRun run = runTool(path("no-such-table.txt"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("cannot read"), std::string::npos) << run.errors;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(output())));
}

}  // namespace
