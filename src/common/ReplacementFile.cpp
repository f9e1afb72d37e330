#include "common/ReplacementFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/HeldFolder.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/SetJournal.h"

namespace fs = std::filesystem;

namespace velk {

using namespace files_internal;

void WriteWholeFile(const std::string& path, const std::string& content) {
    ReplacementFile f(path);
    f.Write(content);
    f.Commit();
}

namespace {

std::function<int(FileStep, const std::string&)>& StepHook() {
    static std::function<int(FileStep, const std::string&)> hook;
    return hook;
}

}  // namespace

namespace files_internal {

int HookSays(FileStep step, const std::string& path) {
    const auto& hook = StepHook();
    return hook ? hook(step, path) : 0;
}

}  // namespace files_internal

void SetFileStepHook(std::function<int(FileStep, const std::string&)> hook) { StepHook() = std::move(hook); }

int WriteAll(int fd, std::string_view bytes) {
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

namespace {

// A symbolic link whose file lies in a folder that is not there: the folder is named.
FileError LinkIntoMissingFolder(const std::string& link, const std::string& real) {
    fs::path at = fs::path(real).parent_path(), missing = at;
    std::error_code ec;
    while (!at.empty() && !fs::exists(at, ec)) {
        missing = at;
        if (at == at.parent_path()) break;
        at = at.parent_path();
    }
    const std::string head = "Cannot write " + EscapeForMessage(link) + ": it is a link to " +
                             EscapeForMessage(fs::path(real).lexically_normal().string());
    if (!at.empty() && fs::exists(at, ec) && !fs::is_directory(at, ec))
        return FileError(0, head + ", and " + EscapeForMessage(at.lexically_normal().string()) +
                                " is a file where a folder is needed.");
    return FileError(0, head + ", and the folder " + EscapeForMessage(missing.lexically_normal().string()) + " is missing.");
}

// The names (NUL-separated) or the value of extended attributes, as get gives them; false
// with errno set on a failure.
template <class Get>
bool ReadAttributeBytes(std::string& out, Get get) {
    for (int tries = 0; tries < 8; ++tries) {
        ssize_t n = get(nullptr, 0);
        if (n < 0) return false;
        out.resize(static_cast<size_t>(n) + 1);
        n = get(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;  // else it grew meanwhile
    }
    return false;
}

constexpr const char* kAclAttribute = "system.posix_acl_access";

}  // namespace

namespace files_internal {

void LikeMaster(int fd, uid_t uid, gid_t gid, mode_t mode) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    // Its owner too where the system allows it (root), else its group where the writer is a
    // member; otherwise the file stays the writer's, readable and writable as the master is.
    if ((now.st_uid != uid || now.st_gid != gid) && ::fchown(fd, uid, gid) != 0 && now.st_gid != gid)
        (void)!::fchown(fd, static_cast<uid_t>(-1), gid);
    (void)!::fchmod(fd, mode & 0666);
}

void LikeMasterOpen(int fd, int masterFd) {
    struct stat m {};
    if (::fstat(masterFd, &m) == 0) LikeMaster(fd, m.st_uid, m.st_gid, m.st_mode);
}

void LikeMaster(int fd, const std::string& master) {
    struct stat m {};
    if (StatAt(master, m) == 0 && S_ISREG(m.st_mode)) LikeMaster(fd, m.st_uid, m.st_gid, m.st_mode);
}

}  // namespace files_internal

namespace {

// CheckReplaceable; without writeBit, for a file of the program's own, whose write bits do not
// count.
void CheckReplaceableFile(const std::string& path, const std::string& shownAs, bool writeBit, bool throughLink = false) {
    struct stat st {};
    if (StatAt(path, st) != 0 || S_ISDIR(st.st_mode)) return;
    auto refuse = [&](const std::string& why) { throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + why); };
    // Through a link, the file that may not be written is not the one the user named.
    const std::string via = throughLink ? " (" + EscapeForMessage(shownAs) + " is a link to " + EscapeForMessage(path) + ")" : "";
    // A rename would put the new file in place of a pipe or a device (as root, even /dev/zero).
    if (!S_ISREG(st.st_mode)) refuse(NotPlain(st.st_mode, "a file"));
    if (writeBit && AccessAt(path, W_OK) != 0 && errno != ENOENT) refuse(Why(errno) + via);
    if (writeBit && (st.st_mode & 0222) == 0) refuse(Why(EACCES) + via);
    // The kernel would refuse the rename only once the earlier files are kept aside.
    if (!MayChangeEntry(path))
        refuse("it is " + StickyBitRefusal(path, "replace") + via);
    if (st.st_nlink > 1 && st.st_nlink - OwnKeepingNames(path, st) > 1)
        refuse("the file has other names (hard links), which would keep the old contents.");
}

bool IsPlainFile(const std::string& path) {
    struct stat st {};
    return StatAt(path, st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void CheckReplaceable(const std::string& path, const std::string& shownAs) { CheckReplaceableFile(path, shownAs, true); }

void KeepAttributes(const std::string& from, int fd, const std::string& shownAs) {
    struct stat st {}, now {};
    if (StatAt(from, st) != 0 || !S_ISREG(st.st_mode)) return;
    auto fail = [&](const std::string& why) { throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + why); };
    // The owner first: a change of owner clears the set-id bits, which the mode puts back.
    if (::fstat(fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0 && now.st_gid != st.st_gid) {
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not a member of that group: the file stays ours, as any file we create.
        }
    }
    // Read through the file itself where it can be opened; a file that cannot be read (write
    // only) by its name.
    const int source = OpenAt(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{source};
    std::string names;
    if (!ReadAttributeBytes(names, [&](char* b, size_t n) {
            return source >= 0 ? ::flistxattr(source, b, n) : ::listxattr(from.c_str(), b, n);
        })) {
        if (errno != ENOTSUP) fail("its extended attributes cannot be read: " + Why(errno));
        names.clear();
    }
    bool hadAcl = false;
    for (size_t a = 0; a < names.size();) {
        size_t b = names.find('\0', a);
        if (b == std::string::npos) b = names.size();
        const std::string name = names.substr(a, b - a);
        a = b + 1;
        if (name.empty()) continue;
        const bool acl = name.compare(0, 18, "system.posix_acl_") == 0;
        hadAcl = hadAcl || name == kAclAttribute;
        // The user's ACLs and attributes must come along; the system's own (security labels
        // and the like) where the system lets a program set them.
        const bool mustKeep = acl || name.compare(0, 5, "user.") == 0;
        const std::string what = acl ? std::string("ACL") : "extended attribute " + name;
        std::string value;
        if (!ReadAttributeBytes(value, [&](char* v, size_t n) {
                return source >= 0 ? ::fgetxattr(source, name.c_str(), v, n) : ::getxattr(from.c_str(), name.c_str(), v, n);
            })) {
            if (errno != ENODATA && mustKeep) fail("its " + what + " cannot be read: " + Why(errno));
            continue;
        }
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && mustKeep)
            fail("its " + what + " cannot be kept: " + Why(errno));
    }
    // A folder's default ACL gives every new file one; the file replaced had none.
    if (!hadAcl) ::fremovexattr(fd, kAclAttribute);
    ::fchmod(fd, st.st_mode & 07777);
}

ReplacementFile::ReplacementFile(const std::string& path) : ReplacementFile(path, nullptr, -1) {}

ReplacementFile::ReplacementFile(const std::string& path, const std::string& masterPath)
    : ReplacementFile(path, nullptr, -1, masterPath) {}

ReplacementFile::ReplacementFile(const std::string& path, const char* ownHead, int masterFd, const std::string& master)
    : path_(path), ownHead_(ownHead), masterFd_(masterFd), master_(master) {
    // The way to its folder is taken once, and every step acts as the user who arranged it.
    hold_ = std::make_unique<FolderHold>(ParentOf(path), "Cannot write", path);
    arranger_ = hold_->Folder()->Arranger();
    way_ = ParentOf(path);
    ActAs as(arranger_, way_);
    std::string foreign;
    real_ = ownHead ? path : FollowOwnLinks(path, &foreign);
    if (!foreign.empty()) throw ForeignLink(path, foreign);
    const std::string parent = ParentOf(real_);
    if (parent != ParentOf(path)) {
        if (!parent.empty() && !FolderExists(parent)) throw LinkIntoMissingFolder(path, real_);
        realHold_ = std::make_unique<FolderHold>(parent, "Cannot write", path);
    }
    CheckFile();
    RemoveStaleTemporaries(parent, HiddenStem(real_));
    for (int attempt = 0;; ++attempt) {
        temp_ = JoinPath(parent, HiddenName(real_, kTempSuffix));
        fd_ = OpenAt(temp_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // Held from the start, so that nobody takes it for the leftover of a killed copy.
            if (HoldsLockOf(fd_, temp_)) {
                LikeItsTarget();
                return;
            }
            ::close(fd_);
            fd_ = -1;
            if (attempt < 100) continue;
            temp_.clear();
            throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": its temporary file was taken away");
        }
        const int err = errno;
        if (err == EEXIST && attempt < 100) continue;
        temp_.clear();
        // Through a link, the folder that refuses is not the one the user named.
        if (real_ != path)
            throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": it is a link to " + EscapeForMessage(real_) +
                                   ", and its folder " + EscapeForMessage(parent) + " cannot be written: " + Why(err));
        throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": " + Why(err));
    }
}

