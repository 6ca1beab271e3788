// Where a request head ends in the bytes received so far, and the head as the HTTP library reads
// it. HTTP lets a server take a bare line feed as a line end (a carriage return before it being
// ignored); the library takes only CR LF, so a head is given CR LF line ends before it is read.
//
// Thread use: any thread (pure functions).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The length of the head, its ending empty line included, or nothing while no empty line has
// arrived. Lines end with LF or CR LF. Bytes before `searchFrom` were searched before; pass the
// previous length less 2 (or 0) to avoid searching them again.
std::optional<std::size_t> requestHeadLength(std::string_view received, std::size_t searchFrom = 0);

// The head with every line ended by CR LF.
std::string withCrlfLineEnds(std::string_view head);

// The request's first line (up to its line end), shortened to `limit` bytes with "..." and with
// every byte outside printable ASCII written as \xHH, so that it can go into a log line.
std::string printableFirstLine(std::string_view received, std::size_t limit = 100);
