/*
 * Builds the fixed-layout records sent to the station. Each builder starts from a zeroed record,
 * so any field not set here is zero.
 */
#include "mailclient/engine/replay_records.h"

#include "common/records.h"
#include "common/textfield.h"

#include <algorithm>

namespace cw::mail {

namespace {

TRadioDataHdr emptyRecord(std::string_view call, std::uint32_t packet) {
    // Starting from zero leaves MorseIdx at 0 and the unused Morse slots at 0, which word records
    // rely on.
    auto r = zeroRecord<TRadioDataHdr>();
    r.msg = MSG_BROADCAST;
    r.size = sizeof(TCwData);
    writeZText(r.Data.Callsign, call);
    r.Data.Packet = packet;
    r.Data.Timed = false;
    r.Data.Tone = REPLAY_TONE;
    r.Data.Colour = REPLAY_COLOUR;
    return r;
}

} // namespace

TRadioDataHdr keyingRecord(std::string_view call, const std::vector<std::int32_t>& values, std::uint32_t packet) {
    TRadioDataHdr r = emptyRecord(call, packet);
    // Values past TX_ARRAY_SZ are left out rather than written beyond the Morse array.
    const std::size_t n = std::min<std::size_t>(values.size(), TX_ARRAY_SZ);
    std::copy_n(values.begin(), n, r.Data.Morse.begin());
    r.Data.MorseIdx = static_cast<std::int32_t>(n);
    return r;
}

TRadioDataHdr wordRecord(std::string_view call, std::string_view word, std::int32_t morse0, std::uint32_t packet) {
    TRadioDataHdr r = emptyRecord(call, packet);
    r.Data.Morse[0] = morse0;
    // The word goes into MorseText through writeZText with a length of 120. The record carries no
    // keying values beyond Morse[0].
    writeZText(r.Data.MorseText.data(), 120, word);
    return r;
}

TOVTextHdr textRecord(std::uint16_t code, std::string_view text) {
    auto r = zeroRecord<TOVTextHdr>();
    r.msg = code;
    writeZText(r.text, text);
    return r;
}

} // namespace cw::mail
