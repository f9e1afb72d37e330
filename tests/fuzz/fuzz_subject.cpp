// The subject file reader, for the example project.
#include "FuzzSupport.h"
#include "entry/SubjectFile.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AppState s = [] {
        AppState a;
        fuzz::OpenExample(a);
        return a;
    }();
    const std::string path = fuzz::WriteInput(data, size, "Example Sub#1.dat");
    fuzz::RefusedPlainly([&] {
        OldData(s.params, s.vars, s.subject, path);
        // What was accepted lies in the ranges the grid and the measures count on.
        for (int t = 1; t <= s.params.NumTests; ++t)
            for (int i = 1; i <= s.params.NumItems; ++i)
                if (s.subject.RecallItem(t, i) < 0 || s.subject.RecallItem(t, i) > s.params.NumItems ||
                    s.subject.RecallRating(t, i) < 0 || s.subject.RecallRating(t, i) > s.params.RateMax)
                    __builtin_trap();
    });
    for (int t = 0; t <= s.params.NumTests; ++t) s.subject.RecallCount(t) = 0;
    return 0;
}
