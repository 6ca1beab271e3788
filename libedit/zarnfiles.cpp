#include "zarnfiles.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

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

template <typename Image> bool readWhole(std::ifstream& in, Image& image) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(image.data()), sizeof(Image)));
}

} // namespace

int WriteMorseLibraryFile(const cw::Morse_Library& lib, const std::string& path) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // A library in a folder that allows no temporary file is written in place, as long as the
    // file itself may be written.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const auto size = static_cast<qint64>(cw::LIBRARY_FILE_SIZE);
    // commit() would rename a file whose buffered bytes never reached the disk: flush first.
    if (file.write(reinterpret_cast<const char*>(lib.data()), size) != size || !file.flush()) {
        file.cancelWriting();
        return -1;
    }
    return file.commit() ? 0 : -1;
}

int ReadMorseLibraryFile(cw::Morse_Library& lib, const std::string& path) {
    // Only a regular file can be a library; opening a named pipe would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return -1;
    std::ifstream in(path, std::ios::binary);

    // Read into a buffer of our own first: a failed read must leave the caller's image as it was.
    if (size == cw::LIBRARY_FILE_SIZE) {
        auto image = std::make_unique<cw::Morse_Library>();
        if (!readWhole(in, *image))
            return -1;
        lib = *image;
        return 0;
    }
    if (size == cw::OLD_LIBRARY_FILE_SIZE) {
        auto old = std::make_unique<cw::Old_Morse_Library>();
        if (!readWhole(in, *old))
            return -1;
        ConvertOldMorseLibrary(lib, *old);
        return 0;
    }
    return -1;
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
