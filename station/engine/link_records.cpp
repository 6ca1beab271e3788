/*
 * Builds the datagrams the station sends. Station and keyed records share one outgoing TCwData and
 * one packet counter, both passed in by reference. Each builder fills its own fields, numbers the
 * record and wraps it in a TRadioDataHdr, while the channel datagrams only move the counter on.
 * KeyedCopies and RewindPacketCounter keep count for the caller's sending loop.
 */
#include "station/engine/link_records.h"

#include "common/records.h"
#include "common/textfield.h"

namespace cw {

namespace {

const std::string_view NO_COMMENT_STATUSES[] = {"TXing", "Typing"};

// The counter moves first and the record takes the new value, so after a counter of 0 the record
// carries 1.
void Number(TCwData& tx, std::uint32_t& txPacket) {
    ++txPacket;
    tx.Packet = txPacket;
}

// The fields shared by status and call-sign records.
void FillStationRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone) {
    tx.Tone = tone;
    tx.Colour = COLOUR_YELLOW;
    writeZText(tx.Callsign, callsign);
    Number(tx, txPacket);
    // Station records carry no timing list: a 0 in entry 0 ends the list at once.
    tx.Morse[0] = 0;
    tx.MorseText.fill(0);
    tx.Timed = true;
    tx.MorseIdx = 0;
}

} // namespace

std::string StatusText(std::string_view status, std::string_view comment) {
    for (const std::string_view plain : NO_COMMENT_STATUSES) {
        if (status == plain)
            return std::string(status);
    }
    if (comment.empty())
        return std::string(status);
    return std::string(status) + " : " + std::string(comment);
}

Datagram RecordDatagram(const TCwData& tx) {
    auto hdr = zeroRecord<TRadioDataHdr>();
    hdr.msg = MSG_BROADCAST;
    hdr.size = sizeof(TCwData);
    hdr.Data = tx;
    return toBytes(hdr);
}

Datagram BuildStatusRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone,
                           std::string_view text) {
    FillStationRecord(tx, txPacket, callsign, tone);
    writeZText(tx.MorseText, text);
    return RecordDatagram(tx);
}

Datagram BuildCallsignRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone) {
    FillStationRecord(tx, txPacket, callsign, tone);
    return RecordDatagram(tx);
}

Datagram BuildKeyedRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone,
                          std::string_view text) {
    // Timed cleared marks a keyed record; station records set it.
    tx.Timed = false;
    tx.Tone = tone;
    tx.Colour = LITE_ON;
    writeZText(tx.Callsign, callsign);
    Number(tx, txPacket);
    tx.MorseText.fill(0);
    writeZText(tx.MorseText, text);
    return RecordDatagram(tx);
}

Datagram BuildChannelDatagram(std::uint32_t& txPacket, std::uint16_t code, std::uint16_t channel) {
    const TRadioFreqHdr hdr{code, channel};
    ++txPacket;
    return toBytes(hdr);
}

// With the reflector link only and sendExtra set, this gives 1 + 1 + 1 = 3 copies and clears
// sendExtra; with the mail-client link only, 1; with neither, 0, and sendExtra stays set.
int KeyedCopies(bool reflectorLink, bool mailClientLink, bool& sendExtra) {
    int copies = reflectorLink || mailClientLink ? 1 : 0;
    if (reflectorLink) {
        ++copies;
        if (sendExtra) {
            ++copies;
            sendExtra = false;
        }
    }
    return copies;
}

void RewindPacketCounter(std::uint32_t& txPacket) {
    if (txPacket == 0xFFFFFFFFu)
        txPacket = 1;
}

} // namespace cw
