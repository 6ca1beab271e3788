// mklibrary TABLE OUTPUT: builds a Morse definition library file from a readable UTF-8 table
// (data/morse_table.txt describes the format), its characters stored as the Latin-1 bytes the
// programs read. The space record goes first, then the table's definitions grouped by type in
// the order the station searches them; unused records stay zero.
// Every malformed line is reported as FILE:LINE: reason and no file is written. The output is
// written beside its target and renamed over it, so a failed run never leaves half a library.
// Exit status: 0 written, 1 the table is malformed, 2 a file could not be read or written.

#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/textfield.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int MAX_DEFINITIONS = cw::LIB_SZ - 1;  // records 1 to 249
constexpr std::size_t COLUMN_COUNT = 6;

struct Definition {
    std::string text;
    std::string symbol;
    std::string response;
    std::string alternate;
    std::string type;
    std::string filename;
    int group = 0;
};

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> splitColumns(std::string_view line) {
    std::vector<std::string> columns;
    for (;;) {
        const auto bar = line.find('|');
        columns.emplace_back(trimmed(line.substr(0, bar)));
        if (bar == std::string_view::npos) return columns;
        line.remove_prefix(bar + 1);
    }
}

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text forms the library editor produces: one character, a blank-free text between
// backslashes, or a text that begins with "[".
bool isTextForm(const std::string& t) {
    if (t.size() == 1) return t != " ";
    if (t.front() == '[') return true;
    return t.size() >= 2 && t.front() == '\\' && t.back() == '\\' && t.find(' ') == std::string::npos;
}

// Checks one table line; returns the reason it is malformed, or nothing.
std::optional<std::string> parseDefinition(std::string_view line, Definition& def) {
    const std::vector<std::string> c = splitColumns(line);
    if (c.size() != COLUMN_COUNT)
        return "expected 6 columns separated by \"|\" (Text | Symbol | Response | Alternate | Type | "
               "Filename), found " +
               std::to_string(c.size());
    def = {c[0], c[1], c[2], c[3], c[4], c[5], cw::LibraryGroupOf(c[4])};

    const std::size_t capacity = cw::SYMSTR_SZ;
    if (def.text.empty()) return "the Text is empty";
    if (!isTextForm(def.text))
        return "the Text \"" + def.text +
               "\" is neither one character, a blank-free text between backslashes, nor a text "
               "beginning with \"[\"";
    if (def.symbol.empty()) return "the Symbol is empty";
    if (def.symbol.find_first_not_of("13") != std::string::npos)
        return "the Symbol \"" + def.symbol + "\" holds a character other than 1 (dit) and 3 (dah)";
    if (def.response.empty()) return "the Response is empty";
    if (def.group < 0)
        return "unknown Type \"" + def.type +
               "\" (Letter, Figure, Prosign, Punct., Special, Script or Modifier)";
    if (def.filename.empty()) return "the Filename is empty";
    if (!std::all_of(def.filename.begin(), def.filename.end(), isAsciiAlnum))
        return "the Filename \"" + def.filename + "\" holds a character other than a letter or a digit";
    if (def.filename.size() > static_cast<std::size_t>(cw::FILENAME_SZ))
        return "the Filename is longer than " + std::to_string(cw::FILENAME_SZ) + " characters";
    for (const std::string* field : {&def.text, &def.symbol, &def.response, &def.alternate})
        if (field->size() > capacity)
            return "a column is longer than " + std::to_string(capacity) + " characters";
    return std::nullopt;
}

// The table is UTF-8 text; the library holds 8-bit characters (Latin-1). Nothing when the text
// is not UTF-8 or holds a character beyond U+00FF.
std::optional<std::string> toLatin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // U+0080 to U+00FF are exactly the two-byte sequences C2 80 to C3 BF.
        if ((c != 0xC2 && c != 0xC3) || i + 1 == utf8.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    }
    return out;
}

bool isIgnored(std::string_view line) {
    const std::string_view t = trimmed(line);
    return t.empty() || t.front() == '#';
}

// Reads the table; reports every malformed line. Returns false when any was found.
bool readTable(const std::string& path, std::istream& in, std::vector<Definition>& defs) {
    bool ok = true;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (isIgnored(line)) continue;
        const std::optional<std::string> latin1 = toLatin1(line);
        if (!latin1) {
            std::cerr << path << ':' << number
                      << ": the line is not UTF-8 text of characters up to U+00FF (Latin-1)\n";
            ok = false;
            continue;
        }
        Definition def;
        if (const auto error = parseDefinition(*latin1, def)) {
            std::cerr << path << ':' << number << ": " << *error << '\n';
            ok = false;
            continue;
        }
        defs.push_back(std::move(def));
    }
    if (ok && defs.size() > static_cast<std::size_t>(MAX_DEFINITIONS)) {
        std::cerr << path << ": too many definitions: " << defs.size() << ", a library holds at most "
                  << MAX_DEFINITIONS << '\n';
        ok = false;
    }
    return ok;
}

void buildLibrary(std::vector<Definition> defs, cw::Morse_Library& lib) {
    std::stable_sort(defs.begin(), defs.end(),
                     [](const Definition& a, const Definition& b) { return a.group < b.group; });
    cw::SetSpaceRecord(lib[0]);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        cw::Library_Data& rec = lib[i + 1];
        const Definition& d = defs[i];
        cw::setShort(rec.Text, d.text);
        cw::setShort(rec.Symbol, d.symbol);
        cw::setShort(rec.Filename, d.filename);
        cw::setShort(rec.Response, d.response);
        cw::setShort(rec.Alternate, d.alternate);
        cw::setShort(rec.Gname, d.type);
    }
}

bool writeLibrary(const cw::Morse_Library& lib, const std::string& path) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(lib.data()), static_cast<std::streamsize>(sizeof lib));
        out.close();
        if (!out) {
            std::cerr << "mklibrary: cannot write " << temporary << '\n';
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::cerr << "mklibrary: cannot replace " << path << ": " << ec.message() << '\n';
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mklibrary TABLE OUTPUT\n";
        return 2;
    }
    const std::string tablePath = argv[1];
    const std::string outputPath = argv[2];

    std::ifstream table(tablePath, std::ios::binary);
    if (!table) {
        std::cerr << "mklibrary: cannot read " << tablePath << '\n';
        return 2;
    }
    std::vector<Definition> defs;
    if (!readTable(tablePath, table, defs)) return 1;

    auto lib = std::make_unique<cw::Morse_Library>();  // value-initialised: every byte zero
    buildLibrary(std::move(defs), *lib);
    return writeLibrary(*lib, outputPath) ? 0 : 2;
}
