/*
 * Defaults for devices that do not place output by the clock: the three At calls drop their moment
 * and act at once, and preparing a header only sets or clears its WHDR_PREPARED bit.
 */
#include "platform/wave_out.h"

namespace cw {

int WaveOutDevice::prepareHeader(WaveHeader* header) {
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    header->dwFlags.fetch_or(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

int WaveOutDevice::unprepareHeader(WaveHeader* header) {
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    if (header->dwFlags.load() & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // The atomic bitwise clear leaves any flag the audio thread holds in the header untouched.
    header->dwFlags.fetch_and(~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

int WaveOutDevice::writeAt(WaveHeader* header, std::int64_t) {
    return write(header);
}

int WaveOutDevice::breakLoopAt(std::int64_t) {
    return breakLoop();
}

int WaveOutDevice::resetAt(std::int64_t) {
    return reset();
}

} // namespace cw
