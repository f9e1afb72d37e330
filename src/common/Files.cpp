#include "common/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/FileError.h"

namespace fs = std::filesystem;

namespace velk {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    // A folder not made yet: the two spellings, with "." and ".." and doubled separators taken
    // out and the links of the part that exists followed, name the same place.
    std::error_code ea, eb;
    std::string na = fs::weakly_canonical(a, ea).string(), nb = fs::weakly_canonical(b, eb).string();
    for (std::string* n : {&na, &nb})
        while (n->size() > 1 && n->back() == '/') n->pop_back();
    return !ea && !eb && !na.empty() && na == nb;
}

static std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

FileError UnreachableFolder(const std::string& action, const std::string& path) {
    // The nearest part of the path that exists tells a missing folder from a file in the way.
    fs::path at = fs::path(path).parent_path();
    std::error_code ec;
    while (!at.empty() && at.has_parent_path() && at != at.parent_path() && !fs::exists(at, ec)) at = at.parent_path();
    if (!at.empty() && fs::exists(at, ec) && !fs::is_directory(at, ec))
        return FileError(0, action + " " + EscapeForMessage(path) + ": " + EscapeForMessage(at.string()) +
                                " is a file where a folder is needed.");
    return FileError::PathNotFound(path);
}

FileError OpenFailure(const std::string& what, const std::string& path, int err) {
    if (err == ENOENT || err == ENOTDIR) {
        const std::string folder = ParentOf(path);
        if (folder.empty() || FolderExists(folder)) return FileError(0, what + " " + EscapeForMessage(path) + " is missing.");
        return UnreachableFolder(what, path);
    }
    return FileError(0, what + " " + EscapeForMessage(path) + " cannot be opened: " + std::strerror(err));
}

namespace {

// What a file that is not a plain file is, in a message.
std::string NotPlain(mode_t mode, const char* kind) {
    const char* what = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISLNK(mode)                  ? "a symbolic link"
                                                        : nullptr;
    if (what == nullptr) return std::string("this is not a plain file, so not ") + kind;
    return std::string("this is ") + what + ", not " + kind;
}

}  // namespace

FileToRead::FileToRead(const std::string& path, std::uintmax_t limit, const char* kind, const Options& options)
    : limit_(limit), label_(options.label.empty() ? path : options.label), kind_(kind) {
    // What the path names is looked at first, so that a device is not even opened; the
    // descriptor is looked at again below, as the name may change meanwhile.
    struct stat st {};
    const int named = options.followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (named == 0 && !S_ISREG(st.st_mode)) throw FileError::BadFormat(label_, NotPlain(st.st_mode, kind));
    // Not blocking: a pipe put in the file's place must not hang the reader before it is refused.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW);
    fd_ = ::open(path.c_str(), flags);
    if (fd_ < 0) {
        if (errno == ELOOP && !options.followLinks) throw FileError::BadFormat(label_, NotPlain(S_IFLNK, kind));
        throw OpenFailure(options.opening, path, errno);
    }
    Check();
}

FileToRead::FileToRead(Adopt, int fd, const std::string& path, std::uintmax_t limit, const char* kind,
                       const Options& options)
    : fd_(fd), limit_(limit), label_(options.label.empty() ? path : options.label), kind_(kind) {
    Check();
}

void FileToRead::Check() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw FileError(0, "Cannot read " + EscapeForMessage(label_) + ": " + std::strerror(err));
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (!S_ISREG(st.st_mode) || size > limit_) {
        ::close(fd_);
        fd_ = -1;
        if (!S_ISREG(st.st_mode)) throw FileError::BadFormat(label_, NotPlain(st.st_mode, kind_));
        throw FileError::TooLarge(label_, size, kind_, limit_);
    }
    size_ = size;
}

std::optional<FileToRead> FileToRead::OpenIfThere(const std::string& path, std::uintmax_t limit, const char* kind,
                                                  const Options& options) {
    struct stat st {};
    const int named = options.followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (named != 0 && errno == ENOENT) return std::nullopt;
    if (named == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW);
    if (named == 0 && !S_ISREG(st.st_mode)) return FileToRead(path, limit, kind, options);  // refused, named
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0 && (errno == ENOENT || (errno == ELOOP && !options.followLinks))) return std::nullopt;
    if (fd < 0) throw OpenFailure(options.opening, path, errno);
    return FileToRead(Adopt{}, fd, path, limit, kind, options);
}

FileToRead::FileToRead(FileToRead&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      limit_(other.limit_),
      got_(other.got_),
      label_(std::move(other.label_)),
      kind_(other.kind_) {}

FileToRead& FileToRead::operator=(FileToRead&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        limit_ = other.limit_;
        got_ = other.got_;
        label_ = std::move(other.label_);
        kind_ = other.kind_;
    }
    return *this;
}

FileToRead::~FileToRead() {
    if (fd_ >= 0) ::close(fd_);
}

size_t FileToRead::Read(char* into, size_t n) {
    size_t done = 0;
    while (done < n) {
        // One byte beyond the limit is asked for, to tell a file that grew past it.
        const std::uintmax_t room = limit_ + 1 - std::min(got_, limit_ + 1);
        const size_t ask = static_cast<size_t>(std::min<std::uintmax_t>(n - done, room));
        if (ask == 0) break;
        const ssize_t r = ::read(fd_, into + done, ask);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0)
            throw FileError(0, "Cannot read " + EscapeForMessage(label_) + ": " + std::strerror(errno));
        if (r == 0) break;
        done += static_cast<size_t>(r);
        got_ += static_cast<std::uintmax_t>(r);
    }
    if (got_ > limit_) throw FileError::TooLarge(label_, 0, kind_, limit_);
    return done;
}

