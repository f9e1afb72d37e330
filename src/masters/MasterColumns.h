#pragma once
#include <string>

#include "model/AppState.h"

namespace velk {

// The column scheme of the individual and combined masters. Labeler and MasterOutput walk
// the same blocks under the same conditions, so header and rows agree column for column.

// Sets HeaderLine, ColumnCount and, with two tests or more, PatternLabels(0 .. 2^T - 1).
// Reads no measure. A master of more than 32767 columns throws FileError 6 (overflow);
// the header is then incomplete.
void Labeler(const ProjectParams& params, const VariableTable& vars, const MeasureSelection& selection,
             const GroupOrder& groups, MasterBuild& master);

// Sets RowLine to the row of the subject or group in subject and results. CombiningGroups
// of master chooses the combined form. Reads neither ColumnCount nor PatternLabels.
void MasterOutput(const ProjectParams& params, const SubjectData& subject, const MeasureResults& results,
                  const MeasureSelection& selection, const GroupOrder& groups, MasterBuild& master);

void Labeler(AppState& s);
void MasterOutput(AppState& s);

// What keeps text from standing as one field of a master line ("a comma", "a double
// quote", "a line end": it would shift or break the row); "" when nothing does.
std::string MasterFieldFault(const std::string& text);

// Name of recall pattern i for numTests tests: one letter per test, test 1 first,
// "C" when bit (numTests - t) of i is set, else "N".
std::string PatternName(int pattern, int numTests);

}  // namespace velk
