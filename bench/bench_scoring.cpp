// Cost of one protocol in a master run: Calculate followed by InitializeMeasures.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "entry/ProjectTables.h"
#include "scoring/Scorer.h"

namespace {

using namespace velk;

// Builds a project of tests and items in categories of perCat items, with every test rated.
// ReDimArrays runs only after the counts are set, and patterns switches chkIP and chkFIP together.
std::unique_ptr<AppState> Project(int tests, int items, int perCat, bool patterns) {
    auto s = std::make_unique<AppState>();
    ProjectParams& p = s->params;
    p.NumTests = static_cast<I16>(tests);
    p.NumItems = static_cast<I16>(items);
    p.CatYes = 1;
    p.ItemsPerCat = static_cast<I16>(perCat);
    // Integer division: 200 items in fives gives 40 categories, and any remainder is dropped.
    p.NumCat = static_cast<I16>(items / perCat);
    p.MinYes = 1;
    p.NumMinutes = 5;
    p.RateYes = 1;
    p.RateMax = 7;
    p.FalseMem = 1;
    for (int t = 1; t <= tests; ++t) p.TestRated(t) = "Y";
    ReDimArrays(*s);
    MeasureSelection& m = s->selection;
    m.chkIP = m.chkFIP = patterns ? 1 : 0;
    m.chkItemAnalysis = 1;
    s->serial.ItemOrder.Resize(items);
    for (int i = 1; i <= items; ++i) s->serial.ItemOrder(i) = static_cast<I16>(i);
    return s;
}

// Each test recalls the first third of a fresh shuffle, so no item appears twice in one test.
// Minutes spread over 1 to 5 (with n = 20, p = 1 gives 1 and p = 20 gives 5), and ratings cycle
// through 1 to 7.
void Fill(AppState& s, std::mt19937& gen) {
    const int T = s.params.NumTests, N = s.params.NumItems;
    std::vector<int> order(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) order[static_cast<size_t>(i)] = i + 1;
    for (int t = 1; t <= T; ++t) {
        std::shuffle(order.begin(), order.end(), gen);
        const int n = N / 3;
        for (int p = 1; p <= n; ++p) {
            s.subject.RecallItem(t, p) = static_cast<I16>(order[static_cast<size_t>(p - 1)]);
            s.subject.RecallMinute(t, p) = static_cast<I16>(1 + (p * 5 - 1) / n);
            s.subject.RecallRating(t, p) = static_cast<I16>(1 + p % 7);
        }
        s.subject.RecallCount(t) = static_cast<I16>(n);
    }
}

// The arguments are tests, items and the patterns flag. The refill is left out of the time, and
// InitializeMeasures before the loop gives the first Calculate the same start as the rest.
void BM_Protocol(benchmark::State& state) {
    auto s = Project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 5, state.range(2) != 0);
    std::mt19937 gen(7);
    Scorer sc(*s);
    sc.InitializeMeasures();
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*s, gen);
        state.ResumeTiming();
        sc.Calculate();
        sc.InitializeMeasures();
    }
}
BENCHMARK(BM_Protocol)->Args({3, 60, 1})->Args({15, 200, 0})->Args({13, 200, 1})->Args({15, 1000, 0});

}  // namespace

BENCHMARK_MAIN();
