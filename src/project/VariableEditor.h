#pragma once
// The records side of the between-subject variables editor: names and levels go
// straight into VariableTable as they are entered.
#include <string>

#include "model/AppState.h"

namespace velk {

// Stores the entry t (blanks already removed) into the name (k = 0, only when t is not
// empty) or into level k of variable var; entering the free slot adds a level.
void StoreEntry(VariableTable& v, int var, int k, const std::string& t);

// Level k of var is taken out: the later levels move up one place.
void DeleteLevel(VariableTable& v, int var, int k);

// Variable currentVar is erased: every later variable moves back one place and the last
// place is left empty; numVars and currentVar go down by one (currentVar stays at least
// 1 while variables remain).
void EraseVariable(VariableTable& v, I16& numVars, I16& currentVar);

// Every variable and level emptied; NumVars = 0, CurrentVar = 1, VarEditIndex = 0.
void ClearVariables(VariableTable& v, ProjectParams& p, ParamEditState& e);

// The selection after an arrow key: k = 0 the name, 1..10 the level labels; n levels.
enum class Arrow { Up, Down, Left, Right };
int MoveSelection(Arrow key, int k, int n);

}  // namespace velk
