// The help file.
#include "FuzzSupport.h"
#include "project/HelpFile.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HelpFile help = HelpFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
    // Every topic Parse produced must be found again by its number; a miss traps.
    for (const HelpTopic& t : help.Topics())
        if (help.Find(t.number) == nullptr) __builtin_trap();
    (void)help.Index();
    return 0;
}
