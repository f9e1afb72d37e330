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

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "common/HeldFolder.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"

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
    const int fd = OpenAt(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (HoldsLockOf(fd, path)) UnlinkAt(path);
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

namespace {

// The first file of the set whose hidden file ("." & its name & a suffix of its own) path is.
std::string SetFirstOf(const std::string& path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    return JoinPath(ParentOf(path), dot != std::string::npos && dot > 1 ? name.substr(1, dot - 1) : name);
}

// A plain file with no names but its own and those a set being put in place gives it.
bool OneName(const std::string& path, const struct stat& st) {
    return st.st_nlink <= 1 || st.st_nlink - OwnKeepingNames(path, st) <= 1;
}

}  // namespace

bool TrustedOwner(uid_t owner, const std::string& first) {
    if (owner == ActingUid()) return true;
    if (first.empty()) return false;
    struct stat st {};
    if (LstatAt(first, st) != 0) return false;
    if (S_ISLNK(st.st_mode) && (st.st_uid != ActingUid() || StatAt(first, st) != 0)) return false;
    return S_ISREG(st.st_mode) && st.st_uid == owner;
}

bool TrustedWriter(const struct stat& st, const std::string& path, const std::string& first) {
    if (TrustedOwner(st.st_uid, first)) return true;
    // A member who may write the folder could have made it there themselves.
    const HeldFolderPtr folder = HeldOrNone(ParentOf(path));
    return folder && WriterMayChangeEntry(st, folder->Fd(), nullptr);
}

HiddenFileOwner OwnerOfHiddenFile(const std::string& path, std::initializer_list<std::string_view> heads) {
    struct stat st {};
    if (LstatAt(path, st) != 0) return HiddenFileOwner::Nobody;
    if (!S_ISREG(st.st_mode) || !TrustedWriter(st, path, SetFirstOf(path)) || !OneName(path, st))
        return HiddenFileOwner::User;
    const int fd = OpenAt(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // What it holds cannot be told: the user's own, made unreadable (a set restored from an
    // archive), is taken as the program's, as it always was; another's stays in the way.
    if (fd < 0) return st.st_uid == ActingUid() ? HiddenFileOwner::Program : HiddenFileOwner::User;
    bool ours = false;
    for (std::string_view head : heads) ours = ours || BeginsWithHead(fd, head);
    ::close(fd);
    return ours ? HiddenFileOwner::Program : HiddenFileOwner::User;
}

bool IsOwnLockFile(int fd, const std::string& first) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (first.empty() ? st.st_uid != ActingUid() : !TrustedWriter(st, SetFilePath(first, kLockSuffix), first)) return false;
    return st.st_size == 0 || BeginsWithHead(fd, kLockHead);
}

std::string WhoseFile(uid_t owner) {
    return owner == ActingUid() ? std::string() : " (another user's, uid " + std::to_string(owner) + ")";
}

FileError UsersFileInTheWay(const std::string& path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    const std::string first = FileName(SetFirstOf(path));
    const std::string suffix = dot != std::string::npos ? name.substr(dot) : std::string();
    const char* what = suffix == kRecordSuffix    ? "its record of the files it placed"
                       : suffix == kJournalSuffix ? "the journal of its writes"
                                                  : "a file of its own";
    struct stat st {};
    std::string whose = ", but it is not a file VELK wrote";
    if (LstatAt(path, st) == 0) {
        const std::string other = st.st_uid != ActingUid() ? "another user's (uid " + std::to_string(st.st_uid) + ")" : "";
        const int fd = S_ISREG(st.st_mode) ? OpenAt(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) : -1;
        if (fd >= 0) ::close(fd);
        if (S_ISREG(st.st_mode) && fd < 0)
            whose = ", but it " + (other.empty() ? std::string() : "is " + other + " and ") +
                    "cannot be read, so VELK cannot tell it wrote it";
        else if (!other.empty())
            whose += std::string(S_ISLNK(st.st_mode) ? " (a link of " : " (a file of ") + other + ")";
    }
    const bool earlier = FileExists(JoinPath(ParentOf(path), first));
    return FileError(0, EscapeForMessage(path) + " stands where VELK keeps " + what + " for " + EscapeForMessage(first) +
                            whose + ".  It is left as it is, and " +
                            EscapeForMessage(first) + " is not written" +
                            (earlier ? ": the earlier one stays as it was" : "") +
                            ".  Move or rename the file, then write it again.");
}

bool HoldsLockOf(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && a.st_nlink > 0 && LstatAt(path, b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& namePrefix) {
    const std::string head = "." + namePrefix;
    std::vector<std::string> stale;
    for (const std::string& name : NamesIn(folder))
        if (name.compare(0, head.size(), head) == 0 && IsTemporaryName(name)) stale.push_back(JoinPath(folder, name));
    for (const std::string& path : stale) RemoveIfUnheld(path);
}

void RemoveStaleKeepingNames(const std::string& folder, const std::string& namePrefix) {
    const std::string head = "." + namePrefix;
    const std::string_view journal(kJournalSuffix);
    std::vector<std::string> kept;
    bool journals = false;
    // Listed first, then the journals looked for: a step that kept a name listed here and is
    // still under way has its journal until that name is gone.
    // The set's hidden files (its record) are kept under "." & their own hidden name.
    const std::string hiddenHead = "." + head;
    for (const std::string& name : NamesIn(folder))
        if ((name.compare(0, head.size(), head) == 0 || name.compare(0, hiddenHead.size(), hiddenHead) == 0) &&
            IsOwnHiddenName(name, kBackupSuffix))
            kept.push_back(name);
    if (kept.empty()) return;
    for (const std::string& name : NamesIn(folder))
        journals = journals || (name.size() > journal.size() + 1 && name[0] == '.' && name.ends_with(journal));
    if (journals) return;
    for (const std::string& name : kept) {
        struct stat a {};
        const std::string path = JoinPath(folder, name);
        if (LstatAt(path, a) == 0 && S_ISREG(a.st_mode) && MayChangeEntry(path)) UnlinkAt(path);
    }
}

namespace files_internal {

nlink_t OwnKeepingNames(const std::string& path, const struct stat& st) {
    const std::string head = "." + HiddenStem(path);
    const std::string folder = ParentOf(path);
    nlink_t count = 0;
    for (const std::string& name : NamesIn(folder)) {
        if (name.compare(0, head.size(), head) != 0 || !IsOwnHiddenName(name, kBackupSuffix)) continue;
        struct stat b {};
        if (LstatAt(JoinPath(folder, name), b) == 0 && b.st_ino == st.st_ino && b.st_dev == st.st_dev) ++count;
    }
    return count;
}

// The program's own is replaced whatever its write bit, as far as the folder allows; the
// user's is in the way and stays as it is.
void CheckOwnFile(const std::string& path, std::string_view head) {
    const HiddenFileOwner owner = OwnerOfHiddenFile(path, {head});
    if (owner == HiddenFileOwner::User) throw UsersFileInTheWay(path);
    if (owner == HiddenFileOwner::Program && !MayChangeEntry(path))
        throw FileError(0, "Cannot write " + EscapeForMessage(SetFirstOf(path)) + ": " + EscapeForMessage(path) + " is " +
                               StickyBitRefusal(path, "replace"));
}

}  // namespace files_internal

}  // namespace velk
