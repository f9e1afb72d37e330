#pragma once
// Small projects and helpers shared by the master tests.
#include <string>
#include <vector>

#include "entry/ProjectTables.h"
#include "model/AppState.h"

namespace velk::testing {

inline std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = line.find(", ", start);
        if (at == std::string::npos) {
            out.push_back(line.substr(start));
            return out;
        }
        out.push_back(line.substr(start, at - start));
        start = at + 2;
    }
}

inline std::string Join(const std::vector<std::string>& fields) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) s += (i ? ", " : "") + fields[i];
    return s;
}

// Two tests, two categories of three items with their lures (items 3 and 6), one minute,
// ratings 1..5 on both tests, one variable "Group" of two levels.
inline void RichProject(AppState& s, int tests = 2) {
    ProjectParams& p = s.params;
    p = ProjectParams{};
    p.NumTests = static_cast<I16>(tests);
    p.NumItems = 6;
    p.CatYes = 1;
    p.NumCat = 2;
    p.ItemsPerCat = 3;
    p.MinYes = 1;
    p.NumMinutes = 1;
    p.RateYes = 1;
    p.RateMax = 5;
    p.NumVars = 1;
    p.Abbr = "RICH";
    p.PrimaryPath = "/nonexistent";
    p.BackupPath = "(none)";
    p.PrmFile = "Rich.prm";
    p.FalseMem = 1;
    p.VersionTag = "VB Version";
    for (int t = 1; t <= 15; ++t) p.TestRated(t) = "Y";
    s.vars.Clear();
    s.vars.VarName(1) = "Group";
    s.vars.NumLevels(1) = 2;
    ReDimArrays(s);
}

inline void AllBoxes(MeasureSelection& m, I16 v = 1) {
    m.chkBasic = m.chkBi = m.chkIP = m.chkCat = m.chkRat = v;
    m.chkFBasic = m.chkFPos = m.chkFwhich = m.chkFIP = v;
    m.chkMinNet = m.chkMinCum = m.chkMinCat = m.chkMinGains = v;
}

}  // namespace velk::testing