size_t FileToRead::ReadRest(std::string& buffer) {
    // One byte beyond the size sees the end at once.
    const std::uintmax_t left = size_ > got_ ? size_ - got_ : 0;
    if (buffer.size() < left + 1) buffer.resize(static_cast<size_t>(left + 1));
    size_t got = 0;
    for (;;) {
        if (got == buffer.size())
            buffer.resize(static_cast<size_t>(std::min<std::uintmax_t>(2 * buffer.size(), limit_ + 2)));
        const size_t n = Read(buffer.data() + got, buffer.size() - got);
        got += n;
        if (got < buffer.size()) return got;
    }
}

std::string FileToRead::ReadRest() {
    std::string content;
    content.resize(ReadRest(content));
    return content;
}

void CheckSettingsFile(const std::string& path) {
    FileToRead::Options options;
    options.opening = "The settings file";
    FileToRead::OpenIfThere(path, kMaxSettingsFileBytes, "a settings file", options);
}

std::string ReadWholeFile(const std::string& path, std::uintmax_t limit, const char* kind) {
    return FileToRead(path, limit, kind).ReadRest();
}

void CopyFileInBlocks(const std::string& from, const std::string& to, std::uintmax_t limit, const char* kind) {
    FileToRead in(from, limit, kind);
    ReplacementFile out(to);
    std::string block(size_t(1) << 20, '\0');
    for (;;) {
        const size_t n = in.Read(block.data(), block.size());
        if (n < block.size()) {  // the end of the file
            block.resize(n);
            if (n > 0) out.Write(block);
            break;
        }
        out.Write(block);
    }
    out.Commit();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    ReplacementFile f(path);
    f.Write(content);
    f.Commit();
}

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kBackupSuffix = ".old";
constexpr const char* kJournalSuffix = ".set";
constexpr const char* kJournalHead = "VELK file set 1";
constexpr const char* kJournalDone = "done";

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// The start of the hidden names of one target: a file name holds 255 bytes at most, so a
// long target's name is cut.
std::string HiddenStem(const std::string& target) {
    std::string name = FileName(target);
    if (name.size() > 200) name.resize(200);
    return name + ".";
}

// A name no other writer of this folder uses at the same time: the process, a counter and
// random bits; O_EXCL settles the rest.
std::string HiddenName(const std::string& target, const char* suffix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long seed = [] {
        std::random_device rd;
        return (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    }();
    const unsigned long long n =
        seed ^ (static_cast<unsigned long long>(::getpid()) << 20) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    char tag[24];
    std::snprintf(tag, sizeof tag, "%012llx", n & 0xFFFFFFFFFFFFull);
    return "." + HiddenStem(target) + tag + suffix;
}

std::string Why(int err) { return std::strerror(err); }

std::function<int(FileStep, const std::string&)>& StepHook() {
    static std::function<int(FileStep, const std::string&)> hook;
    return hook;
}

int HookSays(FileStep step, const std::string& path) {
    const auto& hook = StepHook();
    return hook ? hook(step, path) : 0;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The file a path names once symbolic links are followed (a link to a link too).
std::string FollowLinks(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

// Removes a temporary file whose writer is gone (nobody holds its lock).
void RemoveIfUnheld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (HoldsLockOf(fd, path)) ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
    const size_t n = std::strlen(kTempSuffix);
    return name.size() > n + 1 && name[0] == '.' && name.compare(name.size() - n, n, kTempSuffix) == 0;
}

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

bool HoldsLockOf(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && a.st_nlink > 0 && ::lstat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& namePrefix) {
    const std::string head = "." + namePrefix;
    std::vector<std::string> stale;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, head.size(), head) == 0 && IsTemporaryName(name)) stale.push_back(JoinPath(folder, name));
    }
    for (const std::string& path : stale) RemoveIfUnheld(path);
}

namespace {

// Names that a set being put in place gives the file for a moment (the name that keeps the
// earlier file), in the file's folder: no other names of the user's.
nlink_t OwnKeepingNames(const std::string& path, const struct stat& st) {
    const std::string head = "." + HiddenStem(path);
    const size_t n = std::strlen(kBackupSuffix);
    const std::string folder = ParentOf(path);
    nlink_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= head.size() + n || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - n, n, kBackupSuffix) != 0)
            continue;
        struct stat b {};
        if (::lstat(it->path().c_str(), &b) == 0 && b.st_ino == st.st_ino && b.st_dev == st.st_dev) ++count;
    }
    return count;
}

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

// The program's own hidden files beside a master (its lock, its record, its journal) take
// the master's permissions, so that whoever may write the master may open and replace them:
// its read and write bits, its owner and group where the system allows.
void LikeMaster(int fd, uid_t uid, gid_t gid, mode_t mode) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    // Its owner too where the system allows it (root), else its group where the writer is a
    // member; otherwise the file stays the writer's, readable and writable as the master is.
    if ((now.st_uid != uid || now.st_gid != gid) && ::fchown(fd, uid, gid) != 0 && now.st_gid != gid)
        (void)!::fchown(fd, static_cast<uid_t>(-1), gid);
    (void)!::fchmod(fd, mode & 0666);
}

// The same from the master open on masterFd.
void LikeMasterOpen(int fd, int masterFd) {
    struct stat m {};
    if (::fstat(masterFd, &m) == 0) LikeMaster(fd, m.st_uid, m.st_gid, m.st_mode);
}

// The same from the master at its path (links followed); nothing when it is not there.
void LikeMaster(int fd, const std::string& master) {
    struct stat m {};
    if (::stat(master.c_str(), &m) == 0 && S_ISREG(m.st_mode)) LikeMaster(fd, m.st_uid, m.st_gid, m.st_mode);
}

