#pragma once
#include <string>

#include "common/HeldFolder.h"

namespace velk {

// The hidden file beside the autosave file that a running copy of the program locks while the
// autosave file is its own.
inline constexpr const char* kAutosaveLockName = ".Temp.txt.lock";

// Which running copy owns the autosave file of a Param folder: the one that holds the lock on
// the file kAutosaveLockName beside it. The lock is the system's and ends with the process
// that holds it, so a copy that crashed or was killed leaves no owner behind. Its file is made
// and removed in the Param folder as held when the lock was taken, as the user who arranged the
// way there: root's lock in a user's folder is the user's, which the user's own copy removes.
class AutosaveLock {
public:
    enum class Outcome {
        Ours,       // this copy holds the lock
        OtherCopy,  // another running copy holds it
        NoLock,     // no lock can be taken there (a folder that cannot be written, a file
                    // system without locks): no copy can tell, as if there were one copy
    };

    AutosaveLock() = default;
    ~AutosaveLock();
    AutosaveLock(const AutosaveLock&) = delete;
    AutosaveLock& operator=(const AutosaveLock&) = delete;

    // Takes the lock of the autosave of paramPath unless this copy holds it already; a lock
    // this copy holds on another folder is given up first.
    Outcome Take(const std::string& paramPath);
    // True when this copy holds the lock of paramPath's autosave.
    bool Holds(const std::string& paramPath) const;
    // Gives the lock up and removes its file when the file is the program's own.
    void Release();

private:
    int fd_ = -1;
    std::string folder_;
    HeldFolderPtr dir_;
};

}  // namespace velk
