/*
 * Runs one keyer pass per keying-loop pass. IambicPass picks an element to start or end from the
 * paddles, the clock and the last-sent flags, and acts through IambicElements. BeginElement
 * records a start's timings in Stat_Data, the state every pass reads: k_off gates the end of the
 * sounding element and b_off the next start.
 */
#include "station/engine/iambic.h"

#include "common/rounding.h"

namespace cw {

namespace {

// Differences of 32-bit clock readings, right across the counter's wraps.
std::int32_t Since(std::int32_t stamp, std::uint32_t passTime) {
    // Unsigned subtraction then a signed view: 0 or more means passTime is at or after stamp. For
    // example, stamp 0xFFFFFFF0 and passTime 0x10 give 32, as long as the two lie within about 24
    // days.
    return static_cast<std::int32_t>(passTime - static_cast<std::uint32_t>(stamp));
}

bool PlannedEndReached(const Stat_Data& stat, std::uint32_t passTime) {
    return Since(stat.k_off, passTime) >= 0;
}

void BothPaddles(Stat_Data& stat, ElementMemory& memory, bool& keyed, std::uint32_t passTime,
                 IambicElements& elements, int& result) {
    keyed = true;
    // Free is read once, and the last-sent flag picks the opposite element, which keeps a squeeze
    // alternating.
    const bool free = KeyerFree(stat, passTime);
    if (free && stat.SendDit) {
        stat.SendDah = true;
        stat.SendDit = false;
        result = elements.StartDah();
        memory.Dah = false;
    } else if (free && stat.SendDah) {
        stat.SendDit = true;
        stat.SendDah = false;
        result = elements.StartDit();
        memory.Dit = false;
    } else if (stat.SendDit) {
        memory.Dah = true;
    } else if (stat.SendDah) {
        memory.Dit = true;
    }
    // This end check follows whichever branch ran above.
    if (stat.Sending && PlannedEndReached(stat, passTime))
        elements.EndElement();
}

} // namespace

bool KeyerFree(const Stat_Data& stat, std::uint32_t passTime) {
    return !stat.Sending && Since(stat.b_off, passTime) >= 0;
}

int IambicPass(Stat_Data& stat, ElementMemory& memory, bool& keyed, Paddles paddles, std::uint32_t passTime,
               IambicElements& elements) {
    int result = 0;
    switch (paddles) {
    case Paddles::Both:
        BothPaddles(stat, memory, keyed, passTime, elements, result);
        break;
    case Paddles::Dit:
        if (KeyerFree(stat, passTime)) {
            keyed = true;
            stat.SendDah = false;
            stat.SendDit = true;
            result = elements.StartDit();
            memory.Dit = false;
        } else if (stat.Sending && PlannedEndReached(stat, passTime)) {
            elements.EndElement();
        } else if (stat.SendDah) {
            memory.Dit = true;
        }
        break;
    case Paddles::Dah:
        if (KeyerFree(stat, passTime)) {
            keyed = true;
            stat.SendDit = false;
            stat.SendDah = true;
            result = elements.StartDah();
            memory.Dah = false;
        } else if (stat.Sending && PlannedEndReached(stat, passTime)) {
            elements.EndElement();
        } else if (stat.SendDit) {
            memory.Dah = true;
        }
        break;
    case Paddles::None: {
        // A remembered element still waits until the element space after the last one (b_off) is
        // over.
        const bool spaceOver = Since(stat.b_off, passTime) >= 0;
        if (stat.SendDah && memory.Dit && spaceOver) {
            stat.SendDit = true;
            stat.SendDah = false;
            result = elements.StartDit();
            memory.Dit = false;
        } else if (stat.SendDit && memory.Dah && spaceOver) {
            stat.SendDit = false;
            stat.SendDah = true;
            result = elements.StartDah();
            memory.Dah = false;
        } else if (Since(stat.k_off, passTime) > 0) {
            elements.EndElement();
        }
        break;
    }
    }
    return result;
}

void IambicHeldOffPass(const Stat_Data& stat, std::uint32_t passTime, IambicElements& elements) {
    if (stat.Sending && PlannedEndReached(stat, passTime))
        elements.EndElement();
}

void BeginElement(Stat_Data& stat, bool dah, std::uint32_t now, std::int32_t length, std::int32_t space) {
    stat.SendDit = !dah;
    stat.SendDah = dah;
    stat.Sending = true;
    stat.sent = true;
    stat.k_on = static_cast<std::int32_t>(now);
    // This reads the previous k_off before it is overwritten below. A start after that end gives a
    // negative value, the form in which the decoder reads gaps: k_off 1000 and now 1060 store -60.
    stat.t_off = static_cast<std::int32_t>(static_cast<std::uint32_t>(stat.k_off) - now);
    AppendTiming(stat, stat.t_off);
    AppendTiming(stat, length);
    stat.k_off = static_cast<std::int32_t>(now + static_cast<std::uint32_t>(length));
    // With length 120 and space 60, a start at 1060 gives k_off 1180 and b_off 1240.
    stat.b_off = static_cast<std::int32_t>(static_cast<std::uint32_t>(stat.k_off) + static_cast<std::uint32_t>(space));
}

std::int32_t PlannedDah(const Stat_Data& stat, int dahSlider) {
    return static_cast<std::int32_t>(Round(static_cast<long double>(dahSlider) * stat.ditvar));
}

std::int32_t PlannedSpace(const Stat_Data& stat, int ditSlider) {
    return static_cast<std::int32_t>(Round(static_cast<long double>(ditSlider) * stat.spcvar));
}

void AppendTiming(Stat_Data& stat, std::int32_t value) {
    stat.time_a[static_cast<std::size_t>(stat.num)] = value;
    if (stat.num < TX_ARRAY_SZ)
        ++stat.num;
}

} // namespace cw
