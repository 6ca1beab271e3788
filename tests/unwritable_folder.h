// A writable file in a folder the user may not write: the folder allows no new file (so no
// temporary file beside the target), the file itself may be written. Root may write any
// folder, so as root the job runs in a child process under the unprivileged "nobody" ids.
#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_folders {

constexpr uid_t kNobody = 65534;

// Makes path writable for everybody and its folder readable but not writable.
inline bool LockFolderAround(const QString& folder, const QString& path) {
    return ::chmod(QFile::encodeName(path).constData(), 0666) == 0 &&
           ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
}

// Gives the folder back its owner's write access, so it can be removed.
inline void UnlockFolder(const QString& folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// True when job returned true, run as an ordinary user.
inline bool RunAsOrdinaryUser(const std::function<bool()>& job) {
    if (::geteuid() != 0)
        return job();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && job();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file's inode: a replaced file gets a new one, a file written in place keeps its own.
inline ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace test_folders
