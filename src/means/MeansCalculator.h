#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Records.h"

namespace velk {

// The largest table of means a calculation may build (cells times measures); a request
// beyond it is refused instead of exhausting memory.
constexpr int64_t kMaxMeansCells = 10'000'000;

// The "Which Means?" boxes: ticked[i] for variable i = 1..10 (index 0 unused).
using WhichBoxes = std::array<bool, 11>;

// Averages every measure column of the loaded master over the rows of each combination
// of levels of the ticked variables and fills out: the tables, the shown rows in their
// order and the labels of grdIV. Each cell's leading number is summed exactly as a
// decimal; each mean is the exact sum over the count cut down to three decimals, kept
// exactly in thousandths. Throws FileError with a description (out unchanged) when a
// ticked variable's level cell is not one of its levels, when a measure cell holds a number
// beyond what MasterCellWide takes (its line and column named), when the master has fewer
// columns than the project's variables, or when the tables would exceed kMaxMeansCells.
void CalculateMeans(const LoadedMaster& master, const ProjectParams& params, const VariableTable& vars,
                    const WhichBoxes& ticked, MeansTables& out);

// Every sum and count back to 0 once the means are shown; the means stay.
void ClearSumsAndCounts(MeansTables& tables);

// A mean in thousandths as the panes show it: exact, trailing zeros dropped, no zero before
// the decimal point (".4", "-.25", "1.666", "2", "50000000000000000").
std::string MeanText(Int128 thousandths);
std::string MeanText(const ExactInteger& thousandths);

// The text of grdDV's cell (row, d) of the shown means: the mean, or "(None)" for a
// combination without rows.
std::string ShownMeanText(const MeansTables& tables, int row, int d);

// The texts of one row of the two panes after a calculation, as the screen shows them, left
// to right: row 0 the header labels (the master's first line: the id column, the
// variables, the measures), rows 1..ShownRows grdIV's labels and then grdDV's means.
// grdDV's column 0, always empty, is left out.
std::vector<std::string> ShownMeansRow(const LoadedMaster& master, const MeansTables& tables, int row);

}  // namespace velk
