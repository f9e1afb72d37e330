#include "common/ActingUser.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/HeldFolder.h"

namespace fs = std::filesystem;

namespace velk {

namespace {

// The identity of this thread only: glibc's own calls would change every thread of the
// program (a window's, a worker's reading subjects), the system calls change the caller.
thread_local bool tActing = false;
thread_local uid_t tActingUid = 0;
thread_local const std::string* tWay = nullptr;

long SetFsUid(uid_t uid) { return ::syscall(SYS_setfsuid, uid); }
long SetFsGid(gid_t gid) { return ::syscall(SYS_setfsgid, gid); }
long SetThreadGroups(const std::vector<gid_t>& groups) {
    return ::syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data());
}

// The groups of uid by the user database; its primary group first. False when it has no entry.
bool LookUpGroups(uid_t uid, gid_t& primary, std::vector<gid_t>& groups) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {}, *found = nullptr;
    while (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found) return false;
    primary = pw.pw_gid;
    int n = 32;
    for (int tries = 0; tries < 8; ++tries) {
        groups.resize(static_cast<size_t>(n));
        int got = n;
        if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &got) >= 0) {
            groups.resize(static_cast<size_t>(got));
            return true;
        }
        n = got > n ? got : n * 2;
    }
    groups.assign(1, primary);
    return true;
}

std::string NameOf(uid_t uid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {}, *found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return "uid " + std::to_string(uid);
    return std::string(pw.pw_name) + " (uid " + std::to_string(uid) + ")";
}

// The process's own identity, as it was before any step took another.
struct ProcessIdentity {
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
const ProcessIdentity& Process() {
    static const ProcessIdentity identity = [] {
        ProcessIdentity p;
        p.gid = ::getegid();
        const int n = ::getgroups(0, nullptr);
        p.groups.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0 && ::getgroups(n, p.groups.data()) != n) p.groups.clear();
        return p;
    }();
    return identity;
}

std::mutex gNoticesMutex;
std::vector<std::string> gNotices;
std::set<uid_t> gNoticed;

void NoticeOnce(uid_t user, const std::string& way) {
    std::lock_guard<std::mutex> lock(gNoticesMutex);
    if (!gNoticed.insert(user).second) return;
    gNotices.push_back("VELK, run by root, could not act as " + NameOf(user) + ", whose folder is on the way to " +
                       EscapeForMessage(way) + " (the system refuses root a change of identity here): it acts as "
                       "root there, and the files it makes are root's.");
}

}  // namespace

namespace files_internal {

// The same, remembered for the last user this thread asked for: a run reads many files of one
// folder, each asking.
bool GroupsOf(uid_t uid, gid_t& primary, std::vector<gid_t>& groups) {
    thread_local bool asked = false, known = false;
    thread_local uid_t lastUid = 0;
    thread_local gid_t lastPrimary = 0;
    thread_local std::vector<gid_t> lastGroups;
    if (!asked || lastUid != uid) {
        lastGroups.clear();
        known = LookUpGroups(uid, lastPrimary, lastGroups);
        lastUid = uid;
        asked = true;
    }
    if (!known) return false;
    primary = lastPrimary;
    groups = lastGroups;
    return true;
}

}  // namespace files_internal

uid_t ActingUid() { return tActing ? tActingUid : ::geteuid(); }

