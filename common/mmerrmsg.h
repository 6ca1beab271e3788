// Fixed English texts for the error numbers of the wave-output, timer, joystick and
// media-file layers. Shared by the station and the library editor. Any thread.
#pragma once

#include <cstdint>

namespace cw {

// The text for code: empty for 0, "An unknown error has occured!" for a code not in the table.
// The result is a constant of the program and is never freed.
const char* MultimediaErrorText(std::uint16_t code);

}  // namespace cw
