#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/MasterNumbers.h"
#include "common/Numbers.h"
#include "means/MasterText.h"
#include "means/MeansCalculator.h"

namespace velk {
namespace {

using testing::LoadMasterText;

// Variable A with levels a1..a3, variable B with b1, b2.
struct TwoVariables : ::testing::Test {
    ProjectParams params;
    VariableTable vars;
    LoadedMaster master;
    TwoVariables() {
        params.NumVars = 2;
        vars.VarName(1) = "A";
        vars.NumLevels(1) = 3;
        vars.LevelName(1, 1) = "a1";
        vars.LevelName(1, 2) = "a2";
        vars.LevelName(1, 3) = "a3";
        vars.VarName(2) = "B";
        vars.NumLevels(2) = 2;
        vars.LevelName(2, 1) = "b1";
        vars.LevelName(2, 2) = "b2";
        master = LoadMasterText(
            "Sub ID's, A, B, M1, M2\r\n"
            "s1,  1,  1,  10,  1.5\r\n"
            "s2,  1,  1,  20,  2.5\r\n"
            "s3,  1,  2,  7,  .25\r\n"
            "s4,  2,  1,  3, -1\r\n"
            "s5,  3,  2,  4,  0\r\n"
            "s6,  3,  2,  5, XXXXXXX\r\n");
    }
    MeansTables Calc(bool a, bool b) {
        WhichBoxes ticked{};
        ticked[1] = a;
        ticked[2] = b;
        MeansTables t;
        CalculateMeans(master, params, vars, ticked, t);
        return t;
    }
    // Each shown row as "label|label|label: mean mean".
    static std::vector<std::string> Rows(const MeansTables& t) {
        std::vector<std::string> out;
        for (int r = 1; r <= t.ShownRows; ++r) {
            std::string line;
            for (int c = 0; c <= t.ShownLabels.Hi2(); ++c) line += (c ? "|" : "") + t.ShownLabels(r, c);
            line += ":";
            for (int d = 1; d <= t.MeasureCount; ++d) line += " " + ShownMeanText(t, r, d);
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(TwoVariables, EveryCombinationOfTickedVariables) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Rows(Calc(false, false)), (V{"All|XXXXXXX|XXXXXXX: 8.166 .541"}));
    EXPECT_EQ(Rows(Calc(true, false)), (V{"All|a1|XXXXXXX: 12.333 1.416", "All|a2|XXXXXXX: 3 -1",
                                          "All|a3|XXXXXXX: 4.5 0"}));
    EXPECT_EQ(Rows(Calc(false, true)), (V{"All|XXXXXXX|b1: 11 1", "All|XXXXXXX|b2: 5.333 .083"}));
    EXPECT_EQ(Rows(Calc(true, true)),
              (V{"All|a1|b1: 15 2", "All|a1|b2: 7 .25", "All|a2|b1: 3 -1", "All|a2|b2: (None) (None)",
                 "All|a3|b1: (None) (None)", "All|a3|b2: 4.5 0"}));
}

TEST_F(TwoVariables, CellCountsAndLevelZero) {
    MeansTables t = Calc(false, true);
    EXPECT_EQ(t.UseLevels(1), 0);
    EXPECT_EQ(t.UseLevels(2), 2);
    EXPECT_EQ(t.Cells(), 3);
    Fixed1<I16, 10> at;
    auto count = [&](int a, int b) {
        at(1) = static_cast<I16>(a);
        at(2) = static_cast<I16>(b);
        return t.CellCounts[static_cast<size_t>(t.Cell(at))];
    };
    EXPECT_EQ(count(0, 0), 0);
    EXPECT_EQ(count(0, 1), 3);
    EXPECT_EQ(count(0, 2), 3);

    // A combined master's group without a level: left out while its variable is ticked,
    // counted in level 0; counted with everyone when it is not ticked.
    master = LoadMasterText(
        "Sub ID's, A, B, M\r\n"
        "s1,  1,  1,  4\r\n"
        "S7 & S9, XXXXXXX,  2,  8\r\n"
        "s3,  0,  2,  1\r\n");
    t = Calc(true, false);
    EXPECT_EQ(Rows(t), (std::vector<std::string>{"All|a1|XXXXXXX: 4", "All|a2|XXXXXXX: (None)",
                                                  "All|a3|XXXXXXX: (None)"}));
    EXPECT_EQ(count(0, 0), 2);
    EXPECT_FLOAT_EQ(t.CellMeans[t.At(t.Cell(at), 1)], 4.5f);
    EXPECT_EQ(Rows(Calc(false, false)), (std::vector<std::string>{"All|XXXXXXX|XXXXXXX: 4.333"}));

    ClearSumsAndCounts(t);
    EXPECT_EQ(count(0, 0), 0);
    EXPECT_EQ(t.CellSums[t.At(t.Cell(at), 1)], 0.0);
    EXPECT_FLOAT_EQ(t.CellMeans[t.At(t.Cell(at), 1)], 4.5f);
}

TEST_F(TwoVariables, LevelCellsOfTickedVariablesMustBeLevels) {
    MeansTables kept = Calc(true, true);
    for (const char* level : {" 4", " -1", " 70000"}) {
        master = LoadMasterText(std::string("Sub ID's, A, B, M\r\ns1,") + level + ",  1,  4\r\n");
        try {
            Calc(true, false);
            ADD_FAILURE() << level;
        } catch (const FileError& e) {
            EXPECT_NE(e.Description().find("s1"), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find("A"), std::string::npos);
        }
        EXPECT_THROW(CalculateMeans(master, params, vars, WhichBoxes{true, true, true}, kept), FileError);
        EXPECT_EQ(kept.ShownRows, 6);  // the earlier means stay
        EXPECT_NO_THROW(Calc(false, true));  // fine while A is not ticked
    }
    master = LoadMasterText("Sub ID's, A, B, M\r\ns1,  2.5,  1,  4\r\n");  // halves go to even
    EXPECT_EQ(Rows(Calc(true, false))[1], "All|a2|XXXXXXX: 4");
}

TEST(MeansCalculator, SumsAreNotRoundedAndMeansAreTruncated) {
    struct Case {
        std::vector<const char*> values;
        const char* mean;
    };
    const Case cases[] = {
        {{" .4", " .4"}, ".4"},
        {{" 1", " 2", " 2"}, "1.666"},
        {{" 1.5", " 2.5"}, "2"},
        {{" 1.5", " 2"}, "1.75"},
        {{"-.1234"}, "-.124"},
        {{" .7"}, ".7"},
        {{" 32767", " 32767", " 32767"}, "32767"},
        {{" .3333333", " .3333333", " .3333334"}, ".333"},
        {{" XXXXXXX", " 3"}, "1.5"},
    };
    ProjectParams params;
    VariableTable vars;
    for (const Case& c : cases) {
        std::string text = "Sub ID's, M\r\n";
        for (const char* v : c.values) text += std::string("s,") + v + "\r\n";
        LoadedMaster m = LoadMasterText(text);
        MeansTables t;
        CalculateMeans(m, params, vars, WhichBoxes{}, t);
        ASSERT_EQ(t.ShownRows, 1);
        EXPECT_EQ(ShownMeanText(t, 1, 1), c.mean) << c.values.front();
        EXPECT_EQ(t.ShownLabels(1, 0), "All");
    }
}

TEST(MeansCalculator, RefusesTablesThatCannotBeHeld) {
    ProjectParams params;
    VariableTable vars;
    params.NumVars = 10;
    std::string header = "Sub ID's", row = "s";
    for (int v = 1; v <= 10; ++v) {
        vars.VarName(v) = "V" + std::to_string(v);
        vars.NumLevels(v) = 10;
        header += ", V" + std::to_string(v);
        row += ",  1";
    }
    LoadedMaster m = LoadMasterText(header + ", M\r\n" + row + ",  1\r\n");
    WhichBoxes all{};
    all.fill(true);
    MeansTables t;
    try {
        CalculateMeans(m, params, vars, all, t);
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_NE(e.Description().find("fewer variables"), std::string::npos);
    }
    EXPECT_EQ(t.ShownRows, 0);
    // Four variables of ten levels (14641 cells) are fine.
    WhichBoxes four{};
    for (int i = 1; i <= 4; ++i) four[static_cast<size_t>(i)] = true;
    CalculateMeans(m, params, vars, four, t);
    EXPECT_EQ(t.ShownRows, 10000);
    EXPECT_EQ(ShownMeanText(t, 1, 1), "1");
    EXPECT_EQ(ShownMeanText(t, 2, 1), "(None)");
    EXPECT_EQ(t.ShownLabels(10000, 4), "");  // level 10 of a variable without level names
}

// A master large enough to be loaded and summed on several processors, where there are
// several: every sum must be the one a plain pass gives, row after row in file order with
// each cell read by LeadingNumber, and every mean that sum over the count truncated.
TEST_F(TwoVariables, LargeMasterSumsAsAPlainPassInRowOrder) {
    constexpr int kRows = 700, kMeasures = 500;
    std::mt19937_64 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::vector<std::string>> cells(kRows + 2);
    std::string text = "Sub ID's, A, B";
    for (int d = 1; d <= kMeasures; ++d) text += ", M" + std::to_string(d);
    text += "\r\n";
    for (int r = 2; r <= kRows + 1; ++r) {
        std::vector<std::string>& row = cells[static_cast<size_t>(r)];
        row.push_back("s" + std::to_string(r));
        row.push_back("  " + std::to_string(1 + pick(3)));
        row.push_back(pick(10) == 0 ? " XXXXXXX" : "  " + std::to_string(1 + pick(2)));
        for (int d = 1; d <= kMeasures; ++d) {
            std::string cell;
            switch (pick(5)) {
                case 0: AppendMasterCount(cell, pick(41) - 5, true); break;
                case 1: AppendMasterSingle(cell, static_cast<float>(pick(2000001) - 1000000) / 7919.0f, true); break;
                case 2: AppendMasterSingle(cell, static_cast<float>(pick(1000)) / 3.0f, true); break;
                case 3: cell = pick(2) ? "  12345678901234567" : " 2.5e-3"; break;
                default: cell = pick(2) ? " .1" : " XXXXXXX";
            }
            row.push_back(cell);
        }
        for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
        text += "\r\n";
    }
    master = LoadMasterText(text);
    ASSERT_EQ(master.SubjectCount, kRows);
    for (int r = 2; r <= kRows + 1; ++r)
        for (int c = 1; c <= kMeasures + 3; ++c)
            ASSERT_EQ(master.MasterTable(r, c), cells[static_cast<size_t>(r)][static_cast<size_t>(c - 1)]) << r << ", " << c;

    MeansTables t = Calc(true, true);
    std::vector<double> sums(static_cast<size_t>(4 * 3 * (kMeasures + 1)), 0.0);
    std::vector<int> counts(4 * 3, 0);
    for (int r = 2; r <= kRows + 1; ++r) {
        const std::vector<std::string>& row = cells[static_cast<size_t>(r)];
        int a = static_cast<int>(LeadingNumber(row[1])), b = static_cast<int>(LeadingNumber(row[2]));
        ++counts[static_cast<size_t>(a * 3 + b)];
        for (int d = 1; d <= kMeasures; ++d)
            sums[static_cast<size_t>((a * 3 + b) * (kMeasures + 1) + d)] += LeadingNumber(row[static_cast<size_t>(d + 2)]);
    }
    Fixed1<I16, 10> at;
    for (int a = 0; a <= 3; ++a)
        for (int b = 0; b <= 2; ++b) {
            at(1) = static_cast<I16>(a);
            at(2) = static_cast<I16>(b);
            int64_t cell = t.Cell(at);
            int count = counts[static_cast<size_t>(a * 3 + b)];
            ASSERT_EQ(t.CellCounts[static_cast<size_t>(cell)], count);
            for (int d = 1; d <= kMeasures; ++d) {
                double expected = sums[static_cast<size_t>((a * 3 + b) * (kMeasures + 1) + d)];
                double sum = t.CellSums[t.At(cell, d)];
                ASSERT_EQ(std::memcmp(&sum, &expected, sizeof sum), 0) << a << " " << b << " " << d;
                if (count > 0) ASSERT_EQ(t.CellMeans[t.At(cell, d)], TruncateTo(expected / count, 3));
            }
        }
}

TEST(MeansCalculator, MeanText) {
    struct Case {
        float value;
        const char* text;
    };
    for (Case c : {Case{0.4f, ".4"}, Case{2.5f, "2.5"}, Case{3.333f, "3.333"}, Case{2.0f, "2"}, Case{0.0f, "0"},
                   Case{-0.25f, "-.25"}, Case{1.666f, "1.666"}, Case{-3.0f, "-3"}, Case{12345.666f, "12345.666"},
                   Case{0.083f, ".083"}}) {
        EXPECT_EQ(MeanText(c.value), c.text) << c.value;
    }
}

}  // namespace
}  // namespace velk
