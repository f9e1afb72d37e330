// The master loader, then the means of the loaded master by the example project's variables.
#include "FuzzSupport.h"
#include "means/MasterLoader.h"
#include "means/MeansCalculator.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AppState s = [] {
        AppState a;
        fuzz::OpenExample(a);
        return a;
    }();
    const std::string path = "Example Master.txt";
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::Refusable([&] {
        const I16 columns = CountMasterColumns(text, path);
        const I16 rows = CountMasterRows(text, path);
        LoadedMaster m;
        LoadTheBigOne(std::move(text), path, rows, columns, m);
        if (m.SubjectCount != rows || m.ColumnCount != columns) __builtin_trap();
        for (int ticks = 0; ticks < 4; ++ticks) {
            WhichBoxes which{};
            which[1] = (ticks & 1) != 0;
            which[2] = (ticks & 2) != 0;
            MeansTables means;
            fuzz::Refusable([&] { CalculateMeans(m, s.params, s.vars, which, means); });
        }
    });
    return 0;
}
