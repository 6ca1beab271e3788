/*
 * Manages the fixed circular receive buffer. The slots are built once; AddCwData writes at Add,
 * while CurrentCwData, CurrentCwReady and NextCwData consume at Current. Ready flags mark the run
 * of waiting records between the two.
 */
#include "station/engine/ring.h"

#include <cstring>

namespace cw {

void InitCwList(LLCwData& ring) {
    ring.Callsign.clear();
    ring.Slots.assign(CW_RING_SLOTS, TCwData{});
    for (std::uint32_t i = 0; i < CW_RING_SLOTS; ++i) {
        ring.Slots[i].Ready = false;
        ring.Slots[i].Next = (i + 1) % CW_RING_SLOTS;
    }
    ring.Head = 0;
    ring.Add = 0;
    ring.Current = 0;
}

void AddCwData(LLCwData& ring, const TCwData& record) {
    if (ring.Add == NO_CW_SLOT)
        return;
    TCwData& slot = ring.Slots[ring.Add];
    // Next is saved before the copy, which would overwrite it with the record's own Next.
    const std::uint32_t next = slot.Next;
    std::memcpy(static_cast<void*>(&slot), &record, sizeof(TCwData));
    slot.Ready = true;
    slot.Next = next;
    ring.Add = next;
    // Clearing the slot ahead ends the Ready run there, so consumption stops after the newest
    // record.
    ring.Slots[next].Ready = false;
}

void NextCwData(LLCwData& ring) {
    if (ring.Current == NO_CW_SLOT)
        return;
    TCwData& slot = ring.Slots[ring.Current];
    slot.Ready = false;
    ring.Current = slot.Next;
}

TCwData* CurrentCwData(LLCwData& ring) {
    return ring.Current == NO_CW_SLOT ? nullptr : &ring.Slots[ring.Current];
}

bool CurrentCwReady(const LLCwData& ring) {
    return ring.Current != NO_CW_SLOT && ring.Slots[ring.Current].Ready;
}

std::uint32_t WaitingCwCount(const LLCwData& ring) {
    // Add always follows the last Ready slot of the run that starts at Current.
    if (!CurrentCwReady(ring))
        return 0;
    // Current 4998 and Add 2 give (2 + 5001 - 4998) % 5001 = 5 waiting records.
    return (ring.Add + CW_RING_SLOTS - ring.Current) % CW_RING_SLOTS;
}

} // namespace cw
