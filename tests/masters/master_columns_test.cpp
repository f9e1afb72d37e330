/*
 * Tests for the master file's column layout. Labeler builds HeaderLine, ColumnCount and
 * PatternLabels in s.master from the project parameters, the variables and the measure boxes in
 * s.selection. MasterOutput then writes RowLine for the current subject and results, using the
 * same column order. Each test calls Labeler before MasterOutput and labels again after changing
 * boxes, CombiningGroups or sizes, so header and row always come from the same settings. Labeler
 * throws FileError with kErrOverflow when more than 32767 columns would be needed. The last group
 * of tests checks which boxes PresetMeasures checks and enables for a given project.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "masters/MasterColumns.h"
#include "masters/MeasurePresets.h"
#include "TestProjects.h"

namespace velk {
using testing::AllBoxes;
using testing::Join;
using testing::RichProject;
using testing::SplitFields;

namespace {

// Builds a small project with the given number of tests and variables and 20 items. When there is
// at least one variable, variable 1 is named Group and has two levels.
void PlainProject(AppState& s, int tests, int vars) {
    s.params = ProjectParams{};
    s.params.NumTests = static_cast<I16>(tests);
    s.params.NumItems = 20;
    s.params.NumVars = static_cast<I16>(vars);
    s.params.Abbr = "S";
    s.params.VersionTag = "VB Version";
    // Clears the variables first so that no name from an earlier project remains in the header.
    s.vars.Clear();
    if (vars >= 1) {
        s.vars.VarName(1) = "Group";
        s.vars.NumLevels(1) = 2;
    }
    // Called last so that the arrays are sized from the counts just set. The other tests also call
    // it again after they change minutes or variables.
    ReDimArrays(s);
}

}  // namespace

// Two tests with one variable: id, Group, two Net columns, one Losses and one Gains for the only
// pair of tests, 2^2 = 4 pattern columns and one Bi-ITR column, which gives 11.
TEST(MasterColumns, TwoTestsBasicPatternsAndBiItr) {
    AppState s;
    PlainProject(s, 2, 1);
    s.selection.chkBasic = s.selection.chkIP = s.selection.chkBi = 1;
    Labeler(s);
    EXPECT_EQ(s.master.HeaderLine,
              "Sub ID's, Group, Net(Test 1), Net(Test 2), Losses(Test 1 to 2), Gains(Test 1 to 2), "
              "ItemsWithPattern(NN), ItemsWithPattern(NC), ItemsWithPattern(CN), ItemsWithPattern(CC), "
              "Bi-ITR(Tests 1 and 2)");
    EXPECT_EQ(s.master.ColumnCount, 11);

    s.subject.SubjectId = "S7";
    s.subject.SubjectLevel(1) = 2;
    s.subject.RecallCount(1) = 12;
    s.subject.RecallCount(2) = 10;
    // Pair measures are indexed by the later test of the pair, so index 2 fills the "Test 1 to 2"
    // column.
    s.results.Losses(2) = 4;
    s.results.Gains(2) = 2;
    // Pattern indices 0 to 3 fill the NN, NC, CN and CC columns in that order.
    s.results.ItemsWithPattern(0) = 20;
    s.results.ItemsWithPattern(1) = 2;
    s.results.ItemsWithPattern(2) = 4;
    s.results.ItemsWithPattern(3) = 8;
    s.results.BiItr(2) = -0.25f;
    MasterOutput(s);
    // Cells are joined by ", ". A value that is not negative gets a leading space where a sign
    // would go, so 12 becomes ",  12". A fraction drops its leading zero, so -0.25 is written as
    // -.25.
    EXPECT_EQ(s.master.RowLine, "S7,  2,  12,  10,  4,  2,  20,  2,  4,  8, -.25");

    // The same as a combined master without a separating variable.
    s.master.CombiningGroups = 1;
    Labeler(s);
    // Only the Bi-ITR column is dropped in combined mode, so 11 becomes 10.
    EXPECT_EQ(s.master.ColumnCount, 10);
    EXPECT_EQ(s.master.HeaderLine.find("Bi-ITR"), std::string::npos);
    s.subject.SubjectId = "S7 & S9";
    MasterOutput(s);
    // The variable's cell is written as XXXXXXX because Group is not yet the separating variable.
    EXPECT_EQ(s.master.RowLine, "S7 & S9, XXXXXXX,  12,  10,  4,  2,  20,  2,  4,  8");
    // With the variable as separating variable its level is written.
    s.groups.SeparatingVariable = 1;
    MasterOutput(s);
    EXPECT_EQ(s.master.RowLine, "S7 & S9,  2,  12,  10,  4,  2,  20,  2,  4,  8");
}

// With one test and no variables, AllBoxes turns on every box, yet only the id and Net(Test 1)
// columns can be built.
TEST(MasterColumns, OneTestNoVariables) {
    AppState s;
    PlainProject(s, 1, 0);
    AllBoxes(s.selection);  // boxes the project cannot support add nothing
    s.master.PatternLabels(0) = "keep";
    Labeler(s);
    EXPECT_EQ(s.master.HeaderLine, "Sub ID's, Net(Test 1)");
    EXPECT_EQ(s.master.ColumnCount, 2);
    // The single test adds no pattern block, so the label that is already there is left unchanged.
    EXPECT_EQ(s.master.PatternLabels(0), "keep");
    s.subject.SubjectId = "S7";
    s.subject.RecallCount(1) = 12;
    MasterOutput(s);
    EXPECT_EQ(s.master.RowLine, "S7,  12");
}

TEST(MasterColumns, NamesFromOlderFilesAreWrittenAsUtf8) {
    // A name that is not UTF-8 is Windows-1252, as the screens show it; UTF-8 stays as it is.
    struct Case {
        // Each case pairs a raw variable name and subject id with the header and row expected from
        // them. The conversion applies to the variable name in the header and to the id in the
        // row.
        std::string variable, id, header, row;
    };
    // In the second case the input is already UTF-8 and the output matches it byte for byte. This
    // shows that valid UTF-8 is not converted a second time.
    const std::vector<Case> cases = {
        {"Exp\xE9rimenter", "Jos\xE9", "Sub ID's, Exp\xC3\xA9rimenter, Net(Test 1)", "Jos\xC3\xA9,  2,  12"},
        {"Exp\xC3\xA9rimenter", "Jos\xC3\xA9", "Sub ID's, Exp\xC3\xA9rimenter, Net(Test 1)", "Jos\xC3\xA9,  2,  12"},
        {"\x93Q\x94", "\x80" "5", "Sub ID's, \xE2\x80\x9CQ\xE2\x80\x9D, Net(Test 1)", "\xE2\x82\xAC" "5,  2,  12"},
    };
    for (const Case& c : cases) {
        AppState s;
        PlainProject(s, 1, 1);
        s.vars.VarName(1) = c.variable;
        s.selection.chkBasic = 1;
        Labeler(s);
        EXPECT_EQ(s.master.HeaderLine, c.header);
        s.subject.SubjectId = c.id;
        s.subject.SubjectLevel(1) = 2;
        s.subject.RecallCount(1) = 12;
        MasterOutput(s);
        EXPECT_EQ(s.master.RowLine, c.row);
    }
}

// The labels show that this project has two tests of one minute each, one variable and two lures.
// The cumulative columns are numbered across both tests, so they are Min 1 and Min 2.
TEST(MasterColumns, EveryBlockOfARichProjectInOrder) {
    AppState s;
    RichProject(s);
    AllBoxes(s.selection);
    Labeler(s);
    const std::vector<std::string> expected = {
        "Sub ID's", "Group", "Net(Test 1)", "Net(Test 2)", "Losses(Test 1 to 2)", "Gains(Test 1 to 2)",
        "RecallByMin(Test 1 Min 1)", "RecallByMin(Test 2 Min 1)", "CumulativeRecall(Min 1)",
        "CumulativeRecall(Min 2)", "GainsByMin(Test 2 Min 1)", "GainsAboveMedian(Test 2)",
        "GainsBelowMedian(Test 2)", "GainsAtMedian(Test 2)", "ItemsWithPattern(NN)", "ItemsWithPattern(NC)",
        "ItemsWithPattern(CN)", "ItemsWithPattern(CC)", "ArcScore(Test 1)", "ArcScore(Test 2)",
        "Bi-ITR(Tests 1 and 2)", "#OfCategoriesUsed(Test 1)", "#OfCategoriesUsed(Test 2)", "#OfCats(Test 1 Min 1)",
        "#OfCats(Test 2 Min 1)", "AvgItemsPerCat(Test 1)", "AvgItemsPerCat(Test 2)", "RatingAvg(Test 1)",
        "RatingAvg(Test 2)", "RateAboveMedian(Test 1)", "RateBelowMedian(Test 1)", "RateAtMedian(Test 1)",
        "RateAboveMedian(Test 2)", "RateBelowMedian(Test 2)", "RateAtMedian(Test 2)", "Up(Test 1 to 2)",
        "Down(Test 1 to 2)", "Same(Test 1 to 2)", "FalseNet(Test 1)", "FalseNet(Test 2)", "LureGain(Test 1 to 2)",
        "LureLoss(Test 1 to 2)", "FalseByMin(Test 1 Min 1)", "FalseByMin(Test 2 Min 1)", "FalseCumulative(Min 1)",
        "FalseCumulative(Min 2)", "LureGainByMin(Test 2 Min 1)", "FalseRateAvg(Test 1)", "FalseRateAvg(Test 2)",
        "FalseAboveMid(Test 1)", "FalseBelowMid(Test 1)", "FalseAtMid(Test 1)", "FalseAboveMid(Test 2)",
        "FalseBelowMid(Test 2)", "FalseAtMid(Test 2)", "FalseGainsAboveMid(Test 2)", "FalseGainsBelowMid(Test 2)",
        "FalseGainsAtMid(Test 2)", "FalseUp(Test 1 to 2)", "FalseDown(Test 1 to 2)", "FalseSame(Test 1 to 2)",
        "Lure(Test# 1 Lure# 1)", "Lure(Test# 1 Lure# 2)", "Lure(Test# 2 Lure# 1)", "Lure(Test# 2 Lure# 2)",
        "ItemsPreLure(Test 1)", "ItemsPostLure(Test 1)", "ItemsPreLure(Test 2)", "ItemsPostLure(Test 2)",
        "LuresWithPattern(NN)", "LuresWithPattern(NC)", "LuresWithPattern(CN)", "LuresWithPattern(CC)"};
    // The block order is fixed: basic, minutes, gains, patterns, ARC, Bi-ITR, categories, ratings,
    // false memory, lures and lure patterns.
    EXPECT_EQ(s.master.HeaderLine, Join(expected));
    EXPECT_EQ(s.master.ColumnCount, static_cast<int>(expected.size()));

    // Combined mode leaves out the ARC, Bi-ITR, rating-change and lure-position columns.
    s.master.CombiningGroups = 1;
    Labeler(s);
    std::vector<std::string> combined;
    // These are the columns that combined mode leaves out. Every other label must stay present.
    const std::set<std::string> nc = {"ArcScore(Test 1)", "ArcScore(Test 2)", "Bi-ITR(Tests 1 and 2)",
                                      "Up(Test 1 to 2)", "Down(Test 1 to 2)", "Same(Test 1 to 2)",
                                      "FalseUp(Test 1 to 2)", "FalseDown(Test 1 to 2)", "FalseSame(Test 1 to 2)",
                                      "ItemsPreLure(Test 1)", "ItemsPostLure(Test 1)", "ItemsPreLure(Test 2)",
                                      "ItemsPostLure(Test 2)"};
    // The filter keeps the order of the full list, which shows that combined mode only removes
    // columns and never reorders them.
    for (const std::string& l : expected)
        if (!nc.count(l)) combined.push_back(l);
    EXPECT_EQ(s.master.HeaderLine, Join(combined));
    EXPECT_EQ(s.master.ColumnCount, static_cast<int>(combined.size()));
}

// Sets one distinctive value in many result fields and checks that each value turns up under the
// label it belongs to.
TEST(MasterColumns, RowCellsComeFromTheirFields) {
    AppState s;
    RichProject(s);
    AllBoxes(s.selection);
    Labeler(s);
    MeasureResults& r = s.results;
    s.subject.SubjectId = "A1";
    s.subject.SubjectLevel(1) = 2;
    // RecallCount of the subject feeds the Net column. Net(Test 1) is left unset and is expected
    // to be written as 0.
    s.subject.RecallCount(2) = 5;
    r.Losses(2) = 3;
    r.Gains(2) = 1;
    r.RecallByMin(2, 1) = 4;
    r.CumulativeRecall(2) = 9;
    r.GainsByMin(2, 1) = 6;
    r.GainsBelowMedian(2) = 2;
    r.ItemsWithPattern(2) = 7;  // CN
    // Floats are written in short form: 0.333f appears as .333, not with the full float digits.
    r.ArcScore(1) = 0.333f;
    r.BiItr(2) = -0.25f;
    r.CategoriesUsed(2) = 2;
    r.NewCatsByMin(2, 1) = 1;
    r.AvgItemsPerCat(1) = 1.5f;
    r.RatingAvg(2) = 3.25f;
    r.RateAtMedian(1) = 8;
    // RatingDown is indexed by the later test, like Losses, so index 2 fills Down(Test 1 to 2).
    r.RatingDown(2) = 0.5f;
    r.FalseNet(2) = 1;
    r.LureLoss(2) = -2;
    r.FalseByMin(1, 1) = 11;
    r.FalseCumulative(1) = 12;
    r.LureGainByMin(2, 1) = 13;
    r.FalseRateAvg(1) = 4.5f;
    r.FalseBelowMid(2) = 14;
    r.FalseGainsAtMid(2) = 15;
    r.FalseSame(2) = 0.1f;
    r.LureRecalled(2, 1) = 1;
    r.ItemsPostLure(2) = 2.5f;
    // Lure patterns use the same index order as item patterns, so index 1 is NC.
    r.LuresWithPattern(1) = 16;  // NC
    MasterOutput(s);
    std::vector<std::string> labels = SplitFields(s.master.HeaderLine);
    std::vector<std::string> cells = SplitFields(s.master.RowLine);
    // Assert here, not expect, because the lookup below indexes cells by positions taken from
    // labels.
    ASSERT_EQ(labels.size(), cells.size());
    // Returns the cell of the first column with this label. A label that is missing gives "<no
    // column>", so the comparison fails with the label shown instead of reading past the end.
    auto cell = [&](const std::string& label) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == label) return cells[i];
        return std::string("<no column>");
    };
    const std::pair<const char*, const char*> expect[] = {
        {"Sub ID's", "A1"}, {"Group", " 2"}, {"Net(Test 1)", " 0"}, {"Net(Test 2)", " 5"},
        {"Losses(Test 1 to 2)", " 3"}, {"Gains(Test 1 to 2)", " 1"}, {"RecallByMin(Test 2 Min 1)", " 4"},
        {"CumulativeRecall(Min 2)", " 9"}, {"GainsByMin(Test 2 Min 1)", " 6"}, {"GainsBelowMedian(Test 2)", " 2"},
        {"ItemsWithPattern(CN)", " 7"}, {"ItemsWithPattern(NC)", " 0"}, {"ArcScore(Test 1)", " .333"},
        {"Bi-ITR(Tests 1 and 2)", "-.25"}, {"#OfCategoriesUsed(Test 2)", " 2"}, {"#OfCats(Test 2 Min 1)", " 1"},
        {"AvgItemsPerCat(Test 1)", " 1.5"}, {"RatingAvg(Test 2)", " 3.25"}, {"RateAtMedian(Test 1)", " 8"},
        {"Down(Test 1 to 2)", " .5"}, {"FalseNet(Test 2)", " 1"}, {"LureLoss(Test 1 to 2)", "-2"},
        {"FalseByMin(Test 1 Min 1)", " 11"}, {"FalseCumulative(Min 1)", " 12"},
        {"LureGainByMin(Test 2 Min 1)", " 13"}, {"FalseRateAvg(Test 1)", " 4.5"}, {"FalseBelowMid(Test 2)", " 14"},
        {"FalseGainsAtMid(Test 2)", " 15"}, {"FalseSame(Test 1 to 2)", " .1"}, {"Lure(Test# 2 Lure# 1)", " 1"},
        {"ItemsPostLure(Test 2)", " 2.5"}, {"LuresWithPattern(NC)", " 16"}};
    for (const auto& [label, value] : expect) EXPECT_EQ(cell(label), value) << label;
}

// Checks only the shape of the output: the number of labels equals ColumnCount, the row has as
// many cells as the header, and no label appears twice.
TEST(MasterColumns, HeaderAndRowAgreeForEveryBoxAndMode) {
    // Each box off in turn, and only that box on, in both modes and for 1 to 3 tests.
    for (int tests = 1; tests <= 3; ++tests) {
        AppState s;
        RichProject(s, tests);
        // Marks test 2 as unrated. With three tests this mixes rated and unrated tests for the
        // rating-change blocks.
        s.params.TestRated(2) = "N";
        for (const std::string& name : MeasureBoxNames()) {
            for (int only = 0; only <= 1; ++only) {
                for (I16 combining = 0; combining <= 1; ++combining) {
                    // When only is 1, every box is turned off and then the named box is turned on.
                    // When only is 0, every box is turned on and then the named box is turned off.
                    // MeasureBox returns the address of the named box field.
                    AllBoxes(s.selection, static_cast<I16>(only ? 0 : 1));
                    *MeasureBox(s.selection, name) = static_cast<I16>(only ? 1 : 0);
                    s.master.CombiningGroups = combining;
                    Labeler(s);
                    s.subject.SubjectId = "X";
                    MasterOutput(s);
                    auto labels = SplitFields(s.master.HeaderLine);
                    auto cells = SplitFields(s.master.RowLine);
                    EXPECT_EQ(static_cast<int>(labels.size()), s.master.ColumnCount) << name << tests;
                    EXPECT_EQ(labels.size(), cells.size()) << name << tests;
                    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size())
                        << "a label twice: " << name;
                }
            }
        }
    }
}

// Which tests are rated decides the rating columns. With "YNY", the change columns skip the
// unrated test 2 and pair test 1 with test 3. Gains-by-median columns appear only for a rated
// later test. With "YYN", only the 1-to-2 pair remains.
TEST(MasterColumns, RatedTestsDecideTheRatingColumns) {
    struct Case { const char* rated; std::vector<std::string> present; std::vector<std::string> absent; };
    const Case cases[] = {
        {"YNY",
         {"RatingAvg(Test 1)", "RatingAvg(Test 3)", "RateAtMedian(Test 3)", "Up(Test 1 to 3)", "Down(Test 1 to 3)",
          "Same(Test 1 to 3)", "GainsAboveMedian(Test 3)", "FalseUp(Test 1 to 3)"},
         {"RatingAvg(Test 2)", "Up(Test 1 to 2)", "Up(Test 2 to 3)", "GainsAboveMedian(Test 2)"}},
        {"YYN",
         {"Up(Test 1 to 2)", "Same(Test 1 to 2)", "FalseDown(Test 1 to 2)", "GainsAtMedian(Test 2)"},
         {"Up(Test 1 to 3)", "Up(Test 2 to 3)", "RatingAvg(Test 3)", "FalseUp(Test 1 to 3)"}},
    };
    for (const Case& c : cases) {
        AppState s;
        RichProject(s, 3);
        // Character t-1 of the rated string sets TestRated(t), so test 1 takes the first
        // character.
        for (int t = 1; t <= 3; ++t) s.params.TestRated(t) = std::string(1, c.rated[t - 1]);
        AllBoxes(s.selection);
        Labeler(s);
        auto labels = SplitFields(s.master.HeaderLine);
        std::set<std::string> have(labels.begin(), labels.end());
        for (const auto& l : c.present) EXPECT_TRUE(have.count(l)) << c.rated << " lacks " << l;
        for (const auto& l : c.absent) EXPECT_FALSE(have.count(l)) << c.rated << " has " << l;
    }
}

// Per-minute category columns need both categories and minutes.
TEST(MasterColumns, MinuteCategoryColumnsNeedCategoriesAndMinutes) {
    AppState s;
    RichProject(s);
    s.params.NumMinutes = 3;
    ReDimArrays(s);
    s.selection.chkMinCat = 1;
    Labeler(s);
    // Two tests of three minutes give 2 × 3 = 6 #OfCats columns, plus the id and Group columns,
    // which makes 8.
    EXPECT_EQ(s.master.ColumnCount, 2 + 2 * 3);  // id, Group and T x M #OfCats
    s.params.CatYes = 0;
    Labeler(s);
    // With CatYes set to 0 the block disappears even though its box is still on.
    EXPECT_EQ(s.master.HeaderLine, "Sub ID's, Group");
}

// Fifteen tests give 2^15 = 32768 pattern columns. With the id column that is 32769, which is
// above the 32767 limit.
TEST(MasterColumns, TooManyColumnsOverflowsEveryTime) {
    AppState s;
    PlainProject(s, 15, 0);
    s.selection.chkIP = 1;
    // Labels twice to show that the first failed attempt leaves nothing behind that would let the
    // second one pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Labeler(s);
            FAIL() << "no overflow";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrOverflow);
        }
    }
    // 14 tests: one pattern block fits, both together do not.
    RichProject(s, 14);
    // A default selection clears the boxes left on from before, so that only chkIP adds columns.
    s.selection = MeasureSelection{};
    s.selection.chkIP = 1;
    Labeler(s);
    // Fourteen tests give 16384 pattern columns plus the id and Group columns. The last pattern
    // label has every test correct.
    EXPECT_EQ(s.master.ColumnCount, 2 + 16384);
    EXPECT_EQ(s.master.PatternLabels(16383), std::string(14, 'C'));
    s.selection.chkFIP = 1;
    // A second pattern block adds another 16384 columns, for 32770 in all, which overflows.
    EXPECT_THROW(Labeler(s), FileError);
}

// PatternName reads the pattern index as bits with test 1 as the highest bit. For example, 5 with
// three tests is 101, which gives CNC, and 1 with two tests is 01, which gives NC.
TEST(MasterColumns, PatternNamesPutTestOneFirst) {
    EXPECT_EQ(PatternName(0, 2), "NN");
    EXPECT_EQ(PatternName(1, 2), "NC");
    EXPECT_EQ(PatternName(2, 2), "CN");
    EXPECT_EQ(PatternName(5, 3), "CNC");
    // Rebuilt from empty text after the labels were emptied between groups.
    AppState s;
    PlainProject(s, 3, 0);
    // An empty label is built again from its index when Labeler runs.
    s.master.PatternLabels(5) = "";
    Labeler(s);
    EXPECT_EQ(s.master.PatternLabels(5), "CNC");
}

// PresetMeasures returns two sets of boxes: preset holds the boxes that start checked, and enabled
// holds the boxes that may be used at all.
TEST(MeasurePresets, BoxesFollowTheProject) {
    ProjectParams p;
    p.NumTests = 1;
    p.MinYes = 1;
    MeasurePreset m = PresetMeasures(p);
    EXPECT_EQ(m.preset.chkBasic, 1);
    // With one test, the boxes that compare two tests are neither checked nor enabled.
    EXPECT_EQ(m.preset.chkBi + m.preset.chkIP + m.preset.chkFIP + m.preset.chkMinGains, 0);
    EXPECT_EQ(m.enabled.chkBi + m.enabled.chkIP + m.enabled.chkFIP + m.enabled.chkMinGains, 0);
    EXPECT_EQ(m.preset.chkMinCat, 1);  // minutes without categories
    EXPECT_EQ(m.preset.chkCat, 0);
    EXPECT_EQ(m.preset.chkItemAnalysis + m.preset.chkCombine, 0);
    // Item analysis and combining are available but start unchecked.
    EXPECT_EQ(m.enabled.chkItemAnalysis + m.enabled.chkCombine, 2);

    p.NumTests = 3;
    p.FalseMem = 1;
    p.CatYes = 1;
    p.RateYes = 1;
    m = PresetMeasures(p);
    // With three tests, false memory, categories and ratings, every box that MeasureBoxNames lists
    // is both checked and enabled.
    for (const std::string& name : MeasureBoxNames()) {
        EXPECT_EQ(MeasureBoxValue(m.preset, name), 1) << name;
        EXPECT_EQ(MeasureBoxValue(m.enabled, name), 1) << name;
    }
}

}  // namespace velk

namespace velk {
using testing::RichProject;
using testing::SplitFields;

namespace {

// Three tests of two minutes, all rated; two categories with their lures; variables Sex and Age.
void ThreeTestProject(AppState& s) {
    RichProject(s, 3);
    s.params.NumMinutes = 2;
    // The second variable, Age, gets three levels. Sex keeps whatever levels RichProject gave the
    // first variable.
    s.params.NumVars = 2;
    s.vars.VarName(1) = "Sex";
    s.vars.VarName(2) = "Age";
    s.vars.NumLevels(2) = 3;
    ReDimArrays(s);
}

}  // namespace

// Three tests of two minutes give CumulativeRecall Min 1 to 6, numbered across tests. Pair blocks
// cover the adjacent pairs 1-2 and 2-3. The rating-change blocks also add a 1-to-3 pair, and there
// are 2^3 = 8 pattern columns.
TEST(MasterColumns, EveryBlockOfThreeTestsWithTwoMinutesInOrder) {
    AppState s;
    ThreeTestProject(s);
    testing::AllBoxes(s.selection);
    Labeler(s);
    EXPECT_EQ(s.master.HeaderLine,
              "Sub ID's, Sex, Age, Net(Test 1), Net(Test 2), Net(Test 3), Losses(Test 1 to 2), Losses(Test 2 to 3), "
              "Gains(Test 1 to 2), Gains(Test 2 to 3), RecallByMin(Test 1 Min 1), RecallByMin(Test 1 Min 2), "
              "RecallByMin(Test 2 Min 1), RecallByMin(Test 2 Min 2), RecallByMin(Test 3 Min 1), "
              "RecallByMin(Test 3 Min 2), CumulativeRecall(Min 1), CumulativeRecall(Min 2), CumulativeRecall(Min 3), "
              "CumulativeRecall(Min 4), CumulativeRecall(Min 5), CumulativeRecall(Min 6), GainsByMin(Test 2 Min 1), "
              "GainsByMin(Test 2 Min 2), GainsByMin(Test 3 Min 1), GainsByMin(Test 3 Min 2), "
              "GainsAboveMedian(Test 2), GainsBelowMedian(Test 2), GainsAtMedian(Test 2), GainsAboveMedian(Test 3), "
              "GainsBelowMedian(Test 3), GainsAtMedian(Test 3), ItemsWithPattern(NNN), ItemsWithPattern(NNC), "
              "ItemsWithPattern(NCN), ItemsWithPattern(NCC), ItemsWithPattern(CNN), ItemsWithPattern(CNC), "
              "ItemsWithPattern(CCN), ItemsWithPattern(CCC), ArcScore(Test 1), ArcScore(Test 2), ArcScore(Test 3), "
              "Bi-ITR(Tests 1 and 2), Bi-ITR(Tests 2 and 3), #OfCategoriesUsed(Test 1), #OfCategoriesUsed(Test 2), "
              "#OfCategoriesUsed(Test 3), #OfCats(Test 1 Min 1), #OfCats(Test 1 Min 2), #OfCats(Test 2 Min 1), "
              "#OfCats(Test 2 Min 2), #OfCats(Test 3 Min 1), #OfCats(Test 3 Min 2), AvgItemsPerCat(Test 1), "
              "AvgItemsPerCat(Test 2), AvgItemsPerCat(Test 3), RatingAvg(Test 1), RatingAvg(Test 2), "
              "RatingAvg(Test 3), RateAboveMedian(Test 1), RateBelowMedian(Test 1), RateAtMedian(Test 1), "
              "RateAboveMedian(Test 2), RateBelowMedian(Test 2), RateAtMedian(Test 2), RateAboveMedian(Test 3), "
              "RateBelowMedian(Test 3), RateAtMedian(Test 3), Up(Test 1 to 2), Down(Test 1 to 2), Same(Test 1 to 2), "
              "Up(Test 2 to 3), Down(Test 2 to 3), Same(Test 2 to 3), Up(Test 1 to 3), Down(Test 1 to 3), "
              "Same(Test 1 to 3), FalseNet(Test 1), FalseNet(Test 2), FalseNet(Test 3), LureGain(Test 1 to 2), "
              "LureGain(Test 2 to 3), LureLoss(Test 1 to 2), LureLoss(Test 2 to 3), FalseByMin(Test 1 Min 1), "
              "FalseByMin(Test 1 Min 2), FalseByMin(Test 2 Min 1), FalseByMin(Test 2 Min 2), "
              "FalseByMin(Test 3 Min 1), FalseByMin(Test 3 Min 2), FalseCumulative(Min 1), FalseCumulative(Min 2), "
              "FalseCumulative(Min 3), FalseCumulative(Min 4), FalseCumulative(Min 5), FalseCumulative(Min 6), "
              "LureGainByMin(Test 2 Min 1), LureGainByMin(Test 2 Min 2), LureGainByMin(Test 3 Min 1), "
              "LureGainByMin(Test 3 Min 2), FalseRateAvg(Test 1), FalseRateAvg(Test 2), FalseRateAvg(Test 3), "
              "FalseAboveMid(Test 1), FalseBelowMid(Test 1), FalseAtMid(Test 1), FalseAboveMid(Test 2), "
              "FalseBelowMid(Test 2), FalseAtMid(Test 2), FalseAboveMid(Test 3), FalseBelowMid(Test 3), "
              "FalseAtMid(Test 3), FalseGainsAboveMid(Test 2), FalseGainsBelowMid(Test 2), FalseGainsAtMid(Test 2), "
              "FalseGainsAboveMid(Test 3), FalseGainsBelowMid(Test 3), FalseGainsAtMid(Test 3), "
              "FalseUp(Test 1 to 2), FalseDown(Test 1 to 2), FalseSame(Test 1 to 2), FalseUp(Test 2 to 3), "
              "FalseDown(Test 2 to 3), FalseSame(Test 2 to 3), FalseUp(Test 1 to 3), FalseDown(Test 1 to 3), "
              "FalseSame(Test 1 to 3), Lure(Test# 1 Lure# 1), Lure(Test# 1 Lure# 2), Lure(Test# 2 Lure# 1), "
              "Lure(Test# 2 Lure# 2), Lure(Test# 3 Lure# 1), Lure(Test# 3 Lure# 2), ItemsPreLure(Test 1), "
              "ItemsPostLure(Test 1), ItemsPreLure(Test 2), ItemsPostLure(Test 2), ItemsPreLure(Test 3), "
              "ItemsPostLure(Test 3), LuresWithPattern(NNN), LuresWithPattern(NNC), LuresWithPattern(NCN), "
              "LuresWithPattern(NCC), LuresWithPattern(CNN), LuresWithPattern(CNC), LuresWithPattern(CCN), "
              "LuresWithPattern(CCC)");
    EXPECT_EQ(s.master.ColumnCount, 148);
}

// Every value set below lands in its own column and nowhere else; every other cell is 0.
TEST(MasterColumns, ValuesOfLaterTestsLandInTheirColumns) {
    AppState s;
    ThreeTestProject(s);
    testing::AllBoxes(s.selection);
    SubjectData& sd = s.subject;
    MeasureResults& r = s.results;
    sd.SubjectId = "Q9";
    sd.SubjectLevel(1) = 1;
    sd.SubjectLevel(2) = 2;
    sd.RecallCount(3) = 9;
    r.Losses(3) = 5;
    r.Gains(3) = 6;
    r.RecallByMin(3, 2) = 7;
    // Cumulative minute 6 is the last minute of test 3.
    r.CumulativeRecall(6) = 8;
    r.GainsByMin(3, 1) = 19;
    r.GainsAtMedian(3) = 10;
    // Index 5 is 101 in bits, which gives CNC.
    r.ItemsWithPattern(5) = 11;
    r.ArcScore(3) = 0.125f;
    // Bi-ITR is indexed by the later test, so index 3 fills the "Tests 2 and 3" column.
    r.BiItr(3) = -1.5f;
    r.CategoriesUsed(3) = 2;
    r.NewCatsByMin(3, 2) = 1;
    r.AvgItemsPerCat(3) = 2.75f;
    r.RatingAvg(3) = 4.333f;
    r.RateBelowMedian(3) = 12;
    r.RatingSame(3) = 0.667f;
    // The first-to-last fields fill the "Test 1 to 3" rating-change columns. The per-test fields
    // fill only the adjacent pairs.
    r.FirstLastUp = 0.25f;
    r.FirstLastDown = 0.5f;
    r.FirstLastSame = 0.75f;
    r.FalseNet(3) = 4;
    r.LureGain(3) = 20;
    r.LureLoss(3) = 3;
    r.FalseByMin(3, 2) = 13;
    r.FalseCumulative(6) = 14;
    r.LureGainByMin(3, 2) = 15;
    r.FalseRateAvg(3) = 2.5f;
    r.FalseAtMid(3) = 16;
    r.FalseGainsBelowMid(3) = 17;
    r.FalseDown(3) = -0.5f;
    // The false-memory first-to-last fields work the same way for the FalseUp, FalseDown and
    // FalseSame columns of "Test 1 to 3".
    r.FirstLastFalseUp = 0.1f;
    r.FirstLastFalseDown = 0.2f;
    r.FirstLastFalseSame = 0.3f;
    r.LureRecalled(3, 2) = 21;
    r.ItemsPreLure(3) = 1.5f;
    r.ItemsPostLure(3) = 3.5f;
    // Index 6 is 110 in bits, which gives CCN.
    r.LuresWithPattern(6) = 18;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Sex", " 1"}, {"Age", " 2"}, {"Net(Test 3)", " 9"}, {"Losses(Test 2 to 3)", " 5"},
        {"Gains(Test 2 to 3)", " 6"}, {"RecallByMin(Test 3 Min 2)", " 7"}, {"CumulativeRecall(Min 6)", " 8"},
        {"GainsByMin(Test 3 Min 1)", " 19"}, {"GainsAtMedian(Test 3)", " 10"}, {"ItemsWithPattern(CNC)", " 11"},
        {"ArcScore(Test 3)", " .125"}, {"Bi-ITR(Tests 2 and 3)", "-1.5"}, {"#OfCategoriesUsed(Test 3)", " 2"},
        {"#OfCats(Test 3 Min 2)", " 1"}, {"AvgItemsPerCat(Test 3)", " 2.75"}, {"RatingAvg(Test 3)", " 4.333"},
        {"RateBelowMedian(Test 3)", " 12"}, {"Same(Test 2 to 3)", " .667"}, {"Up(Test 1 to 3)", " .25"},
        {"Down(Test 1 to 3)", " .5"}, {"Same(Test 1 to 3)", " .75"}, {"FalseNet(Test 3)", " 4"},
        {"LureGain(Test 2 to 3)", " 20"}, {"LureLoss(Test 2 to 3)", " 3"}, {"FalseByMin(Test 3 Min 2)", " 13"},
        {"FalseCumulative(Min 6)", " 14"}, {"LureGainByMin(Test 3 Min 2)", " 15"}, {"FalseRateAvg(Test 3)", " 2.5"},
        {"FalseAtMid(Test 3)", " 16"}, {"FalseGainsBelowMid(Test 3)", " 17"}, {"FalseDown(Test 2 to 3)", "-.5"},
        {"FalseUp(Test 1 to 3)", " .1"}, {"FalseDown(Test 1 to 3)", " .2"}, {"FalseSame(Test 1 to 3)", " .3"},
        {"Lure(Test# 3 Lure# 2)", " 21"}, {"ItemsPreLure(Test 3)", " 1.5"}, {"ItemsPostLure(Test 3)", " 3.5"},
        {"LuresWithPattern(CCN)", " 18"}};
    // Runs in both modes with Age as the separating variable. The loop walks only the labels that
    // are present, so columns dropped in combined mode are simply not checked.
    for (I16 combining = 0; combining <= 1; ++combining) {
        s.master.CombiningGroups = combining;
        s.groups.SeparatingVariable = 2;
        Labeler(s);
        MasterOutput(s);
        const auto labels = SplitFields(s.master.HeaderLine);
        const auto cells = SplitFields(s.master.RowLine);
        ASSERT_EQ(labels.size(), cells.size());
        EXPECT_EQ(cells[0], "Q9");
        for (size_t i = 1; i < labels.size(); ++i) {
            // Every cell that was not set is expected to be written as 0. This shows that no value
            // spills into a neighbouring column.
            std::string want = " 0";
            for (const auto& [label, text] : expected)
                if (label == labels[i]) want = text;
            // In combined mode Sex is not the separating variable, so its level is written as
            // XXXXXXX, while Age keeps its level.
            if (combining && labels[i] == "Sex") want = "XXXXXXX";  // not the separating variable
            EXPECT_EQ(cells[i], want) << labels[i] << (combining ? " (combined)" : "");
        }
    }
}

// Two tests of 16383 minutes give 32766 cumulative columns. With the id column that is exactly
// 32767, the largest count that fits.
TEST(MasterColumns, ExactlyTheLargestColumnCountFits) {
    AppState s;
    s.params.NumTests = 2;
    s.params.NumItems = 5;
    s.params.MinYes = 1;
    s.params.NumMinutes = 16383;  // 32766 cumulative columns
    ReDimArrays(s);
    s.selection.chkMinCum = 1;
    Labeler(s);
    EXPECT_EQ(s.master.ColumnCount, 32767);
    // One more column, whichever block adds it, overflows.
    s.params.NumVars = 1;
    s.vars.VarName(1) = "G";
    EXPECT_THROW(Labeler(s), FileError);
    // The variable is removed again so that the second overflow comes from the basic block alone.
    s.params.NumVars = 0;
    s.selection.chkBasic = 1;
    EXPECT_THROW(Labeler(s), FileError);
}

}  // namespace velk
