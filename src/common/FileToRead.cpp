#include "common/FileToRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "common/HeldFolder.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"

namespace velk {

using namespace files_internal;

namespace files_internal {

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

}  // namespace files_internal

namespace {

// What a reader opens for path: its file through the acting user's own links, never through
// another's, which could lead the reader to a file its maker cannot read.
std::string OwnLinksOf(const std::string& path, const std::string& label) {
    std::string foreign;
    const std::string real = FollowOwnLinks(path, &foreign);
    if (foreign.empty()) return real;
    throw FileError(0, "Cannot read " + EscapeForMessage(label) + ": " + ForeignLinkWhy(foreign));
}

// The folder of path, held for the read; a folder of the way that is missing is said as a
// missing file's folder is.
std::unique_ptr<FolderHold> HoldFor(const std::string& path, const std::string& label, const std::string& opening) {
    try {
        return std::make_unique<FolderHold>(ParentOf(path), "Cannot read", label);
    } catch (const FolderWayError& e) {
        if (e.Err() == ENOENT || e.Err() == ENOTDIR) throw OpenFailure(opening, path, ENOENT);
        throw;
    }
}

// The folder of the file a link of the user's leads to, held for the read when it is not the
// link's own.
std::unique_ptr<FolderHold> Beyond(const std::string& path, const std::string& real, const std::string& label) {
    if (ParentOf(real) == ParentOf(path)) return nullptr;
    return std::make_unique<FolderHold>(ParentOf(real), "Cannot read", label);
}

}  // namespace

FileToRead::FileToRead(const std::string& path, std::uintmax_t limit, const char* kind, const Options& options)
    : limit_(limit), label_(options.label.empty() ? path : options.label), kind_(kind) {
    // The way to its folder is taken once (or is the run's), and the read acts as the user who
    // arranged it. What the path names is looked at first, so that a device is not even opened;
    // the descriptor is looked at again below, as the name may change meanwhile.
    const std::unique_ptr<FolderHold> hold = HoldFor(path, label_, options.opening);
    ActAs as(hold->Folder()->Arranger(), ParentOf(path));
    const std::string real = options.followLinks ? OwnLinksOf(path, label_) : path;
    const std::unique_ptr<FolderHold> far = Beyond(path, real, label_);
    struct stat st {};
    const int named = options.followLinks ? StatAt(real, st) : LstatAt(path, st);
    if (named == 0 && !S_ISREG(st.st_mode)) throw FileError::BadFormat(label_, NotPlain(st.st_mode, kind));
    // Not blocking: a pipe put in the file's place must not hang the reader before it is refused.
    fd_ = OpenAt(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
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
    const std::string label = options.label.empty() ? path : options.label;
    std::optional<FolderHold> hold;
    try {
        hold.emplace(ParentOf(path), "Cannot read", label);
    } catch (const FolderWayError& e) {
        if (e.Err() == ENOENT) return std::nullopt;
        if (e.Err() == ENOTDIR) throw OpenFailure(options.opening, path, ENOTDIR);
        throw;
    }
    ActAs as(hold->Folder()->Arranger(), ParentOf(path));
    const std::string real = options.followLinks ? OwnLinksOf(path, label) : path;
    const std::unique_ptr<FolderHold> far = Beyond(path, real, label);
    struct stat st {};
    const int named = options.followLinks ? StatAt(real, st) : LstatAt(path, st);
    if (named != 0 && errno == ENOENT) return std::nullopt;
    if (named == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
    if (named == 0 && !S_ISREG(st.st_mode)) return FileToRead(path, limit, kind, options);  // refused, named
    const int fd = OpenAt(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP)) return std::nullopt;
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

}  // namespace velk