// The rule for a hidden file of the program's own beside a master (head: how its contents
// begin): a plain file there is replaced whatever its write bit, as far as the folder allows;
// one that is readable and does not begin with head is a user's, under the rule of
// CheckReplaceable. A link or anything else there is not replaced.
void CheckOwnFile(const std::string& path, std::string_view head) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode)) throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": " + NotPlain(st.st_mode, "a file"));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;  // unreadable: made by another user, as only the program makes it
    std::string begin(head.size(), '\0');
    const ssize_t n = ::pread(fd, begin.data(), begin.size(), 0);
    ::close(fd);
    if (n != static_cast<ssize_t>(head.size()) || begin != head) CheckReplaceable(path, path);
}

}  // namespace

void CheckReplaceable(const std::string& path, const std::string& shownAs) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    auto refuse = [&](const std::string& why) { throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + why); };
    // A rename would put the new file in place of a pipe or a device (as root, even /dev/zero).
    if (!S_ISREG(st.st_mode)) refuse(NotPlain(st.st_mode, "a file"));
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) refuse(Why(errno));
    if ((st.st_mode & 0222) == 0) refuse(Why(EACCES));
    if (st.st_nlink > 1 && st.st_nlink - OwnKeepingNames(path, st) > 1)
        refuse("the file has other names (hard links), which would keep the old contents.");
}

void KeepAttributes(const std::string& from, int fd, const std::string& shownAs) {
    struct stat st {}, now {};
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    auto fail = [&](const std::string& why) { throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + why); };
    // The owner first: a change of owner clears the set-id bits, which the mode puts back.
    if (::fstat(fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0 && now.st_gid != st.st_gid) {
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not a member of that group: the file stays ours, as any file we create.
        }
    }
    std::string names;
    if (!ReadAttributeBytes(names, [&](char* b, size_t n) { return ::listxattr(from.c_str(), b, n); })) {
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
        if (!ReadAttributeBytes(value, [&](char* v, size_t n) { return ::getxattr(from.c_str(), name.c_str(), v, n); })) {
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

ReplacementFile::ReplacementFile(const std::string& path, const char* ownHead, int masterFd)
    : path_(path), real_(ownHead ? path : FollowLinks(path)), ownHead_(ownHead), masterFd_(masterFd) {
    const std::string parent = ParentOf(real_);
    if (!parent.empty() && !FolderExists(parent)) {
        if (real_ != path) throw LinkIntoMissingFolder(path, real_);
        throw UnreachableFolder("Cannot write", path);
    }
    CheckFile();
    RemoveStaleTemporaries(parent, HiddenStem(real_));
    for (int attempt = 0;; ++attempt) {
        temp_ = JoinPath(parent, HiddenName(real_, kTempSuffix));
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // Held from the start, so that nobody takes it for the leftover of a killed copy.
            if (HoldsLockOf(fd_, temp_)) return;
            ::close(fd_);
            fd_ = -1;
            if (attempt < 100) continue;
            temp_.clear();
            throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": its temporary file was taken away");
        }
        const int err = errno;
        if (err == EEXIST && attempt < 100) continue;
        temp_.clear();
        throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": " + Why(err));
    }
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::CheckFile() {
    if (ownHead_)
        CheckOwnFile(real_, ownHead_);
    else
        CheckReplaceable(real_, path_);
}

void ReplacementFile::Discard() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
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
    if (fd_ < 0) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": the file was given up after a failure");
    // Checked again at the last moment; a refusal keeps the new file for another try.
    CheckFile();
    if (!ownHead_) {
        KeepAttributes(real_, fd_, path_);
    } else if (masterFd_ >= 0) {
        LikeMasterOpen(fd_, masterFd_);
    }
    if (const int err = HookSays(FileStep::Flush, path_)) Fail(Why(err));
    if (::fsync(fd_) != 0) Fail(Why(errno));
}

void ReplacementFile::Commit() {
    Flush();
    // A failed rename keeps the whole file (and its lock) beside the target, so that Commit
    // can be tried again.
    int err = HookSays(FileStep::Place, path_);
    if (!err && ::rename(temp_.c_str(), real_.c_str()) != 0) err = errno;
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

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder (EINVAL); only a failing disk is reported.
    if (rc != 0 && err == EIO) throw FileError(0, "Cannot write the folder " + EscapeForMessage(folder) + ": " + Why(err));
}

std::vector<std::string> ListByPrefix(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return names;
    // The name is looked at in place: a data folder can hold tens of thousands of files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string& full = it->path().native();
        const size_t slash = full.find_last_of('/');
        const std::string_view name = std::string_view(full).substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.size() < prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Why folder (a part of path) could not be made: 76 only when a folder above it is missing.
FileError FolderNotCreated(const std::string& path, const std::string& folder, const std::error_code& ec) {
    std::error_code ignored;
    if (fs::exists(folder, ignored) && !fs::is_directory(folder, ignored))
        return FileError(0, "Cannot create the folder " + EscapeForMessage(path) + ": " + EscapeForMessage(folder) +
                                " is a file where a folder is needed.");
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return UnreachableFolder("Cannot create the folder", folder);
    return FileError(0, "Cannot create the folder " + EscapeForMessage(folder) + ": " +
                            (ec ? ec.message() : std::string("unknown failure")));
}
}  // namespace

void MakeFolder(const std::string& path) {
    if (FolderExists(path)) return;
    std::error_code ec;
    if (!FolderExists(ParentOf(path))) throw UnreachableFolder("Cannot create the folder", path);
    fs::create_directory(path, ec);
    if (ec) throw FolderNotCreated(path, path, ec);
    // The new folder's entry reaches the disk before any file is put into it.
    SyncFolder(ParentOf(path));
}

