// Names and temporaries of our own: the hidden names the program gives the files it makes
// beside a user's, and the rule that tells them from the user's files. Kept apart so that one
// place decides what is ours: the program removes or replaces only a file it can tell is its
// own, and a temporary file only once no running copy holds its lock.
#pragma once
#include <initializer_list>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "common/FileError.h"

namespace velk {

// Whether name is exactly one that the program gives a file of its own beside a target (a
// temporary file, a file that keeps an earlier one, a private copy of a folder): "." & the
// target's name & "." & 12 hex digits & suffix. Names only like it (".notes.tmp", "..my
// draft.tmp") are the user's. Every clean-up takes only such names.
bool IsOwnHiddenName(std::string_view name, std::string_view suffix);

// True when name is one that ReplacementFile gives its temporary files.
bool IsTemporaryName(const std::string& name);

// The head of the lock files the program makes (a set's lock, the autosave's lock). A lock
// works on a file without changing it, so a file of the user's at a lock's name serves as it
// is and is never removed or changed; an empty one is an earlier version's own, which wrote
// no head.
inline constexpr const char* kLockHead = "VELK lock 1\n";

// True when the file open on fd begins with head.
bool BeginsWithHead(int fd, std::string_view head);

// True when a file of the set whose first file is first, owned by owner, can be the program's:
// the acting user's, or the owner's of first (the master, through a link of the acting user's
// own). A file of anyone else's there is never taken for the program's, whatever it holds.
bool TrustedOwner(uid_t owner, const std::string& first);
// The same, or a writer who could have made the file st at path themselves (a member who may
// write its folder): a file of the set's that such a writer left is the program's as much as
// one of the acting user's.
bool TrustedWriter(const struct stat& st, const std::string& path, const std::string& first);

// Whose the file at one of the program's fixed hidden names beside a set is (its record, its
// journal; a link is not followed): the program's when it is a plain file of a trusted owner
// with no other names, and begins with one of heads; the user's when it is anything else (a
// link, a folder, another user's file or one of another's that cannot be read; one of the
// acting user's own that cannot be read is the program's, as a set restored from an archive).
enum class HiddenFileOwner { Nobody, Program, User };
HiddenFileOwner OwnerOfHiddenFile(const std::string& path, std::initializer_list<std::string_view> heads);
// True when the file open on fd is a lock file of the program's own beside first (none: a lock
// of a folder, trusted only as the acting user's): a plain file of a trusted writer with no
// other names, with kLockHead, or empty.
bool IsOwnLockFile(int fd, const std::string& first);

// Whose a file is, for a message: "" for the acting user's, else " (another user's, uid N)".
std::string WhoseFile(uid_t owner);

// A file of the user's (or anything but a plain file) where the program keeps a file of its
// own beside the first file of a set (its record, its journal): it is left as it is, and the
// set is not written. The message names it and the set.
FileError UsersFileInTheWay(const std::string& path);

// Removes the temporary files in folder of targets whose names begin with namePrefix that no
// running copy holds.
void RemoveStaleTemporaries(const std::string& folder, const std::string& namePrefix);

// Under the lock of a set: removes the names "." & target & "." & tag & ".old" in folder, of
// targets whose names begin with namePrefix, that the acting user may remove: what a finished
// step could not remove (a failing disk, a refused run in a folder with the sticky bit) or a
// step whose journal was moved aside by hand kept. Nothing while any step of the folder has a
// journal, which may still need them.
void RemoveStaleKeepingNames(const std::string& folder, const std::string& namePrefix);

// Takes the lock of the file open on fd when no running copy holds it; true when it did and
// path still names that file (a writer that renamed or removed it is not mistaken for gone).
bool HoldsLockOf(int fd, const std::string& path);

// For the other file concerns only: not part of the public surface.
namespace files_internal {

// The hidden names and heads of the program's own files.
inline constexpr const char* kTempSuffix = ".tmp";
inline constexpr const char* kBackupSuffix = ".old";
inline constexpr const char* kJournalSuffix = ".set";
inline constexpr const char* kJournalHead = "VELK file set 1";
inline constexpr const char* kJournalDone = "done";
inline constexpr const char* kJournalHeadV2 = "VELK file set 2";
inline constexpr const char* kRecordSuffix = ".placed";
inline constexpr const char* kRecordHead = "VELK placed files 1";
inline constexpr const char* kLockSuffix = ".lock";

// The start of the hidden names of one target: a file name holds 255 bytes at most, so a
// long target's name is cut.
std::string HiddenStem(const std::string& target);
// A name no other writer of this folder uses at the same time: the process, a counter and
// random bits; O_EXCL settles the rest.
std::string HiddenName(const std::string& target, const char* suffix);
// Names that a set being put in place gives the file for a moment (the name that keeps the
// earlier file), in the file's folder: no other names of the user's.
nlink_t OwnKeepingNames(const std::string& path, const struct stat& st);
// The rule for a hidden file of the program's own beside a master (head: how its contents
// begin): the program's by OwnerOfHiddenFile is replaced whatever its write bit, as far as the
// folder allows; any other file there (the user's, another's, a link, a folder) is in the way:
// UsersFileInTheWay.
void CheckOwnFile(const std::string& path, std::string_view head);

}  // namespace files_internal

}  // namespace velk
