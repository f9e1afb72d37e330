// The autosave file: the project it names and the protocol, read for the example project.
#include "FuzzSupport.h"
#include "common/Folders.h"
#include "entry/Autosave.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AppState s = [] {
        AppState a;
        fuzz::OpenExample(a);
        return a;
    }();
    const std::string path = fuzz::WriteInput(data, size, "Temp.txt");
    fuzz::RefusedPlainly([&] {
        const std::string prm = AutosaveProjectFile(path);
        if (!IsSafeFileNamePart(prm)) __builtin_trap();  // it must stay inside the Param folder
    });
    fuzz::RefusedPlainly([&] { ReadAutosave(s.params, s.vars, s.subject, path); });
    for (int t = 0; t <= s.params.NumTests; ++t) s.subject.RecallCount(t) = 0;
    return 0;
}