void MakeDirectories(const std::string& path) {
    // Prefixes: the root, then each folder in turn, the whole path last.
    fs::path p(path);
    std::vector<fs::path> prefixes;
    fs::path acc;
    for (const auto& part : p) {
        if (part.empty()) continue;
        acc /= part;
        if (prefixes.empty() || acc != prefixes.back()) prefixes.push_back(acc);
    }
    if (prefixes.size() > 15) throw FileError(0, "Path has too many folders: " + EscapeForMessage(path));
    int deepest = -1;
    for (int i = static_cast<int>(prefixes.size()) - 1; i >= 0; --i) {
        if (FolderExists(prefixes[i].string())) { deepest = i; break; }
    }
    int first = deepest < 0 ? 1 : deepest + 1;  // the root is never created
    for (size_t i = first; i < prefixes.size(); ++i) {
        std::error_code ec;
        fs::create_directory(prefixes[i], ec);
        if (ec || !FolderExists(prefixes[i].string())) throw FolderNotCreated(path, prefixes[i].string(), ec);
        SyncFolder(prefixes[i].parent_path().string());
    }
}

namespace {

// Renames from to to unless to exists; 0, or the errno (EEXIST or ENOTEMPTY when to is there).
int RenameWithoutReplacing(const std::string& from, const std::string& to, bool folder) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that rename: a file gets a second name (refused when taken), a
    // folder is renamed only over nothing or an empty folder.
    if (folder) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Removes the private copies of `to` that no running copy holds (left by a killed one).
void RemoveAbandonedCopies(const std::string& to) {
    const std::string parent = ParentOf(to), head = "." + FileName(to) + ".", tail = "part~";
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(parent.empty() ? "." : parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            found.push_back(JoinPath(parent, name));
    }
    for (const std::string& path : found) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (HoldsLockOf(fd, path)) fs::remove_all(path, ec);
        ::close(fd);
    }
}

}  // namespace

bool CopyFolderOnce(const std::string& from, const std::string& to,
                    const std::function<void(const std::string&)>& fill) {
    if (FolderExists(to)) return false;
    if (!from.empty() && !FolderExists(from)) throw FileError::PathNotFound(from);
    if (!FolderExists(ParentOf(to))) throw UnreachableFolder("Cannot copy " + EscapeForMessage(from) + " to", to);
    RemoveAbandonedCopies(to);
    // A private name, locked while the copy is made: another copy making the same folder at the
    // same time has its own, and no one takes it for the leftover of a killed copy.
    std::string part;
    int fd = -1;
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        if (!part.empty()) fs::remove_all(part, ignored);
        if (fd >= 0) ::close(fd);
        throw FileError(0, "Cannot copy " + (from.empty() ? std::string("a new folder") : EscapeForMessage(from)) + " to " +
                                EscapeForMessage(to) + ": " + why);
    };
    for (int attempt = 0; fd < 0; ++attempt) {
        part = JoinPath(ParentOf(to), HiddenName(to, ".part~"));
        if (::mkdir(part.c_str(), 0777) != 0) {
            const int err = errno;
            part.clear();
            if (err == EEXIST && attempt < 100) continue;
            fail(Why(err));
        }
        fd = ::open(part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && HoldsLockOf(fd, part)) break;
        // Taken away between its making and its lock: another name.
        if (fd >= 0) ::close(fd);
        fd = -1;
        part.clear();
        if (attempt >= 100) fail("its private copy was taken away");
    }
    std::error_code ec;
    if (!from.empty()) fs::copy(from, part, fs::copy_options::recursive, ec);
    if (ec) fail(ec.message());
    if (fill) {
        try {
            fill(part);
        } catch (const FileError& e) {
            fail(e.Description());
        }
    }
    // Writable by its owner, and whole on disk before it has the name readers look for.
    std::vector<std::string> flush{part};
    for (fs::recursive_directory_iterator it(part, ec), end; !ec && it != end; it.increment(ec)) {
        fs::perms add = fs::perms::owner_read | fs::perms::owner_write;
        if (it->is_directory()) add |= fs::perms::owner_exec;
        fs::permissions(it->path(), add, fs::perm_options::add, ec);
        flush.push_back(it->path().string());
    }
    if (ec) fail(ec.message());
    for (const std::string& path : flush) {
        const int f = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (f < 0 || ::fsync(f) != 0) {
            const int err = errno;
            if (f >= 0) ::close(f);
            fail(Why(err));
        }
        ::close(f);
    }
    const int err = RenameWithoutReplacing(part, to, true);
    if (err == EEXIST || err == ENOTEMPTY) {
        // Another copy put its whole copy there first: that one is used, this one goes.
        fs::remove_all(part, ec);
        ::close(fd);
        return false;
    }
    if (err) fail(Why(err));
    ::close(fd);
    SyncFolder(ParentOf(to));
    return true;
}

bool WriteNewFile(const std::string& path, const std::string& content) {
    if (FileExists(path)) return false;
    ReplacementFile file(path);
    file.Write(content);
    file.Flush();
    const int err = RenameWithoutReplacing(file.TemporaryPath(), path, false);
    if (err == EEXIST) return false;  // the destructor removes the temporary file
    if (err) throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": " + Why(err));
    file.temp_.clear();
    SyncFolder(ParentOf(path));
    return true;
}

void DeleteFile(const std::string& path) {
    std::error_code ec;
    if (!fs::remove(path, ec)) {
        if (ec) throw FileError(0, "Cannot delete " + EscapeForMessage(path) + ": " + ec.message());
        throw OpenFailure("The file", path, ENOENT);
    }
}

