#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Whole file as bytes. FileError 76 only when a folder of the path is missing; a missing file
// in an existing folder, a permission denied or a file in the way is described with the path.
std::string ReadWholeFile(const std::string& path);

// Replaces the file whole through a ReplacementFile: a failure, a crash or a power cut leaves
// the old file or the new one, never half of one. 76 when a folder of the path is missing;
// a file in the way, a permission denied or a full disk is described with the path.
void WriteWholeFile(const std::string& path, const std::string& content);

// True when name is one that ReplacementFile gives its temporary files.
bool IsTemporaryName(const std::string& name);

// The new version of a file, written under a temporary name in the target's folder and put in
// place whole by Commit. The temporary name begins with a dot (hidden from file dialogs) and
// ends in ".tmp", so no listing of project, subject, order or master file, and no reader
// looking for "Temp.txt", takes it for one; two writers never share one. The writer holds a
// lock on its temporary file while it lives, and a new ReplacementFile of the same target
// first removes the temporary files of that target that nobody holds (left by a killed
// copy). Until Commit the target is untouched; a ReplacementFile destroyed without Commit
// removes its temporary file. A target that is a symbolic link is written through to the
// file it names (the link stays), and the new file keeps the permissions of the one it
// replaces.
class ReplacementFile {
public:
    // Creates the temporary file. FileError 76 when the folder is missing; otherwise a
    // FileError naming the target and why.
    explicit ReplacementFile(const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Appends bytes. A failure (a full disk, a file-size limit) throws a FileError naming the
    // target and why; the temporary file is removed and nothing more can be written.
    void Write(const std::string& bytes);
    // Appends text followed by CR LF.
    void WriteLine(const std::string& text);
    // The same, for a file that grows line by line (a master, row by row): a failure takes
    // back the part of the line that reached the file and keeps the file open, so that the
    // line can be written again.
    void AppendLine(std::string_view text);
    // Flushes the file to disk, renames it over the target and flushes the folder, so the
    // new file is in place once this returns. On failure the target is as it was; the
    // temporary file is removed, except after a failed rename, which Commit can try again.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    const std::string& Target() const { return path_; }
    // Where the new file goes: the target, or the file a symbolic link there names.
    const std::string& WrittenPath() const { return real_; }
    const std::string& TemporaryPath() const { return temp_; }

private:
    friend class FileSet;
    [[noreturn]] void Fail(const std::string& why);
    void Flush();
    std::string path_;
    std::string real_;
    std::string temp_;
    int fd_ = -1;
};

// The lock of a set of files (a master and its part files): one running copy at a time works
// on a set. It is the lock of a hidden file "." & name & ".lock" beside the set's first file;
// that file stays. Take it before the set's files are looked at and hold it until the set is
// in place: everything the step decides is then seen by no other copy half done.
class SetLock {
public:
    explicit SetLock(const std::string& firstPath);
    ~SetLock();
    SetLock(const SetLock&) = delete;
    SetLock& operator=(const SetLock&) = delete;

    // True when it took the lock (or holds it already), false when another running copy
    // holds it. FileError naming the set when its lock file cannot be opened.
    bool TryTake();
    // Takes the lock, waiting while another running copy holds it.
    void Take();
    bool Held() const { return held_; }
    const std::string& FirstPath() const { return first_; }

private:
    void Open();
    std::string first_, path_;
    int fd_ = -1;
    bool held_ = false;
};

// Files that belong together (a master and its part files), put in place as one: every
// file is written and flushed first; Commit then keeps what the new files replace, puts
// them all in place and removes the stale files of the set, with a journal beside the first
// file, so that a failure puts back what was replaced and a kill at any moment is finished
// or undone by RecoverFileSets. After Commit, or after any failure or kill, the files on
// disk are wholly the earlier set or wholly the new one. The set also puts in place a record
// of the files it placed (a hidden "." & name & ".placed" beside the first file), which
// PlacedBySet reads: a later run removes only files that record names.
class FileSet {
public:
    FileSet() = default;
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // A new file of the set; the first one added names the journal. It must outlive Commit.
    void Add(ReplacementFile& file);
    // A file that the new set no longer has; removed in the same step.
    void Remove(const std::string& path);
    // The caller holds the set's lock (and decided what to remove under it); without this,
    // Commit takes the lock itself and waits for it.
    void Under(const SetLock& lock) { lock_ = &lock; }
    // FileError naming the file and why; the earlier set is then in place again and the new
    // files are kept for another Commit. Once the set is in place, Commit does nothing.
    // SetNotFlushed when the new set is wholly in place but its folder could not be flushed.
    void Commit();
    // What the recovery of a step that a killed copy left said (RecoverFileSets).
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    std::string Undo(size_t placed);
    std::vector<ReplacementFile*> files_;
    std::unique_ptr<ReplacementFile> record_;
    const SetLock* lock_ = nullptr;
    std::vector<std::string> stale_, staleNow_;
    std::vector<std::string> backups_, staleBackups_;
    std::vector<bool> had_;
    std::vector<std::string> notes_;
    std::string journal_;
    int journalFd_ = -1;
    bool done_ = false;
};

// The new set of a FileSet is wholly in place, but the folder could not be flushed to disk:
// the files were written; a power cut could still take them back.
class SetNotFlushed : public FileError {
public:
    using FileError::FileError;
};

// True when path is one of the files that the last finished step of the set whose first file
// is firstPath put in place, and still that very file (the same file, size and time of last
// change): a file the user made or changed at that name since is not.
bool PlacedBySet(const std::string& firstPath, const std::string& path);

// Finishes or undoes the step of a FileSet that a killed copy left in folder (its journal);
// a step that another running copy is taking is left to it. Call it before anything reads
// or writes the sets of that folder (a master run, loading a master). Only a file that is
// still the one the step put there is removed or replaced; any other is left as it is, and
// the returned notes (one per such file) say so. FileError naming the file and why when a
// file cannot be put back. A finished step whose leftovers cannot be removed (a read-only
// folder) is left as it is: its set is whole.
std::vector<std::string> RecoverFileSets(const std::string& folder);

// Removes the temporary files in folder of targets whose names begin with namePrefix that no
// running copy holds.
void RemoveStaleTemporaries(const std::string& folder, const std::string& namePrefix);

// Writes all of bytes to fd; 0, or the errno of the failure (ENOSPC when nothing more goes).
int WriteAll(int fd, std::string_view bytes);

// Takes the lock of the file open on fd when no running copy holds it; true when it did and
// path still names that file (a writer that renamed or removed it is not mistaken for gone).
bool HoldsLockOf(int fd, const std::string& path);

// For tests: called before each step that puts files in place (its file's path); a result
// other than 0 makes the step fail with that error number. An empty hook removes it.
enum class FileStep { Flush, Keep, Place, Remove, Finish };
void SetFileStepHook(std::function<int(FileStep, const std::string&)> hook);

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

// Copies the folder tree `from` to `to` when `to` does not exist yet (nothing otherwise): the copy
// is made beside `to` under another name and renamed into place, so a broken-off copy is never
// taken for a whole one. The copies are writable by their owner. FileError on failure.
void CopyFolderOnce(const std::string& from, const std::string& to);

// Deletes a file; FileError when it cannot be deleted: 76 when its folder is missing, a
// description of the path when the file is missing or cannot be removed.
void DeleteFile(const std::string& path);

// True when text can stand as (part of) a file name inside a folder: not empty,
// no path separator, no NUL, not "." or "..".
bool IsSafeFileNamePart(const std::string& text);

}  // namespace velk
