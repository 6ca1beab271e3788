// The receive ring: 1 + MAX_DATA_SZ (5001) record slots allocated once and linked in a circle
// through TCwData::Next, which holds a slot number. The link's receiver writes at Add, the
// playback consumes from Current; a slot whose Ready is set holds a record not yet consumed.
// Plain C++, no Qt. Window thread only: the writer and the reader never run at the same moment,
// so nothing is locked.
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

// Slot number meaning "no slot" (the ring is not built yet).
inline constexpr std::uint32_t NO_CW_SLOT = 0xFFFFFFFFu;
inline constexpr std::uint32_t CW_RING_SLOTS = MAX_DATA_SZ + 1;

// Head of the ring. Head, Add and Current are slot numbers into Slots.
struct LLCwData {
    std::string Callsign; // emptied when the ring is built; read by nothing
    std::uint32_t Head = NO_CW_SLOT;
    std::uint32_t Add = NO_CW_SLOT;     // the slot the next received record is written into
    std::uint32_t Current = NO_CW_SLOT; // the next slot to consume
    std::vector<TCwData> Slots;         // CW_RING_SLOTS once built; never reallocated after
};

// Builds the ring of CW_RING_SLOTS empty (not Ready) slots; Head, Add and Current at slot 0.
// Building again discards every record held.
void InitCwList(LLCwData& ring);

// Stores a copy of record in the Add slot (its own Ready and Next are ignored), marks it Ready
// and moves Add to the next slot, whose Ready it clears. Does nothing before InitCwList.
// With 5000 records waiting, the slot Add moves to is the oldest waiting one: it is dropped,
// and the records further round are overwritten as the writer reaches them, never played.
void AddCwData(LLCwData& ring, const TCwData& record);

// Marks the Current slot consumed and moves Current to the next slot. Does nothing before
// InitCwList.
void NextCwData(LLCwData& ring);

// The slot at Current (Ready or not), or nullptr before InitCwList. The playback reads the
// record there and may change it while it plays it.
TCwData* CurrentCwData(LLCwData& ring);

// How many records consumption will still reach: the Ready slots from Current on. After an
// overflow the records cut off further round the ring are not counted.
std::uint32_t WaitingCwCount(const LLCwData& ring);

// True when the Current slot holds a record not yet consumed.
bool CurrentCwReady(const LLCwData& ring);

} // namespace cw
