// Helpers the file concerns share and nobody else uses: the names and heads of the files the
// program makes, and small pieces one concern lends another. Not part of the public surface.
#pragma once
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/FileError.h"
#include "common/ReplacementFile.h"

namespace velk::files_internal {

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

inline std::string ParentOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
inline std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
inline std::string Why(int err) { return std::strerror(err); }

// Defined in Folders.cpp.
bool Exists(const std::string& path);
// The file a path names once the acting user's own symbolic links are followed (a link to a
// link too). A link of anyone else's is not followed: the path ends at it, and *foreign (when
// given) names it.
std::string FollowOwnLinks(const std::string& path, std::string* foreign = nullptr);
// A link of another user's at a name the program would write through.
FileError ForeignLink(const std::string& shownAs, const std::string& link);
// Flushes the folders of paths, each once.
void SyncFolders(const std::vector<std::string>& paths);

// Defined in FileToRead.cpp.
// What a file that is not a plain file is, in a message.
std::string NotPlain(mode_t mode, const char* kind);

// Defined in OwnFiles.cpp.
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
// begin): one that begins with head, or that the user cannot read, is the program's and is
// replaced whatever its write bit, as far as the folder allows; any other file there (one of
// the user's, a link, a folder) is in the way: UsersFileInTheWay.
void CheckOwnFile(const std::string& path, std::string_view head);

// Defined in ReplacementFile.cpp.
int HookSays(FileStep step, const std::string& path);
// The program's own hidden files beside a master (its lock, its record, its journal) take
// the master's permissions, so that whoever may write the master may open and replace them:
// its read and write bits, its owner and group where the system allows.
void LikeMaster(int fd, uid_t uid, gid_t gid, mode_t mode);
// The same from the master open on masterFd.
void LikeMasterOpen(int fd, int masterFd);
// The same from the master at its path (links followed); nothing when it is not there.
void LikeMaster(int fd, const std::string& master);

// Defined in SetJournal.cpp.
struct FileIdentity {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long sec = 0, nsec = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const struct stat& st);
std::string IdentityField(const FileIdentity& id);
// The path of a hidden file of the set whose first file is first ("." & name & suffix).
std::string SetFilePath(const std::string& first, const char* suffix);
// How the journal in folder names path: a bare name in its folder, else the absolute path.
std::string JournalField(const std::string& folder, const std::string& path);
// Finishes (every new file was in place) or undoes (otherwise) the step a journal records,
// then removes the journal. A journal that a running step holds is left alone, unless wait.
// A file at its name that is not a journal of the program's is left alone too, and
// *usersFile (when given) set.
std::vector<std::string> RecoverJournal(const std::string& journal, bool wait, bool* usersFile);

}  // namespace velk::files_internal
