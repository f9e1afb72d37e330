#pragma once
#include <string>

#include "model/Records.h"

namespace velk {

// What Examine Means makes of a chosen file's path.
enum class MasterChoice {
    Accepted,        // a master of the open project (subject, combined or serial-position)
    NotAMasterFile,  // the path holds neither "Master.txt" nor "Master"
    Incomplete,      // "Master" but not "Master.txt": a part file of a wide master
    OtherProject,    // the file's name does not begin with the project's abbreviation
};
MasterChoice CheckMasterChoice(const std::string& fullPath, const std::string& abbr);

// The message shown for a refused choice (empty for Accepted).
std::string MasterChoiceMessage(MasterChoice choice);

// First counting pass: the fields of the file's first line (its commas plus one).
// An empty file is read past its end (62); missing files are 76; more than 32767 is an overflow.
I16 CountMasterColumns(const std::string& path);

// Second counting pass: every line after the first, empty ones included.
I16 CountMasterRows(const std::string& path);

// Reads the master at path into out.MasterTable, sized rows 0..subjectCount + 1 and
// columns 0..columnCount. A file with fewer lines than that, or a line with fewer fields
// than columnCount, is not a valid master (62, naming the file and the line); out is
// changed only when the whole file was read.
void LoadTheBigOne(const std::string& path, int subjectCount, int columnCount, LoadedMaster& out);

}  // namespace velk
