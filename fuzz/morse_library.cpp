// libFuzzer target: the Morse definition library from its file and the station's look-ups over
// the image. The first byte picks the form (bit 0 set: the old, narrower form, read by the
// editor and widened; else the current form, read by the station), the next two bytes are the
// speed in words per minute, the rest is the start of the file, zero-filled to its size. Over the
// image read: every defined record found again by its Text and by its Symbol, a key from the
// input looked up, and the timing list of every record built.
#include "common/morselib.h"
#include "common/textfield.h"
#include "libedit/zarnfiles.h"
#include "station/engine/lookup.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

// One file per process, removed when the process ends.
struct LibraryFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("morse_library_fuzz_" + std::to_string(::getpid()) + ".lib"))
                           .string();
    ~LibraryFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::string& libraryPath() {
    static const LibraryFile file;
    return file.path;
}

void writeFile(const std::vector<char>& bytes) {
    std::ofstream out(libraryPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out.flush()));
}

// A widened field holds the old length byte cut to its capacity, the bytes after that length
// byte, and zeros after them.
template <int Capacity>
void checkWidened(const cw::ShortString<Capacity>& to, const unsigned char* old, std::size_t offset) {
    const std::size_t len = std::min<std::size_t>(old[offset], Capacity);
    check(to.len == len && std::memcmp(to.chars, old + offset + 1, len) == 0);
    check(std::all_of(to.chars + len, to.chars + Capacity, [](char c) { return c == 0; }));
}

void checkOldFormWidened(const cw::Morse_Library& lib, const std::vector<char>& file) {
    const auto* old = reinterpret_cast<const unsigned char*>(file.data());
    for (std::size_t r = 0; r < cw::LIB_SZ; ++r) {
        const std::size_t base = r * sizeof(cw::Old_Library_Data);
        checkWidened(lib[r].Text, old, base + offsetof(cw::Old_Library_Data, Text));
        checkWidened(lib[r].Symbol, old, base + offsetof(cw::Old_Library_Data, Symbol));
        checkWidened(lib[r].Filename, old, base + offsetof(cw::Old_Library_Data, Filename));
        checkWidened(lib[r].Response, old, base + offsetof(cw::Old_Library_Data, Response));
        checkWidened(lib[r].Alternate, old, base + offsetof(cw::Old_Library_Data, Alternate));
        checkWidened(lib[r].Gname, old, base + offsetof(cw::Old_Library_Data, Gname));
        checkWidened(lib[r].Previous, old, base + offsetof(cw::Old_Library_Data, Previous));
    }
    const auto* last = reinterpret_cast<const char*>(&lib[cw::LIB_SZ]);
    check(std::all_of(last, last + sizeof(cw::Library_Data), [](char c) { return c == 0; }));
}

// The records a look-up examines: from 0 up to the first with an empty Text, at most 250.
int examinedRecords(const cw::Morse_Library& lib) {
    int n = 0;
    while (n < cw::LIB_SZ && lib[n].Text.len != 0)
        ++n;
    return n;
}