bool IsSafeFileNamePart(const std::string& text) {
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

// The journal of a set: NUL-ended fields, the head, then for each new file "R", whether it
// replaced one ("1"/"0"), its path, its temporary file, the file that keeps the one it
// replaced and what the new file is (device, inode, size and time of last change: a file
// still the one the step placed has all four); for each stale file "D", its path and the
// file that keeps it; "done" once every new file is in place. Paths in the journal's folder
// are written as bare names. Journals of the first layout carry no identities.
namespace {

constexpr const char* kJournalHeadV2 = "VELK file set 2";
constexpr const char* kRecordSuffix = ".placed";
constexpr const char* kRecordHead = "VELK placed files 1";
constexpr const char* kLockSuffix = ".lock";

struct FileIdentity {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long sec = 0, nsec = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

// The identity of the file at path itself (a link is not followed); false when none is there.
bool IdentityAt(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    id = IdentityOf(st);
    return true;
}

std::string IdentityField(const FileIdentity& id) {
    return std::to_string(id.dev) + ":" + std::to_string(id.ino) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.sec) + ":" + std::to_string(id.nsec);
}

bool ParseIdentity(const std::string& field, FileIdentity& id) {
    unsigned long long v[5] = {};
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t end = i < 4 ? field.find(':', at) : field.size();
        if (end == std::string::npos || end == at || end - at > 20) return false;
        unsigned long long n = 0;
        for (size_t k = at; k < end; ++k) {
            if (field[k] < '0' || field[k] > '9') return false;
            const unsigned long long d = static_cast<unsigned long long>(field[k] - '0');
            if (n > (~0ull - d) / 10) return false;
            n = n * 10 + d;
        }
        v[i] = n;
        at = end + 1;
    }
    id = {v[0], v[1], v[2], static_cast<long long>(v[3]), static_cast<long long>(v[4])};
    return true;
}

std::string SetFilePath(const std::string& first, const char* suffix) {
    return JoinPath(ParentOf(first), "." + FileName(first) + suffix);
}

std::string JournalField(const std::string& folder, const std::string& path) {
    if (ParentOf(path) == folder) return FileName(path);
    std::error_code ec;
    return fs::absolute(path, ec).string();
}

void SyncFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& p : paths) {
        const std::string f = ParentOf(p);
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    }
    for (const std::string& f : folders) SyncFolder(f);
}

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> f;
    for (size_t a = 0, b; (b = text.find('\0', a)) != std::string::npos; a = b + 1) f.push_back(text.substr(a, b - a));
    return f;
}

struct JournalEntry {
    bool replace = false, had = false;
    bool known = false;  // placed holds what the step put at target
    FileIdentity placed;
    std::string target, temp, backup;
};

