#include "common/SetLock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/HeldFolder.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"

namespace velk {

using namespace files_internal;

SetLock::SetLock(const std::string& firstPath)
    : first_(firstPath), path_(SetFilePath(firstPath, kLockSuffix)) {}

// The set's folder is held from the first attempt to the end of the run: every file of the set is
// reached through it, whoever renames a folder of its way meanwhile.
const HeldFolderPtr& SetLock::Folder() const {
    if (!hold_) hold_ = std::make_unique<FolderHold>(ParentOf(first_), "Cannot write", first_);
    return hold_->Folder();
}

SetLock::~SetLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Whether the system's table of locks names a lock on a file of that inode number: the only
// way to see a lock on a file that this user cannot open. A file of that number on any device
// counts, so that a file system that names its devices otherwise errs on the side of waiting.
// Nothing when the table cannot be read.
std::optional<bool> LockedInTable(ino_t ino) {
    std::FILE* table = std::fopen("/proc/locks", "re");
    if (!table) return std::nullopt;
    bool locked = false;
    char line[512];
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the inode ends the field of two colons.
    while (!locked && std::fgets(line, sizeof line, table)) {
        char* save = nullptr;
        for (char* field = strtok_r(line, " \t\n", &save); field && !locked; field = strtok_r(nullptr, " \t\n", &save)) {
            char* a = std::strchr(field, ':');
            char* b = a ? std::strchr(a + 1, ':') : nullptr;
            if (!b || std::strchr(b + 1, ':') || b[1] < '0' || b[1] > '9') continue;
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(b + 1, &end, 10);
            locked = errno == 0 && *end == '\0' && n == static_cast<unsigned long long>(ino);
        }
    }
    std::fclose(table);
    return locked;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

// A pipe, a device or a folder at the lock's name: it is named with what it is and whose, and
// left as it is.
FileError SetLock::NotALockFile() const {
    struct stat st {};
    std::string what;
    if (LstatAt(path_, st) == 0) what = ": " + NotPlain(st.st_mode, "a lock file") + WhoseFile(st.st_uid);
    return FileError(0, "Cannot write " + EscapeForMessage(first_) + ": " + EscapeForMessage(path_) +
                            " stands where its lock file should be" + what +
                            ".  It is left as it is; move or rename it, then write it again.");
}

void SetLock::FitToMaster() const {
    // A file of the user's (or of anyone the set does not trust) at the lock's name serves as it
    // is: its owner and mode are not the program's to change.
    if (fd_ < 0 || !hold_) return;
    ActAs as(hold_->Folder()->Arranger(), ParentOf(first_));
    if (!IsOwnLockFile(fd_, first_)) return;
    LikeMaster(fd_, first_);
    ShareWithFolderGroup(fd_, ParentOf(first_));
}

bool SetLock::Open(bool wait) {
    const std::string folder = ParentOf(first_);
    for (;;) {
        int fd = OpenAt(path_, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            // A new one carries the head that tells it from a file of the user's at its name.
            fd = OpenAt(path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
            if (fd >= 0) {
                (void)WriteAll(fd, kLockHead);
                ShareWithFolderGroup(fd, folder);
            } else if (errno == EEXIST) {
                continue;  // made by another copy meanwhile
            }
        }
        // A lock works on a file open for reading: one that the user may not write will do.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            const int refused = errno;
            fd = OpenAt(path_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            // None to open and none can be made: the folder's refusal is the reason.
            if (fd < 0 && errno == ENOENT)
                throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": its lock " + EscapeForMessage(path_) + " cannot be made: " + Why(refused));
        }
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                throw NotALockFile();
            }
            fd_ = fd;
            return true;
        }
        if (errno == EISDIR) throw NotALockFile();
        if (errno != EACCES)
            throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": its lock " + EscapeForMessage(path_) + " cannot be opened: " + Why(errno));
        switch (ReplaceUnopenable()) {
            case Replaced::Taken: return true;
            case Replaced::Again: break;
            case Replaced::Busy:
                if (!wait) return false;
                Pause();
                break;
        }
    }
}

