#pragma once
#include "model/Records.h"

namespace velk {

// Every record of the window state, in one place for the screens. Core procedures
// take only the records they use.
struct AppState {
    ShellState shell;
    ProjectParams params;
    VariableTable vars;
    SubjectData subject;
    EntryState entry;
    ParamEditState paramEdit;
    MeasureSelection selection;
    MeasureResults results;
    MeasureScratch scratch;
    MasterBuild master;
    SerialOrder serial;
    GroupOrder groups;
    OrderEditState order;
    LoadedMaster loaded;
    MeansTables means;
};

}  // namespace velk