// The entries of a journal, each path checked: the files of a set are named in the journal's
// folder, and the hidden files that stand in for one sit beside the file it names (a
// symbolic link followed).
std::vector<JournalEntry> ParseJournal(const std::string& journal, const std::string& text, bool& done) {
    const std::string folder = ParentOf(journal);
    const std::vector<std::string> f = SplitFields(text);
    auto bad = [&](const std::string& why) { return FileError::BadFormat(journal, why); };
    if (f.empty() || (f[0] != kJournalHead && f[0] != kJournalHeadV2))
        throw bad("it is not the journal of a set of files");
    const bool identities = f[0] == kJournalHeadV2;
    auto target = [&](const std::string& field) {
        if (!IsSafeFileNamePart(field)) throw bad("it names a file outside its folder");
        return FollowLinks(JoinPath(folder, field));
    };
    auto hidden = [&](const std::string& real, const std::string& field, const char* suffix) {
        const std::string p = field.find('/') == std::string::npos ? JoinPath(folder, field) : field;
        const std::string name = FileName(p);
        const size_t n = std::strlen(suffix);
        if (ParentOf(p) != ParentOf(real) || name.size() <= n + 1 || name[0] != '.' ||
            name.compare(name.size() - n, n, suffix) != 0)
            throw bad("a file it names is not one of its own");
        return p;
    };
    const size_t rFields = identities ? 6 : 5;
    std::vector<JournalEntry> entries;
    done = false;
    for (size_t i = 1; i < f.size();) {
        JournalEntry e;
        if (f[i] == "R" && i + rFields - 1 < f.size()) {
            e.replace = true;
            e.had = f[i + 1] == "1";
            e.target = target(f[i + 2]);
            e.temp = hidden(e.target, f[i + 3], kTempSuffix);
            e.backup = hidden(e.target, f[i + 4], kBackupSuffix);
            if (identities && !(e.known = ParseIdentity(f[i + 5], e.placed))) throw bad("an entry is damaged");
            i += rFields;
        } else if (f[i] == "D" && i + 2 < f.size()) {
            e.target = target(f[i + 1]);
            e.backup = hidden(e.target, f[i + 2], kBackupSuffix);
            i += 3;
        } else if (f[i] == kJournalDone && i + 1 == f.size()) {
            done = true;
            break;
        } else {
            throw bad("an entry is cut short or unknown");
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

struct PlacedEntry {
    std::string name;
    FileIdentity id;
};

// The record of what a set's last finished step placed: the head, then a name and an
// identity per file.
std::vector<PlacedEntry> ParsePlacedRecord(const std::string& record, const std::string& text) {
    const std::vector<std::string> f = SplitFields(text);
    if (f.empty() || f[0] != kRecordHead || f.size() % 2 != 1)
        throw FileError::BadFormat(record, "it is not the record of a set of files");
    std::vector<PlacedEntry> entries;
    for (size_t i = 1; i + 1 < f.size(); i += 2) {
        PlacedEntry e{f[i], {}};
        if (!IsSafeFileNamePart(e.name) || !ParseIdentity(f[i + 1], e.id))
            throw FileError::BadFormat(record, "an entry is damaged");
        entries.push_back(std::move(e));
    }
    return entries;
}

// A set's record as PlacedBySet reads it; "" when it is not there.
constexpr std::uintmax_t kMaxRecordBytes = std::uintmax_t(1) << 20;
std::string ReadPlacedRecord(const std::string& record) {
    FileToRead::Options options;
    options.followLinks = false;
    std::optional<FileToRead> file = FileToRead::OpenIfThere(record, kMaxRecordBytes, "the record of a set of files", options);
    return file ? file->ReadRest() : std::string();
}

[[noreturn]] void CannotPutBack(const std::string& path, int err) {
    throw FileError(0, "Cannot put back " + EscapeForMessage(path) + " as it was before an interrupted write: " + Why(err));
}

// Finishes (every new file was in place) or undoes (otherwise) the step a journal records,
// then removes the journal. A journal that a running step holds is left alone, unless wait.
constexpr const char* kJournalKind = "the journal of a set of files";

// The journal's file, when it is still there (not a link: the program makes none).
std::optional<FileToRead> OpenJournal(const std::string& journal) {
    FileToRead::Options options;
    options.followLinks = false;
    return FileToRead::OpenIfThere(journal, kMaxJournalBytes, kJournalKind, options);
}

// Undoing touches only files that are still what the step left; the notes name the others.
std::vector<std::string> RecoverJournal(const std::string& journal, bool wait) {
    std::vector<std::string> notes;
    std::optional<FileToRead> file = OpenJournal(journal);
    if (!file) return notes;
    const int fd = file->Fd();
    if (wait) ::flock(fd, LOCK_EX);
    if (!HoldsLockOf(fd, journal)) return notes;
    const std::string text = file->ReadRest();
    bool done = false;
    const std::vector<JournalEntry> entries = ParseJournal(journal, text, done);
    std::vector<std::string> touched{journal};
    for (const JournalEntry& e : entries) touched.push_back(e.target);
    if (done) {
        // The new set is whole: only what kept the earlier one is left to go. Where that
        // cannot be done (a read-only folder) the set is read as it is.
        bool removed = false;
        for (const JournalEntry& e : entries)
            if (Exists(e.backup) && ::unlink(e.backup.c_str()) == 0) removed = true;
        if (::unlink(journal.c_str()) == 0) removed = true;
        if (removed) {
            try {
                SyncFolders(touched);
            } catch (const FileError&) {
                // The set is whole either way; a later step flushes the folder again.
            }
        }
        return notes;
    }
    auto leave = [&](const std::string& path, const std::string& kept) {
        std::string n = EscapeForMessage(path) + " was left as it is: it is not the file that an interrupted write put there";
        if (!kept.empty()) n += "; the file it would have put back is kept as " + EscapeForMessage(kept);
        notes.push_back(n + ".");
    };
    for (const JournalEntry& e : entries) {
        FileIdentity now;
        const bool there = IdentityAt(e.target, now);
        const bool ours = there && e.known && now == e.placed;
        if (e.replace && !e.had) {
            if (ours) {
                if (::unlink(e.target.c_str()) != 0 && errno != ENOENT) CannotPutBack(e.target, errno);
            } else if (there) {
                leave(e.target, "");
            }
            continue;
        }
        FileIdentity kept;
        if (!IdentityAt(e.backup, kept)) continue;  // never kept aside: the file was not touched
        if (there && now.dev == kept.dev && now.ino == kept.ino) {
            ::unlink(e.backup.c_str());  // a second name of the file in place
        } else if (!there || ours) {
            if (::rename(e.backup.c_str(), e.target.c_str()) != 0) CannotPutBack(e.target, errno);
        } else {
            leave(e.target, e.backup);
        }
    }
    for (const JournalEntry& e : entries)
        if (e.replace) ::unlink(e.temp.c_str());
    SyncFolders(touched);
    if (::unlink(journal.c_str()) != 0) throw FileError(0, "Cannot remove " + EscapeForMessage(journal) + ": " + Why(errno));
    SyncFolder(ParentOf(journal));
    return notes;
}

}  // namespace

std::string ReadFileSetJournal(const std::string& journal) {
    std::optional<FileToRead> file = OpenJournal(journal);
    return file ? file->ReadRest() : std::string();
}

size_t CheckFileSetJournal(const std::string& journal, const std::string& text) {
    bool done = false;
    return ParseJournal(journal, text, done).size();
}

size_t CheckFileSetRecord(const std::string& record, const std::string& text) {
    return ParsePlacedRecord(record, text).size();
}

std::vector<std::string> RecoverFileSets(const std::string& folder) {
    std::vector<std::string> journals;
    const size_t n = std::strlen(kJournalSuffix);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > n + 1 && name[0] == '.' && name.compare(name.size() - n, n, kJournalSuffix) == 0)
            journals.push_back(JoinPath(folder, name));
    }
    std::vector<std::string> notes;
    for (const std::string& j : journals)
        for (std::string& note : RecoverJournal(j, false)) notes.push_back(std::move(note));
    // The journals' own temporary files ("." and the journal's hidden name).
    RemoveStaleTemporaries(folder, ".");
    return notes;
}

bool PlacedBySet(const std::string& firstPath, const std::string& path) {
    const std::string record = SetFilePath(firstPath, kRecordSuffix);
    std::vector<PlacedEntry> entries;
    try {
        entries = ParsePlacedRecord(record, ReadPlacedRecord(record));
    } catch (const FileError&) {
        return false;  // a damaged or missing record proves nothing
    }
    FileIdentity now;
    if (!IdentityAt(FollowLinks(path), now)) return false;
    const std::string name = FileName(path);
    for (const PlacedEntry& e : entries)
        if (e.name == name && e.id == now) return true;
    return false;
}

SetLock::SetLock(const std::string& firstPath) : first_(firstPath), path_(SetFilePath(firstPath, kLockSuffix)) {}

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

