// Who a step acts as, and what another user could have done. Kept apart because every writer,
// reader and clean-up asks it: the program does to a file only what the person who put it there
// could have done, and root acts as the user who arranged the way to a folder, for exactly the
// step it takes there, so the kernel checks what that user could do and every new file is theirs.
// An identity belongs to a step, never to an object's life: every thread starts as the process.
#pragma once
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace velk {

// The user the calling thread acts as on files: the running user, or the one an ActAs of this
// thread stands for.
uid_t ActingUid();

// Root takes user's file-system identity (uid, group and groups) for the calling thread while
// this lives: one step. way names the folder whose way the user arranged (for messages). Nothing
// for anyone but root, for user 0, or when the thread acts as user already; the identity before
// it comes back at its end. Where the system refuses the change (no CAP_SETUID), the step goes on
// as before, and IdentityNotices says so once per user.
class ActAs {
public:
    ActAs(uid_t user, const std::string& way);
    ~ActAs();
    ActAs(const ActAs&) = delete;
    ActAs& operator=(const ActAs&) = delete;

private:
    bool switched_ = false;
    bool wasActing_ = false;
    const std::string* wasWay_ = nullptr;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::vector<gid_t> groups_;
    std::string way_;
};

// The same for the user who arranged the way to folder (the owner of the first step of it that
// is not root's; links followed as the program follows them), as far as the way exists.
class ActAsFolderOwner {
public:
    explicit ActAsFolderOwner(const std::string& folder);

private:
    ActAs as_;
};

// A thread the program starts takes the process's own identity first: a new thread inherits its
// starter's identity of the moment, not the record of it.
void StartAsProcess();

// Said after a refusal while root acts as a user: "  VELK, run by root, acts here as <user>
// (uid N), whose folder is on the way to <folder>."; "" otherwise.
std::string ActingNote();

// What could not be done about identities, once per user ("VELK, run by root, could not act as
// ..."), taken once: a tool prints them on its standard error.
std::vector<std::string> TakeIdentityNotices();

// Whether the writer of the file written (its owner) could have made, removed or renamed the
// entry of victim (nullptr: none there yet) in the folder open on dirFd, as the kernel would
// judge them: the folder writable by them by its mode and its ACL (by the groups the user
// database gives them; one it does not know is in the group of the file it wrote only) and, in
// a folder with the sticky bit, the file or the folder theirs. The acting user's own steps are
// left to the kernel.
bool WriterMayChangeEntry(const struct stat& written, int dirFd, const struct stat* victim);

// The same for the acting user and the entry name of the folder open on dirFd (a link is not
// followed): false only where the folder's sticky bit keeps the file its owner's, which the
// kernel would refuse half way.
bool MayChangeEntry(int dirFd, const std::string& name);
bool MayChangeEntry(const std::string& path);

// Why the acting user may not change the entry (MayChangeEntry said no): "another user's
// file (uid N), and the folder's sticky bit lets only its owner " & action & " it."
std::string StickyBitRefusal(int dirFd, const std::string& name, const char* action);
std::string StickyBitRefusal(const std::string& path, const char* action);

// In a folder with the set-group-ID bit (a group's shared folder), a file the program makes
// there gets the group the read and write that its owner has, whatever the writer's umask, so no
// member's run finds a file of a set it cannot read. Nothing elsewhere.
void ShareWithFolderGroup(int fd, int dirFd);
void ShareWithFolderGroup(int fd, const std::string& folder);

// For the other file concerns only: not part of the public surface.
namespace files_internal {
// The groups of uid by the user database, its primary group first; false when it has no entry.
bool GroupsOf(uid_t uid, gid_t& primary, std::vector<gid_t>& groups);
}  // namespace files_internal

}  // namespace velk
