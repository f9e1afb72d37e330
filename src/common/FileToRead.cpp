#include "common/FileToRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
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

}  // namespace

FileToRead::FileToRead(const std::string& path, std::uintmax_t limit, const char* kind, const Options& options)
    : limit_(limit), label_(options.label.empty() ? path : options.label), kind_(kind) {
    // What the path names is looked at first, so that a device is not even opened; the
    // descriptor is looked at again below, as the name may change meanwhile.
    ActAsFolderOwner as(ParentOf(path));
    const std::string real = options.followLinks ? OwnLinksOf(path, label_) : path;
    struct stat st {};
    const int named = options.followLinks ? ::stat(real.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (named == 0 && !S_ISREG(st.st_mode)) throw FileError::BadFormat(label_, NotPlain(st.st_mode, kind));
    // Not blocking: a pipe put in the file's place must not hang the reader before it is refused.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW);
    fd_ = ::open(real.c_str(), flags);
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
    ActAsFolderOwner as(ParentOf(path));
    const std::string real =
        options.followLinks ? OwnLinksOf(path, options.label.empty() ? path : options.label) : path;
    struct stat st {};
    const int named = options.followLinks ? ::stat(real.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (named != 0 && errno == ENOENT) return std::nullopt;
    if (named == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW);
    if (named == 0 && !S_ISREG(st.st_mode)) return FileToRead(path, limit, kind, options);  // refused, named
    const int fd = ::open(real.c_str(), flags);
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

}  // namespace velk
