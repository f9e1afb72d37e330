// The serial order file, read for the 66 positions of the example project.
#include "FuzzSupport.h"
#include "masters/SerialMaster.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(data, size, "Example Serial Order.dat");
    fuzz::RefusedPlainly([&] {
        const std::vector<int> values = ReadSerialOrderFile(path, 66);
        if (values.size() < 66) __builtin_trap();
    });
    return 0;
}
