#include "common/OwnFiles.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FilesInternal.h"
#include "common/Folders.h"
#include "common/ReplacementFile.h"

namespace fs = std::filesystem;

namespace velk {

using namespace files_internal;

namespace files_internal {

std::string HiddenStem(const std::string& target) {
    std::string name = FileName(target);
    if (name.size() > 200) name.resize(200);
    return name + ".";
}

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

}  // namespace files_internal

namespace {

// Removes a temporary file whose writer is gone (nobody holds its lock).
void RemoveIfUnheld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (HoldsLockOf(fd, path)) ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

bool IsOwnHiddenName(std::string_view name, std::string_view suffix) {
    constexpr size_t kTag = 12;
    // "." & at least one byte of the target's name & "." & the tag & the suffix.
    if (name.size() < 3 + kTag + suffix.size() || name[0] != '.' || !name.ends_with(suffix)) return false;
    const size_t tag = name.size() - suffix.size() - kTag;
    if (name[tag - 1] != '.') return false;
    for (size_t i = tag; i < tag + kTag; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return true;
}

bool IsTemporaryName(const std::string& name) { return IsOwnHiddenName(name, kTempSuffix); }

bool BeginsWithHead(int fd, std::string_view head) {
    std::string begin(head.size(), '\0');
    const ssize_t n = ::pread(fd, begin.data(), begin.size(), 0);
    return n == static_cast<ssize_t>(head.size()) && begin == head;
}

HiddenFileOwner OwnerOfHiddenFile(const std::string& path, std::initializer_list<std::string_view> heads) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return HiddenFileOwner::Nobody;
    if (!S_ISREG(st.st_mode)) return HiddenFileOwner::User;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return HiddenFileOwner::Program;
    bool ours = false;
    for (std::string_view head : heads) ours = ours || BeginsWithHead(fd, head);
    ::close(fd);
    return ours ? HiddenFileOwner::Program : HiddenFileOwner::User;
}

bool IsOwnLockFile(int fd) {
    struct stat st {};
    return BeginsWithHead(fd, kLockHead) || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0);
}

FileError UsersFileInTheWay(const std::string& path) {
    // The hidden files of a set are named "." & its first file's name & a suffix of their own.
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    const std::string first = dot != std::string::npos && dot > 1 ? name.substr(1, dot - 1) : name;
    const std::string suffix = dot != std::string::npos ? name.substr(dot) : std::string();
    const char* what = suffix == kRecordSuffix    ? "its record of the files it placed"
                       : suffix == kJournalSuffix ? "the journal of its writes"
                                                  : "a file of its own";
    const bool earlier = FileExists(JoinPath(ParentOf(path), first));
    return FileError(0, EscapeForMessage(path) + " stands where VELK keeps " + what + " for " + EscapeForMessage(first) +
                            ", but it is not a file VELK wrote.  It is left as it is, and " + EscapeForMessage(first) +
                            " is not written" + (earlier ? ": the earlier one stays as it was" : "") +
                            ".  Move or rename the file, then write it again.");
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

namespace files_internal {

nlink_t OwnKeepingNames(const std::string& path, const struct stat& st) {
    const std::string head = "." + HiddenStem(path);
    const std::string folder = ParentOf(path);
    nlink_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, head.size(), head) != 0 || !IsOwnHiddenName(name, kBackupSuffix)) continue;
        struct stat b {};
        if (::lstat(it->path().c_str(), &b) == 0 && b.st_ino == st.st_ino && b.st_dev == st.st_dev) ++count;
    }
    return count;
}

// The program's own is replaced whatever its write bit, as far as the folder allows; the
// user's is in the way and stays as it is.
void CheckOwnFile(const std::string& path, std::string_view head) {
    if (OwnerOfHiddenFile(path, {head}) == HiddenFileOwner::User) throw UsersFileInTheWay(path);
}

}  // namespace files_internal

}  // namespace velk