ReplacementFile::~ReplacementFile() { Discard(); }

std::unique_ptr<ReplacementFile> ReplacementFile::OwnFileBeside(const std::string& path, const char* head,
                                                                const ReplacementFile& master) {
    return std::unique_ptr<ReplacementFile>(new ReplacementFile(path, head, master.fd_));
}

struct stat ReplacementFile::Status() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": " + Why(fd_ < 0 ? EBADF : errno));
    return st;
}

int ReplacementFile::Place() {
    ActAs as(arranger_, way_);
    return RenameAt(temp_, real_) == 0 ? 0 : errno;
}

int ReplacementFile::TakeBack() {
    ActAs as(arranger_, way_);
    return RenameAt(real_, temp_) == 0 ? 0 : errno;
}

void ReplacementFile::Placed() {
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void ReplacementFile::CheckFile() {
    if (ownHead_) {
        CheckOwnFile(real_, ownHead_);
        return;
    }
    CheckReplaceableFile(real_, path_, !FollowsMaster() || !PlacedBySet(master_, path_), real_ != path_);
}

// A file of a master's set follows the master once there is one; the first set's files are
// made as any new file is.
bool ReplacementFile::FollowsMaster() const { return !master_.empty() && IsPlainFile(master_); }

// The owner, group and permissions it will have once whole, from the start: a copy killed while
// writing leaves a file that whoever may write the target can open, find unheld and take away
// (root's, or another member's under a strict umask, could be opened by nobody else).
void ReplacementFile::LikeItsTarget() {
    if (ownHead_) {
        if (masterFd_ >= 0) LikeMasterOpen(fd_, masterFd_);
        ShareWithFolderGroup(fd_, ParentOf(real_));
        return;
    }
    struct stat st {};
    if (StatAt((FollowsMaster() ? master_ : real_), st) == 0 && S_ISREG(st.st_mode))
        LikeMaster(fd_, st.st_uid, st.st_gid, st.st_mode);
    else
        ShareWithFolderGroup(fd_, ParentOf(real_));
}

void ReplacementFile::Discard() {
    ActAs as(arranger_, way_);
    if (!temp_.empty()) UnlinkAt(temp_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    temp_.clear();
}

void ReplacementFile::Fail(const std::string& why) {
    Discard();
    throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": " + why);
}

void ReplacementFile::Write(const std::string& bytes) {
    if (fd_ < 0) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": the file was given up after a failure");
    if (const int err = WriteAll(fd_, bytes)) Fail(Why(err));
}

