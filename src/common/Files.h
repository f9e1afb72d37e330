#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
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

// Sizes that no real file of each kind reaches (the largest a project can need, many times
// over); a larger file is refused before it is read. A project file is one line of counts,
// three paths and at most 10 variables of 10 level names; a subject or autosave file at most
// 15 tests x 1998 positions of four numbers (about 630 KB); a combine order one line per slot
// of at most 32767 subjects in up to 10 levels (a few MB at the very most). A master of a
// thousand subjects and a thousand measures is about 10 MB: a hundred times that is still
// far from the limit of masters. A journal names the files of one step; the help file is a
// few kilobytes, and so is the settings file (one section of one key).
inline constexpr std::uintmax_t kMaxProjectFileBytes = std::uintmax_t(1) << 20;
inline constexpr std::uintmax_t kMaxSubjectFileBytes = std::uintmax_t(16) << 20;
inline constexpr std::uintmax_t kMaxOrderFileBytes = std::uintmax_t(32) << 20;
inline constexpr std::uintmax_t kMaxMasterFileBytes = std::uintmax_t(1) << 30;
inline constexpr std::uintmax_t kMaxJournalBytes = std::uintmax_t(16) << 20;
inline constexpr std::uintmax_t kMaxHelpFileBytes = std::uintmax_t(16) << 20;
inline constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t(1) << 20;

// A file open for reading, opened the one way every reader of the program opens one: without
// blocking (a pipe with no writer must not hang the reader), then fstat: a folder, a pipe, a
// device or a socket is refused naming what it is (62), and a file above limit as too large,
// with the limit (FileError::TooLarge), before a byte is read, each naming the file by its
// label, else its path. Reads never go past limit: a file that grows beyond it while it is
// read is refused as too large too. kind names the kind of file
// in these messages ("a subject file"); opening names it in an open failure (OpenFailure).
class FileToRead {
public:
    struct Options {
        std::string label;               // the file's name in messages; its path when empty
        const char* opening = "The file";
        bool followLinks = true;         // false: a symbolic link is refused as one
    };
    FileToRead(const std::string& path, std::uintmax_t limit, const char* kind, const Options& options);
    FileToRead(const std::string& path, std::uintmax_t limit, const char* kind)
        : FileToRead(path, limit, kind, Options{}) {}
    // The same, but nothing when no file of that name is there (or, not following links, only
    // a link is): one that another copy removed meanwhile.
    static std::optional<FileToRead> OpenIfThere(const std::string& path, std::uintmax_t limit, const char* kind,
                                                 const Options& options);
    ~FileToRead();
    FileToRead(FileToRead&& other) noexcept;
    FileToRead(const FileToRead&) = delete;
    FileToRead& operator=(const FileToRead&) = delete;
    FileToRead& operator=(FileToRead&& other) noexcept;

    int Fd() const { return fd_; }
    // The size fstat gave when the file was opened.
    std::uintmax_t Size() const { return size_; }
    // Up to n bytes into `into`; fewer only at the end of the file, 0 there.
    size_t Read(char* into, size_t n);
    // The rest of the file into the front of buffer, which grows as needed and keeps its size
    // from file to file; returns how many bytes came.
    size_t ReadRest(std::string& buffer);
    std::string ReadRest();
    const std::string& Label() const { return label_; }

private:
    struct Adopt {};
    FileToRead(Adopt, int fd, const std::string& path, std::uintmax_t limit, const char* kind, const Options& options);
    void Check();
    int fd_ = -1;
    std::uintmax_t size_ = 0, limit_ = 0, got_ = 0;
    std::string label_;
    const char* kind_ = "";
};

// The settings file, looked at as FileToRead looks at a file before the settings library
// reads it (whole, and opened blocking, so a pipe there would hang it): nothing when no file
// is there or when it is a plain file within kMaxSettingsFileBytes; otherwise the FileError
// that says what it is.
void CheckSettingsFile(const std::string& path);

// Whole file as bytes, through FileToRead (limit and kind as there). FileError 76 only when
// a folder of the path is missing; a missing file in an existing folder, a permission denied
// or a file in the way is described with the path.
std::string ReadWholeFile(const std::string& path, std::uintmax_t limit = kMaxMasterFileBytes,
                          const char* kind = "a file VELK reads");

