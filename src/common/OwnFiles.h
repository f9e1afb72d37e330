// Names and temporaries of our own: the hidden names the program gives the files it makes
// beside a user's, and the rule that tells them from the user's files. Kept apart so that one
// place decides what is ours: the program removes or replaces only a file it can tell is its
// own, and a temporary file only once no running copy holds its lock.
#pragma once
#include <string>

namespace velk {

// True when name is one that ReplacementFile gives its temporary files.
bool IsTemporaryName(const std::string& name);

// Removes the temporary files in folder of targets whose names begin with namePrefix that no
// running copy holds.
void RemoveStaleTemporaries(const std::string& folder, const std::string& namePrefix);

// Takes the lock of the file open on fd when no running copy holds it; true when it did and
// path still names that file (a writer that renamed or removed it is not mistaken for gone).
bool HoldsLockOf(int fd, const std::string& path);

}  // namespace velk
