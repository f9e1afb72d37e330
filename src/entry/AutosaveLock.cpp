#include "entry/AutosaveLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"

namespace velk {

AutosaveLock::~AutosaveLock() { Release(); }

bool AutosaveLock::Holds(const std::string& paramPath) const { return fd_ >= 0 && folder_ == paramPath; }

AutosaveLock::Outcome AutosaveLock::Take(const std::string& paramPath) {
    if (Holds(paramPath)) return Outcome::Ours;
    Release();
    const std::string path = JoinPath(paramPath, kAutosaveLockName);
    // The holder removes the file when it lets go: a lock taken on a file that has just been
    // removed is no lock, so the file must still be the one at the path once locked.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Never through a link, and never waiting on a pipe at its name.
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            // A new one carries the head that tells it from a file of the user's at its name.
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
            if (fd >= 0) (void)WriteAll(fd, kLockHead);
            else if (errno == EEXIST) continue;  // made by another copy meanwhile
        }
        // A lock works on a file open for reading: one that another user made will do.
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return Outcome::NoLock;
        // A pipe, a device or a folder there is no lock, and stops nothing.
        struct stat kind {};
        if (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) {
            ::close(fd);
            return Outcome::NoLock;
        }
        int rc;
        do rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            return err == EWOULDBLOCK ? Outcome::OtherCopy : Outcome::NoLock;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            folder_ = paramPath;
            return Outcome::Ours;
        }
        ::close(fd);
    }
    return Outcome::NoLock;
}

void AutosaveLock::Release() {
    if (fd_ < 0) return;
    // Only a lock file of the program's own goes; a file of the user's at its name served as
    // the lock as it is and stays so.
    const std::string path = JoinPath(folder_, kAutosaveLockName);
    struct stat held {}, named {};
    if (IsOwnLockFile(fd_, {}) && ::fstat(fd_, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(path.c_str());
    ::close(fd_);
    fd_ = -1;
    folder_.clear();
}

}  // namespace velk