ActAs::ActAs(uid_t user, const std::string& way) {
    if (::geteuid() != 0 || (tActing ? tActingUid == user : user == 0)) return;
    (void)Process();  // known before the first change
    gid_t primary = 0;
    std::vector<gid_t> groups;
    struct stat st {};
    // One without an account is in no group but the one of the way's step of theirs.
    if (!files_internal::GroupsOf(user, primary, groups)) {
        primary = ::stat(way.empty() ? "." : way.c_str(), &st) == 0 && st.st_uid == user ? st.st_gid : static_cast<gid_t>(-1);
        groups.clear();
        if (primary != static_cast<gid_t>(-1)) groups.push_back(primary);
        else primary = 65534;
    }
    wasActing_ = tActing;
    uid_ = static_cast<uid_t>(SetFsUid(static_cast<uid_t>(-1)));
    gid_ = static_cast<gid_t>(SetFsGid(static_cast<gid_t>(-1)));
    const int n = ::getgroups(0, nullptr);
    groups_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0 && ::getgroups(n, groups_.data()) != n) return;
    if (SetThreadGroups(groups) != 0) {
        NoticeOnce(user, way);
        return;
    }
    SetFsGid(primary);
    SetFsUid(user);
    // The call answers with the identity before it: asking again tells whether it held.
    if (static_cast<uid_t>(SetFsUid(static_cast<uid_t>(-1))) != user) {
        SetFsUid(uid_);
        SetFsGid(gid_);
        SetThreadGroups(groups_);
        NoticeOnce(user, way);
        return;
    }
    way_ = way;
    switched_ = true;
    wasWay_ = tWay;
    tActing = user != 0;
    tActingUid = user;
    tWay = &way_;
}

ActAs::~ActAs() {
    if (!switched_) return;
    SetFsUid(uid_);
    SetFsGid(gid_);
    SetThreadGroups(groups_);
    tActing = wasActing_;
    tActingUid = uid_;
    tWay = wasWay_;
}

ActAsFolderOwner::ActAsFolderOwner(const std::string& folder) : as_(ArrangerOf(folder), folder) {}

void StartAsProcess() {
    tActing = false;
    tWay = nullptr;
    if (::geteuid() != 0) return;
    const ProcessIdentity& p = Process();
    SetThreadGroups(p.groups);
    SetFsGid(p.gid);
    SetFsUid(::geteuid());
}

std::string ActingNote() {
    if (!tActing) return "";
    return "  VELK, run by root, acts here as " + NameOf(tActingUid) + ", whose folder is on the way to " +
           EscapeForMessage(tWay ? *tWay : std::string()) + ".";
}

std::vector<std::string> TakeIdentityNotices() {
    std::lock_guard<std::mutex> lock(gNoticesMutex);
    std::vector<std::string> notices;
    notices.swap(gNotices);
    return notices;
}

namespace {

// The folder's access ACL, as the system stores it: a version, then entries of a tag, the rights
// and an id (little-endian). Empty when it has none.
std::string AccessAcl(int dirFd) {
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string acl(4096, '\0');
    const ssize_t n = ::fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
    ::close(fd);
    acl.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return acl;
}

// Whether a user with these groups may add and remove entries of the folder (write and search
// it), as the kernel decides: the owner's rights, a named user's, the groups', then others',
// the ACL's mask limiting all but the owner's and others'.
bool MayWriteFolder(uid_t user, const std::vector<gid_t>& groups, const struct stat& dir, const std::string& acl) {
    constexpr unsigned kWant = 3;  // write and search
    auto member = [&](gid_t g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
    if (acl.size() < 4 + 8 || (acl.size() - 4) % 8 != 0) {
        const unsigned rights = dir.st_uid == user ? (dir.st_mode >> 6) & 7 : member(dir.st_gid) ? (dir.st_mode >> 3) & 7 : dir.st_mode & 7;
        return (rights & kWant) == kWant;
    }
    struct Entry {
        unsigned tag, rights;
        uint32_t id;
    };
    std::vector<Entry> entries;
    unsigned mask = 7;
    for (size_t at = 4; at + 8 <= acl.size(); at += 8) {
        auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(acl[at + k])); };
        const Entry e{byte(0) | byte(1) << 8, byte(2) | byte(3) << 8, byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24};
        if (e.tag == 0x10) mask = e.rights;
        entries.push_back(e);
    }
    if (dir.st_uid == user) return (((dir.st_mode >> 6) & 7) & kWant) == kWant;
    for (const Entry& e : entries)
        if (e.tag == 0x02 && e.id == user) return ((e.rights & mask) & kWant) == kWant;
    bool matched = false;
    for (const Entry& e : entries) {
        const bool mine = (e.tag == 0x04 && member(dir.st_gid)) || (e.tag == 0x08 && member(e.id));
        if (!mine) continue;
        matched = true;
        if (((e.rights & mask) & kWant) == kWant) return true;
    }
    if (matched) return false;
    for (const Entry& e : entries)
        if (e.tag == 0x20) return (e.rights & kWant) == kWant;
    return false;
}

}  // namespace

