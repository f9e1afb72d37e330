// The master loader, then the means of the loaded master by the example project's variables.
#include <algorithm>
#include <string_view>

#include "FuzzSupport.h"
#include "means/MasterLoader.h"
#include "means/MeansCalculator.h"

using namespace velk;

namespace {

// Every row loaded has the header's fields: the file's lines split apart from the loader (CR
// LF, a bare CR or a bare LF ends one), each line the cells of its row joined by commas.
void CheckRows(const std::string& text, const LoadedMaster& m) {
    size_t pos = 0;
    for (int r = 1; r <= m.SubjectCount + 1; ++r) {
        if (pos > text.size()) __builtin_trap();
        size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        const std::string_view line(text.data() + pos, end - pos);
        if (std::count(line.begin(), line.end(), ',') != m.ColumnCount - 1) __builtin_trap();
        std::string joined;
        for (int c = 1; c <= m.ColumnCount; ++c) {
            if (c > 1) joined += ',';
            joined += m.MasterTable.View(r, c);
        }
        if (joined != line) __builtin_trap();
        pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AppState s = [] {
        AppState a;
        fuzz::OpenExample(a);
        return a;
    }();
    const std::string path = "Example Master.txt";
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::Refusable([&] {
        const I16 columns = CountMasterColumns(input, path);
        const I16 rows = CountMasterRows(input, path);
        LoadedMaster m;
        LoadTheBigOne(input, path, rows, columns, m);
        if (m.SubjectCount != rows || m.ColumnCount != columns) __builtin_trap();
        CheckRows(input, m);
        for (int ticks = 0; ticks < 4; ++ticks) {
            WhichBoxes which{};
            which[1] = (ticks & 1) != 0;
            which[2] = (ticks & 2) != 0;
            MeansTables means;
            fuzz::Refusable([&] {
                CalculateMeans(m, s.params, s.vars, which, means);
                for (int r = 0; r <= means.ShownRows; ++r)
                    if (r > 0 && ShownMeansRow(m, means, r).size() != static_cast<size_t>(m.ColumnCount)) __builtin_trap();
            });
        }
    });
    return 0;
}
