/*
 * Edits the between-subject variables in VariableTable, indexed from 1: up to 10 variables, each a
 * name plus levels 1..NumLevels, with level slot 11 kept empty so a shift can always copy from one
 * past the last level. StoreEntry, DeleteLevel and EraseVariable keep NumLevels and NumVars in
 * step with the names they move, and they ignore an out-of-range variable or level.
 */
#include "project/VariableEditor.h"

#include <algorithm>

namespace velk {

namespace {
constexpr int kMaxVars = 10;
constexpr int kLevelSlots = 11;  // slot 11 always holds an empty name

bool ValidVar(int var) { return var >= 1 && var <= kMaxVars; }
}  // namespace

void StoreEntry(VariableTable& v, int var, int k, const std::string& t) {
    if (!ValidVar(var) || k < 0 || k > kMaxVars) return;
    if (k == 0) {
        if (!t.empty()) v.VarName(var) = t;
        return;
    }
    v.LevelName(var, k) = t;
    // The count is raised and never lowered, so overwriting an existing level keeps it; e.g.
    // NumLevels 2 and k 3 gives 3.
    if (v.NumLevels(var) < k) v.NumLevels(var) = static_cast<I16>(k);
}

void DeleteLevel(VariableTable& v, int var, int k) {
    if (!ValidVar(var) || k < 1 || k > kMaxVars) return;
    const int n = std::clamp<int>(v.NumLevels(var), 0, kMaxVars);
    // Each level from k onward takes the next slot's name, so the old last level's place takes the
    // empty name that follows it.
    for (int i = k; i <= n && i < kLevelSlots; ++i) v.LevelName(var, i) = v.LevelName(var, i + 1);
    if (n >= 1) v.NumLevels(var) = static_cast<I16>(n - 1);
}

void EraseVariable(VariableTable& v, I16& numVars, I16& currentVar) {
    const int n = std::clamp<int>(numVars, 0, kMaxVars);
    if (!ValidVar(currentVar) || currentVar > n) return;
    for (int i = currentVar; i <= n; ++i) {
        const int src = i + 1;
        const bool has = src <= n;
        v.VarName(i) = has ? v.VarName(src) : std::string();
        v.NumLevels(i) = has ? v.NumLevels(src) : I16{0};
        for (int l = 1; l <= kLevelSlots; ++l)
            v.LevelName(i, l) = has && l <= v.NumLevels(src) ? v.LevelName(src, l) : std::string();
    }
    numVars = static_cast<I16>(n - 1);
    currentVar = static_cast<I16>(currentVar - 1);
    // E.g. erasing variable 1 of 3 leaves currentVar at 0, which is put back to 1; erasing the
    // only variable leaves it at 0.
    if (numVars > 0 && currentVar == 0) currentVar = 1;
}

void ClearVariables(VariableTable& v, ProjectParams& p, ParamEditState& e) {
    const int n = std::clamp<int>(p.NumVars, 0, kMaxVars);
    for (int i = 1; i <= n; ++i) {
        for (int l = 1; l <= kLevelSlots; ++l) v.LevelName(i, l).clear();
        v.VarName(i).clear();
        v.NumLevels(i) = 0;
    }
    p.NumVars = 0;
    e.CurrentVar = 1;
    e.VarEditIndex = 0;
}

int MoveSelection(Arrow key, int k, int n) {
    switch (key) {
        case Arrow::Up:
            if (k > 0) --k;
            break;
        case Arrow::Down:
            if (k < n + 1 && k < kMaxVars) ++k;
            break;
        case Arrow::Left:
            if (k >= 7) k -= 6;
            break;
        case Arrow::Right:
            if (k < 5 && k + 6 <= n + 1) k += 6;
            break;
    }
    return k;
}

}  // namespace velk