void ReplacementFile::AppendLine(std::string_view text) {
    if (fd_ < 0) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": the file was given up after a failure");
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    const off_t before = ::lseek(fd_, 0, SEEK_CUR);
    const char* at = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, left);
        if (n > 0) {
            at += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : ENOSPC;
        // Take back the part of the line that reached the file, so that a retry writes it once.
        if (before < 0 || ::ftruncate(fd_, before) != 0 || ::lseek(fd_, before, SEEK_SET) != before)
            Fail(Why(err));
        throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": " + Why(err));
    }
}

void ReplacementFile::WriteLine(const std::string& text) {
    Write(text);
    Write("\r\n");
}

void ReplacementFile::Flush() {
    ActAs as(arranger_, way_);
    if (fd_ < 0) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": the file was given up after a failure");
    // Checked again at the last moment; a refusal keeps the new file for another try.
    CheckFile();
    if (!ownHead_) {
        KeepAttributes(FollowsMaster() ? master_ : real_, fd_, path_);
    } else if (masterFd_ >= 0) {
        LikeMasterOpen(fd_, masterFd_);
        ShareWithFolderGroup(fd_, ParentOf(real_));
    }
    if (const int err = HookSays(FileStep::Flush, path_)) Fail(Why(err));
    if (::fsync(fd_) != 0) Fail(Why(errno));
}

void ReplacementFile::Commit() {
    ActAs as(arranger_, way_);
    Flush();
    // A failed rename keeps the whole file (and its lock) beside the target, so that Commit
    // can be tried again.
    int err = HookSays(FileStep::Place, path_);
    if (!err && RenameAt(temp_, real_) != 0) err = errno;
    if (err) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": " + Why(err));
    temp_.clear();
    ::close(fd_);
    fd_ = -1;
    // The file is in place: a failed flush must not read as a file that was not written.
    const std::string folder = ParentOf(real_);
    std::string unflushed;
    if (const int hooked = HookSays(FileStep::FolderFlush, path_)) unflushed = Why(hooked);
    try {
        if (unflushed.empty()) SyncFolder(folder);
    } catch (const FileError& e) {
        unflushed = e.Description();
    }
    if (!unflushed.empty())
        throw FileError(0, EscapeForMessage(path_) + " was written, but the folder " + EscapeForMessage(folder) +
                               " could not be flushed to disk: " + unflushed);
}

}  // namespace velk
