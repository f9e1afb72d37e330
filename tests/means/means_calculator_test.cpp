#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/MasterNumbers.h"
#include "common/Int128.h"
#include "means/MasterLoader.h"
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
    EXPECT_TRUE(t.CellSums[t.At(t.Cell(at), 1)] == 0);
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

// Sums are exact, not rounded at each addition, and each mean is cut from the exact quotient:
// values whose mean has three decimals or fewer show it, not one unit less.
TEST(MeansCalculator, SumsAreExactAndMeansAreCutFromTheExactQuotient) {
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
        {{" 64", " 64", " 65", " 65", " 65"}, "64.6"},
        {{" 4.02", " 4.02", " 4.02", " 4.02", " 4.02"}, "4.02"},
        {{" 2.01"}, "2.01"},
        {{" 1", " 1", " 1", " 1", " 1", " 1", " 1", " 0", " 0", " 0"}, ".7"},
        {{" 2.5e-3", " 1E1"}, "5.001"},
        {{" 123456789012345", "-123456789012344.9"}, ".05"},
        {{" .000000000000001", " -.000000000000001", " 1"}, ".333"},
        {{"-1", " 0", " 0"}, "-.334"},
        {{" 35", " 0"}, "17.5"},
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

// A cell that cannot be summed exactly is named by its line and column; the first in the file
// when there are several.
TEST(MeansCalculator, RefusesCellsThatCannotBeSummedExactly) {
    ProjectParams params;
    VariableTable vars;
    for (const char* bad : {" 1e400", "-1e400", " 1e-40", " 12345678901234567890123456789012345678901"}) {
        LoadedMaster m = LoadMasterText(std::string("Sub ID's, M1, M2, M3\r\ns1,  1,  2,  3\r\ns2,  4,  5,") + bad +
                                        "\r\ns3,  6,  1e999,  7\r\n");
        MeansTables t;
        try {
            CalculateMeans(m, params, vars, WhichBoxes{}, t);
            ADD_FAILURE() << bad;
        } catch (const FileError& e) {
            EXPECT_NE(e.Description().find("Line 3, column 4 of this master (M3)"), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find(std::string(bad).substr(1, 10)), std::string::npos) << e.Description();
        }
        EXPECT_EQ(t.ShownRows, 0);
    }
    // Sums that grow too large to be kept exactly are refused at the cell that overflows them.
    std::string text = "Sub ID's, M\r\n";
    for (int r = 0; r < 12; ++r) text += "s, 9e34\r\n";
    MeansTables t;
    try {
        CalculateMeans(LoadMasterText(text), params, vars, WhichBoxes{}, t);
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_NE(e.Description().find("Line 3, column 2"), std::string::npos) << e.Description();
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

// floor(a / b) of whole numbers, b > 0, written out for the expectations.
Int128 Floor(Int128 a, Int128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::string DecimalText(Int128 units, int places) {
    const bool negative = units < 0;
    Int128 v = negative ? -units : units;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    if (static_cast<int>(digits.size()) <= places) digits.insert(0, static_cast<size_t>(places + 1) - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(places));
    std::string fraction = digits.substr(digits.size() - static_cast<size_t>(places));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole == "0" && !fraction.empty()) whole.clear();
    std::string text = whole + (fraction.empty() ? "" : "." + fraction);
    return negative && text != "0" ? "-" + text : text;
}

// A master large enough to be loaded and summed on several processors, where there are
// several. Each cell is written from a whole number of ten-millionths in one of the forms a
// master may hold, so every sum is known exactly without reading the cells back, and every
// mean is that sum over the count cut to thousandths (the single nearest them).
TEST_F(TwoVariables, LargeMasterSumsExactlyAsWritten) {
    constexpr int kRows = 700, kMeasures = 500;
    constexpr int64_t kUnit = 10'000'000;  // ten-millionths per unit
    std::mt19937_64 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string text = "Sub ID's, A, B";
    for (int d = 1; d <= kMeasures; ++d) text += ", M" + std::to_string(d);
    text += "\r\n";
    std::vector<Int128> sums(static_cast<size_t>(4 * 3 * (kMeasures + 1)), 0);
    std::vector<int> counts(4 * 3, 0);
    for (int r = 2; r <= kRows + 1; ++r) {
        const int a = 1 + pick(3), b = pick(10) == 0 ? 0 : 1 + pick(2);
        ++counts[static_cast<size_t>(a * 3 + b)];
        text += "s" + std::to_string(r) + ",  " + std::to_string(a) + (b ? ",  " + std::to_string(b) : ", XXXXXXX");
        for (int d = 1; d <= kMeasures; ++d) {
            Int128 units = 0;
            std::string cell;
            switch (pick(6)) {
                case 0: units = (pick(41) - 5) * kUnit; cell = DecimalText(units, 7); break;  // counts
                case 1: units = (pick(2000001) - 1000000) * 1000LL; cell = DecimalText(units, 7); break;  // .ddd
                case 2: units = pick(10000000) - 5000000; cell = DecimalText(units, 7); break;  // 7 decimals
                case 3: units = Int128(12345678901234567LL) * kUnit; cell = "12345678901234567"; break;
                case 4: units = 25000; cell = "2.5e-3"; break;
                default: cell = pick(2) ? "XXXXXXX" : "";
            }
            text += (cell.empty() || cell[0] == '-' ? "," : ", ") + cell;
            sums[static_cast<size_t>((a * 3 + b) * (kMeasures + 1) + d)] += units;
        }
        text += "\r\n";
    }
    master = LoadMasterText(text);
    ASSERT_EQ(master.SubjectCount, kRows);

    MeansTables t = Calc(true, true);
    Fixed1<I16, 10> at;
    for (int a = 0; a <= 3; ++a)
        for (int b = 0; b <= 2; ++b) {
            at(1) = static_cast<I16>(a);
            at(2) = static_cast<I16>(b);
            const int64_t cell = t.Cell(at);
            const int count = counts[static_cast<size_t>(a * 3 + b)];
            ASSERT_EQ(t.CellCounts[static_cast<size_t>(cell)], count);
            for (int d = 1; d <= kMeasures; ++d) {
                const Int128 expected = sums[static_cast<size_t>((a * 3 + b) * (kMeasures + 1) + d)];
                Int128 sum = t.CellSums[t.At(cell, d)];
                for (int k = t.SumScale[static_cast<size_t>(d)]; k < 7; ++k) sum *= 10;
                ASSERT_TRUE(sum == expected) << a << " " << b << " " << d;
                if (count == 0) continue;
                const std::string mean = DecimalText(Floor(expected, count * Int128(kUnit / 1000)), 3);
                ASSERT_EQ(t.CellMeans[t.At(cell, d)], std::strtof(mean.c_str(), nullptr)) << mean;
            }
        }
}

// Every count q up to 1000: q rows whose cells are one value with two decimals (the mean is
// that value), values with three decimals, and whole numbers, each column's mean shown as
// the exact sum over q cut to thousandths.
TEST(MeansCalculator, EveryMeanIsTheExactRationalCut) {
    ProjectParams params;
    VariableTable vars;
    std::mt19937_64 rng(5);
    for (int q = 1; q <= 1000; ++q) {
        const int64_t same = static_cast<int64_t>(rng() % 20001) - 10000;  // hundredths
        int64_t thousandths = 0, whole = 0;
        std::string text = "Sub ID's, Same, Thousandths, Whole\r\n";
        for (int r = 0; r < q; ++r) {
            const int64_t x = static_cast<int64_t>(rng() % 100001) - 50000, w = static_cast<int64_t>(rng() % 101);
            thousandths += x;
            whole += w;
            text += "s, " + DecimalText(same, 2) + ", " + DecimalText(x, 3) + ", " + DecimalText(w, 0) + "\r\n";
        }
        const std::string path = "T Master.txt";
        LoadedMaster m;
        LoadTheBigOne(std::string(text), path, CountMasterRows(text, path), CountMasterColumns(text, path), m);
        MeansTables t;
        CalculateMeans(m, params, vars, WhichBoxes{}, t);
        ASSERT_EQ(ShownMeanText(t, 1, 1), DecimalText(same * 10, 3)) << q;
        ASSERT_EQ(ShownMeanText(t, 1, 2), DecimalText(Floor(thousandths, q), 3)) << q;
        ASSERT_EQ(ShownMeanText(t, 1, 3), DecimalText(Floor(whole * 1000, q), 3)) << q;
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
