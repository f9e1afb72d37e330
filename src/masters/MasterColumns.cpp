/*
 * Builds the header line and each subject's row of a master from one column scheme. WalkColumns
 * visits the blocks in a fixed order, gated by the project's parameters and the measure selection,
 * and hands every column to a sink. HeaderSink appends labels and counts columns; RowSink appends
 * formatted values. Labeler fills the pattern labels and the header and records the column count,
 * while MasterOutput starts the row with the subject's ID. Because both walks run the same
 * function, any block added or reordered there changes header and rows together.
 */
#include "masters/MasterColumns.h"

#include "common/FileError.h"
#include "common/MasterNumbers.h"
#include "common/Text.h"
#include "entry/ProjectTables.h"

namespace velk {

namespace {

// The most columns a master may have, the ID column included; HeaderSink throws before its count
// would pass this.
constexpr int kMaxColumns = 32767;
// Written in a combined master's row for each variable other than the separating one, in place of
// a level.
const char* const kNoLevel = "XXXXXXX";

std::string N(int v) { return std::to_string(v); }
// Examples: TestLabel("Net", 2) gives "Net(Test 2)", PairLabel("Gains", 1, 2) gives "Gains(Test 1
// to 2)" and MinLabel("RecallByMin", 2, 3) gives "RecallByMin(Test 2 Min 3)".
std::string TestLabel(const char* name, int t) { return std::string(name) + "(Test " + N(t) + ")"; }
std::string PairLabel(const char* name, int from, int to) {
    return std::string(name) + "(Test " + N(from) + " to " + N(to) + ")";
}
std::string MinLabel(const char* name, int t, int m) {
    return std::string(name) + "(Test " + N(t) + " Min " + N(m) + ")";
}

// Everything a walk reads. The header walk passes null sd and r, and the row walk passes a null
// vars. This works only because HeaderSink never calls a value getter and RowSink neither calls a
// label maker nor reads vars.
struct Inputs {
    const ProjectParams& p;
    const VariableTable* vars;   // header only
    const MeasureSelection& sel;
    const GroupOrder& groups;
    const MasterBuild& master;
    const SubjectData* sd;       // rows only
    const MeasureResults* r;     // rows only
};

// A t outside 1..15 is never passed to TestRated and never counts as rated.
bool Rated(const ProjectParams& p, int t) { return t >= 1 && t <= 15 && p.TestRated(t) == "Y"; }

// Visits every column of the scheme in order. The sink receives a label maker and a value
// getter per column; the header sink calls only the first, the row sink only the second.
template <class Sink>
void WalkColumns(const Inputs& in, Sink& s) {
    const ProjectParams& p = in.p;
    const MeasureSelection& sel = in.sel;
    const int T = p.NumTests;
    const int M = p.NumMinutes;
    const int V = p.NumVars;
    const int L = p.NumCat;
    // With nc set, blocks 10, 11, 17, 18, 27, 28 and 30 are skipped, in the header and in the rows
    // alike.
    const bool nc = in.master.CombiningGroups == 1;  // combined mode leaves the NC blocks out
    const bool minutes = p.MinYes == 1;
    const bool cats = p.CatYes == 1;
    const bool rate = p.RateYes == 1;
    const bool fm = p.FalseMem == 1;
    const MeasureResults* r = in.r;
    const SubjectData* sd = in.sd;

    // 2: the variables
    for (int k = 1; k <= V; ++k) s.Level(k);

    // 3, 4
    if (sel.chkBasic == 1) {
        // Each lambda captures the loop variable t by reference. That works only because every
        // sink calls the lambda at once, inside C or S, before t changes; a sink that kept the
        // lambdas for later would read a wrong or dead t.
        for (int t = 1; t <= T; ++t) s.C([&] { return TestLabel("Net", t); }, [&] { return sd->RecallCount(t); });
        // Losses and gains compare test t - 1 with test t, so they start at t = 2 and a single
        // test has none.
        if (T >= 2) {
            for (int t = 2; t <= T; ++t)
                s.C([&] { return PairLabel("Losses", t - 1, t); }, [&] { return r->Losses(t); });
            for (int t = 2; t <= T; ++t)
                s.C([&] { return PairLabel("Gains", t - 1, t); }, [&] { return r->Gains(t); });
        }
    }
    // 5
    if (minutes && sel.chkMinNet == 1)
        for (int t = 1; t <= T; ++t)
            for (int m = 1; m <= M; ++m)
                s.C([&] { return MinLabel("RecallByMin", t, m); }, [&] { return r->RecallByMin(t, m); });
    // 6
    if (minutes && sel.chkMinCum == 1)
        for (int k = 1; k <= M * T; ++k)
            s.C([&] { return "CumulativeRecall(Min " + N(k) + ")"; }, [&] { return r->CumulativeRecall(k); });
    // 7
    if (minutes && sel.chkMinGains == 1 && T >= 2)
        for (int t = 2; t <= T; ++t)
            for (int m = 1; m <= M; ++m)
                s.C([&] { return MinLabel("GainsByMin", t, m); }, [&] { return r->GainsByMin(t, m); });
    // 8
    if (sel.chkRat == 1 && rate && T >= 2)
        for (int t = 2; t <= T; ++t) {
            // Block 8 gives the three median columns only to rated tests from 2 on: with 4 tests
            // of which only test 3 is rated, it writes 3 columns.
            if (!Rated(p, t)) continue;
            s.C([&] { return TestLabel("GainsAboveMedian", t); }, [&] { return r->GainsAboveMedian(t); });
            s.C([&] { return TestLabel("GainsBelowMedian", t); }, [&] { return r->GainsBelowMedian(t); });
            s.C([&] { return TestLabel("GainsAtMedian", t); }, [&] { return r->GainsAtMedian(t); });
        }
    // 9
    if (sel.chkIP == 1 && T >= 2) s.Patterns("ItemsWithPattern", [&](int i) { return r->ItemsWithPattern(i); });
    // 10
    if (sel.chkCat == 1 && cats && !nc)
        for (int t = 1; t <= T; ++t) s.S([&] { return TestLabel("ArcScore", t); }, [&] { return r->ArcScore(t); });
    // 11
    if (sel.chkBi == 1 && T >= 2 && !nc)
        for (int t = 2; t <= T; ++t)
            s.S([&] { return "Bi-ITR(Tests " + N(t - 1) + " and " + N(t) + ")"; }, [&] { return r->BiItr(t); });
    // 12
    if (cats && sel.chkCat == 1)
        for (int t = 1; t <= T; ++t)
            s.C([&] { return TestLabel("#OfCategoriesUsed", t); }, [&] { return r->CategoriesUsed(t); });
    // 13
    if (cats && sel.chkMinCat == 1 && minutes)
        for (int t = 1; t <= T; ++t)
            for (int m = 1; m <= M; ++m)
                s.C([&] { return MinLabel("#OfCats", t, m); }, [&] { return r->NewCatsByMin(t, m); });
    // 14
    if (cats && sel.chkCat == 1)
        for (int t = 1; t <= T; ++t)
            s.S([&] { return TestLabel("AvgItemsPerCat", t); }, [&] { return r->AvgItemsPerCat(t); });
    // Blocks 15 to 18 need both the selection's rating box and the project's rating flag; each
    // column within them also needs its tests rated.
    if (sel.chkRat == 1 && rate) {
        // 15
        for (int t = 1; t <= T; ++t)
            if (Rated(p, t)) s.S([&] { return TestLabel("RatingAvg", t); }, [&] { return r->RatingAvg(t); });
        // 16
        for (int t = 1; t <= T; ++t) {
            if (!Rated(p, t)) continue;
            s.C([&] { return TestLabel("RateAboveMedian", t); }, [&] { return r->RateAboveMedian(t); });
            s.C([&] { return TestLabel("RateBelowMedian", t); }, [&] { return r->RateBelowMedian(t); });
            s.C([&] { return TestLabel("RateAtMedian", t); }, [&] { return r->RateAtMedian(t); });
        }
        // 17
        if (T >= 2 && !nc)
            for (int t = 2; t <= T; ++t) {
                // Both neighbouring tests must be rated. With tests 1, 2 and 4 rated out of 4,
                // only the pair 1 to 2 is written.
                if (!(Rated(p, t - 1) && Rated(p, t))) continue;
                s.S([&] { return PairLabel("Up", t - 1, t); }, [&] { return r->RatingUp(t); });
                s.S([&] { return PairLabel("Down", t - 1, t); }, [&] { return r->RatingDown(t); });
                s.S([&] { return PairLabel("Same", t - 1, t); }, [&] { return r->RatingSame(t); });
            }
        // 18
        if (T >= 3 && Rated(p, 1) && Rated(p, T) && !nc) {
            // Block 18 pairs the first test with the last and is written only from 3 tests on;
            // with 2 tests it would name the same pair as block 17.
            s.S([&] { return PairLabel("Up", 1, T); }, [&] { return r->FirstLastUp; });
            s.S([&] { return PairLabel("Down", 1, T); }, [&] { return r->FirstLastDown; });
            s.S([&] { return PairLabel("Same", 1, T); }, [&] { return r->FirstLastSame; });
        }
    }
    // Blocks 19 to 31 appear only in false-memory projects. Besides their own boxes, they reuse
    // the recall blocks' selection boxes (chkMinNet, chkMinCum, chkMinGains, chkRat).
    if (fm) {
        // 19, 20
        if (sel.chkFBasic == 1) {
            for (int t = 1; t <= T; ++t)
                s.C([&] { return TestLabel("FalseNet", t); }, [&] { return r->FalseNet(t); });
            if (T >= 2) {
                for (int t = 2; t <= T; ++t)
                    s.C([&] { return PairLabel("LureGain", t - 1, t); }, [&] { return r->LureGain(t); });
                for (int t = 2; t <= T; ++t)
                    s.C([&] { return PairLabel("LureLoss", t - 1, t); }, [&] { return r->LureLoss(t); });
            }
        }
        // 21
        if (minutes && sel.chkMinNet == 1)
            for (int t = 1; t <= T; ++t)
                for (int m = 1; m <= M; ++m)
                    s.C([&] { return MinLabel("FalseByMin", t, m); }, [&] { return r->FalseByMin(t, m); });
        // 22
        if (minutes && sel.chkMinCum == 1)
            for (int k = 1; k <= M * T; ++k)
                s.C([&] { return "FalseCumulative(Min " + N(k) + ")"; }, [&] { return r->FalseCumulative(k); });
        // 23
        if (minutes && sel.chkMinGains == 1 && T >= 2)
            for (int t = 2; t <= T; ++t)
                for (int m = 1; m <= M; ++m)
                    s.C([&] { return MinLabel("LureGainByMin", t, m); }, [&] { return r->LureGainByMin(t, m); });
        if (sel.chkRat == 1 && rate) {
            // 24
            for (int t = 1; t <= T; ++t)
                if (Rated(p, t))
                    s.S([&] { return TestLabel("FalseRateAvg", t); }, [&] { return r->FalseRateAvg(t); });
            // 25
            for (int t = 1; t <= T; ++t) {
                if (!Rated(p, t)) continue;
                s.C([&] { return TestLabel("FalseAboveMid", t); }, [&] { return r->FalseAboveMid(t); });
                s.C([&] { return TestLabel("FalseBelowMid", t); }, [&] { return r->FalseBelowMid(t); });
                s.C([&] { return TestLabel("FalseAtMid", t); }, [&] { return r->FalseAtMid(t); });
            }
            // Blocks 26 and 27 compare a test with the one before it. Block 26 needs only test t
            // rated; block 27 needs both tests rated.
            if (T >= 2) {
                // 26
                for (int t = 2; t <= T; ++t) {
                    if (!Rated(p, t)) continue;
                    s.C([&] { return TestLabel("FalseGainsAboveMid", t); }, [&] { return r->FalseGainsAboveMid(t); });
                    s.C([&] { return TestLabel("FalseGainsBelowMid", t); }, [&] { return r->FalseGainsBelowMid(t); });
                    s.C([&] { return TestLabel("FalseGainsAtMid", t); }, [&] { return r->FalseGainsAtMid(t); });
                }
                // 27
                if (!nc)
                    for (int t = 2; t <= T; ++t) {
                        if (!(Rated(p, t - 1) && Rated(p, t))) continue;
                        s.S([&] { return PairLabel("FalseUp", t - 1, t); }, [&] { return r->FalseUp(t); });
                        s.S([&] { return PairLabel("FalseDown", t - 1, t); }, [&] { return r->FalseDown(t); });
                        s.S([&] { return PairLabel("FalseSame", t - 1, t); }, [&] { return r->FalseSame(t); });
                    }
            }
            // 28
            if (T >= 3 && Rated(p, 1) && Rated(p, T) && !nc) {
                s.S([&] { return PairLabel("FalseUp", 1, T); }, [&] { return r->FirstLastFalseUp; });
                s.S([&] { return PairLabel("FalseDown", 1, T); }, [&] { return r->FirstLastFalseDown; });
                s.S([&] { return PairLabel("FalseSame", 1, T); }, [&] { return r->FirstLastFalseSame; });
            }
        }
        // 29
        if (sel.chkFwhich == 1)
            for (int t = 1; t <= T; ++t)
                for (int k = 1; k <= L; ++k)
                    s.C([&] { return "Lure(Test# " + N(t) + " Lure# " + N(k) + ")"; },
                        [&] { return r->LureRecalled(t, k); });
        // 30
        if (sel.chkFPos == 1 && !nc)
            for (int t = 1; t <= T; ++t) {
                s.S([&] { return TestLabel("ItemsPreLure", t); }, [&] { return r->ItemsPreLure(t); });
                s.S([&] { return TestLabel("ItemsPostLure", t); }, [&] { return r->ItemsPostLure(t); });
            }
        // 31
        if (sel.chkFIP == 1 && T >= 2) s.Patterns("LuresWithPattern", [&](int i) { return r->LuresWithPattern(i); });
    }
}

class HeaderSink {
public:
    HeaderSink(const Inputs& in, std::string& line) : in_(in), line_(line) {}
    // Columns so far, starting at 1 for the "Sub ID's" column that Labeler puts first; Labeler
    // stores the final value as ColumnCount.
    int count = 1;

