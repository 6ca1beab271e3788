// The editor's library file routines on real files: both forms read byte-exact, the old form
// widened, the write replacing a file only when every byte is stored.
#include "libedit/zarnfiles.h"
#include "tests/unwritable_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte is (i*131 + seed*17) % 251 + 1, so it lies in 1..251 and is never zero; for example,
// byte 0 is 18 for seed 1 and 35 for seed 2. Different seeds give different images, and no pattern
// can be mistaken for a zeroed one.
Bytes patterned(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + seed * 17) % 251 + 1);
    return bytes;
}

// Copies the whole image as raw bytes, so comparisons cover every byte and not just field values.
Bytes imageBytes(const cw::Morse_Library& lib) {
    const auto* p = reinterpret_cast<const unsigned char*>(lib.data());
    return Bytes(p, p + sizeof(lib));
}

// Copies sizeof(Morse_Library) bytes, so the vector given must hold at least that many. The
// callers pass LIBRARY_FILE_SIZE bytes.
std::unique_ptr<cw::Morse_Library> imageOf(const Bytes& bytes) {
    auto lib = std::make_unique<cw::Morse_Library>();
    std::memcpy(static_cast<void*>(lib->data()), bytes.data(), sizeof(cw::Morse_Library));
    return lib;
}

// Each test gets a fresh temporary folder, removed with the fixture.
class LibraryFileTest : public ::testing::Test {
  protected:
    std::string path(const QString& name) const { return dir_.filePath(name).toStdString(); }

