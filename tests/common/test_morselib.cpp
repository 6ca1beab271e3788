/*
 * Tests the Morse library reader, the space-record writer and the group lookup. Before each read
 * the fixture fills a heap-held library image with a marker byte, so a test can tell which bytes
 * the read replaced. ReadMorseLibrary must return 0 for a file of at least LIBRARY_FILE_SIZE bytes
 * and an I/O error code for any shorter one. Only the bytes that came from the file may change. A
 * failed open must leave the whole image unchanged and must create no file.
 */
#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/textfield.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace cw;

namespace {

constexpr unsigned char IMAGE_FILL = 0xAB;

// Byte i is (i*7+3) mod 251, so i = 0, 1, 2 give 3, 10, 17. A copy to the wrong place, or a
// missing copy, then differs from the expected bytes at most positions.
std::vector<char> patternBytes(std::size_t size) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

const unsigned char* bytesOf(const Morse_Library& lib) {
    return reinterpret_cast<const unsigned char*>(lib.data());
}

class MorseLibraryReader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        image = std::make_unique<Morse_Library>();
        std::memset(image->data(), IMAGE_FILL, sizeof(Morse_Library));
    }

    std::string pathOf(const char* name) const { return dir.filePath(name).toStdString(); }

    std::string writeFile(const char* name, std::size_t size) const {
        const std::string path = pathOf(name);
        const std::vector<char> bytes = patternBytes(size);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
        return path;
    }

    // True only if every byte still holds IMAGE_FILL, that is, if no read wrote anything into the
    // image.
    bool imageUntouched() const {
        const unsigned char* b = bytesOf(*image);
        for (std::size_t i = 0; i < sizeof(Morse_Library); ++i)
            if (b[i] != IMAGE_FILL) return false;
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<Morse_Library> image;  // 214 kB: kept off the stack
};

TEST_F(MorseLibraryReader, FileSizeDecidesResultAndHowMuchOfTheImageIsReplaced) {
    struct Case {
        const char* what;
        std::size_t size;
        int expected;
    } cases[] = {
        {"exact size", LIBRARY_FILE_SIZE, 0},
        {"longer file loads its first 214354 bytes", LIBRARY_FILE_SIZE + 1000, 0},
        {"one byte short", LIBRARY_FILE_SIZE - 1, IOERR_DISK_READ},
        {"old narrower form", OLD_LIBRARY_FILE_SIZE, IOERR_DISK_READ},
        {"empty file", 0, IOERR_DISK_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled on each pass because the previous case overwrote the start of the image.
        std::memset(image->data(), IMAGE_FILL, sizeof(Morse_Library));
        const std::string path = writeFile("lib.bin", c.size);

        EXPECT_EQ(ReadMorseLibrary(*image, path), c.expected);

        const std::vector<char> file = patternBytes(c.size);
        // Only min(size, LIBRARY_FILE_SIZE) bytes can come from the file. A file 1000 bytes too
        // long still fills exactly LIBRARY_FILE_SIZE, and an empty file fills none. A file one
        // byte short still has its LIBRARY_FILE_SIZE - 1 bytes copied, even though the reader
        // returns IOERR_DISK_READ.
        const std::size_t replaced = std::min(c.size, LIBRARY_FILE_SIZE);
        const unsigned char* b = bytesOf(*image);
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + replaced, reinterpret_cast<const char*>(b)))
            << "start of the image holds the file's bytes";
        std::size_t kept = 0;
        // Counts the marker bytes from the end of the copied part up to LIBRARY_FILE_SIZE. For the
        // one-byte-short file that is exactly one byte, which shows the short read stops where the
        // file ends.
        for (std::size_t i = replaced; i < LIBRARY_FILE_SIZE; ++i) kept += b[i] == IMAGE_FILL;
        EXPECT_EQ(kept, LIBRARY_FILE_SIZE - replaced) << "the rest keeps its previous contents";
    }
}

