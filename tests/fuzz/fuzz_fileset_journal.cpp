// The journal of a set of master files, read and checked as RecoverFileSetsOf reads it before it
// acts, and the same bytes as the set's record of what it placed; the recovery's renames are
// left out, so the fuzzer touches no file of a set.
#include "FuzzSupport.h"
#include "common/SetJournal.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(data, size, ".Example Master.txt.set");
    fuzz::RefusedPlainly([&] {
        const std::string text = ReadFileSetJournal(path);
        if (text != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();
        CheckFileSetJournal(path, text);
    });
    // The same bytes as the set's record of what it placed.
    fuzz::RefusedPlainly([&] { CheckFileSetRecord(path, std::string(reinterpret_cast<const char*>(data), size)); });
    return 0;
}