    static void writeFile(const std::string& file, const Bytes& bytes) {
        // Truncates, so a file written before in the same test is replaced whole.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes readFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Hidden files are listed too, so a dot-named temporary left by a write would show up.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

TEST_F(LibraryFileTest, CurrentFormIsReadUnchanged) {
    const Bytes file = patterned(cw::LIBRARY_FILE_SIZE, 1);
    writeFile(path("MORSE.LIB"), file);
    // The image starts with a different pattern, so a read that left it untouched would fail the
    // comparison.
    auto lib = imageOf(patterned(cw::LIBRARY_FILE_SIZE, 2));
    ASSERT_EQ(kesp::ReadMorseLibraryFile(*lib, path("MORSE.LIB")), 0);
    EXPECT_EQ(imageBytes(*lib), file);
}

TEST_F(LibraryFileTest, OtherSizesAndMissingFilesFailAndLeaveTheImage) {
    const Bytes before = patterned(cw::LIBRARY_FILE_SIZE, 3);
    // Sizes one byte off either the current or the old form, plus an empty file, must all be
    // refused without touching the image.
    for (std::size_t size : {std::size_t{0}, cw::LIBRARY_FILE_SIZE - 1, cw::LIBRARY_FILE_SIZE + 1,
                             cw::OLD_LIBRARY_FILE_SIZE - 1, cw::OLD_LIBRARY_FILE_SIZE + 1}) {
        SCOPED_TRACE(size);
        writeFile(path("odd.lib"), patterned(size, 4));
        auto lib = imageOf(before);
        EXPECT_EQ(kesp::ReadMorseLibraryFile(*lib, path("odd.lib")), -1);
        EXPECT_EQ(imageBytes(*lib), before);
    }
    // A named pipe would block the open until some writer came.
    ASSERT_EQ(::mkfifo(path("pipe.lib").c_str(), 0600), 0);
    for (const std::string& bad :
         {path("missing.lib"), path("nofolder/MORSE.LIB"), dir_.path().toStdString(), path("pipe.lib")}) {
        SCOPED_TRACE(bad);
        auto lib = imageOf(before);
        EXPECT_EQ(kesp::ReadMorseLibraryFile(*lib, bad), -1);
        EXPECT_EQ(imageBytes(*lib), before);
    }
}

// An old-form image built field by field: record r's Text is "T<r>", its Filename "WAV<r>".
cw::Old_Morse_Library oldLibrary() {
    cw::Old_Morse_Library old;
    std::memset(static_cast<void*>(old.data()), 0xEE, sizeof(old)); // junk after every value
    // Writes the length and the characters only, leaving the 0xEE junk after each value for the
    // widening to clear.
    auto set = [](auto& field, const std::string& value) {
        field.len = static_cast<std::uint8_t>(value.size());
        std::memcpy(field.chars, value.data(), value.size());
    };
    // The old image, like the new, holds LIB_SZ + 1 records, so the loop includes index LIB_SZ.
    for (std::size_t r = 0; r <= cw::LIB_SZ; ++r) {
        const std::string n = std::to_string(r);
        set(old[r].Text, "T" + n);
        set(old[r].Symbol, "13");
        set(old[r].Filename, "WAV" + n);
        set(old[r].Response, "R" + n);
        set(old[r].Alternate, "");
        set(old[r].Gname, "Letter");
        set(old[r].Previous, "P" + n);
    }
    return old;
}

template <int Capacity> std::string value(const cw::ShortString<Capacity>& s) {
    return std::string(s.chars, s.len);
}

// True only when every byte from the length up to the capacity is zero.
template <int Capacity> bool zeroAfterValue(const cw::ShortString<Capacity>& s) {
    for (int i = s.len; i < Capacity; ++i)
        if (s.chars[i] != 0)
            return false;
    return true;
}

TEST_F(LibraryFileTest, OldFormIsWidenedWithZerosAfterEveryValue) {
    const auto old = std::make_unique<cw::Old_Morse_Library>(oldLibrary());
    const auto* raw = reinterpret_cast<const unsigned char*>(old->data());
    writeFile(path("OLD.LIB"), Bytes(raw, raw + sizeof(cw::Old_Morse_Library)));

    // A nonzero pattern underneath shows that the widening writes every byte of the new image, not
    // only the values.
    auto lib = imageOf(patterned(cw::LIBRARY_FILE_SIZE, 5));
    ASSERT_EQ(kesp::ReadMorseLibraryFile(*lib, path("OLD.LIB")), 0);
    // Records 0, 1 and 249 cover the first, the first definition and the last that is kept.
    for (std::size_t r : {std::size_t{0}, std::size_t{1}, std::size_t{249}}) {
        SCOPED_TRACE(r);
        const cw::Library_Data& rec = (*lib)[r];
        const std::string n = std::to_string(r);
        EXPECT_EQ(value(rec.Text), "T" + n);
        EXPECT_EQ(value(rec.Symbol), "13");
        EXPECT_EQ(value(rec.Filename), "WAV" + n);
        EXPECT_EQ(value(rec.Response), "R" + n);
        EXPECT_EQ(value(rec.Alternate), "");
        EXPECT_EQ(value(rec.Gname), "Letter");
        EXPECT_EQ(value(rec.Previous), "P" + n);
        EXPECT_TRUE(zeroAfterValue(rec.Text) && zeroAfterValue(rec.Symbol) && zeroAfterValue(rec.Filename) &&
                    zeroAfterValue(rec.Response) && zeroAfterValue(rec.Alternate) &&
                    zeroAfterValue(rec.Gname) && zeroAfterValue(rec.Previous));
    }
    // Old record 250 is dropped: the new one is all zero.
    const auto* last = reinterpret_cast<const unsigned char*>(&(*lib)[cw::LIB_SZ]);
    // The new last record comes out all zero instead of carrying the old record 250.
    EXPECT_EQ(Bytes(last, last + sizeof(cw::Library_Data)), Bytes(sizeof(cw::Library_Data), 0));
}

TEST(ConvertOldMorseLibrary, OversizedLengthIsCutToTheNewCapacityAndReadsOnIntoTheRecord) {
    auto old = std::make_unique<cw::Old_Morse_Library>(oldLibrary());
    (*old)[7].Text.len = 200;  // more than either capacity
    (*old)[7].Symbol.len = 60; // more than the old capacity only
    auto lib = std::make_unique<cw::Morse_Library>();
    kesp::ConvertOldMorseLibrary(*lib, *old);

    const auto* oldRecord = reinterpret_cast<const char*>(&(*old)[7]);
    // A Text length of 200 is cut to 128, and the characters are taken from byte 1 of the old
    // record onward, running past the old Text into the bytes that follow it.
    EXPECT_EQ(value((*lib)[7].Text), std::string(oldRecord + 1, 128));
    // A Symbol length of 60 is kept whole: the 60 bytes from offset 12 of the old record are
    // copied, zeros fill the rest, and the later Response field is still read correctly.
    EXPECT_EQ(value((*lib)[7].Symbol), std::string(oldRecord + 12, 60));
    EXPECT_TRUE(zeroAfterValue((*lib)[7].Symbol));
    EXPECT_EQ(value((*lib)[7].Response), "R7");
}

TEST_F(LibraryFileTest, WriteStoresTheImageExactlyAndShortensALongerFile) {
    const Bytes image = patterned(cw::LIBRARY_FILE_SIZE, 6);
    // The old file is 5000 bytes longer than the image, so any tail left after the write would
    // fail the comparison.
    writeFile(path("MORSE.LIB"), patterned(cw::LIBRARY_FILE_SIZE + 5000, 7));
    ASSERT_EQ(kesp::WriteMorseLibraryFile(*imageOf(image), path("MORSE.LIB")), 0);
    EXPECT_EQ(readFile(path("MORSE.LIB")), image);
    ASSERT_EQ(kesp::WriteMorseLibraryFile(*imageOf(image), path("NEW.LIB")), 0);
    EXPECT_EQ(readFile(path("NEW.LIB")), image);
    // Only the two libraries remain, so the write leaves no temporary file under any name, hidden
    // or not.
    EXPECT_EQ(entries(), (QStringList{"MORSE.LIB", "NEW.LIB"})); // no temporary file left behind
}

TEST_F(LibraryFileTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
    // The parent folder does not exist; the write must fail without creating it or any file in the
    // test folder.
    EXPECT_EQ(
        kesp::WriteMorseLibraryFile(*imageOf(patterned(cw::LIBRARY_FILE_SIZE, 8)), path("nofolder/X.LIB")),
        -1);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(QDir(dir_.filePath("nofolder")).exists());
}

// The file system refuses bytes past a limit (as on a full disk): the write stores fewer bytes
// than the image. That is a failure, and the library that was there stays whole.
TEST_F(LibraryFileTest, WriteThatCannotStoreEveryByteFailsAndKeepsTheOldFile) {
    const Bytes old = patterned(cw::LIBRARY_FILE_SIZE, 9);
    writeFile(path("MORSE.LIB"), old);

    // The previous limit and SIGXFSZ handler are saved so both can be put back right after the
    // write, before any check can end the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the file size limit fail with an error instead of
    // killing the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // A limit of 100000 bytes makes the write store fewer bytes than the image, as the comment
    // above describes.
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int result =
        kesp::WriteMorseLibraryFile(*imageOf(patterned(cw::LIBRARY_FILE_SIZE, 10)), path("MORSE.LIB"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, -1);
    // The old file is unchanged byte for byte, and no partial file remains beside it.
    EXPECT_EQ(readFile(path("MORSE.LIB")), old);
    EXPECT_EQ(entries(), QStringList{"MORSE.LIB"});
}

// A library the user may write in a folder the user may not: written in place, as a save could
// always do there; in a writable folder the file is replaced whole (a new file takes its name).
TEST_F(LibraryFileTest, WritableLibraryInAFolderThatIsNotIsWrittenInPlace) {
    const std::string lib = path("MORSE.LIB");
    writeFile(lib, patterned(cw::LIBRARY_FILE_SIZE, 12));
    // In a writable folder the save must end with a different inode under the name, showing that a
    // new file took it.
    const ino_t before = test_folders::InodeOf(dir_.filePath("MORSE.LIB"));
    ASSERT_EQ(kesp::WriteMorseLibraryFile(*imageOf(patterned(cw::LIBRARY_FILE_SIZE, 13)), lib), 0);
    EXPECT_NE(test_folders::InodeOf(dir_.filePath("MORSE.LIB")), before);

    const Bytes image = patterned(cw::LIBRARY_FILE_SIZE, 14);
    const auto written = imageOf(image);
    // The inode is read after locking the folder, so the in-place check compares against the file
    // as it stands then.
    ASSERT_TRUE(test_folders::LockFolderAround(dir_.path(), dir_.filePath("MORSE.LIB")));
    const ino_t locked = test_folders::InodeOf(dir_.filePath("MORSE.LIB"));
    const bool saved = test_folders::RunAsOrdinaryUser([&] { return kesp::WriteMorseLibraryFile(*written, lib) == 0; });
    // The folder is unlocked before the checks so the temporary folder can still be removed if one
    // fails.
    test_folders::UnlockFolder(dir_.path());
    EXPECT_TRUE(saved);
    EXPECT_EQ(readFile(lib), image);
    // The same inode means the bytes went into the existing file.
    EXPECT_EQ(test_folders::InodeOf(dir_.filePath("MORSE.LIB")), locked);
    EXPECT_EQ(entries(), QStringList{"MORSE.LIB"});
}

TEST_F(LibraryFileTest, PathsLongerThanAFileNameFieldAreUsedWhole) {
    QString folder = dir_.path();
    // Four nested 40-character folder names make the path longer than FILENAME_SZ, which the
    // assertion below confirms.
    for (int i = 0; i < 4; ++i)
        folder += "/a-rather-long-folder-name-for-libraries";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string longPath = (folder + "/MORSE.LIB").toStdString();
    ASSERT_GT(longPath.size(), static_cast<std::size_t>(cw::FILENAME_SZ));

    const Bytes image = patterned(cw::LIBRARY_FILE_SIZE, 11);
    ASSERT_EQ(kesp::WriteMorseLibraryFile(*imageOf(image), longPath), 0);
    EXPECT_EQ(readFile(longPath), image);
    auto lib = std::make_unique<cw::Morse_Library>();
    ASSERT_EQ(kesp::ReadMorseLibraryFile(*lib, longPath), 0);
    EXPECT_EQ(imageBytes(*lib), image);
    // Only the full name exists, so neither the write nor the read cut the path to the field's
    // length.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"MORSE.LIB"}); // nothing at a cut-off name
}

} // namespace
