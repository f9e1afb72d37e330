#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/MasterNumbers.h"
#include "common/Int128.h"
#include "means/DecimalReference.h"
#include "means/MasterLoader.h"
#include "means/MasterText.h"
#include "means/MeansCalculator.h"

namespace velk {
namespace {

using testing::LoadMasterText;
using testing::ExpectedMean;
using testing::Plus;
using testing::ReferenceMaster;
using testing::ToUnits;
using testing::Units;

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
    EXPECT_TRUE(t.CellMeans[t.At(t.Cell(at), 1)] == 4500);
    EXPECT_EQ(Rows(Calc(false, false)), (std::vector<std::string>{"All|XXXXXXX|XXXXXXX: 4.333"}));

    ClearSumsAndCounts(t);
    EXPECT_EQ(count(0, 0), 0);
    EXPECT_TRUE(t.CellSums[t.At(t.Cell(at), 1)] == 0);
    EXPECT_TRUE(t.CellMeans[t.At(t.Cell(at), 1)] == 4500);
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
        std::vector<std::string> values;
        std::string mean;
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
        // Beyond what a float or a double holds to the last digit, and beyond 128 bits.
        {{" 5e16"}, "50000000000000000"},
        {{" 12345678.9", " 0"}, "6172839.45"},
        {{" 123456789012345678901234567890123456", " 1"}, "61728394506172839450617283945061728.5"},
        {{" 1e20", "-1e-20"}, "49999999999999999999.999"},
        {{" 1e-31", " 0"}, "0"},
        {{"-1e-31", " 0"}, "-.001"},
        {{" 9e34", " 9e34", " 9e34", " 9e34", " 9e34", " 9e34"}, "90000000000000000000000000000000000"},
        {{" 1e300", "-1e-300"}, "4" + std::string(299, '9') + ".999"},
        {{" 1e308", " 1e308", "-1e-350"}, "6" + std::string(307, '6') + ".666"},
        {{" 1" + std::string(98, '0') + "1", "-1" + std::string(100, '0') + "e-2"}, "45" + std::string(97, '0') + ".5"},
    };
    ProjectParams params;
    VariableTable vars;
    for (const Case& c : cases) {
        std::string text = "Sub ID's, M\r\n";
        for (const std::string& v : c.values) text += "s," + v + "\r\n";
        LoadedMaster m = LoadMasterText(text);
        MeansTables t;
        CalculateMeans(m, params, vars, WhichBoxes{}, t);
        ASSERT_EQ(t.ShownRows, 1);
        EXPECT_EQ(ShownMeanText(t, 1, 1), c.mean) << c.values.front();
        EXPECT_EQ(t.ShownLabels(1, 0), "All");
    }
}

