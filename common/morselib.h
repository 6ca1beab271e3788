// The Morse definition library file: the station's reader and the few rules about its records
// that the station, the editor and the default-library generator share.
// Plain C++, no Qt. Any thread, as long as no other thread uses the same image meanwhile.
#pragma once

#include "cwconst.h"

#include <string>
#include <string_view>

namespace cw {

// Run-time I/O error numbers that ReadMorseLibrary returns.
inline constexpr int IOERR_FILE_NOT_FOUND = 2;
inline constexpr int IOERR_PATH_NOT_FOUND = 3;
inline constexpr int IOERR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int IOERR_ACCESS_DENIED = 5;
inline constexpr int IOERR_NOT_ENOUGH_MEMORY = 8;
inline constexpr int IOERR_DISK_READ = 100;

// Reads the library file at path into lib: 0 when all 214354 bytes were read, otherwise the
// I/O error number of the step that failed. Raises nothing and shows nothing.
//  - The file is opened for reading only and never created. When it cannot be opened the image
//    is untouched and the result is, from the system's error:
//      ENOENT with the file's folder present, or an empty path  -> 2 (file not found)
//      ENOENT with the folder missing, ENOTDIR, ENAMETOOLONG,
//      ELOOP                                                   -> 3 (path not found)
//      EMFILE, ENFILE                                          -> 4 (too many open files)
//      ENOMEM                                                  -> 8 (not enough memory)
//      EACCES, EPERM, any other error, or a path that names
//      a folder, a pipe or a device                            -> 5 (access denied)
//  - A file shorter than 214354 bytes gives 100: the start of the image already holds what the
//    file held, the rest keeps its previous contents. A failed read gives 100 as well.
//  - A longer file loads its first 214354 bytes; the rest is not read.
// Nothing in the contents is examined: a file of the right size is the library.
int ReadMorseLibrary(Morse_Library& lib, const std::string& path);

// The station's message for a non-zero result of ReadMorseLibrary: which file and why, as in
// "Error Reading Morse Library File "/x/MORSE.LIB": there is no such file." (path in UTF-8).
std::string LibraryReadErrorText(const std::string& path, int ioError);

// Writes the six fields of the space record (record 0): Text " ", Symbol "0", Filename "SPACE",
// Response " ", Alternate " ", Gname "Control". Previous and the bytes after each value keep
// what they held.
void SetSpaceRecord(Library_Data& rec);

// The number of group kinds a library is saved in: every "Letter", then "Figure", "Prosign",
// "Punct." and "Special", then "Script" and "Modifier" mixed as one group.
inline constexpr int LIBRARY_GROUP_COUNT = 6;

// The group (0 to LIBRARY_GROUP_COUNT - 1) that a definition of type gname is saved in, or -1 for
// a type that is never saved ("Control" and every other text). Exact and case-sensitive.
int LibraryGroupOf(std::string_view gname);

}  // namespace cw
