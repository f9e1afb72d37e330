// Examine Means on a wide master: counting, loading and one calculation against reading
// the same file once. Master: 10,000 rows x 500 columns (id, two variables, 497 measures).
// The load and the calculation use several processors, so the times are wall-clock times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/FileToRead.h"
#include "means/MasterLoader.h"
#include "means/MeansCalculator.h"

namespace {

// The column count includes the id and the two variables, so the measure columns run from 4 to
// kColumns, 497 of them.
constexpr int kRows = 10000;
constexpr int kColumns = 500;

// Writes the master once and holds the two-variable setup that every calculation benchmark passes
// along; the destructor deletes the file.
struct Fixture {
    std::string path;
    velk::ProjectParams params;
    velk::VariableTable vars;

    Fixture() {
        // The process id in the name keeps two runs at once from writing the same temporary file.
        path = (std::filesystem::temp_directory_path() / ("velk-bench-" + std::to_string(::getpid()) + " Master.txt"))
                   .string();
        params.NumVars = 2;
        // Two variables of three levels each; the rows below take levels 1 to 3 only.
        for (int v = 1; v <= 2; ++v) {
            vars.VarName(v) = "V" + std::to_string(v);
            vars.NumLevels(v) = 3;
            for (int l = 1; l <= 3; ++l) vars.LevelName(v, l) = "L" + std::to_string(l);
        }
        // A fixed seed writes the same file on every run, so times from different runs compare.
        std::mt19937 rng(7);
        std::ofstream out(path, std::ios::binary);
        std::string line = "Sub ID's, V1, V2";
        for (int c = 4; c <= kColumns; ++c) line += ", Net(Test " + std::to_string(c) + ")";
        out << line << "\r\n";
        for (int r = 1; r <= kRows; ++r) {
            line = "S" + std::to_string(r) + ",  " + std::to_string(1 + rng() % 3) + ",  " + std::to_string(1 + rng() % 3);
            for (int c = 4; c <= kColumns; ++c) {
                // Each cell takes one of four forms, chosen evenly: a whole number 0 to 39, a
                // fraction with no leading digit such as .512, a minus sign and one digit 0 to 4,
                // or a decimal such as 12.34.
                unsigned k = rng() % 4;
                if (k == 0) line += ",  " + std::to_string(rng() % 40);
                else if (k == 1) line += ",  ." + std::to_string(rng() % 1000);
                else if (k == 2) line += ", -" + std::to_string(rng() % 5);
                else line += ",  " + std::to_string(rng() % 20) + "." + std::to_string(rng() % 100);
            }
            out << line << "\r\n";
        }
    }
    ~Fixture() { std::filesystem::remove(path); }
};

// This is a function-local static. The first benchmark that calls it writes the file before its
// timed loop, later ones reuse it, and the file is removed at program exit.
Fixture& Data() {
    static Fixture f;
    return f;
}

// As a baseline, the file is read line by line and the lengths summed, so the read is not
// optimised away.
void BM_ReadFileOnceByLines(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        std::string line;
        size_t total = 0;
        while (std::getline(in, line)) total += line.size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_ReadFileOnceWhole(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) benchmark::DoNotOptimize(velk::ReadWholeFile(f.path));
}

// As Examine Means does it: the file read once, both counting passes over its text, the load.
void LoadAsExamineMeans(const std::string& path, velk::LoadedMaster& m) {
    // Both counts work on content before it is moved into the load, so they have to come first.
    std::string content = velk::ReadMasterFile(path);
    velk::I16 columns = velk::CountMasterColumns(content, path);
    velk::I16 rows = velk::CountMasterRows(content, path);
    velk::LoadTheBigOne(std::move(content), path, rows, columns, m);
}

void BM_LoadAndCalculate(benchmark::State& state) {
    Fixture& f = Data();
    // The boxes start value-initialised to all unticked; boxes 1 and 2 are ticked, one for each of
    // the two variables.
    velk::WhichBoxes ticked{};
    ticked[1] = ticked[2] = true;
    for (auto _ : state) {
        velk::LoadedMaster m;
        LoadAsExamineMeans(f.path, m);
        velk::MeansTables t;
        velk::CalculateMeans(m, f.params, f.vars, ticked, t);
        benchmark::DoNotOptimize(t.CellMeans.data());
    }
}

void BM_LoadOnly(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        velk::LoadedMaster m;
        LoadAsExamineMeans(f.path, m);
        benchmark::DoNotOptimize(m.MasterTable.Buffer().data());
    }
}

// As the master run does it: counts and load each read the file.
void BM_LoadByPath(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        velk::LoadedMaster m;
        // Each count and the load open the file by its path: three reads, against the one of
        // BM_LoadOnly.
        velk::LoadTheBigOne(f.path, velk::CountMasterRows(f.path), velk::CountMasterColumns(f.path), m);
        benchmark::DoNotOptimize(m.MasterTable.Buffer().data());
    }
}

void BM_CalculateOnly(benchmark::State& state) {
    Fixture& f = Data();
    // The master is loaded once, outside the timed loop; each iteration times only a calculation
    // into fresh tables.
    velk::LoadedMaster m;
    LoadAsExamineMeans(f.path, m);
    velk::WhichBoxes ticked{};
    ticked[1] = ticked[2] = true;
    for (auto _ : state) {
        velk::MeansTables t;
        velk::CalculateMeans(m, f.params, f.vars, ticked, t);
        benchmark::DoNotOptimize(t.CellMeans.data());
    }
}

}  // namespace

BENCHMARK(BM_ReadFileOnceByLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileOnceWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadByPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalculateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndCalculate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
