#include "common/ActingUser.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace velk {

namespace {

// The identity of this thread only: glibc's own calls would change every thread of the
// program (a window's, a worker's reading subjects), the system calls change the caller.
thread_local bool tActing = false;
thread_local uid_t tActingUid = 0;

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

// Whose the way to folder is: the owner of its last step that is not root's, a folder or a link
// (links followed as the kernel would). A user who owns a step could have put anything beyond
// it, a link to a folder of root's too, so root beyond it can do only what they could. st gets
// that step's status; false when every step is root's.
bool UserOnTheWay(const std::string& folder, struct stat& st) {
    std::error_code ec;
    const fs::path start = fs::absolute(folder.empty() ? "." : folder, ec);
    if (ec) return false;
    std::vector<std::string> todo;  // the steps still to take, the next one last
    auto push = [&](const fs::path& p) {
        std::vector<std::string> parts;
        for (const fs::path& part : p.relative_path()) parts.push_back(part.string());
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    push(start);
    fs::path at = "/";
    bool found = false;
    for (int links = 0; !todo.empty();) {
        const std::string step = todo.back();
        todo.pop_back();
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / step;
        struct stat here {};
        if (::lstat(next.c_str(), &here) != 0) break;  // not there yet: made on the way by the run
        if (here.st_uid != 0) {
            st = here;
            found = true;
        }
        if (!S_ISLNK(here.st_mode)) {
            at = next;
            continue;
        }
        const fs::path to = fs::read_symlink(next, ec);
        if (ec || ++links > 40) break;
        if (to.is_absolute()) at = "/";
        push(to);
    }
    return found;
}

}  // namespace

uid_t ActingUid() { return tActing ? tActingUid : ::geteuid(); }

ActAsFolderOwner::ActAsFolderOwner(const std::string& folder) {
    if (tActing || ::geteuid() != 0) return;
    struct stat st {};
    if (!UserOnTheWay(folder, st)) return;
    gid_t primary = st.st_gid;
    std::vector<gid_t> groups;
    if (!GroupsOf(st.st_uid, primary, groups)) groups.assign(1, primary);
    const int n = ::getgroups(0, nullptr);
    groups_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0 && ::getgroups(n, groups_.data()) != n) return;
    fsgid_ = ::getegid();
    if (SetThreadGroups(groups) != 0) return;
    SetFsGid(primary);
    SetFsUid(st.st_uid);
    // The call answers with the identity before it: asking again tells whether it held.
    if (static_cast<uid_t>(SetFsUid(static_cast<uid_t>(-1))) != st.st_uid) {
        SetFsUid(0);
        SetFsGid(fsgid_);
        SetThreadGroups(groups_);
        return;
    }
    switched_ = tActing = true;
    tActingUid = st.st_uid;
}

ActAsFolderOwner::~ActAsFolderOwner() {
    if (!switched_) return;
    SetFsUid(0);
    SetFsGid(fsgid_);
    SetThreadGroups(groups_);
    tActing = false;
}

bool WriterMayChangeEntry(uid_t writer, const struct stat& dir, const struct stat* victim) {
    if (writer == ActingUid() || writer == 0) return true;
    // A writer the user database does not know is judged by the group's rights: the file it
    // put in the folder shows it could write there.
    gid_t primary = 0;
    std::vector<gid_t> groups;
    const bool known = GroupsOf(writer, primary, groups);
    bool member = !known || primary == dir.st_gid;
    for (gid_t g : groups) member = member || g == dir.st_gid;
    const mode_t bit = dir.st_uid == writer ? S_IWUSR : member ? S_IWGRP : S_IWOTH;
    if ((dir.st_mode & bit) == 0) return false;
    return !((dir.st_mode & S_ISVTX) && victim && victim->st_uid != writer && dir.st_uid != writer);
}

bool MayChangeEntry(const std::string& path) {
    struct stat st {}, dir {};
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (::lstat(path.c_str(), &st) != 0 || ::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return true;
    const uid_t me = ActingUid();
    // Root as itself passes the sticky bit; as a folder's owner it has the owner's rights only.
    if ((me == 0 && !tActing) || !(dir.st_mode & S_ISVTX)) return true;
    return st.st_uid == me || dir.st_uid == me;
}

std::string StickyBitRefusal(const std::string& path, const char* action) {
    struct stat st {};
    const std::string uid = ::lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_uid) : std::string("?");
    return "another user's file (uid " + uid + "), and the folder's sticky bit lets only its owner " + action + " it.";
}

void ShareWithFolderGroup(int fd, const std::string& folder) {
    struct stat dir {}, st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || !(dir.st_mode & S_ISGID)) return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const mode_t mode = st.st_mode & 07777;
    const mode_t shared = mode | ((mode & (S_IRUSR | S_IWUSR)) >> 3);
    if (shared != mode) (void)!::fchmod(fd, shared);
}

}  // namespace velk
