// A set's journal and record: what a step that puts a set in place writes down, and the
// recovery that reads it. Kept apart from the commit because these are the files that outlive
// a killed copy: the journal lets the next copy finish or undo the step, touching only files
// still the ones the step placed; the record names what the last finished step placed, so a
// later run removes only those. Both are checked field by field before anything is touched.
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace velk {

// True when path is one of the files that the last finished step of the set whose first file
// is firstPath put in place, and still that very file (the same file, size and time of last
// change): a file the user made or changed at that name since is not.
bool PlacedBySet(const std::string& firstPath, const std::string& path);

// Finishes or undoes the step of a FileSet that a killed copy left of the set that path
// belongs to (the set whose first file it is, and a set whose journal names it); a step that
// another running copy is taking is left to it, and so are the other sets of the folder. Call
// it before a set is read or written (a master run, loading a master). Only a file that is
// still the one the step put there is removed or replaced; any other is left as it is, and
// the returned notes (one per such file) say so. A file at a journal's name that is not a
// journal of the program's is left alone and stops nothing. FileError naming the set that was
// left unfinished, and why, when its step cannot be finished (its journal cannot be read or is
// damaged, a file cannot be put back). A finished step whose leftovers cannot be removed (a
// read-only folder) is left as it is: its set is whole.
std::vector<std::string> RecoverFileSetsOf(const std::string& path);

// The reader and the parser of a FileSet's journal, as RecoverFileSetsOf uses them: the
// journal's text ("" when it is gone), and the number of its entries once each is checked
// (62, naming the journal, when one is damaged). Neither touches a file of the set.
std::string ReadFileSetJournal(const std::string& journal);
size_t CheckFileSetJournal(const std::string& journal, const std::string& text);
// The same check for a set's record of the files it placed (what PlacedBySet reads).
size_t CheckFileSetRecord(const std::string& record, const std::string& text);

// For the other file concerns only: not part of the public surface.
namespace files_internal {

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

}  // namespace files_internal

}  // namespace velk
