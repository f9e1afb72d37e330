// Names and temporaries of our own: the hidden names the program gives the files it makes
// beside a user's, and the rule that tells them from the user's files. Kept apart so that one
// place decides what is ours: the program removes or replaces only a file it can tell is its
// own, and a temporary file only once no running copy holds its lock.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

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

// Whose the file at one of the program's fixed hidden names beside a set is (its record, its
// journal; a link is not followed): the program's when it begins with one of heads, or when
// the user cannot read it (another user's, made under a strict umask: only the program makes
// files at these names); the user's when it is anything else (a link or a folder too).
enum class HiddenFileOwner { Nobody, Program, User };
HiddenFileOwner OwnerOfHiddenFile(const std::string& path, std::initializer_list<std::string_view> heads);
// True when the file open on fd is a lock file of the program's own: with kLockHead, or empty.
bool IsOwnLockFile(int fd);

// A file of the user's (or anything but a plain file) where the program keeps a file of its
// own beside the first file of a set (its record, its journal): it is left as it is, and the
// set is not written. The message names it and the set.
FileError UsersFileInTheWay(const std::string& path);

// Removes the temporary files in folder of targets whose names begin with namePrefix that no
// running copy holds.
void RemoveStaleTemporaries(const std::string& folder, const std::string& namePrefix);

// Takes the lock of the file open on fd when no running copy holds it; true when it did and
// path still names that file (a writer that renamed or removed it is not mistaken for gone).
bool HoldsLockOf(int fd, const std::string& path);

}  // namespace velk
