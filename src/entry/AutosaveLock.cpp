#include "entry/AutosaveLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"

namespace velk {

namespace {

// A lock on a file that has left the lock's name meanwhile is no lock.
bool SameFile(int fd, int dirFd) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::fstatat(dirFd, kAutosaveLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

AutosaveLock::~AutosaveLock() { Release(); }

bool AutosaveLock::Holds(const std::string& paramPath) const { return fd_ >= 0 && folder_ == paramPath; }

AutosaveLock::Outcome AutosaveLock::Take(const std::string& paramPath) {
    if (Holds(paramPath)) return Outcome::Ours;
    Release();
    HeldFolderPtr dir = HeldOrNone(paramPath);
    if (!dir) return Outcome::NoLock;  // no folder to lock in, or one reached only through another's link
    ActAs as(dir->Arranger(), paramPath);
    const int at = dir->Fd();
    // The holder removes the file when it lets go: a lock taken on a file that has just been
    // removed is no lock, so the file must still be the one at the name once locked.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Never through a link, and never waiting on a pipe at its name.
        int fd = ::openat(at, kAutosaveLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            // A new one carries the head that tells it from a file of the user's at its name.
            fd = ::openat(at, kAutosaveLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
            if (fd >= 0) (void)WriteAll(fd, kLockHead);
            else if (errno == EEXIST) continue;  // made by another copy meanwhile
        }
        // A lock works on a file open for reading: one that another user made will do.
        if (fd < 0 && errno == EACCES) fd = ::openat(at, kAutosaveLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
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
        if (SameFile(fd, at)) {
            fd_ = fd;
            folder_ = paramPath;
            dir_ = std::move(dir);
            return Outcome::Ours;
        }
        ::close(fd);
    }
    return Outcome::NoLock;
}

void AutosaveLock::Release() {
    if (fd_ < 0) return;
    {
        // Only a lock file of the program's own goes; a file of the user's at its name served as
        // the lock as it is and stays so. Whose it is, and the removal, as whoever took it.
        ActAs as(dir_->Arranger(), folder_);
        if (IsOwnLockFile(fd_, {}) && SameFile(fd_, dir_->Fd())) ::unlinkat(dir_->Fd(), kAutosaveLockName, 0);
    }
    ::close(fd_);
    fd_ = -1;
    folder_.clear();
    dir_.reset();
}

}  // namespace velk
