#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "model/Records.h"

namespace velk {

// The measure boxes as the Create Master screen opens for a project: which are ticked
// (preset) and which can be changed (enabled). The two extra-master boxes start unticked
// and are always enabled.
struct MeasurePreset {
    MeasureSelection preset;
    MeasureSelection enabled;
};
MeasurePreset PresetMeasures(const ProjectParams& params);

// The names of the thirteen measure boxes, in the screen's order.
const std::vector<std::string>& MeasureBoxNames();

// The box of that name ("chkBasic", ..., "chkItemAnalysis", "chkCombine"); nullptr when none.
I16* MeasureBox(MeasureSelection& selection, std::string_view name);
I16 MeasureBoxValue(const MeasureSelection& selection, std::string_view name);

}  // namespace velk
