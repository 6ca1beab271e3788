#include "zarnfiles.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace kesp {

namespace {

// An old length byte is believed up to the new capacity, so a field may be copied from its
// own bytes onwards into the fields after it; the last field of record 249 still ends inside
// the old image.
static_assert((cw::LIB_SZ - 1) * sizeof(cw::Old_Library_Data) + offsetof(cw::Old_Library_Data, Previous) + 1 +
                  cw::SYMSTR_SZ <=
              sizeof(cw::Old_Morse_Library));

template <int Capacity>
void copyOldField(cw::ShortString<Capacity>& to, const unsigned char* oldImage, std::size_t fieldOffset) {
    const std::size_t len = std::min<std::size_t>(oldImage[fieldOffset], Capacity);
    std::memcpy(to.chars, oldImage + fieldOffset + 1, len);
    to.len = static_cast<std::uint8_t>(len);
}

const char* const kShortRead = "it could not be read to its end";

// The result of every failure: -1, with the reason handed to the caller when it asked for one.
int failure(std::string* whyFailed, const std::string& reason) {
    if (whyFailed)
        *whyFailed = reason;
    return -1;
}

template <typename Image> bool readWhole(std::ifstream& in, Image& image) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(image.data()), sizeof(Image)));
}

} // namespace

int WriteMorseLibraryFile(const cw::Morse_Library& lib, const std::string& path, std::string* whyFailed) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    const auto fail = [&] { return failure(whyFailed, file.errorString().toStdString()); };
    // A library in a folder that allows no temporary file is written in place, as long as the
    // file itself may be written.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    const auto size = static_cast<qint64>(cw::LIBRARY_FILE_SIZE);
    // commit() would rename a file whose buffered bytes never reached the disk: flush first.
    if (file.write(reinterpret_cast<const char*>(lib.data()), size) != size || !file.flush()) {
        const int result = fail();
        file.cancelWriting();
        return result;
    }
    return file.commit() ? 0 : fail();
}

int ReadMorseLibraryFile(cw::Morse_Library& lib, const std::string& path, std::string* whyFailed) {
    // Only a regular file can be a library; opening a named pipe would wait for a writer.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return failure(whyFailed, "there is no such file");
    if (error)
        return failure(whyFailed, error.message());
    if (status.type() == std::filesystem::file_type::directory)
        return failure(whyFailed, "it is a folder, not a file");
    if (status.type() != std::filesystem::file_type::regular)
        return failure(whyFailed, "it is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return failure(whyFailed, error.message());
    if (size != cw::LIBRARY_FILE_SIZE && size != cw::OLD_LIBRARY_FILE_SIZE) {
        return failure(whyFailed, "it is not a Morse definition library: it holds " + std::to_string(size) +
                                      " bytes, and a library holds " + std::to_string(cw::LIBRARY_FILE_SIZE) +
                                      " (" + std::to_string(cw::OLD_LIBRARY_FILE_SIZE) + " in the older form)");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failure(whyFailed, std::generic_category().message(errno));

    // Read into a buffer of our own first: a failed read must leave the caller's image as it was.
    if (size == cw::LIBRARY_FILE_SIZE) {
        auto image = std::make_unique<cw::Morse_Library>();
        if (!readWhole(in, *image))
            return failure(whyFailed, kShortRead);
        lib = *image;
        return 0;
    }
    auto old = std::make_unique<cw::Old_Morse_Library>();
    if (!readWhole(in, *old))
        return failure(whyFailed, kShortRead);
    ConvertOldMorseLibrary(lib, *old);
    return 0;
}

void ConvertOldMorseLibrary(cw::Morse_Library& lib, const cw::Old_Morse_Library& old) {
    std::memset(static_cast<void*>(lib.data()), 0, sizeof(cw::Morse_Library));
    const auto* raw = reinterpret_cast<const unsigned char*>(old.data());
    for (std::size_t r = 0; r < cw::LIB_SZ; ++r) {
        const std::size_t base = r * sizeof(cw::Old_Library_Data);
        cw::Library_Data& to = lib[r];
        copyOldField(to.Text, raw, base + offsetof(cw::Old_Library_Data, Text));
        copyOldField(to.Symbol, raw, base + offsetof(cw::Old_Library_Data, Symbol));
        copyOldField(to.Filename, raw, base + offsetof(cw::Old_Library_Data, Filename));
        copyOldField(to.Response, raw, base + offsetof(cw::Old_Library_Data, Response));
        copyOldField(to.Alternate, raw, base + offsetof(cw::Old_Library_Data, Alternate));
        copyOldField(to.Gname, raw, base + offsetof(cw::Old_Library_Data, Gname));
        copyOldField(to.Previous, raw, base + offsetof(cw::Old_Library_Data, Previous));
    }
}

} // namespace kesp
