// The lock of a set of files: one running copy at a time works on a master and its parts.
// Kept apart from the journal and the commit because its contract is about who may decide,
// not what is written: the lock is taken before the set is looked at and held until it is in
// place, its file takes the master's permissions, and a lock file no one can open is replaced
// only once the system's table of locks shows no running copy holds it.
#pragma once
#include <memory>
#include <string>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/HeldFolder.h"

namespace velk {

// The lock of a set of files (a master and its part files): one running copy at a time works
// on a set. It is the lock of a hidden file "." & name & ".lock" beside the set's first file;
// that file stays, with the master's permissions. One that the user may not write is locked
// open for reading; one that the user cannot open at all (another user's) is replaced once no
// running copy holds it. Take it before the set's files are looked at and hold it until the
// set is in place: everything the step decides is then seen by no other copy half done. Each of
// its steps acts as the user who arranged the way to its folder; between them, the thread is
// what it was.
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
    // The set's folder, held from the first attempt on (FileError when its way cannot be taken).
    const HeldFolderPtr& Folder() const;

private:
    enum class Replaced { Taken, Busy, Again };
    bool Attempt(bool wait);
    bool Open(bool wait);
    Replaced ReplaceUnopenable();
    FileError NotALockFile() const;
    std::string first_, path_;
    mutable std::unique_ptr<FolderHold> hold_;
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace velk
