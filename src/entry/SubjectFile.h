#pragma once
#include <string>

#include "model/AppState.h"
#include "project/ProjectFile.h"

namespace velk {

// Name of a subject's file: Abbr & " Sub#" & id & ".dat" for a current project,
// Abbr & id & ".dat" for one read from an older layout.
std::string SubjectFileName(const ProjectParams& p, const std::string& subjectId);

// The subject file's text for the current subject.
std::string SubjectFileText(const ProjectParams& p, const VariableTable& v, const SubjectData& sd);

// Reads the subject file at path into sd (levels, recall tables; RecallCount is added to).
// Every value used as an index is checked; a damaged file throws FileError 62 naming it.
void OldData(const ProjectParams& p, SubjectData& sd, const std::string& path);

// Clears the recall tables of the current subject (id, levels and counts stay).
void EraseSubData(const ProjectParams& p, SubjectData& sd);

}  // namespace velk
