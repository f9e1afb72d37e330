// Who a run acts as, and what another user could have done. Kept apart because every writer,
// reader and clean-up asks it: the program does to a file only what the person who put it there
// could have done, follows no link but the acting user's own, and root in a folder of a user's
// acts as that user, so the kernel checks what the owner could do and every new file is theirs.
#pragma once
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace velk {

// The user the calling thread acts as on files: the running user, or the owner of the folder
// an ActAsFolderOwner of this thread stands for.
uid_t ActingUid();

// Root in a folder of another user's takes that user's file-system identity (uid, group and
// groups) for the calling thread while this lives, so that every file it makes is the owner's
// and the kernel refuses what the owner could not do. A folder reached through a folder or a
// link of a user's counts as theirs: the last such step of the way decides. Nothing for anyone
// but root, where every step is root's, when the thread acts as someone already, or where the
// system refuses the change.
class ActAsFolderOwner {
public:
    explicit ActAsFolderOwner(const std::string& folder);
    ~ActAsFolderOwner();
    ActAsFolderOwner(const ActAsFolderOwner&) = delete;
    ActAsFolderOwner& operator=(const ActAsFolderOwner&) = delete;

private:
    bool switched_ = false;
    gid_t fsgid_ = 0;
    std::vector<gid_t> groups_;
};

// Whether writer could have removed or renamed the entry of victim (nullptr: none there yet) in
// the folder dir: the folder writable by them (by the groups the user database gives them) and,
// in a folder with the sticky bit, the file or the folder theirs. The acting user's own steps
// are left to the kernel.
bool WriterMayChangeEntry(uid_t writer, const struct stat& dir, const struct stat* victim);

// The same for the acting user and the file at path itself (a link is not followed): false only
// where the folder's sticky bit keeps the file its owner's, which the kernel would refuse half way.
bool MayChangeEntry(const std::string& path);

// Why the acting user may not change the file at path (MayChangeEntry said no): "another user's
// file (uid N), and the folder's sticky bit lets only its owner " & action & " it."
std::string StickyBitRefusal(const std::string& path, const char* action);

// In a folder with the set-group-ID bit (a group's shared folder), a file the program makes
// there gets the group the read and write that its owner has, whatever the writer's umask, so no
// member's run finds a file of a set it cannot read. Nothing elsewhere.
void ShareWithFolderGroup(int fd, const std::string& folder);

}  // namespace velk