    // Masters are UTF-8: a name from an older file is written as the screens show it.
    void Level(int k) { Add(TextAsUtf8(in_.vars->VarName(k))); }
    template <class Label, class Value>
    void C(Label label, Value) { Add(label()); }
    template <class Label, class Value>
    void S(Label label, Value) { Add(label()); }
    template <class Value>
    void Patterns(const char* name, Value) {
        const int n = PatternCount(in_.p.NumTests);
        // The whole pattern block is checked before any of it is appended, so an overflow here
        // leaves none of its labels in the header.
        if (count + n > kMaxColumns) throw FileError::Overflow("more than 32767 master columns");
        for (int i = 0; i < n; ++i) {
            line_ += ", ";
            line_ += name;
            line_ += '(';
            // These labels come from PatternLabels, which Labeler fills before the walk; RowSink
            // writes the same number of values without reading them.
            line_ += in_.master.PatternLabels(i);
            line_ += ')';
        }
        count += n;
    }

private:
    void Add(const std::string& label) {
        // Because the check comes before appending, the header that Labeler keeps on failure ends
        // at the last column that fit.
        if (count + 1 > kMaxColumns) throw FileError::Overflow("more than 32767 master columns");
        ++count;
        line_ += ", ";
        line_ += label;
    }
    const Inputs& in_;
    std::string& line_;
};

// Appends ", value" for each column to the row line. It counts nothing, so a row matches the
// header only by walking the same blocks under the same inputs.
class RowSink {
public:
    RowSink(const Inputs& in, std::string& line) : in_(in), line_(line) {}

