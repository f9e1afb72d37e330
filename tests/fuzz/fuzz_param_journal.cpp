// The journal of a move of the Param folder, parsed as RecoverParamMoves parses it before it
// acts. The recovery itself is left out: it renames and removes files in the folders that the
// journal names. What a parsed journal holds is what the recovery may rely on.
#include <filesystem>

#include "FuzzSupport.h"
#include "common/Folders.h"
#include "project/ParamMove.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParamMoveJournal j;
    if (!ParseParamMoveJournal(text, j)) return 0;
    if (std::string("PMFU").find(j.phase) == std::string::npos) __builtin_trap();
    if (!std::filesystem::path(j.source).is_absolute() || !std::filesystem::path(j.target).is_absolute())
        __builtin_trap();
    for (const ParamMoveJournal::Entry& e : j.entries) {
        if (!IsSafeFileNamePart(e.name)) __builtin_trap();
        // The hidden names stay in the target folder: the target, then one hidden name.
        for (const std::string& hidden : {j.CopyPath(e), j.KeptPath(e)}) {
            if (hidden.compare(0, j.target.size(), j.target) != 0) __builtin_trap();
            std::string name = hidden.substr(j.target.size());
            if (!name.empty() && name[0] == '/') name.erase(0, 1);
            if (name.size() < 2 || name[0] != '.' || !IsSafeFileNamePart(name)) __builtin_trap();
        }
    }
    return 0;
}
