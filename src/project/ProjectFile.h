#pragma once
#include <functional>
#include <string>

#include "common/FileError.h"
#include "model/AppState.h"

namespace velk {

// Called when a step fails; returns true to repeat the step (Retry), false to give up.
using RetryTrap = std::function<bool(const FileError&)>;

// The project file's text (current layout) from the parameters and variables.
std::string ProjectFileText(const ProjectParams& p, const VariableTable& v);

// Writes the project file to the Param folder, the primary and the backup directory
// (creating their "Sdata" folders). On a failure calls trap: Retry repeats the step,
// otherwise SaveParam ends at once and returns false. On success VersionTag becomes
// "VB Version" and true is returned (the caller enables View Parameters).
bool SaveParam(AppState& s, const RetryTrap& trap);

// Reads the project file named by workFile into params and vars, converting the older
// layouts. Throws FileError (62 for a damaged file, naming it); after a failure PrmFile is "".
// Does not size the per-project tables (the caller runs ReDimArrays after a complete read).
void ParamGuts(ProjectParams& params, VariableTable& vars, const std::string& workFile);

}  // namespace velk
