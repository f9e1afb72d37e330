// A subject file as the master run takes it: read, scored with every measure the example
// project offers, and written as a master row, which must have the header's fields (as many as
// the header's count of columns).
#include <algorithm>

#include "FuzzSupport.h"
#include "entry/SubjectFile.h"
#include "masters/MasterColumns.h"
#include "masters/MeasurePresets.h"
#include "scoring/Scorer.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AppState s = [] {
        AppState a;
        fuzz::OpenExample(a);
        a.selection = PresetMeasures(a.params).enabled;
        a.selection.chkItemAnalysis = 0;
        a.selection.chkCombine = 0;
        Labeler(a);
        return a;
    }();
    const std::string path = fuzz::WriteInput(data, size, "Example Sub#1.dat");
    Scorer scorer(s);
    scorer.InitializeMeasures();
    try {
        OldData(s.params, s.vars, s.subject, path);
    } catch (const FileError&) {
        return 0;
    }
    s.subject.SubjectId = "1";
    scorer.Calculate();
    MasterOutput(s);
    const std::string& head = s.master.HeaderLine;
    const std::string& row = s.master.RowLine;
    const auto fields = std::count(head.begin(), head.end(), ',') + 1;
    if (fields != s.master.ColumnCount || std::count(row.begin(), row.end(), ',') + 1 != fields) __builtin_trap();
    return 0;
}
