#pragma once
#include <string>

#include "model/AppState.h"

namespace velk {

// The autosave file: one for the whole installation, in the Param folder.
inline constexpr const char* kAutosaveFileName = "Temp.txt";
inline constexpr int kAutosaveInterval = 30000;  // ms between timer ticks
inline constexpr int kAutosaveEvery = 10;        // the file is written on the tick after this many

// ParamPath & "/Temp.txt".
std::string AutosavePath(const std::string& paramPath);

// The autosave file's text: PrmFile, SubjectId, one record per variable (name, level), then
// NumTests x NumItems data records p,item,minute,rating (p,item,minute for a project converted
// from the oldest layout); CR LF line ends. Throws FileError(0) when a text could not be read
// back (a double quote or a line end in it) or the tables are not sized for the project.
std::string AutosaveText(const ProjectParams& p, const VariableTable& v, const SubjectData& sd);

// Writes the autosave file whole (replacing it).
void WriteAutosave(const std::string& paramPath, const ProjectParams& p, const VariableTable& v,
                   const SubjectData& sd);

// How the messages name the autosave file: the user knows it as the protocol kept by autosave.
inline constexpr const char* kAutosaveLabel = "The autosaved protocol";

// The project file named in the autosave file at path (its first field). It must be a plain
// file name, so that it stays inside the Param folder: anything else is a damaged file (62).
std::string AutosaveProjectFile(const std::string& path);

// Reads the subject of the autosave file at path for the open project: SubjectId,
// SubjectLevel(1..NumVars) and the recall tables; RecallCount(t) is added to. Values are read
// by their leading number (0 when a field holds none), half to even. A value out of its range
// (a level outside 0..NumLevels(k), an item outside 0..NumItems, a minute outside
// 0..NumMinutes, a rating outside 0..RateMax, beyond 16 bits) or a file that ends too early is
// a damaged file (62, naming it as the autosaved protocol, with the line), and so is an id
// that breaks the id rules (CheckSubjectId); nothing of sd is
// changed then. The recall tables must be sized.
void ReadAutosave(const ProjectParams& p, const VariableTable& v, SubjectData& sd, const std::string& path);

}  // namespace velk
