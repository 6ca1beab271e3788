// Fixed English texts for the error numbers of the wave-output, timer, joystick and
// media-file layers. Shared by the station and the library editor. Any thread.
#pragma once

#include <cstdint>

namespace cw {

// The text for code: empty for 0, "An unknown error has occured!" for a code not in the table.
// The layers' results are 32-bit, so the code is taken whole: a value above 16 bits is never
// mistaken for the table entry of its low bits. The result is a constant of the program and is
// never freed.
const char* MultimediaErrorText(std::int64_t code);

} // namespace cw