// A cell beyond what the means take is named by its line and column; the first in the file
// when there are several.
TEST(MeansCalculator, RefusesCellsBeyondWhatTheMeansTake) {
    ProjectParams params;
    VariableTable vars;
    const std::string digits101 = " 1" + std::string(100, '0') + "1";
    for (const std::string& bad : {std::string(" 1e309"), std::string("-1e400"), std::string(" 1e-351"),
                                    std::string(" 12e-351"), digits101, std::string(" 1e99999999999999999999"),
                                    " ." + std::string(1000000, '0') + "1e10000001", std::string(" 1e000000000000000309")}) {
        LoadedMaster m = LoadMasterText("Sub ID's, M1, M2, M3\r\ns1,  1,  2,  3\r\ns2,  4,  5," + bad +
                                        "\r\ns3,  6,  1e999,  7\r\n");
        MeansTables t;
        try {
            CalculateMeans(m, params, vars, WhichBoxes{}, t);
            ADD_FAILURE() << bad;
        } catch (const FileError& e) {
            EXPECT_NE(e.Description().find("Line 3, column 4 of this master (M3)"), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find(bad.substr(1, 10)), std::string::npos) << e.Description();
        }
        EXPECT_EQ(t.ShownRows, 0);
    }
    // What a message quotes is cut and shows control characters (a NUL byte the loader refuses).
    LoadedMaster m = LoadMasterText("Sub ID's, M\r\ns, 1e400\x01\x1b" + std::string(500, '7') + "\r\n");
    try {
        MeansTables t;
        CalculateMeans(m, params, vars, WhichBoxes{}, t);
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_NE(e.Description().find("holds \"1e400\\x01\\x1B" + std::string(33, '7') +
                                          "\" (cut: the first 40 of 507 characters),"), std::string::npos)
            << e.Description();
    }
    // The bounds themselves are taken, and so are long texts of few significant digits.
    for (const std::string& good : {std::string(" 1e308"), std::string(" 1e-350"), " 1" + std::string(99, '0'),
                                    " 0" + std::string(5000, '0') + "7", " 7." + std::string(5000, '0'),
                                    std::string(" 0e99999"), std::string(" 1e0000000000000000000000308"),
                                    " ." + std::string(1000000, '0') + "1e1000001"}) {
        MeansTables t;
        EXPECT_NO_THROW(CalculateMeans(LoadMasterText("Sub ID's, M\r\ns," + good + "\r\n"), params, vars,
                                       WhichBoxes{}, t))
            << good.substr(0, 20);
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
// mean is that sum over the count cut to thousandths.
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
                ASSERT_EQ(MeanText(t.CellMeans[t.At(cell, d)]), mean);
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

// Measures whose cells mix the small forms of the row writers with wide ones that 128 bits
// cannot sum, arriving at any row (so a measure's sums are widened with some cells of levels
// already filled); every mean of every cell of levels against the digit-text sums.
TEST_F(TwoVariables, WideCellsAmongSmallOnesSumExactly) {
    constexpr int kRows = 80, kMeasures = 14;
    std::mt19937_64 rng(23);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto randomDigits = [&](int n) {
        std::string d(1, static_cast<char>('1' + pick(9)));
        while (static_cast<int>(d.size()) < n) d += static_cast<char>('0' + pick(10));
        return d;
    };
    std::string text = "Sub ID's, A, B";
    for (int d = 1; d <= kMeasures; ++d) text += ", M" + std::to_string(d);
    text += "\r\n";
    // (a, b) cells, a = 0..3, b = 0..2, and the grand sums in (0, 0) of a second table.
    std::vector<Units> sums(4 * 3 * (kMeasures + 1)), grand(kMeasures + 1);
    std::vector<int> counts(4 * 3, 0);
    for (int r = 0; r < kRows; ++r) {
        const int a = 1 + pick(3), b = pick(8) == 0 ? 0 : 1 + pick(2);
        ++counts[static_cast<size_t>(a * 3 + b)];
        text += "s" + std::to_string(r) + ",  " + std::to_string(a) + (b ? ",  " + std::to_string(b) : ", XXXXXXX");
        for (int d = 1; d <= kMeasures; ++d) {
            std::string cell;
            // Measure d turns wide with a chance that grows with d: never for the first two.
            if (d > 2 && pick(40) < d) {
                switch (pick(6)) {
                    case 0: cell = randomDigits(36 + pick(64)); break;
                    case 1: cell = "1e" + std::to_string(20 + pick(289)); break;
                    case 2: cell = "-1e-" + std::to_string(20 + pick(331)); break;
                    case 3: cell = randomDigits(1 + pick(30)) + "." + randomDigits(1 + pick(30)); break;
                    case 4: cell = "-" + randomDigits(1 + pick(99)) + "e" + std::to_string(pick(200) - 100); break;
                    default: cell = "9e34";
                }
            } else {
                switch (pick(4)) {
                    case 0: cell = std::to_string(pick(41) - 5); break;
                    case 1: cell = (pick(2) ? "-." : ".") + std::to_string(1000000 + pick(9000000)); break;
                    case 2: cell = std::to_string(pick(100)) + ".25"; break;
                    default: cell = "XXXXXXX";
                }
            }
            text += (cell[0] == '-' ? "," : ", ") + cell;
            const Units u = ToUnits(cell);
            Units& s = sums[static_cast<size_t>((a * 3 + b) * (kMeasures + 1) + d)];
            s = Plus(s, u);
            grand[static_cast<size_t>(d)] = Plus(grand[static_cast<size_t>(d)], u);
        }
        text += "\r\n";
    }
    master = LoadMasterText(text);

    MeansTables t = Calc(true, true);
    ASSERT_EQ(t.ShownRows, 6);
    for (int row = 1; row <= 6; ++row) {
        const int a = 1 + (row - 1) / 2, b = 1 + (row - 1) % 2, count = counts[static_cast<size_t>(a * 3 + b)];
        for (int d = 1; d <= kMeasures; ++d)
            EXPECT_EQ(ShownMeanText(t, row, d),
                      count ? ExpectedMean(sums[static_cast<size_t>((a * 3 + b) * (kMeasures + 1) + d)], count) : "(None)")
                << "row " << row << ", M" << d;
    }
    EXPECT_TRUE(t.WideSums[1].empty() && t.WideSums[2].empty());
    EXPECT_FALSE(t.WideSums[kMeasures].empty());

    t = Calc(false, false);
    for (int d = 1; d <= kMeasures; ++d)
        EXPECT_EQ(ShownMeanText(t, 1, d), ExpectedMean(grand[static_cast<size_t>(d)], kRows)) << "M" << d;
}

// The shown means of a master by the calculator, row by row, with these variables ticked.
std::vector<std::vector<std::string>> Shown(const ReferenceMaster& ref, const ProjectParams& params,
                                            const VariableTable& vars, bool a, bool b) {
    LoadedMaster m = LoadMasterText(ref.Text());
    WhichBoxes ticked{};
    ticked[1] = a;
    ticked[2] = b;
    MeansTables t;
    CalculateMeans(m, params, vars, ticked, t);
    std::vector<std::vector<std::string>> shown;
    for (int row = 1; row <= t.ShownRows; ++row) {
        shown.emplace_back();
        for (int d = 1; d <= t.MeasureCount; ++d) shown.back().push_back(ShownMeanText(t, row, d));
    }
    return shown;
}

// A cell with more decimals after a very large sum in another cell of levels: the sums of
// that measure are all raised to the finer scale or, where one would leave 128 bits, all
// carried to the wide sums as they were. Each case against the digit-text arithmetic.
TEST_F(TwoVariables, FinerCellAfterAVeryLargeSumInAnotherLevel) {
    struct Case {
        const char* why;
        std::vector<std::pair<int, std::string>> cells;  // (level of A, cell) in file order
    };
    const Case cases[] = {
        {"large sum in the first level", {{2, "1"}, {1, "1000000000000000000000000000000"}, {2, ".000001"}}},
        {"three levels, the large one between", {{1, "3"}, {2, "-99999999999999999999999999999"}, {3, "7"},
                                                 {3, "1e-12"}, {1, ".5"}}},
        {"a sum grown large row by row", {{1, "2"}, {2, "9e33"}, {2, "9e33"}, {2, "9e33"}, {1, ".001"}, {1, "1e-20"}}},
        {"raised twice, then wide", {{1, "1"}, {2, "12345678901234567890"}, {1, ".01"}, {1, ".000000000000001"}}},
    };
    for (const Case& c : cases) {
        ReferenceMaster ref("A", 3, "B", 2, 1);
        for (const auto& [level, cell] : c.cells) ref.AddRow(level, 1, {cell});
        master = LoadMasterText(ref.Text());
        for (bool a : {true, false}) {
            const MeansTables t = Calc(a, false);
            const auto expected = ref.ShownMeans(a, false);
            ASSERT_EQ(t.ShownRows, static_cast<int>(expected.size())) << c.why;
            for (int row = 1; row <= t.ShownRows; ++row)
                EXPECT_EQ(ShownMeanText(t, row, 1), expected[static_cast<size_t>(row - 1)][0]) << c.why << ", row " << row;
        }
    }
    // The report's numbers, written out.
    ReferenceMaster ref("A", 3, "B", 2, 1);
    ref.AddRow(1, 1, {"1"});
    ref.AddRow(2, 1, {"1000000000000000000000000000000"});
    ref.AddRow(1, 1, {".000001"});
    master = LoadMasterText(ref.Text());
    const MeansTables t = Calc(true, false);
    EXPECT_EQ(ShownMeanText(t, 1, 1), ".5");
    EXPECT_EQ(ShownMeanText(t, 2, 1), "1000000000000000000000000000000");
}

// Random masters, every shown mean of every ticking against the digit-text arithmetic.
TEST_F(TwoVariables, RandomMastersMeanAsExactDecimals) {
    std::mt19937_64 rng(2023);
    for (int k = 0; k < 400; ++k) {
        ReferenceMaster ref("A", 3, "B", 2, 1 + static_cast<int>(rng() % 6));
        ref.AddRandomRows(rng, 2 + static_cast<int>(rng() % 30));
        for (auto [a, b] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}})
            ASSERT_EQ(Shown(ref, params, vars, a, b), ref.ShownMeans(a, b)) << "master " << k << ":\n" << ref.Text();
    }
}

TEST(MeansCalculator, MeanText) {
    struct Case {
        Int128 thousandths;
        const char* text;
    };
    for (Case c : {Case{400, ".4"}, Case{2500, "2.5"}, Case{3333, "3.333"}, Case{2000, "2"}, Case{0, "0"},
                   Case{-250, "-.25"}, Case{-1, "-.001"}, Case{-3000, "-3"}, Case{12345666, "12345.666"},
                   Case{83, ".083"}, Case{Int128(50'000'000'000'000'000) * 1000, "50000000000000000"}}) {
        EXPECT_EQ(MeanText(c.thousandths), c.text) << c.text;
        EXPECT_EQ(MeanText(ExactInteger(c.thousandths)), c.text) << c.text;
    }
}

}  // namespace
}  // namespace velk
