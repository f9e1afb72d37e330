#pragma once
#include <string>

#include "model/AppState.h"
#include "project/ProjectFile.h"

namespace velk {

// Name of a subject's file: Abbr & " Sub#" & id & ".dat" when VersionTag begins with "VB"
// (a current project), Abbr & id & ".dat" for one read from an older layout.
std::string SubjectFileName(const ProjectParams& p, const std::string& subjectId);

// The subject id from a subject file's name (a bare name or a path, cut after the last "/"):
// the name less the prefix (Abbr & " Sub#" when VersionTag is exactly "VB Version", else Abbr),
// counted in characters, and less its last four characters (".dat"). A name too short for
// both is a damaged name: FileError 62.
std::string SubjectIdFromFileName(const ProjectParams& p, const std::string& fileName);

// The subject file's text for the current subject: the header record, one record per
// variable (name, level), then NumTests x NumItems data records p,item,minute,rating
// (p,item,minute for a project converted from the oldest layout); CR LF line ends.
// Throws FileError(0) when a text (id, variable name) cannot be stored.
std::string SubjectFileText(const ProjectParams& p, const VariableTable& v, const SubjectData& sd);

// Reads the subject file at path into sd: SubjectLevel(1..NumVars) and the recall tables for
// t = 1..NumTests, p = 1..NumItems; RecallCount(t) is added to. SubjectId is not touched.
// A damaged file (an item outside 0..NumItems, a minute outside 0..NumMinutes, a rating
// outside 0..RateMax, a level outside 0..NumLevels(k), a field that holds no number, a file
// that ends too early) throws FileError 62 naming the file, the line and the value; a missing
// file 76. On a failure sd is unchanged.
// The recall tables must be sized for the project (ReDimArrays).
void OldData(const ProjectParams& p, const VariableTable& v, SubjectData& sd, const std::string& path);

// Puts a protocol read and checked whole into sd: levels 1..NumVars, then item, minute and
// rating (nullptr for three-value records) of test t, position i at (t - 1) * NumItems + i - 1;
// RecallCount(t) is added counts[t]. Readers call it only after the last value passed.
void StoreReadProtocol(const ProjectParams& p, const I16* levels, const I16* item, const I16* minute,
                       const I16* rating, const I16* counts, SubjectData& sd);

// Clears the recall tables of the current subject for t = 1..NumTests, p = 1..NumItems
// (id, levels and counts stay). The screen resets CurrentTest and the grid itself.
void EraseSubData(const ProjectParams& p, SubjectData& sd);

// Folder of the completed ("Sdata") or unfinished ("Sdata/Unfinished") subject files of a
// data directory.
std::string SubjectFolder(const std::string& dataDirectory, bool unfinished);

// True when text keeps the id rules (CheckSubjectId): usable inside a file name, storable in a
// record, one field of a master row.
bool IsValidSubjectId(const std::string& subjectId);

struct RemoveUnfinishedResult {
    bool cancelled = false;              // the user cancelled a failure (Proceed = 0)
    bool disableUnfinishedMenu = false;  // no unfinished subject is left: disable Unfinished Business
};

// Deletes the current subject's copies in the primary and backup "Sdata/Unfinished" folders
// and removes those folders when they hold no file any more. Failures go to trap (Retry
// repeats the failing step; otherwise it ends at once with cancelled = true).
RemoveUnfinishedResult RemoveUnfinished(const ProjectParams& p, const std::string& subjectId,
                                        const RetryTrap& trap);

struct SaveSubjectResult {
    bool saved = false;                  // every copy written: the screen clears DataChanged etc.
    bool cancelled = false;              // a failure was cancelled here or in RemoveUnfinished (Proceed = 0)
    bool disableUnfinishedMenu = false;  // from RemoveUnfinished
};

// Writes the current subject to the primary and then the backup data directory: into
// "Sdata" when incompleteNote is "", into "Sdata/Unfinished" (created when missing)
// otherwise. A completed subject's unfinished copies are removed (RemoveUnfinished) only
// after every completed copy is written, so a failed save keeps them. A subject id that
// cannot be part of a file name is a failure. Failures go to trap: Retry repeats the failing
// step, otherwise SaveSubject ends at once (saved = false, cancelled = true). A cancel inside
// RemoveUnfinished comes after the save (saved = true with cancelled = true). Messages,
// autosave and EraseSub are the screen's.
SaveSubjectResult SaveSubject(const ProjectParams& p, const VariableTable& v, const SubjectData& sd,
                              const std::string& incompleteNote, const RetryTrap& trap);

}  // namespace velk
