#pragma once
#include <string>
#include <string_view>

#include "model/Records.h"

namespace velk {

// What Examine Means makes of a chosen file's path.
enum class MasterChoice {
    Accepted,        // a master of the open project (subject, combined or serial-position)
    NotAMasterFile,  // the path holds neither "Master.txt" nor "Master"
    Incomplete,      // "Master" but not "Master.txt": a part file, or "Master" in a folder (PartFileMaster)
    OtherProject,    // the file's name does not begin with the project's abbreviation
};
MasterChoice CheckMasterChoice(const std::string& fullPath, const std::string& abbr);

// The name of the master whose part file path names ("ABC Master2.txt" gives "ABC Master.txt":
// "Master", a number from 1, ".txt"), or "" when the file's name is no part file's, as for
// most paths that are Incomplete only for "Master" in a folder ("Masters/notes.txt").
std::string PartFileMaster(const std::string& path);

// A file named as a part file that holds a whole master (its first line begins with a master's
// first label) and is not that part of the master beside it: a master copied under a part's
// name. The name refuses it all the same; this tells what to say. Throws FileError.
bool IsWholeMasterUnderPartName(const std::string& path);

// The message shown for a refused choice (empty for Accepted).
std::string MasterChoiceMessage(MasterChoice choice);

// A master's whole text, read once for the counting passes and the load. A missing file or
// folder is 76; a file too large for the table is refused before it is read, and a file that
// holds a NUL byte as soon as the block holding it is read (62, naming its line); the path
// forms below refuse it likewise. The text forms take a text read here. Here and in the
// path forms below, a set of master files that a killed run left half in place in the
// master's folder is first finished or undone (a failure to do so names the master).
std::string ReadMasterFile(const std::string& path);

// First counting pass: the fields of the file's first line (its commas plus one).
// An empty file is read past its end (62); missing files are 76; more than 32767 is an overflow.
// The path forms read the file and count by the text forms' rule; the others count in its
// text, path naming it in messages.
I16 CountMasterColumns(const std::string& path);
I16 CountMasterColumns(std::string_view content, const std::string& path);

// Second counting pass: every line after the first, empty ones included, up to the last line
// that holds more than blanks (blank lines at the end are no subjects). A line ends at CR LF,
// at a bare CR or at a bare LF, here and in the load.
I16 CountMasterRows(const std::string& path);
I16 CountMasterRows(std::string_view content, const std::string& path);

// Reads the master at path into out.MasterTable, sized rows 0..subjectCount + 1 and
// columns 0..columnCount. A file with fewer lines than that, a blank line among the rows or a
// line whose fields are not columnCount is not a valid master (62, naming the file and the
// line); out is changed only when the whole file was read.
void LoadTheBigOne(const std::string& path, int subjectCount, int columnCount, LoadedMaster& out);

// The same for a text already read by ReadMasterFile; the table keeps it as its buffer.
void LoadTheBigOne(std::string content, const std::string& path, int subjectCount, int columnCount,
                   LoadedMaster& out);

}  // namespace velk
