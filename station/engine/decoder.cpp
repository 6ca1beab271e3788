#include "station/engine/decoder.h"

#include "common/rounding.h"
#include "common/textfield.h"
#include "station/engine/lookup.h"

#include <algorithm>
#include <string>

namespace cw {

namespace {

// Files one sample at the ring's write index and advances the index, wrapping after n. An index
// outside 1..50 (the rings' usable entries) starts again at 1, so entry 0 is never written.
void StoreSample(WD_Array& ring, std::uint16_t& index, std::uint16_t n, std::uint32_t duration) {
    if (index < 1 || index > TX_ARRAY_SZ)
        index = 1;
    ring[index] = static_cast<std::uint16_t>(duration); // modulo 65536, as the ring holds 16 bits
    index = index < n ? static_cast<std::uint16_t>(index + 1) : 1;
}

struct RingSum {
    std::uint32_t sum = 0;
    unsigned count = 0;
};

// Entries 1, 2, ... up to the first empty one, at most n of them.
RingSum SumRing(const WD_Array& ring, std::uint16_t n) {
    RingSum r;
    const unsigned last = std::min<unsigned>(n, TX_ARRAY_SZ);
    for (unsigned i = 1; i <= last && ring[i] != 0; ++i) {
        r.sum += ring[i];
        ++r.count;
    }
    return r;
}

int RoundedMean(const RingSum& r) {
    return static_cast<int>(Round(static_cast<long double>(r.sum) / r.count));
}

std::uint16_t U16(std::int64_t v) {
    return static_cast<std::uint16_t>(v);
}

} // namespace

int TranslateSymbolAVG(std::uint16_t n, Stat_Data& Stat, symstr& Symbol, const Morse_Library& Lib,
                       const Char_Array& List, TCwData& TxCwData) {
    std::string symbol;
    bool markSeen = false;
    TxCwData.Morse.fill(0);
    TxCwData.MorseIdx = 0;

    for (const std::int32_t v : List) {
        if (v == 0)
            break;
        if (v > 0) {
            markSeen = true;
            const auto mark = static_cast<std::uint32_t>(v);
            if (mark > Stat.MaxDit) {
                symbol += '3';
                StoreSample(Stat.TX_dah, Stat.Dah_idx, n, mark);
            } else {
                symbol += '1';
                StoreSample(Stat.TX_dit, Stat.Dit_idx, n, mark);
            }
        } else {
            const std::uint32_t gap = 0u - static_cast<std::uint32_t>(v);
            if (gap <= Stat.MaxInter) {
                StoreSample(Stat.Tx_inter, Stat.Inter_idx, n, gap);
            } else if (gap < Stat.MaxChar) {
                StoreSample(Stat.TX_char, Stat.Char_idx, n, gap);
            }
            // A gap of MaxChar or more (a word gap, or the pause before the character) is no sample.
        }
        TxCwData.Morse[TxCwData.MorseIdx] = v;
        if (TxCwData.MorseIdx < TX_ARRAY_SZ)
            ++TxCwData.MorseIdx;
    }

    setShort(Symbol, markSeen ? symbol : std::string("0"));
    return GetSymbolData(Symbol, Lib);
}

void CalculateAVG(Stat_Data& Stat, TimingControls& Controls) {
    if (Controls.LockSpeed())
        return;
    const auto n = static_cast<std::uint16_t>(Controls.Position(TimingSlider::Average));

    // Each mean is taken at its own step: a slider moved here may run a handler that reseeds
    // the rings while the user holds that slider.
    const RingSum inter = SumRing(Stat.Tx_inter, n);
    if (inter.sum > 0) {
        Controls.SetPosition(TimingSlider::Inter, RoundedMean(inter));
    } else {
        Controls.SetPosition(TimingSlider::Inter,
                             static_cast<int>(Round(Controls.Position(TimingSlider::Dit) * 1.5L)));
    }

    const RingSum dit = SumRing(Stat.TX_dit, n);
    if (dit.sum > 0 && !Controls.Iambic())
        Controls.SetPosition(TimingSlider::Dit, RoundedMean(dit));

    const RingSum dah = SumRing(Stat.TX_dah, n);
    if (dah.sum > 0 && !Controls.Iambic())
        Controls.SetPosition(TimingSlider::Dah, RoundedMean(dah));

    const RingSum chr = SumRing(Stat.TX_char, n);
    if (chr.sum > 0) {
        Controls.SetPosition(TimingSlider::Char, RoundedMean(chr));
    } else {
        Controls.SetPosition(TimingSlider::Char,
                             static_cast<int>(Round(Controls.Position(TimingSlider::Dit) * 3 * 1.5L)));
    }

    const long double ditPos = Controls.Position(TimingSlider::Dit);
    const long double interPos = Controls.Position(TimingSlider::Inter);
    const int charPos = Controls.Position(TimingSlider::Char);
    if (Controls.Iambic()) {
        // Before the keying loop has started the multipliers are still 0. Counting them as 1
        // gives an iambic key that is locked from the start usable thresholds (the same as a
        // manual key's) instead of a MaxDit of 0 that would class every mark as a dah.
        const long double ditvar = std::max<std::uint16_t>(Stat.ditvar, 1);
        const long double spcvar = std::max<std::uint16_t>(Stat.spcvar, 1);
        Stat.MaxDit = U16(Round(ditPos * 1.5L * ditvar));
        Stat.MaxInter = U16(Round(interPos * 1.5L * spcvar));
        Stat.MaxChar = U16(Round(charPos * 1.5L * spcvar));
        Controls.RunChangeHandler(TimingSlider::Inter);
        Controls.RunChangeHandler(TimingSlider::Char);
    } else {
        Stat.MaxDit = U16(Round(ditPos * 1.5L));
        Stat.MaxInter = U16(Round(interPos * 1.5L));
        Stat.MaxChar = U16(static_cast<std::int64_t>(charPos) * Stat.spcvar);
        Controls.RunChangeHandler(TimingSlider::Dah);
        Controls.RunChangeHandler(TimingSlider::Dit);
        Controls.RunChangeHandler(TimingSlider::Inter);
        Controls.RunChangeHandler(TimingSlider::Char);
    }

    const int ditNow = Controls.Position(TimingSlider::Dit);
    if (Stat.MaxInter < ditNow)
        Stat.MaxInter = U16(ditNow);
    if (3 * Stat.MaxInter > Stat.MaxChar)
        Stat.MaxChar = U16(3 * Stat.MaxInter);
}

void ClearAVG(Stat_Data& Stat, const TimingControls& Controls) {
    std::fill(Stat.Tx_inter.begin() + 1, Stat.Tx_inter.end(), 0);
    std::fill(Stat.TX_dit.begin() + 1, Stat.TX_dit.end(), 0);
    std::fill(Stat.TX_char.begin() + 1, Stat.TX_char.end(), 0);
    const long double dit = Controls.Position(TimingSlider::Dit);
    Stat.Tx_inter[1] = U16(Round(dit * Stat.spcvar));
    Stat.TX_dit[1] = U16(Round(dit * Stat.ditvar));
    Stat.TX_char[1] = U16(3 * Stat.Tx_inter[1]);
}

void CalculateWPM(const Stat_Data& Stat, std::uint32_t Now, std::uint32_t StartTime,
                  TimingControls& Controls) {
    if (Stat.Count == 0)
        return;

    const std::uint32_t elapsedMs = Now - StartTime; // right across a wrap of the clock
    const std::int64_t seconds = Round(elapsedMs / 1000.0L);
    if (seconds > 0) {
        Controls.ShowActualSpeed(U16(Round((Stat.Count / 5.0L) / (seconds / 60.0L))));
    }

    const long double wordMs =
        31 * Controls.Position(TimingSlider::Dit) + 4 * Controls.Position(TimingSlider::Dah) + Stat.MaxChar;
    const std::uint16_t estimate = U16(Trunc(60 / (wordMs / 1000.0L)));
    if (!Controls.SpeedControlsFocused()) {
        Controls.SetPosition(TimingSlider::Speed, estimate);
        Controls.ShowEstimatedSpeed(estimate);
    }
}

} // namespace cw
