// Folders and renames: the paths, listings, folders and new-file renames every other file
// concern stands on. Kept apart because it knows nothing of what a file holds or whose it is:
// it joins, lists, makes and flushes folders, and says why a path cannot be reached (76 only
// when a folder is missing). A folder is made whole before it carries the name readers look
// for, and a new file never takes the place of one that is there.
#pragma once
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

#include "common/FileError.h"

namespace velk {

// Joins a folder and a name: A & "\" & B.
std::string JoinPath(const std::string& folder, const std::string& name);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// True when both paths name one folder: the same file-system object (a link to a folder, or
// "/x/./data" beside "/x/data", is that folder), or, when they do not exist, the same place.
bool SameFolder(const std::string& a, const std::string& b);

// Why a file could not be opened (err: the errno of the failure). Number 76 only when a
// folder of its path is missing; a missing file in an existing folder, a file standing where
// a folder is needed, a permission denied and the like each get their own description with
// the path. what names the kind of file ("The subject file").
FileError OpenFailure(const std::string& what, const std::string& path, int err);

// A path whose folder is not there: 76 when a folder of it is missing; when a file stands
// where one of its folders should be, action, the path and that file are described instead.
FileError UnreachableFolder(const std::string& action, const std::string& path);

// Flushes a folder's entries (a rename or a removal in it) to disk.
void SyncFolder(const std::string& folder);

// Names of the files directly in folder that begin with prefix and end with suffix
// (the listing "prefix*suffix"), in byte order. An absent folder lists nothing.
std::vector<std::string> ListByPrefix(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix);

// Creates the folder and every missing folder above it; more than 15 components is a failure.
// A folder that cannot be made is described with its path (a file in the way, a permission
// denied, a full disk); 76 only when the file system says a folder above it is missing.
void MakeDirectories(const std::string& path);

// Creates one folder level (its parent must exist); nothing when it exists.
void MakeFolder(const std::string& path);

// Copies the folder tree `from` (none when empty: the folder starts empty) to `to` when `to`
// does not exist yet (nothing otherwise). The copy is made beside `to` under a private name,
// fill (when given) adds to it, and only the whole copy is renamed into place: a reader never
// sees part of it, and when another copy put its own there first, that one is used and this
// one removed. Private copies of killed copies are removed. The copies are writable by their
// owner. True when this call put the copy in place; false when `to` was there already (or
// another copy put its own there first). FileError on failure.
bool CopyFolderOnce(const std::string& from, const std::string& to,
                    const std::function<void(const std::string& copy)>& fill = {});

// Writes a new file whole unless a file of that name exists, which is never replaced; true when
// it wrote. FileError on failure.
bool WriteNewFile(const std::string& path, const std::string& content);

// Deletes a file; FileError when it cannot be deleted: 76 when its folder is missing, a
// description of the path when the file is missing or cannot be removed.
void DeleteFile(const std::string& path);

// True when text can stand as (part of) a file name inside a folder: not empty,
// no path separator, no NUL, not "." or "..".
bool IsSafeFileNamePart(const std::string& text);

// For the other file concerns only: not part of the public surface.
namespace files_internal {

inline std::string ParentOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
inline std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
// The system's words for err; a refusal while root acts as a user says so (ActingNote).
std::string Why(int err);

// The set's files are reached through the folder held for their folder (HoldFolder: the one a
// lock or a run holds, else a walk of their way), never by their path again: each call acts on
// the entry name of that folder. -1 with errno as the system call's (the errno of the walk when
// the way cannot be taken).
int LstatAt(const std::string& path, struct stat& st);
int StatAt(const std::string& path, struct stat& st);  // a final link followed
int OpenAt(const std::string& path, int flags, mode_t mode = 0);
int RenameAt(const std::string& from, const std::string& to);
int LinkAt(const std::string& from, const std::string& to);
int UnlinkAt(const std::string& path);
int AccessAt(const std::string& path, int mode);
// The names in folder (none when it cannot be listed), in no order.
std::vector<std::string> NamesIn(const std::string& folder);


bool Exists(const std::string& path);
// The file a path names once the acting user's own symbolic links are followed (a link to a
// link too). A link of anyone else's is not followed: the path ends at it, and *foreign (when
// given) names it.
std::string FollowOwnLinks(const std::string& path, std::string* foreign = nullptr);
// Why a link of another user's is not followed, naming it and whose it is.
std::string ForeignLinkWhy(const std::string& link);
// A link of another user's at a name the program would write through.
FileError ForeignLink(const std::string& shownAs, const std::string& link);
// Flushes the folders of paths, each once.
void SyncFolders(const std::vector<std::string>& paths);

}  // namespace files_internal

}  // namespace velk
