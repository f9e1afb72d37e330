#pragma once
// Small protocols for the measure tests: a project sized by ReDimArrays and recall lists
// filled position by position.
#include <memory>
#include <string>
#include <vector>

#include "entry/ProjectTables.h"
#include "model/AppState.h"
#include "scoring/Scorer.h"

namespace velk::testing {

struct ProjectSpec {
    int tests = 1;
    int items = 10;       // critical lures included
    int perCat = 0;       // 0 = not categorized
    int minutes = 0;      // 0 = no minutes
    int rateMax = 0;      // 0 = no ratings
    std::string rated;    // one "Y"/"N" letter per test; empty = every test rated when ratings are taken
    bool falseMem = false;
};

inline std::unique_ptr<AppState> MakeProject(const ProjectSpec& spec) {
    auto s = std::make_unique<AppState>();
    ProjectParams& p = s->params;
    p.PrmFile = "Scoring.prm";
    p.Abbr = "SC";
    p.VersionTag = "VB Version";
    p.NumTests = static_cast<I16>(spec.tests);
    p.NumItems = static_cast<I16>(spec.items);
    p.CatYes = spec.perCat > 0 ? 1 : 0;
    p.ItemsPerCat = static_cast<I16>(spec.perCat);
    p.NumCat = static_cast<I16>(spec.perCat > 0 ? spec.items / spec.perCat : 0);
    p.MinYes = spec.minutes > 0 ? 1 : 0;
    p.NumMinutes = static_cast<I16>(spec.minutes);
    p.RateYes = spec.rateMax > 0 ? 1 : 0;
    p.RateMax = static_cast<I16>(spec.rateMax);
    p.FalseMem = spec.falseMem ? 1 : 0;
    for (int t = 1; t <= spec.tests; ++t) {
        const bool rated = spec.rated.empty() ? spec.rateMax > 0 : spec.rated[static_cast<size_t>(t - 1)] == 'Y';
        p.TestRated(t) = rated ? "Y" : "N";
    }
    ReDimArrays(*s);
    return s;
}

// Fills test t from position 1; minutes and ratings may be shorter (the rest stay 0).
// RecallCount is the number of items given unless a count is passed.
inline void SetRecall(AppState& s, int t, const std::vector<int>& items, const std::vector<int>& minutes = {},
                      const std::vector<int>& ratings = {}, int count = -1) {
    SubjectData& sd = s.subject;
    for (size_t k = 0; k < items.size(); ++k) {
        const int p = static_cast<int>(k) + 1;
        sd.RecallItem(t, p) = static_cast<I16>(items[k]);
        sd.RecallMinute(t, p) = static_cast<I16>(k < minutes.size() ? minutes[k] : 0);
        sd.RecallRating(t, p) = static_cast<I16>(k < ratings.size() ? ratings[k] : 0);
    }
    sd.RecallCount(t) = static_cast<I16>(count >= 0 ? count : static_cast<int>(items.size()));
}

// Items of test t, positions 1 to N.
inline std::vector<int> ItemsOf(const AppState& s, int t) {
    std::vector<int> v;
    for (int p = 1; p <= s.params.NumItems; ++p) v.push_back(s.subject.RecallItem(t, p));
    return v;
}

// The given items followed by blanks up to N.
inline std::vector<int> Padded(std::vector<int> items, int n) {
    items.resize(static_cast<size_t>(n), 0);
    return items;
}

}  // namespace velk::testing