TEST_F(MorseLibraryReader, FailedOpenNamesTheCauseAndLeavesTheImageUntouched) {
    writeFile("plain.lib", 10);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.lib"));
    // Opening a FIFO for reading blocks until a writer appears, so this pipe checks that the
    // reader reports a failure instead of hanging.
    ASSERT_EQ(::mkfifo(pathOf("pipe.lib").c_str(), 0600), 0);
    // Every open failure maps to a single code. A missing final name gives file-not-found, a
    // parent that is missing or is a plain file gives path-not-found, and a target that is not a
    // regular file gives access-denied.
    struct Case {
        const char* what;
        std::string path;
        int expected;
    } cases[] = {
        {"missing file", pathOf("MORSE.LIB"), IOERR_FILE_NOT_FOUND},
        {"missing folder", pathOf("nowhere/MORSE.LIB"), IOERR_PATH_NOT_FOUND},
        {"a file used as a folder", pathOf("plain.lib/MORSE.LIB"), IOERR_PATH_NOT_FOUND},
        {"a folder", pathOf("folder.lib"), IOERR_ACCESS_DENIED},
        {"a named pipe without a writer is not waited for", pathOf("pipe.lib"), IOERR_ACCESS_DENIED},
        {"a device", "/dev/zero", IOERR_ACCESS_DENIED},
        {"empty path", "", IOERR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadMorseLibrary(*image, c.path), c.expected);
        EXPECT_TRUE(imageUntouched());
    }
}

TEST_F(MorseLibraryReader, UnreadableFileIsAccessDenied) {
    // The superuser can read a file whatever its mode, so the chmod below would not cause a
    // denial.
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    const std::string path = writeFile("locked.lib", LIBRARY_FILE_SIZE);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(ReadMorseLibrary(*image, path), IOERR_ACCESS_DENIED);
    EXPECT_TRUE(imageUntouched());
}

TEST_F(MorseLibraryReader, MissingFileIsNotCreated) {
    const std::string path = pathOf("MORSE.LIB");
    ASSERT_EQ(ReadMorseLibrary(*image, path), IOERR_FILE_NOT_FOUND);
    // The reader must only open for reading, so looking for a missing library leaves no empty file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

TEST(SpaceRecord, FieldsAreWrittenByteForByteAndPreviousIsKept) {
    Library_Data rec;
    std::memset(&rec, 0x5A, sizeof rec);
    // Each value is a length byte followed by its characters. The slots start at 0, 129 and 258,
    // then at 338 because the third slot is 80 bytes long, then at 467 and 596. Previous starts at
    // 725, which is 596 + 129.
    SetSpaceRecord(rec);
    const auto* b = reinterpret_cast<const unsigned char*>(&rec);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], ' ');
    EXPECT_EQ(b[129], 1);
    EXPECT_EQ(b[130], '0');
    EXPECT_EQ(b[258], 5);
    EXPECT_EQ(std::memcmp(b + 259, "SPACE", 5), 0);
    EXPECT_EQ(b[338], 1);
    EXPECT_EQ(b[339], ' ');
    EXPECT_EQ(b[467], 1);
    EXPECT_EQ(b[468], ' ');
    EXPECT_EQ(b[596], 7);
    EXPECT_EQ(std::memcmp(b + 597, "Control", 7), 0);
    EXPECT_EQ(b[2], 0x5A) << "bytes after a value are left as they were";
    EXPECT_EQ(b[725], 0x5A) << "Previous is not written";
}

// LibraryGroupOf matches names exactly, so case and trailing spaces count. Letter to Special rank
// 0 to 4 and Script and Modifier share 5. Anything else gives -1, including Control, the group of
// the space record.
TEST(LibraryGroups, SaveOrderOfTheTypeNames) {
    struct Case {
        const char* gname;
        int group;
    } cases[] = {
        {"Letter", 0},   {"Figure", 1},  {"Prosign", 2},  {"Punct.", 3},  {"Special", 4},
        {"Script", 5},   {"Modifier", 5}, {"Control", -1}, {"letter", -1}, {"Punct", -1},
        {"Letter ", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(LibraryGroupOf(c.gname), c.group) << '"' << c.gname << '"';
}

}  // namespace