// Copies the file from to the file to in blocks of 1 MB through a ReplacementFile, so that
// the target is replaced only by a whole copy. from is read through FileToRead (limit and kind
// as there: a file above limit is refused, naming it, before anything is copied).
void CopyFileInBlocks(const std::string& from, const std::string& to, std::uintmax_t limit, const char* kind);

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
// file it names (the link stays), and the new file keeps the owner (where allowed),
// permissions, ACLs and extended attributes of the one it replaces. A file that cannot be
// replaced by the rule of CheckReplaceable is refused before anything is written.
class ReplacementFile {
public:
    // Creates the temporary file. FileError 76 when the folder is missing (a symbolic link
    // into a missing folder is described, the folder named); otherwise a FileError naming the
    // target and why.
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
    // temporary file is removed, except after a failed rename or a refusal (a file that
    // cannot be written, an attribute that cannot be kept), which Commit can try again.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    const std::string& Target() const { return path_; }
    // Where the new file goes: the target, or the file a symbolic link there names.
    const std::string& WrittenPath() const { return real_; }
    const std::string& TemporaryPath() const { return temp_; }

private:
    friend class FileSet;
    friend bool WriteNewFile(const std::string&, const std::string&);
    // A hidden file of the program's own beside a master, whose contents begin with ownHead:
    // replaced whatever its write bit (a link there is not followed), it takes the
    // permissions of the new master open on masterFd.
    ReplacementFile(const std::string& path, const char* ownHead, int masterFd);
    [[noreturn]] void Fail(const std::string& why);
    void CheckFile();
    void Flush();
    std::string path_;
    std::string real_;
    std::string temp_;
    int fd_ = -1;
    const char* ownHead_ = nullptr;
    int masterFd_ = -1;
};

// The rule for an existing file about to be replaced by a new one (path: the file itself,
// links followed; shownAs: its name in messages): a file without write permission is not
// written ("Cannot write <shownAs>: Permission denied", as a direct write says; a file that
// nobody may write is refused to root too, whom the permission bits do not stop), and a file
// with other names (hard links) is not replaced, since those names would keep the old bytes.
// Nothing when no file is there.
void CheckReplaceable(const std::string& path, const std::string& shownAs);

// Gives the new file open on fd what the file at from has besides its bytes: its owner and
// group (where the system allows), its permissions, its ACLs and extended attributes. A file
// system without extended attributes has none to keep. FileError naming shownAs when an ACL
// or a user attribute cannot be kept.
void KeepAttributes(const std::string& from, int fd, const std::string& shownAs);

// The lock of a set of files (a master and its part files): one running copy at a time works
// on a set. It is the lock of a hidden file "." & name & ".lock" beside the set's first file;
// that file stays, with the master's permissions. One that the user may not write is locked
// open for reading; one that the user cannot open at all (another user's) is replaced once no
// running copy holds it. Take it before the set's files are looked at and hold it until the
// set is in place: everything the step decides is then seen by no other copy half done.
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
    // Gives the lock file the master's permissions (as far as the system allows), so that
    // whoever may write the master may take the lock.
    void FitToMaster() const;

private:
    enum class Replaced { Taken, Busy, Again };
    bool Attempt(bool wait);
    bool Open(bool wait);
    Replaced ReplaceUnopenable();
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
// PlacedBySet reads: a later run removes only files that record names. The record and the
// journal are the program's own: they take the first file's permissions, and the record is
// replaced whatever its write bit, so that they never stop a user who may write the set.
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

// The reader and the parser of a FileSet's journal, as RecoverFileSets uses them: the
// journal's text ("" when it is gone), and the number of its entries once each is checked
// (62, naming the journal, when one is damaged). Neither touches a file of the set.
std::string ReadFileSetJournal(const std::string& journal);
size_t CheckFileSetJournal(const std::string& journal, const std::string& text);
// The same check for a set's record of the files it placed (what PlacedBySet reads).
size_t CheckFileSetRecord(const std::string& record, const std::string& text);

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
// FolderFlush: the flush of the folder after a single file was put in place.
enum class FileStep { Flush, Keep, Place, Remove, Finish, FolderFlush };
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

}  // namespace velk
