#pragma once
#include <string>
#include <string_view>

#include "model/Records.h"

namespace velk {

// The per-subject view of a loaded master: what the two panes of Examine Means show.
struct MeanPanes {
    bool typeMaster = false;  // a serial-position master: no variable columns, no means
    int nV = 0;               // variable columns
    int nD = 0;               // measure columns (master column nV + 1 + d)
    // Geometry in twips.
    int ivWidth = 0;
    int dvLeft = 0;
    int dvWidth = 0;
    // grdIV's texts, rows 0..SubjectCount, columns 0..nV: the ids and the level names.
    Table2<std::string> ivText;
};

// Lays out the panes of the loaded master for the open project. Throws FileError with a
// description when the master cannot be shown: fewer columns than the project's variables
// need, variable columns whose labels are not the project's variable names, or a level
// cell that cannot be named.
MeanPanes BuildMeanPanes(const LoadedMaster& master, const ProjectParams& params, const VariableTable& vars);

// The text grdIV shows for a level cell of variable v: "XXXXXXX" when the cell holds it,
// else the name of the level the cell's whole number gives ("" for 0). Throws FileError
// when the cell is not a number or lies outside 0..11, naming the line (of the master file)
// when one is given.
std::string LevelCellName(std::string_view cell, int v, const VariableTable& vars, long line = 0);

}  // namespace velk