bool sameRecord(const cw::Library_Data& a, const cw::Library_Data& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A look-up by Text: the first examined record with that Text (the key cut to 128 characters),
// copied whole; Rec untouched otherwise.
void checkTextLookUp(std::string_view key, const cw::Morse_Library& lib, int examined) {
    const std::string_view cut = key.substr(0, cw::SYMSTR_SZ);
    cw::Library_Data rec{};
    std::memset(&rec, 0x5A, sizeof rec);
    const cw::Library_Data before = rec;
    const int found = cw::GetMorseData(key, lib, rec);
    int first = cw::LOOKUP_NOT_FOUND;
    for (int i = 0; i < examined && first < 0; ++i)
        if (cw::getShort(lib[i].Text) == cut)
            first = i;
    if (cut == std::string_view("\0", 1)) {
        check(found == cw::LOOKUP_NULL_KEY && sameRecord(rec, before));
        return;
    }
    check(found == first);
    check(sameRecord(rec, found >= 0 ? lib[found] : before));
}

void checkSymbolLookUp(const cw::symstr& key, const cw::Morse_Library& lib, int examined) {
    cw::symstr symbol = key;
    const std::string asked = cw::getShort(key);
    const int found = cw::GetSymbolData(symbol, lib);
    if (asked == std::string_view("\0", 1)) {
        check(found == cw::LOOKUP_NULL_KEY && cw::getShort(symbol) == "?");
        return;
    }
    check(found >= cw::LOOKUP_NOT_FOUND && found < examined);
    if (found < 0) {
        check(cw::getShort(symbol) == "?");
        for (int i = 0; i < examined; ++i)
            check(cw::getShort(lib[i].Symbol) != asked);
        return;
    }
    check(cw::getShort(lib[found].Symbol) == asked &&
          cw::getShort(symbol) == cw::getShort(lib[found].Response));
    for (int i = 0; i < found; ++i)
        check(cw::getShort(lib[i].Symbol) != asked);
}

// The timing list: marks of 1 or 3 dits each followed by a dit's gap, then the closing gap; the
// space record is a 4-dit gap and a 0. Nothing is written after the values counted.
void checkTimingList(const cw::Library_Data& rec, std::uint16_t wpm) {
    constexpr std::int32_t untouched = 0x7A7A7A7A;
    cw::Char_Array values;
    values.fill(untouched);
    const int n = cw::Build_Symbol(values, rec, wpm);
    const std::int32_t dit = cw::DitLength(wpm);
    if (cw::getShort(rec.Text) == " ") {
        check(n == 1 && values[0] == -4 * dit && values[1] == 0);
        check(std::all_of(values.begin() + 2, values.end(), [](std::int32_t v) { return v == untouched; }));
        return;
    }
    check(n >= 1 && n <= cw::TX_ARRAY_SZ + 1 && n % 2 == 1 && values[n - 1] == -2 * dit);
    const std::string symbol = cw::getShort(rec.Symbol);
    for (int i = 0; i + 1 < n; i += 2) {
        check(values[i] == (symbol[i / 2] - '0') * dit && (symbol[i / 2] == '1' || symbol[i / 2] == '3'));
        check(values[i + 1] == -dit);
    }
    check(std::all_of(values.begin() + n, values.end(), [](std::int32_t v) { return v == untouched; }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const bool oldForm = data[0] & 1;
    const auto wpm = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    const std::size_t fileSize = oldForm ? cw::OLD_LIBRARY_FILE_SIZE : cw::LIBRARY_FILE_SIZE;
    std::vector<char> file(fileSize, 0);
    std::memcpy(file.data(), data + 3, std::min(size - 3, fileSize));
    writeFile(file);

    auto lib = std::make_unique<cw::Morse_Library>();
    if (oldForm) {
        check(kesp::ReadMorseLibraryFile(*lib, libraryPath()) == 0);
        checkOldFormWidened(*lib, file);
    } else {
        check(cw::ReadMorseLibrary(*lib, libraryPath()) == 0);
        check(std::memcmp(lib->data(), file.data(), fileSize) == 0);
    }

    const int examined = examinedRecords(*lib);
    for (int i = 0; i < examined; ++i) {
        const std::string text = cw::getShort((*lib)[i].Text);
        checkTextLookUp(text, *lib, examined);
        checkTextLookUp(text + "~", *lib, examined);
        checkSymbolLookUp((*lib)[i].Symbol, *lib, examined);
    }
    // A key of the input's last bytes, as a typed character or a keyed symbol would be.
    const std::size_t keyLength = std::min<std::size_t>(size - 3, data[0] >> 1);
    const std::string key(reinterpret_cast<const char*>(data) + size - keyLength, keyLength);
    checkTextLookUp(key, *lib, examined);
    cw::symstr symbol{};
    cw::setShort(symbol, key);
    checkSymbolLookUp(symbol, *lib, examined);

    for (const cw::Library_Data& rec : *lib)
        checkTimingList(rec, wpm);
    return 0;
}
