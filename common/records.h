// Datagram bytes to and from records. Readers check the length before they copy, so a short
// or long datagram never reads or writes outside the record. Any thread.
#pragma once

#include "cwconst.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace cw {

template <typename Record>
std::vector<std::uint8_t> toBytes(const Record& r) {
    std::vector<std::uint8_t> out(sizeof(Record));
    std::memcpy(out.data(), &r, sizeof(Record));
    return out;
}

// The record held by exactly sizeof(Record) bytes, or nothing for any other length.
template <typename Record>
std::optional<Record> fromBytes(const void* data, std::size_t len) {
    if (data == nullptr || len != sizeof(Record)) return std::nullopt;
    Record r;
    std::memcpy(&r, data, sizeof(Record));
    return r;
}

// The message code of a datagram, read before its record is chosen; nothing under 2 bytes.
inline std::optional<std::uint16_t> messageCode(const void* data, std::size_t len) {
    if (data == nullptr || len < 2) return std::nullopt;
    std::uint16_t code;
    std::memcpy(&code, data, 2);
    return code;
}

// A zero-filled record, as senders build them before filling their fields.
template <typename Record>
Record zeroRecord() {
    Record r;
    std::memset(&r, 0, sizeof(Record));
    return r;
}

}  // namespace cw