void SetLock::FitToMaster() const {
    if (fd_ >= 0) LikeMaster(fd_, first_);
}

bool SetLock::Open(bool wait) {
    const std::string folder = ParentOf(first_);
    if (!folder.empty() && !FolderExists(folder)) throw UnreachableFolder("Cannot write", first_);
    for (;;) {
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        // A lock works on a file open for reading: one that the user may not write will do.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            const int refused = errno;
            fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            // None to open and none can be made: the folder's refusal is the reason.
            if (fd < 0 && errno == ENOENT)
                throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": its lock " + EscapeForMessage(path_) + " cannot be made: " + Why(refused));
        }
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": " + EscapeForMessage(path_) + " stands where its lock file should be.");
            }
            fd_ = fd;
            return true;
        }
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
    const std::string folder = ParentOf(first_).empty() ? std::string(".") : ParentOf(first_);
    auto cannot = [&](const std::string& why) {
        throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": its lock " + EscapeForMessage(path_) +
                               " cannot be opened (" + Why(EACCES) + "), and " + why);
    };
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    const int again = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (again >= 0 || errno != EACCES) {
        if (again >= 0) ::close(again);
        return Replaced::Again;
    }
    struct stat old {};
    if (::lstat(path_.c_str(), &old) != 0) return Replaced::Again;
    if (!S_ISREG(old.st_mode))
        throw FileError(0, "Cannot write " + EscapeForMessage(first_) + ": " + EscapeForMessage(path_) + " stands where its lock file should be.");
    const std::optional<bool> held = LockedInTable(old.st_ino);
    if (!held)
        cannot("the system's table of locks (/proc/locks) cannot be read to tell whether a running copy holds it.  "
               "Its owner can remove it.");
    if (*held) return Replaced::Busy;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = JoinPath(folder, HiddenName(path_, kTempSuffix));
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) cannot("no new lock file can be made: " + Why(errno));
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    LikeMaster(fd, first_);
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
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
        if (::fstat(fd_, &a) == 0 && ::lstat(path_.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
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

FileSet::~FileSet() {
    if (journalFd_ >= 0) ::close(journalFd_);
}

void FileSet::Add(ReplacementFile& file) { files_.push_back(&file); }

void FileSet::Remove(const std::string& path) { stale_.push_back(path); }

void FileSet::Commit() {
    if (done_ || files_.empty()) return;
    const std::string first = files_[0]->path_;
    const std::string folder = ParentOf(first);
    // Everything below is decided under the set's lock, after a step a killed copy left has
    // been finished or undone.
    std::unique_ptr<SetLock> own;
    if (!lock_ || !lock_->Held()) {
        own = std::make_unique<SetLock>(first);
        own->Take();
    }
    const std::string journal = SetFilePath(first, kJournalSuffix);
    for (std::string& note : RecoverJournal(journal, true)) notes_.push_back(std::move(note));
    for (ReplacementFile* f : files_) f->Flush();

    // The record of what this step places goes in place with it, last.
    std::string record = std::string(kRecordHead) + '\0';
    std::vector<FileIdentity> placedIds;
    for (ReplacementFile* f : files_) {
        struct stat st {};
        if (::fstat(f->fd_, &st) != 0) throw FileError(0, "Cannot write " + EscapeForMessage(f->path_) + ": " + Why(errno));
        placedIds.push_back(IdentityOf(st));
        record += FileName(f->path_) + '\0' + IdentityField(placedIds.back()) + '\0';
    }
    record_.reset();
    record_.reset(new ReplacementFile(SetFilePath(first, kRecordSuffix), kRecordHead, files_[0]->fd_));
    record_->Write(record);
    record_->Flush();
    {
        struct stat st {};
        if (::fstat(record_->fd_, &st) != 0) throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(errno));
        placedIds.push_back(IdentityOf(st));
    }
    std::vector<ReplacementFile*> members = files_;
    members.push_back(record_.get());

    // Names of the files that keep what the step replaces or removes, and the journal.
    had_.clear();
    backups_.clear();
    staleBackups_.clear();
    staleNow_.clear();
    std::vector<std::string>& stale = staleNow_;
    std::string text = std::string(kJournalHeadV2) + '\0';
    for (size_t i = 0; i < members.size(); ++i) {
        ReplacementFile* f = members[i];
        had_.push_back(FileExists(f->real_));
        backups_.push_back(JoinPath(ParentOf(f->real_), HiddenName(f->real_, kBackupSuffix)));
        if (ParentOf(f->path_) != folder) throw FileError(0, "Cannot write " + EscapeForMessage(f->path_) + ": it is not beside " + EscapeForMessage(first));
        for (const std::string& field : {std::string("R"), std::string(had_.back() ? "1" : "0"),
                                         FileName(f->path_), JournalField(folder, f->temp_),
                                         JournalField(folder, backups_.back()), IdentityField(placedIds[i])})
            text += field + '\0';
    }
    for (const std::string& s : stale_) {
        if (!Exists(s)) continue;
        stale.push_back(s);
        staleBackups_.push_back(JoinPath(ParentOf(s), HiddenName(s, kBackupSuffix)));
        if (ParentOf(s) != folder) throw FileError(0, "Cannot remove " + EscapeForMessage(s) + ": it is not beside " + EscapeForMessage(first));
        for (const std::string& field : {std::string("D"), FileName(s), JournalField(folder, staleBackups_.back())})
            text += field + '\0';
    }

    // The journal is in place, flushed and held before anything is touched.
    {
        const std::string temp = JoinPath(folder, HiddenName(journal, kTempSuffix));
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(errno));
        ::flock(fd, LOCK_EX | LOCK_NB);
        // Whoever may write the master may finish or undo the step a kill leaves.
        LikeMasterOpen(fd, files_[0]->fd_);
        int err = WriteAll(fd, text);
        if (!err && ::fsync(fd) != 0) err = errno;
        if (!err && ::rename(temp.c_str(), journal.c_str()) != 0) err = errno;
        if (err) {
            ::unlink(temp.c_str());
            ::close(fd);
            throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(err));
        }
        journalFd_ = fd;
    }
    journal_ = journal;
    SyncFolder(folder);

    size_t placed = 0;
    std::vector<std::string> touched{journal_};
    try {
        for (size_t i = 0; i < members.size(); ++i) {
            ReplacementFile& f = *members[i];
            touched.push_back(f.real_);
            if (!had_[i]) continue;
            int err = HookSays(FileStep::Keep, f.path_);
            if (!err && ::link(f.real_.c_str(), backups_[i].c_str()) != 0) {
                err = errno;
                // Without hard links the file itself moves aside.
                if (err != EEXIST && err != ENOSPC && err != EIO && ::rename(f.real_.c_str(), backups_[i].c_str()) == 0)
                    err = 0;
            }
            if (err) throw FileError(0, "Cannot write " + EscapeForMessage(f.path_) + ": " + Why(err));
        }
        for (size_t j = 0; j < stale.size(); ++j) {
            touched.push_back(stale[j]);
            int err = HookSays(FileStep::Remove, stale[j]);
            if (!err && ::rename(stale[j].c_str(), staleBackups_[j].c_str()) != 0) err = errno;
            if (err) throw FileError(0, "Cannot remove " + EscapeForMessage(stale[j]) + ": " + Why(err));
        }
        SyncFolders(touched);
        for (ReplacementFile* f : members) {
            int err = HookSays(FileStep::Place, f->path_);
            if (!err && ::rename(f->temp_.c_str(), f->real_.c_str()) != 0) err = errno;
            if (err) throw FileError(0, "Cannot write " + EscapeForMessage(f->path_) + ": " + Why(err));
            ++placed;
        }
        SyncFolders(touched);
        const std::string mark = std::string(kJournalDone) + '\0';
        int err = WriteAll(journalFd_, mark);
        if (!err && ::fsync(journalFd_) != 0) err = errno;
        if (err) {
            // The step is undone: the journal must not say otherwise.
            if (::ftruncate(journalFd_, static_cast<off_t>(text.size())) == 0) ::fsync(journalFd_);
            throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(err));
        }
    } catch (const FileError& e) {
        const std::string more = Undo(placed);
        if (more.empty()) throw;
        throw FileError(e.Number(), e.Description() + more);
    }

    // The new set is in place; what kept the earlier one goes. A lock file made before there
    // was a master takes the new master's permissions.
    done_ = true;
    (own ? own.get() : lock_)->FitToMaster();
    for (ReplacementFile* f : members) {
        f->temp_.clear();
        ::close(f->fd_);
        f->fd_ = -1;
    }
    std::string unflushed;
    if (const int err = HookSays(FileStep::Finish, journal_)) unflushed = Why(err);
    for (const std::string& b : backups_) ::unlink(b.c_str());
    for (const std::string& b : staleBackups_) ::unlink(b.c_str());
    if (unflushed.empty()) {
        try {
            SyncFolders(touched);
        } catch (const FileError& e) {
            unflushed = e.Description();
        }
    }
    ::unlink(journal_.c_str());
    ::close(journalFd_);
    journalFd_ = -1;
    if (unflushed.empty()) {
        try {
            SyncFolder(folder);
        } catch (const FileError& e) {
            unflushed = e.Description();
        }
    }
    // Written, and so reported: only the flush to disk is in doubt.
    if (!unflushed.empty())
        throw SetNotFlushed(0, EscapeForMessage(first) + " and the files of its set were written, but the folder " +
                                   EscapeForMessage(folder) + " could not be flushed to disk: " + unflushed);
}