    void Level(int k) {
        // In a combined master, only the separating variable holds a level. With 3 variables and
        // SeparatingVariable 2, the row gets kNoLevel, then the subject's level of variable 2,
        // then kNoLevel.
        if (in_.master.CombiningGroups == 1 && k != in_.groups.SeparatingVariable) {
            line_ += ", ";
            line_ += kNoLevel;
        } else {
            line_ += ", ";
            AppendMasterCount(line_, in_.sd->SubjectLevel(k), true);
        }
    }
    template <class Label, class Value>
    void C(Label, Value value) {
        line_ += ", ";
        AppendMasterCount(line_, value(), true);
    }
    template <class Label, class Value>
    void S(Label, Value value) {
        line_ += ", ";
        AppendMasterSingle(line_, value(), true);
    }
    template <class Value>
    void Patterns(const char*, Value value) {
        // Writes PatternCount(T) values indexed from 0, matching the labels HeaderSink wrote for
        // the same T.
        const int n = PatternCount(in_.p.NumTests);
        for (int i = 0; i < n; ++i) {
            line_ += ", ";
            AppendMasterCount(line_, value(i), true);
        }
    }

private:
    const Inputs& in_;
    std::string& line_;
};

}  // namespace

// Test 1 takes the highest of the numTests bits. For pattern 5 (binary 101) with 3 tests, the bits
// give "CNC"; pattern 0 gives all N.
std::string PatternName(int pattern, int numTests) {
    std::string name;
    for (int t = 1; t <= numTests; ++t) name += ((pattern >> (numTests - t)) & 1) ? 'C' : 'N';
    return name;
}

void Labeler(const ProjectParams& p, const VariableTable& vars, const MeasureSelection& sel, const GroupOrder& groups,
             MasterBuild& mb) {
    const int T = p.NumTests;
    // Checked before anything is changed, so a project out of range leaves HeaderLine, ColumnCount
    // and PatternLabels as they were.
    if (T < 1 || T > 15 || p.NumVars < 0 || p.NumVars > 10)
        throw FileError(0, "The project's numbers of tests or variables are out of range.");
    if (T >= 2) {
        const int n = PatternCount(T);
        // The labels are resized only when they are too small; entries past n - 1 from an earlier,
        // larger T are left untouched.
        if (mb.PatternLabels.Hi() < n) mb.PatternLabels.Resize(n);
        for (int i = 0; i < n; ++i) mb.PatternLabels(i) = PatternName(i, T);
    }
    std::string header = "Sub ID's";
    Inputs in{p, &vars, sel, groups, mb, nullptr, nullptr};
    HeaderSink sink(in, header);
    mb.HeaderLine.clear();
    try {
        WalkColumns(in, sink);
    } catch (...) {
        mb.HeaderLine = header;  // left incomplete
        throw;
    }
    mb.HeaderLine = std::move(header);
    mb.ColumnCount = static_cast<I16>(sink.count);
}

void MasterOutput(const ProjectParams& p, const SubjectData& sd, const MeasureResults& r, const MeasureSelection& sel,
                  const GroupOrder& groups, MasterBuild& mb) {
    // An ID that is not valid UTF-8 goes through TextAsUtf8, as the header's variable names do, so
    // the whole row is UTF-8.
    if (IsValidUtf8(sd.SubjectId))
        mb.RowLine = sd.SubjectId;  // keeps the row's buffer
    else
        mb.RowLine = TextAsUtf8(sd.SubjectId);
    Inputs in{p, nullptr, sel, groups, mb, &sd, &r};
    RowSink sink(in, mb.RowLine);
    WalkColumns(in, sink);
}

void Labeler(AppState& s) { Labeler(s.params, s.vars, s.selection, s.groups, s.master); }

void MasterOutput(AppState& s) { MasterOutput(s.params, s.subject, s.results, s.selection, s.groups, s.master); }

// Checks run in a fixed order and the first one found is reported, so text with both a comma and a
// quote gives "a comma". An empty text gives "".
std::string MasterFieldFault(const std::string& text) {
    if (text.find(',') != std::string::npos) return "a comma";
    if (text.find('"') != std::string::npos) return "a double quote";
    if (text.find_first_of("\r\n") != std::string::npos) return "a line end";
    return "";
}

}  // namespace velk
