// Datagram bytes to and from records. Readers check the length before they copy, so a short
// or long datagram never reads or writes outside the record. Any thread.
#pragma once

#include "cwconst.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace cw {

template <typename Record> std::vector<std::uint8_t> toBytes(const Record& r) {
    std::vector<std::uint8_t> out(sizeof(Record));
    std::memcpy(out.data(), &r, sizeof(Record));
    return out;
}

// Offsets of a record's Boolean bytes. A sender may put any non-zero byte there for true, but a
// bool may hold only 0 or 1, so the reader turns every non-zero byte into 1 before the bytes
// become a record.
template <typename Record> struct BooleanBytes { static constexpr std::array<std::size_t, 0> offsets{}; };
template <> struct BooleanBytes<TCwData> {
    static constexpr std::array<std::size_t, 2> offsets{offsetof(TCwData, Timed), offsetof(TCwData, Ready)};
};
template <> struct BooleanBytes<TRadioDataHdr> {
    static constexpr std::array<std::size_t, 2> offsets{
        offsetof(TRadioDataHdr, Data) + offsetof(TCwData, Timed),
        offsetof(TRadioDataHdr, Data) + offsetof(TCwData, Ready)};
};

// The record held by exactly sizeof(Record) bytes, or nothing for any other length.
template <typename Record> std::optional<Record> fromBytes(const void* data, std::size_t len) {
    if (data == nullptr || len != sizeof(Record))
        return std::nullopt;
    std::array<unsigned char, sizeof(Record)> bytes;
    std::memcpy(bytes.data(), data, sizeof(Record));
    for (const std::size_t offset : BooleanBytes<Record>::offsets)
        bytes[offset] = bytes[offset] != 0 ? 1 : 0;
    Record r;
    std::memcpy(&r, bytes.data(), sizeof(Record));
    return r;
}

// The message code of a datagram, read before its record is chosen; nothing under 2 bytes.
inline std::optional<std::uint16_t> messageCode(const void* data, std::size_t len) {
    if (data == nullptr || len < 2)
        return std::nullopt;
    std::uint16_t code;
    std::memcpy(&code, data, 2);
    return code;
}

// A zero-filled record, as senders build them before filling their fields.
template <typename Record> Record zeroRecord() {
    Record r;
    std::memset(&r, 0, sizeof(Record));
    return r;
}

} // namespace cw