// Puts the earlier set back after a failed step; the new files go back to their temporary
// names, so that Commit can be tried again. Returns "" or what could not be put back (the
// journal then stays for RecoverFileSets).
std::string FileSet::Undo(size_t placed) {
    std::vector<ReplacementFile*> members = files_;
    if (record_) members.push_back(record_.get());
    std::string failure;
    auto note = [&](const std::string& path, int err) {
        if (failure.empty()) failure = "; " + EscapeForMessage(path) + " could not be put back (" + Why(err) + ")";
    };
    for (size_t i = placed; i-- > 0;) {
        ReplacementFile& f = *members[i];
        if (::rename(f.real_.c_str(), f.temp_.c_str()) != 0) note(f.real_, errno);
    }
    for (size_t i = 0; i < members.size() && i < had_.size() && failure.empty(); ++i) {
        if (!had_[i] || !Exists(backups_[i])) continue;
        if (::rename(backups_[i].c_str(), members[i]->real_.c_str()) != 0) note(members[i]->real_, errno);
        ::unlink(backups_[i].c_str());
    }
    for (size_t j = 0; j < staleNow_.size() && failure.empty(); ++j) {
        if (!Exists(staleBackups_[j])) continue;
        if (::rename(staleBackups_[j].c_str(), staleNow_[j].c_str()) != 0) note(staleNow_[j], errno);
    }
    if (failure.empty()) {
        try {
            std::vector<std::string> touched{journal_};
            for (ReplacementFile* f : members) touched.push_back(f->real_);
            for (const std::string& s : staleNow_) touched.push_back(s);
            SyncFolders(touched);
        } catch (const FileError&) {
            // The earlier set is back in the folder; only its flush is in doubt.
        }
        ::unlink(journal_.c_str());
    }
    ::close(journalFd_);
    journalFd_ = -1;
    return failure;
}

}  // namespace velk
