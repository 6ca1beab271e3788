// The datagrams the station sends on its links, built from the one outgoing record TxCwData and
// numbered from the station's one packet counter TxPacket: every record takes the next number
// (the counter wraps from 0xFFFFFFFF to 0) and all copies of a record carry it; the join and
// log-off datagrams carry no number but move the counter on after they are built.
//
// Wire forms (cwconst.h): TRadioDataHdr, 496 bytes (code 3, size 492, one TCwData);
// TRadioFreqHdr, 4 bytes (code 4 joins or keeps a channel, code 2 leaves it).
// Plain C++, no Qt. Window thread only.
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

using Datagram = std::vector<std::uint8_t>;

// What a status record says: the status, and " : " with the comment when there is one; "TXing"
// and "Typing" never carry the comment. Cut to the record's 128 characters when it is built.
std::string StatusText(std::string_view status, std::string_view comment);

// Each builder fills the fields of tx that its record sends (the others keep what the previous
// record left), takes the next packet number and returns the datagram of one copy.
Datagram BuildStatusRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone,
                           std::string_view text);
Datagram BuildCallsignRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone);
// A keyed character; tx's Morse and MorseIdx hold its timing list already.
Datagram BuildKeyedRecord(TCwData& tx, std::uint32_t& txPacket, std::string_view callsign, std::int32_t tone,
                          std::string_view text);

// The 4-byte join (MSG_FREQ) or log-off (MSG_LOGOFF) datagram; the counter moves on by one.
Datagram BuildChannelDatagram(std::uint32_t& txPacket, std::uint16_t code, std::uint16_t channel);

// The datagram of one copy of tx as it stands.
Datagram RecordDatagram(const TCwData& tx);

// How many copies of a keyed character go out: one on either link, a second on the reflector
// link, and a third on the reflector link when sendExtra is set, which that clears.
int KeyedCopies(bool reflectorLink, bool mailClientLink, bool& sendExtra);

// The keep-alive's guard against the counter's wrap: 0xFFFFFFFF becomes 1.
void RewindPacketCounter(std::uint32_t& txPacket);

} // namespace cw
