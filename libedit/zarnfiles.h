// The library editor's file routines: read a Morse definition library of either form into an
// image, write an image as a library file, widen an image of the old form.
// They show nothing and throw nothing: every failure is the result -1, and when whyFailed is
// given it receives one sentence for the user on what went wrong. Paths are taken whole,
// whatever their length. Window thread only (one call at a time; the file is open only inside
// a call).
#pragma once

#include "common/cwconst.h"

#include <string>

namespace kesp {

// Writes the 214354-byte image to path. The bytes go to a temporary file beside the target,
// which replaces the target only once every byte is stored, so a failed write leaves the old
// file as it was and no half-written one. Only where the folder allows no temporary file is the
// target written in place. Returns 0, or -1 on any failure (including a write
// that stores fewer bytes than the image).
int WriteMorseLibraryFile(const cw::Morse_Library& lib, const std::string& path,
                          std::string* whyFailed = nullptr);

// Reads a library file into lib: 214354 bytes straight, 36646 bytes (the old form) through
// ConvertOldMorseLibrary. Returns 0; -1 for a file that cannot be opened or read or has any
// other size, and then lib is untouched.
int ReadMorseLibraryFile(cw::Morse_Library& lib, const std::string& path, std::string* whyFailed = nullptr);

// Fills lib from the old form: all zero, then the seven fields of old records 0 to 249 copied
// into the same records as strings cut to the new capacities. Old record 250 is dropped.
void ConvertOldMorseLibrary(cw::Morse_Library& lib, const cw::Old_Morse_Library& old);

} // namespace kesp
