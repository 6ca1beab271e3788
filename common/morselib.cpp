#include "morselib.h"

#include "textfield.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {

namespace {

// A missing file and a missing folder both come back as ENOENT; the folder decides which one the
// caller is told about.
int missingEntryError(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? IOERR_FILE_NOT_FOUND : IOERR_PATH_NOT_FOUND;
}

int openError(int err, const std::string& path) {
    switch (err) {
    case ENOENT:
        return missingEntryError(path);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return IOERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return IOERR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return IOERR_NOT_ENOUGH_MEMORY;
    default:
        return IOERR_ACCESS_DENIED;
    }
}

// Non-blocking, so that opening a named pipe returns at once instead of waiting for a writer;
// reads from a regular file are not affected.
int openForReading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to size bytes into dest; returns the count read, or -1 on a read error.
long readFully(int fd, char* dest, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, dest + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace

namespace {

std::string libraryReadFailure(int ioError) {
    switch (ioError) {
    case IOERR_FILE_NOT_FOUND:
        return "there is no such file";
    case IOERR_PATH_NOT_FOUND:
        return "its folder does not exist";
    case IOERR_TOO_MANY_OPEN_FILES:
        return "too many files are open";
    case IOERR_ACCESS_DENIED:
        return "it may not be read, or it is no regular file";
    case IOERR_NOT_ENOUGH_MEMORY:
        return "there is not enough memory";
    case IOERR_DISK_READ:
        return "it is shorter than a library of " + std::to_string(LIBRARY_FILE_SIZE) + " bytes";
    default:
        return "I/O error " + std::to_string(ioError);
    }
}

}  // namespace

std::string LibraryReadErrorText(const std::string& path, int ioError) {
    return "Error Reading Morse Library File \"" + path + "\": " + libraryReadFailure(ioError) + ".";
}

int ReadMorseLibrary(Morse_Library& lib, const std::string& path) {
    if (path.empty()) return IOERR_FILE_NOT_FOUND;

    const int fd = openForReading(path);
    if (fd < 0) return openError(errno, path);

    // A folder, a pipe or a device opens for reading here but is no library; the image stays
    // untouched as for any other file that cannot be opened.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return IOERR_ACCESS_DENIED;
    }

    const long got = readFully(fd, reinterpret_cast<char*>(lib.data()), LIBRARY_FILE_SIZE);
    // Nothing was written through this descriptor, so closing it cannot lose data.
    ::close(fd);
    return got == static_cast<long>(LIBRARY_FILE_SIZE) ? 0 : IOERR_DISK_READ;
}

void SetSpaceRecord(Library_Data& rec) {
    setShort(rec.Text, " ");
    setShort(rec.Symbol, "0");
    setShort(rec.Filename, "SPACE");
    setShort(rec.Response, " ");
    setShort(rec.Alternate, " ");
    setShort(rec.Gname, "Control");
}

int LibraryGroupOf(std::string_view gname) {
    if (gname == "Letter") return 0;
    if (gname == "Figure") return 1;
    if (gname == "Prosign") return 2;
    if (gname == "Punct.") return 3;
    if (gname == "Special") return 4;
    if (gname == "Script" || gname == "Modifier") return 5;
    return -1;
}

}  // namespace cw
