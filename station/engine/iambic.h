// The iambic keyer: one pass over the paddles inside the keying loop's pass, and the timing
// state of an element start. A held paddle repeats its element; both paddles squeezed alternate
// dits and dahs, beginning with the element opposite to the last one sent; with element memory,
// one opposite element pressed while the keyer is busy is sent after the current one.
//
// The keyer plans its elements: an element's start and planned end (k_on, k_off) and the
// earliest start of the next one (b_off) come from the dit and dah lengths, and the timing list
// gets the planned lengths. All clock comparisons are wrap-safe differences, so the keyer keeps
// working across the 32-bit millisecond counter's wraps.
//
// Plain C++, no Qt. Window thread only.
#pragma once

#include "common/cwconst.h"

#include <cstdint>

namespace cw {

// Which paddles are held in this pass.
enum class Paddles { None, Dit, Dah, Both };

// The element memories of one loop run; cleared at the top of every pass while memory is off.
struct ElementMemory {
    bool Dit = false;
    bool Dah = false;
};

// What a pass of the keyer does to the outside: start an element (returns 0 or a multimedia
// error number from the wave write, which becomes the pass result) or end the sounding one.
class IambicElements {
  public:
    virtual ~IambicElements() = default;
    virtual int StartDit() = 0;
    virtual int StartDah() = 0;
    virtual void EndElement() = 0;
};

// The keyer is free when no element sounds and the element space after the last one is over.
bool KeyerFree(const Stat_Data& stat, std::uint32_t passTime);

// One pass of the keyer with the paddles as read this pass. Sets keyed when a paddle starts an
// element; returns the pass result (0 unless a start returned an error).
int IambicPass(Stat_Data& stat, ElementMemory& memory, bool& keyed, Paddles paddles, std::uint32_t passTime,
               IambicElements& elements);

// A pass while new elements are held off: the paddles are not read and nothing is started or
// remembered; the sounding element still ends at its planned end.
void IambicHeldOffPass(const Stat_Data& stat, std::uint32_t passTime, IambicElements& elements);

// The timing steps of an element start at now: the last-sent flags, Sending and sent, k_on,
// the space since the previous planned end and the planned length appended to the timing list,
// the planned end k_off and the next earliest start b_off (the planned end plus space).
void BeginElement(Stat_Data& stat, bool dah, std::uint32_t now, std::int32_t length, std::int32_t space);

// The planned lengths from the dit and dah sliders (ms): a dit and the space after any element
// are one dit (the space scaled by spcvar), a dah is the dah slider scaled by ditvar.
std::int32_t PlannedDah(const Stat_Data& stat, int dahSlider);
std::int32_t PlannedSpace(const Stat_Data& stat, int ditSlider);

// Appends an entry to the timing list: from the 51st entry on, each new entry overwrites entry 50.
void AppendTiming(Stat_Data& stat, std::int32_t value);

}  // namespace cw
