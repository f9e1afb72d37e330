#include "common/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include <fcntl.h>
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

static std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

FileError OpenFailure(const std::string& what, const std::string& path, int err) {
    if (err == ENOENT || err == ENOTDIR) {
        const fs::path folder = fs::path(path).parent_path();
        if (folder.empty() || FolderExists(folder.string())) return FileError(0, what + " " + path + " is missing.");
        // The nearest part of the path that exists tells a missing folder from a file in the way.
        fs::path at = folder;
        std::error_code ec;
        while (at.has_parent_path() && at != at.parent_path() && !fs::exists(at, ec)) at = at.parent_path();
        if (fs::exists(at, ec) && !fs::is_directory(at, ec))
            return FileError(0, what + " " + path + " cannot be opened: " + at.string() +
                                    " is a file where a folder is needed.");
        return FileError::PathNotFound(path);
    }
    return FileError(0, what + " " + path + " cannot be opened: " + std::strerror(err));
}

std::string ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        int err = errno;
        if (!FolderExists(ParentOf(path)) || !fs::exists(path)) throw FileError::PathNotFound(path);
        throw FileError(0, "Cannot read " + path + ": " + std::strerror(err));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
    // The size is only a hint: one byte more lets the first read see the end, and a file
    // that grows meanwhile is read on to its end.
    std::error_code ec;
    std::uintmax_t hint = fs::file_size(path, ec);
    size_t want = !ec && hint < (std::uintmax_t(1) << 40) ? static_cast<size_t>(hint) + 1 : size_t(1) << 16;
    std::string content;
    size_t got = 0;
    for (;;) {
        content.resize(got + want);
        size_t n = std::fread(content.data() + got, 1, want, f);
        got += n;
        if (n < want) break;
        want = std::max(got, size_t(1) << 16);
    }
    if (std::ferror(f)) throw FileError(0, "Cannot read " + path);
    content.resize(got);
    return content;
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    ReplacementFile f(path);
    f.Write(content);
    f.Commit();
}

namespace {

constexpr const char* kTempSuffix = ".tmp";

// A name no other writer of this folder uses at the same time: the process, a counter and
// random bits; O_EXCL settles the rest.
std::string TemporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long seed = [] {
        std::random_device rd;
        return (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    }();
    const unsigned long long n =
        seed ^ (static_cast<unsigned long long>(::getpid()) << 20) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    char tag[24];
    std::snprintf(tag, sizeof tag, ".%012llx", n & 0xFFFFFFFFFFFFull);
    // A file name holds 255 bytes at most: a long target's name is cut.
    std::string name = fs::path(target).filename().string();
    if (name.size() > 200) name.resize(200);
    return "." + name + tag + kTempSuffix;
}

std::string Why(int err) { return std::strerror(err); }

}  // namespace

bool IsTemporaryName(const std::string& name) {
    const size_t n = std::strlen(kTempSuffix);
    return name.size() > n + 1 && name[0] == '.' && name.compare(name.size() - n, n, kTempSuffix) == 0;
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
    const std::string parent = ParentOf(path);
    if (!parent.empty() && !FolderExists(parent)) throw FileError::PathNotFound(path);
    for (int attempt = 0;; ++attempt) {
        temp_ = JoinPath(parent, TemporaryName(path));
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        const int err = errno;
        if (err == EEXIST && attempt < 100) continue;
        temp_.clear();
        throw FileError(0, "Cannot write " + path + ": " + Why(err));
    }
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void ReplacementFile::Fail(const std::string& why) {
    Discard();
    throw FileError(0, "Cannot write " + path_ + ": " + why);
}

void ReplacementFile::Write(const std::string& bytes) {
    if (fd_ < 0) throw FileError(0, "Cannot write " + path_ + ": the file was given up after a failure");
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(Why(errno));
        }
        if (n == 0) Fail(Why(ENOSPC));
        at += n;
        left -= static_cast<size_t>(n);
    }
}

void ReplacementFile::AppendLine(std::string_view text) {
    if (fd_ < 0) throw FileError(0, "Cannot write " + path_ + ": the file was given up after a failure");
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
        throw FileError(0, "Cannot write " + path_ + ": " + Why(err));
    }
}

void ReplacementFile::WriteLine(const std::string& text) {
    Write(text);
    Write("\r\n");
}

void ReplacementFile::Commit() {
    if (fd_ >= 0) {
        if (::fsync(fd_) != 0) Fail(Why(errno));
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) Fail(Why(errno));
    } else if (temp_.empty()) {
        throw FileError(0, "Cannot write " + path_ + ": the file was given up after a failure");
    }
    // A failed rename keeps the whole file beside the target, so that Commit can be tried again.
    if (::rename(temp_.c_str(), path_.c_str()) != 0) throw FileError(0, "Cannot write " + path_ + ": " + Why(errno));
    temp_.clear();
    SyncFolder(ParentOf(path_));
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder (EINVAL); only a failing disk is reported.
    if (rc != 0 && err == EIO) throw FileError(0, "Cannot write the folder " + folder + ": " + Why(err));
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

void MakeFolder(const std::string& path) {
    if (FolderExists(path)) return;
    std::error_code ec;
    if (!FolderExists(ParentOf(path))) throw FileError::PathNotFound(path);
    fs::create_directory(path, ec);
    if (ec) throw FileError(0, "Cannot create folder " + path + ": " + ec.message());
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
    if (prefixes.size() > 15) throw FileError(0, "Path has too many folders: " + path);
    int deepest = -1;
    for (int i = static_cast<int>(prefixes.size()) - 1; i >= 0; --i) {
        if (FolderExists(prefixes[i].string())) { deepest = i; break; }
    }
    int first = deepest < 0 ? 1 : deepest + 1;  // the root is never created
    for (size_t i = first; i < prefixes.size(); ++i) {
        std::error_code ec;
        fs::create_directory(prefixes[i], ec);
        if (ec || !FolderExists(prefixes[i].string()))
            throw FileError(kErrPathNotFound, "Path not found: " + prefixes[i].string());
        SyncFolder(prefixes[i].parent_path().string());
    }
}

void CopyFolderOnce(const std::string& from, const std::string& to) {
    if (FolderExists(to)) return;
    if (!FolderExists(from)) throw FileError::PathNotFound(from);
    if (!FolderExists(ParentOf(to))) throw FileError::PathNotFound(to);
    const fs::path part = fs::path(to).parent_path() / ("." + fs::path(to).filename().string() + ".part~");
    std::error_code ec;
    fs::remove_all(part, ec);  // what an earlier broken-off copy left
    fs::copy(from, part, fs::copy_options::recursive, ec);
    if (!ec) {
        for (fs::recursive_directory_iterator it(part, ec), end; !ec && it != end; it.increment(ec)) {
            fs::perms add = fs::perms::owner_read | fs::perms::owner_write;
            if (it->is_directory()) add |= fs::perms::owner_exec;
            fs::permissions(it->path(), add, fs::perm_options::add, ec);
        }
    }
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(part, ignored);
        throw FileError(0, "Cannot copy " + from + " to " + to + ": " + ec.message());
    }
}

void DeleteFile(const std::string& path) {
    std::error_code ec;
    if (!fs::remove(path, ec)) {
        if (ec) throw FileError(0, "Cannot delete " + path + ": " + ec.message());
        throw FileError(kErrPathNotFound, "File not found: " + path);
    }
}

bool IsSafeFileNamePart(const std::string& text) {
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

}  // namespace velk
