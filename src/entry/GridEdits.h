#pragma once
// The block edits of the entry grid on the protocol of one test: Insert, Delete and the
// Minute Bump. They change SubjectData only; the screen asks the questions and redraws.
#include <string>

#include "entry/EntryRules.h"
#include "model/AppState.h"

namespace velk {

// Insert and Delete touch a column only when the project and the test take it: the Recalled
// column always, the Minute column with minutes, the Rating column when the test is marked "Y".
bool ColumnTaken(const ProjectParams& p, int t, int col);

// The columns whose data Insert would push off the bottom of the list ("item",
// "minute and rating", "item, minute and rating", ...); "" when none would lose data.
// Values of the selected rows that would be pushed off count as well.
std::string InsertLosses(const ProjectParams& p, const SubjectData& sd, int t, const GridSelection& sel);

// Opens k = r2 - r1 + 1 blank rows at r1 in every selected column that is taken; the rows
// below move down by k and the last k rows are dropped. Uses the Insert scratch columns.
void InsertBlankRows(const ProjectParams& p, SubjectData& sd, EntryState& e, int t, const GridSelection& sel);

// Delete asks first when the selection holds more than 30 cells.
bool DeleteNeedsQuestion(const GridSelection& sel);

// Removes the selected rows of every selected column that is taken; the rows below move up.
void DeleteCells(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel);

// Minute Bump "+" and "-". False (and nothing changed) when the selection is not in the
// Minute column alone.
bool MinuteBumpUp(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel);
bool MinuteBumpDown(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel);

}  // namespace velk
