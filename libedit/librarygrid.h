// Between the library image and the editor's definition rows: which records a load lists,
// and how a save lays the rows out as records (space record first, then the type groups).
// Texts are the fields' bytes (8-bit characters). Any thread; no shared state.
#pragma once

#include "common/cwconst.h"

#include <string>
#include <vector>

namespace kesp {

// One row of the definitions grid, in the grid's column order after the count column.
struct DefinitionRow {
    std::string text;
    std::string symbol;
    std::string wavFile;
    std::string response;
    std::string type;
    std::string alternate;

    bool operator==(const DefinitionRow&) const = default;
};

// The definitions a load shows, in record order: records 0 to 249 except those whose Text is
// empty or a single blank (so the space record never shows and an empty record ends nothing).
std::vector<DefinitionRow> ListLibraryDefinitions(const cw::Morse_Library& lib);

// Why a grid row holding a definition did not reach the library.
enum class DropReason {
    BelowEmptyRow, // a row with an empty Text lies above it
    UnknownType,   // its type is none of the seven names (compared exactly)
    LibraryFull,   // 249 definitions came before it in the save's order
};

struct DroppedRow {
    int row; // grid row, from 1
    DropReason reason;
};

// What a save did with the grid rows.
struct StoreReport {
    int stored = 0;
    // recordOfRow[i]: the record grid row i + 1 went to (1 to 249), or 0 when it was not stored.
    std::vector<int> recordOfRow;
    // The rows with a Text that were not stored, in grid order.
    std::vector<DroppedRow> dropped;
};

// Rebuilds records 0 to 249 of lib from the grid rows (rows[0] is grid row 1): the space
// record, then the rows in six passes (Letter, Figure, Prosign, Punct., Special, then Script
// and Modifier together), each pass in grid order, stopping at the first row with an empty
// Text. Types are compared exactly; a row of any other type is not stored. At most 249 rows
// are stored; the records after them get empty edited fields. Previous, record 250 and the
// bytes after each value keep what lib held.
StoreReport StoreDefinitions(cw::Morse_Library& lib, const std::vector<DefinitionRow>& rows);

// The grid row (from 1) at which a load lists record, or 0 when a load does not list it.
int ListedRowOfRecord(const cw::Morse_Library& lib, int record);

} // namespace kesp
