// The set's commit and undo: a master and its part files put in place as one. Kept apart
// from the journal and the lock it uses, since it is the one step that changes the set: under
// the lock, every new file is flushed, the journal is flushed and held, what is replaced is
// kept aside, the new files are renamed in, and only then is the journal marked done; any
// failure before that puts the earlier set back, so the disk holds wholly one set or the other.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/ReplacementFile.h"
#include "common/SetLock.h"

namespace velk {

// Files that belong together (a master and its part files), put in place as one: every
// file is written and flushed first; Commit then keeps what the new files replace, puts
// them all in place and removes the stale files of the set, with a journal beside the first
// file, so that a failure puts back what was replaced and a kill at any moment is finished
// or undone by RecoverFileSetsOf. After Commit, or after any failure or kill, the files on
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
    // What the recovery of a step that a killed copy left said (RecoverFileSetsOf).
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

}  // namespace velk
