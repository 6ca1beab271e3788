// The one Round and the one Trunc of the programs. Arithmetic is done in 80-bit extended
// precision (long double on x86-64) and Round takes halves to the even neighbour, so that
// values such as a 32 wpm dah (113, not 112) come out as the operators expect. Any thread, under
// the default rounding mode.
#pragma once

#include <cmath>
#include <cstdint>

namespace cw {

inline std::int64_t Round(long double x) {
    return static_cast<std::int64_t>(std::nearbyintl(x));
}
inline std::int64_t Trunc(long double x) {
    return static_cast<std::int64_t>(std::truncl(x));
}

} // namespace cw