// A lock file that the user cannot even read (another user's, made under a strict umask) is
// the program's own: once no running copy holds it, a new one, already held, takes its place.
// Those who replace it do so one at a time, under the lock of the folder, and a copy that took
// the old file's lock between the look and the replacement is waited for.
SetLock::Replaced SetLock::ReplaceUnopenable() {
    const std::string folder = ParentOf(first_);
    // A run that may not write the master changes nothing of its set: the lock stays the owner's.
    struct stat master {};
    if (StatAt(first_, master) == 0 && S_ISREG(master.st_mode)) {
        try {
            CheckReplaceable(FollowOwnLinks(first_), first_);
        } catch (const FileError& e) {
            struct stat lock {};
            const std::string whose = LstatAt(path_, lock) == 0 ? WhoseFile(lock.st_uid) : std::string();
            throw FileError(0, e.Description() + "  Its lock " + EscapeForMessage(path_) + whose +
                                   " cannot be read either; it is left as it is.");
        }
    }
    auto cannot = [&](const std::string& why) {
        throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": its lock " + EscapeForMessage(path_) +
                               " cannot be opened (" + Why(EACCES) + "), and " + why);
    };
    const int dir = ::openat(Folder()->Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) cannot("its folder cannot be read to replace it: " + Why(errno));
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{dir};
    while (::flock(dir, LOCK_EX) != 0)
        if (errno != EINTR) cannot("its folder cannot be locked to replace it: " + Why(errno));
    // Another copy may have replaced it meanwhile.
    const int again = OpenAt(path_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (again >= 0 || errno != EACCES) {
        if (again >= 0) ::close(again);
        return Replaced::Again;
    }
    struct stat old {};
    if (LstatAt(path_, old) != 0) return Replaced::Again;
    // Only a lock file of the set's can be the program's to replace.
    if (!S_ISREG(old.st_mode) || old.st_nlink != 1 || !TrustedWriter(old, path_, first_))
        throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": " + EscapeForMessage(path_) +
                               " stands where its lock file should be" + WhoseFile(old.st_uid) +
                               ", and cannot be opened.  Its owner can remove it.");
    const std::optional<bool> held = LockedInTable(old.st_ino);
    if (!held)
        cannot("the system's table of locks (/proc/locks) cannot be read to tell whether a running copy holds it.  "
               "Its owner can remove it.");
    if (*held) return Replaced::Busy;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = JoinPath(folder, HiddenName(path_, kTempSuffix));
        fd = OpenAt(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) cannot("no new lock file can be made: " + Why(errno));
        // A reader's clean-up takes a temporary file nobody holds.
        if (fd >= 0 && !HoldsLockOf(fd, temp)) {
            ::close(fd);
            fd = -1;
            if (attempt >= 100) cannot("its new lock file was taken away");
        }
    }
    (void)WriteAll(fd, kLockHead);
    LikeMaster(fd, first_);
    ShareWithFolderGroup(fd, folder);
    if (RenameAt(temp, path_) != 0) {
        const int err = errno;
        UnlinkAt(temp);
        ::close(fd);
        cannot("it cannot be replaced: " + Why(err));
    }
    // The new file is the lock now: the next who replaces a lock of this folder need not wait.
    ::close(closer.fd);
    closer.fd = -1;
    while (LockedInTable(old.st_ino).value_or(false)) Pause();
    fd_ = fd;
    held_ = true;
    return Replaced::Taken;
}

bool SetLock::Attempt(bool wait) {
    ActAs as(Folder()->Arranger(), ParentOf(first_));
    while (!held_) {
        if (fd_ < 0 && !Open(wait)) return false;
        if (held_) break;  // taken by replacing a lock file that could not be opened
        int rc;
        do rc = ::flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            if (errno == EWOULDBLOCK) return false;
            throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": its lock cannot be taken: " + Why(errno));
        }
        // A lock taken on a file that another copy replaced meanwhile is no lock: the file now
        // there is.
        struct stat a {}, b {};
        if (::fstat(fd_, &a) == 0 && LstatAt(path_, b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
            held_ = true;
            break;
        }
        ::close(fd_);
        fd_ = -1;
    }
    FitToMaster();
    return true;
}

bool SetLock::TryTake() { return Attempt(false); }

void SetLock::Take() { Attempt(true); }

}  // namespace velk