bool WriterMayChangeEntry(const struct stat& written, int dirFd, const struct stat* victim) {
    const uid_t writer = written.st_uid;
    if (writer == ActingUid() || writer == 0) return true;
    struct stat dir {};
    if (::fstat(dirFd, &dir) != 0) return false;
    // A writer the user database does not know is a member of the group of the file they left,
    // and of the folder's group when it is a shared one (their file there shows they could write
    // it), never of the folder owner's own private group.
    gid_t primary = written.st_gid;
    std::vector<gid_t> groups;
    if (!files_internal::GroupsOf(writer, primary, groups)) {
        gid_t ownersPrimary = 0;
        std::vector<gid_t> ownersGroups;
        const bool ownersOwn = files_internal::GroupsOf(dir.st_uid, ownersPrimary, ownersGroups)
                                   ? ownersPrimary == dir.st_gid
                                   : dir.st_gid == dir.st_uid;
        primary = written.st_gid;
        groups.assign(1, written.st_gid);
        if (!ownersOwn) groups.push_back(dir.st_gid);
    }
    if (std::find(groups.begin(), groups.end(), primary) == groups.end()) groups.push_back(primary);
    if (!MayWriteFolder(writer, groups, dir, AccessAcl(dirFd))) return false;
    return !((dir.st_mode & S_ISVTX) && victim && victim->st_uid != writer && dir.st_uid != writer);
}

bool MayChangeEntry(int dirFd, const std::string& name) {
    struct stat st {}, dir {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(dirFd, &dir) != 0) return true;
    const uid_t me = ActingUid();
    // Root as itself passes the sticky bit; as a folder's owner it has the owner's rights only.
    if ((me == 0 && !tActing) || !(dir.st_mode & S_ISVTX)) return true;
    return st.st_uid == me || dir.st_uid == me;
}

bool MayChangeEntry(const std::string& path) {
    try {
        const HeldName at = Locate(path, "Cannot reach", path);
        return MayChangeEntry(at.dir->Fd(), at.name);
    } catch (const FileError&) {
        return true;  // nothing there to keep
    }
}

std::string StickyBitRefusal(int dirFd, const std::string& name, const char* action) {
    struct stat st {};
    const std::string uid =
        ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? std::to_string(st.st_uid) : std::string("?");
    return "another user's file (uid " + uid + "), and the folder's sticky bit lets only its owner " + action + " it.";
}

std::string StickyBitRefusal(const std::string& path, const char* action) {
    try {
        const HeldName at = Locate(path, "Cannot reach", path);
        return StickyBitRefusal(at.dir->Fd(), at.name, action);
    } catch (const FileError&) {
        return StickyBitRefusal(-1, "", action);
    }
}

void ShareWithFolderGroup(int fd, int dirFd) {
    struct stat dir {}, st {};
    if (::fstat(dirFd, &dir) != 0 || !(dir.st_mode & S_ISGID)) return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const mode_t mode = st.st_mode & 07777;
    const mode_t shared = mode | ((mode & (S_IRUSR | S_IWUSR)) >> 3);
    if (shared != mode) (void)!::fchmod(fd, shared);
}

void ShareWithFolderGroup(int fd, const std::string& folder) {
    // A folder that cannot be reached has no group to share with.
    if (const HeldFolderPtr held = HeldOrNone(folder)) ShareWithFolderGroup(fd, held->Fd());
}

}  // namespace velk
