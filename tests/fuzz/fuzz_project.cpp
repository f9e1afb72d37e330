// The project reader with its older layouts. Whatever it accepts must be writable and read
// back the same, as the wizard's files are.
#include "FuzzSupport.h"
#include "common/ReplacementFile.h"

using namespace velk;

namespace {
// Traps on any mismatch, so the fuzzer reports it as a crash.
void Same(bool same) {
    if (!same) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(data, size, "Fuzz.prm");
    AppState s;
    try {
        ParamGuts(s.params, s.vars, path);
    } catch (const FileError& e) {
        fuzz::PlainMessage(e.Description());
        if (!s.params.PrmFile.empty() || s.params.NumTests != 0 || !s.vars.VarName(1).empty()) __builtin_trap();
        return 0;
    }
    // Sizes the per-test arrays before TestRated is compared below.
    ReDimArrays(s);

    const ProjectParams& p = s.params;
    // Creates an empty file and takes its path; WriteWholeFile then replaces its contents with the
    // written project.
    const std::string again = fuzz::WriteInput(nullptr, 0, "Again.prm");
    WriteWholeFile(again, ProjectFileText(p, s.vars));
    ProjectParams q;
    VariableTable w;
    // Whatever the reader accepted must be accepted again once it has been written out.
    ParamGuts(q, w, again);  // a refusal here escapes and fails the run
    Same(q.NumTests == p.NumTests && q.NumItems == p.NumItems && q.CatYes == p.CatYes && q.NumCat == p.NumCat &&
         q.ItemsPerCat == p.ItemsPerCat && q.MinYes == p.MinYes && q.NumMinutes == p.NumMinutes &&
         q.RateYes == p.RateYes && q.RateMax == p.RateMax && q.NumVars == p.NumVars && q.Abbr == p.Abbr &&
         q.PrimaryPath == p.PrimaryPath && q.BackupPath == p.BackupPath && q.PrmFile == p.PrmFile &&
         q.FalseMem == p.FalseMem);
    // Per-test ratings are compared only when RateYes is 1.
    for (int t = 1; p.RateYes == 1 && t <= p.NumTests; ++t) Same(q.TestRated(t) == p.TestRated(t));
    for (int k = 1; k <= p.NumVars; ++k) {
        Same(w.VarName(k) == s.vars.VarName(k) && w.NumLevels(k) == s.vars.NumLevels(k));
        // NumLevels already matched, so the level names are compared over the same count on both
        // sides.
        for (int l = 1; l <= w.NumLevels(k); ++l) Same(w.LevelName(k, l) == s.vars.LevelName(k, l));
    }
    return 0;
}
