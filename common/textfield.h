// Fixed-size text fields of the records: zero-terminated arrays and length-prefixed strings.
// Texts are 8-bit bytes (Latin-1 on the Qt side). Readers never look past a field's end.
// Any thread.
#pragma once

#include "cwconst.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace cw {

// Reads a zero-terminated text held in a field of n bytes: stops at the first zero or at the
// field's last byte, whichever comes first.
inline std::string readZText(const char* field, std::size_t n) {
    const char* end = static_cast<const char*>(std::memchr(field, 0, n));
    return std::string(field, end ? static_cast<std::size_t>(end - field) : n);
}

template <std::size_t N> std::string readZText(const std::array<char, N>& field) {
    return readZText(field.data(), N);
}

// Writes text into a field of n bytes, cut to n - 1 characters and zero-terminated.
// The bytes after the terminator are left as they were; a field of no bytes is left alone.
inline void writeZText(char* field, std::size_t n, std::string_view text) {
    if (n == 0)
        return;
    const std::size_t len = std::min(text.size(), n - 1);
    std::memcpy(field, text.data(), len);
    field[len] = 0;
}

template <std::size_t N> void writeZText(std::array<char, N>& field, std::string_view text) {
    writeZText(field.data(), N, text);
}

// Length-prefixed strings: the value is the first len characters, len held within capacity.
template <int Capacity> std::string getShort(const ShortString<Capacity>& s) {
    return std::string(s.chars, std::min<std::size_t>(s.len, Capacity));
}

// Assigns text cut to the capacity; the bytes after the value are left as they were.
template <int Capacity> void setShort(ShortString<Capacity>& s, std::string_view text) {
    const std::size_t len = std::min<std::size_t>(text.size(), Capacity);
    std::memcpy(s.chars, text.data(), len);
    s.len = static_cast<std::uint8_t>(len);
}

} // namespace cw
