/*
 * Converts between the fixed record array of a library and a list of grid rows. A load lists the
 * records with a real Text, and a save rewrites every record from the rows, grouped by type.
 * ListedRowOfRecord uses the same listing rule as the load, so its row numbers match what the load
 * shows.
 */
#include "librarygrid.h"

#include "common/morselib.h"
#include "common/textfield.h"

#include <algorithm>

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

bool listed(const cw::Library_Data& rec) {
    // A record whose Text is empty or one blank is skipped on load; the space record at record 0
    // is such a record.
    return !(rec.Text.len == 0 || (rec.Text.len == 1 && rec.Text.chars[0] == ' '));
}

} // namespace

std::vector<DefinitionRow> ListLibraryDefinitions(const cw::Morse_Library& lib) {
    std::vector<DefinitionRow> rows;
    for (std::size_t r = 0; r < cw::LIB_SZ; ++r) {
        const cw::Library_Data& rec = lib[r];
        if (!listed(rec))
            continue;
        rows.push_back({cw::getShort(rec.Text), cw::getShort(rec.Symbol), cw::getShort(rec.Filename),
                        cw::getShort(rec.Response), cw::getShort(rec.Gname), cw::getShort(rec.Alternate)});
    }
    return rows;
}

int ListedRowOfRecord(const cw::Morse_Library& lib, int record) {
    if (record < 0 || record >= static_cast<int>(cw::LIB_SZ) || !listed(lib[static_cast<std::size_t>(record)]))
        return 0;
    int row = 0;
    // Counts the listed records up to and including this one; for example, with records 0 and 2
    // unlisted, record 3 is grid row 2.
    for (int r = 0; r <= record; ++r)
        if (listed(lib[static_cast<std::size_t>(r)]))
            ++row;
    return row;
}

StoreReport StoreDefinitions(cw::Morse_Library& lib, const std::vector<DefinitionRow>& rows) {
    StoreReport report;
    report.recordOfRow.assign(rows.size(), 0);
    // Only rows before the first empty Text are stored; rows below it are reported, never saved.
    const auto firstEmpty = std::find_if(rows.begin(), rows.end(), [](const DefinitionRow& r) { return r.text.empty(); });
    const std::size_t contiguous = static_cast<std::size_t>(firstEmpty - rows.begin());

    // Record 0 is always the space record, so the definitions start at record 1 and at most LIB_SZ
    // - 1 are stored.
    cw::SetSpaceRecord(lib[0]);
    std::size_t next = 1;
    for (int group = 0; group < cw::LIBRARY_GROUP_COUNT; ++group) {
        for (std::size_t i = 0; i < contiguous && next < cw::LIB_SZ; ++i) {
            // A type no group matches, for which LibraryGroupOf returns a negative value, is
            // skipped in every pass and stays 0 in recordOfRow.
            if (cw::LibraryGroupOf(rows[i].type) != group)
                continue;
            report.recordOfRow[i] = static_cast<int>(next);
            storeRow(lib[next++], rows[i]);
        }
    }
    // Record 0 is not counted, so the number stored is one less than the next free record.
    report.stored = static_cast<int>(next - 1);
    for (; next < cw::LIB_SZ; ++next)
        emptyRecord(lib[next]);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text.empty() || report.recordOfRow[i] != 0)
            continue;
        // The empty row at index contiguous was skipped above. For rows A, B, empty, C, row C
        // (index 3) is BelowEmptyRow and is reported as grid row 4.
        const DropReason reason = i > contiguous                           ? DropReason::BelowEmptyRow
                                  : cw::LibraryGroupOf(rows[i].type) < 0 ? DropReason::UnknownType
                                                                         : DropReason::LibraryFull;
        report.dropped.push_back({static_cast<int>(i) + 1, reason});
    }
    return report;
}

} // namespace kesp
