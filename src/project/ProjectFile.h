#pragma once
#include <functional>
#include <string>

#include "common/FileError.h"
#include "model/AppState.h"

namespace velk {

// Marker of a current project file and of a project backup copy (field 20).
inline constexpr const char* kVersionCurrent = "VB Version";
inline constexpr const char* kVersionBackup = "VB Backup";
inline constexpr const char* kVersionOldest = "Old VELK";

// The project file's text (current layout) from the parameters and variables: line 1 of
// twenty fields, then the levels and names blocks (NumVars > 0) and the ratings block
// (RateYes = 1); CR LF line ends. Throws FileError(0) when a text cannot be stored
// (a double quote or a line end in it) or a count does not fit its table.
std::string ProjectFileText(const ProjectParams& p, const VariableTable& v);

// The project backup copy's text: the same layout with OrigBackupPath (quoted) in field 8,
// BackupPath (the new backup directory) in field 16 and "VB Backup" in field 20.
std::string ProjectBackupFileText(const ProjectParams& p, const VariableTable& v);

// Writes the project file to the Param folder (s.shell.ParamPath), the primary and the backup
// directory (the last unless BackupPath begins with "(" or a restore is under way), creating
// the "Sdata" folder of each data directory first. On a failure calls trap: Retry repeats the
// failing step, otherwise SaveParam ends at once and returns false (later copies not written).
// Returns true when done. VersionTag becomes "VB Version" and the caller enables View
// Parameters, except while Restoring, when SaveParam stops after the primary copy and leaves
// VersionTag as it was.
bool SaveParam(AppState& s, const RetryTrap& trap);

// Reads the project file named by workFile into params and vars, converting the older
// layouts (BackCompat). Whatever the wizard can write reads back, and nothing else does: a
// value the wizard would refuse (a count or flag out of its range, a variable name with a
// comma, a relative data directory, an unknown layout marker ...) makes the file damaged.
// Throws FileError (62 for a damaged file, naming it, the line and the reason; 76 when
// missing); after a failure params and vars are cleared (PrmFile "": no project open).
// Does not size the per-project tables (the caller runs ReDimArrays after a complete read).
void ParamGuts(ProjectParams& params, VariableTable& vars, const std::string& workFile);

// Converts a project file of an older layout ("Sc" marker, or the oldest layout without a
// marker) that ParamGuts has recognised: reads workFile again with the older meanings, builds
// PrimaryPath and BackupPath from the stored folders ("C:\" + folder ...) and takes PrmFile
// from workFile's own name (the part after the last "/"). Called by ParamGuts only.
void BackCompat(ProjectParams& params, VariableTable& vars, const std::string& workFile);

// The example project's parameters: three tests of 66 items in 6 categories with false memory,
// 7 minutes, ratings to 6 on test 3, the variables Experimenter and Interval, prefix "Example",
// primary directory sampleDataFolder, no backup directory, PrmFile "Example.prm".
void ExampleProject(const std::string& sampleDataFolder, ProjectParams& p, VariableTable& v);

// Text of "Example.prm" whose primary directory is sampleDataFolder.
std::string ExampleProjectText(const std::string& sampleDataFolder);

}  // namespace velk
