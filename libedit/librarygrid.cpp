#include "librarygrid.h"

#include "common/morselib.h"
#include "common/textfield.h"

namespace kesp {

namespace {

void storeRow(cw::Library_Data& record, const DefinitionRow& row) {
    cw::setShort(record.Text, row.text);
    cw::setShort(record.Symbol, row.symbol);
    cw::setShort(record.Filename, row.wavFile);
    cw::setShort(record.Response, row.response);
    cw::setShort(record.Gname, row.type);
    cw::setShort(record.Alternate, row.alternate);
}

void emptyRecord(cw::Library_Data& record) {
    record.Text.len = 0;
    record.Symbol.len = 0;
    record.Filename.len = 0;
    record.Response.len = 0;
    record.Gname.len = 0;
    record.Alternate.len = 0;
}

} // namespace

std::vector<DefinitionRow> ListLibraryDefinitions(const cw::Morse_Library& lib) {
    std::vector<DefinitionRow> rows;
    for (std::size_t r = 0; r < cw::LIB_SZ; ++r) {
        const cw::Library_Data& rec = lib[r];
        std::string text = cw::getShort(rec.Text);
        if (text.empty() || text == " ")
            continue;
        rows.push_back({std::move(text), cw::getShort(rec.Symbol), cw::getShort(rec.Filename),
                        cw::getShort(rec.Response), cw::getShort(rec.Gname), cw::getShort(rec.Alternate)});
    }
    return rows;
}

int StoreDefinitions(cw::Morse_Library& lib, const std::vector<DefinitionRow>& rows) {
    cw::SetSpaceRecord(lib[0]);
    std::size_t next = 1;
    for (int group = 0; group < cw::LIBRARY_GROUP_COUNT; ++group) {
        for (const DefinitionRow& row : rows) {
            if (row.text.empty() || next >= cw::LIB_SZ)
                break;
            if (cw::LibraryGroupOf(row.type) == group)
                storeRow(lib[next++], row);
        }
    }
    const int stored = static_cast<int>(next - 1);
    for (; next < cw::LIB_SZ; ++next)
        emptyRecord(lib[next]);
    return stored;
}

} // namespace kesp
