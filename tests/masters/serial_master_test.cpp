/*
 * Tests the serial-position master. PrepSerialTables sizes a SerialOrder for a project, and the
 * sums for each position are filled in. SerialMasterText then writes a header row, an Actual row
 * of means (sum over subjects) and a Smooth row where each inner position averages itself with its
 * two neighbours. Both rows cut values to thousandths rather than rounding them, and one test
 * checks this for every subject count up to 1000 against exact integer arithmetic. Other tests
 * cover SerialCalc's file beside the master, which items get positions, the position check and
 * reading the order file.
 */
#include <gtest/gtest.h>

#include "common/FileError.h"
#include "masters/SerialMaster.h"
#include "support/TempFolder.h"

namespace velk {
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

namespace {

// Only the counts and the abbreviation are set; the abbreviation heads each column as SP(...).
ProjectParams Project(int tests, int items) {
    ProjectParams p;
    p.NumTests = static_cast<I16>(tests);
    p.NumItems = static_cast<I16>(items);
    p.Abbr = "SP";
    return p;
}

void SetSums(SerialOrder& so, int t, std::vector<float> sums) {
    // Positions are 1-based, so sums[0] goes to position 1.
    for (size_t i = 0; i < sums.size(); ++i) so.SerialPositionSums(t, static_cast<int>(i) + 1) = sums[i];
}

}  // namespace

TEST(SerialMaster, MeansSmoothedThenCut) {
    struct Case { int positions; std::vector<float> sums; int subjects; const char* actual; const char* smooth; };
    // In the first case, sums 10, 20, 40 over 10 subjects give means 1, 2, 4, and the middle
    // smooths to 7/3, cut to 2.333. End positions keep their mean. A position with a zero sum
    // still counts toward its neighbour, as in (1 + 0 + 2) / 3 = 1.
    const Case cases[] = {
        {3, {10, 20, 40}, 10, "Actual, 1, 2, 4", "Smooth, 1, 2.333, 4"},
        {3, {7, 5, 0}, 10, "Actual, .7, .5, 0", "Smooth, .7, .4, 0"},  // 7/10 exactly, not .699
        {3, {3, 0, 6}, 3, "Actual, 1, 0, 2", "Smooth, 1, 1, 2"},  // nobody at position 2
        {1, {7}, 3, "Actual, 2.333", "Smooth, 2.333"},
        {2, {1, 2}, 3, "Actual, .333, .666", "Smooth, .333, .666"},
    };
    for (const Case& c : cases) {
        ProjectParams p = Project(1, c.positions);
        SerialOrder so;
        PrepSerialTables(p, so);
        SetSums(so, 1, c.sums);
        std::string header = "Type";
        for (int i = 1; i <= c.positions; ++i) header += ", SP(Test 1 Pos " + std::to_string(i) + ")";
        // The header lists each position of test 1 after Type, and every row ends with CR LF.
        EXPECT_EQ(SerialMasterText(1, so, c.subjects),
                  header + "\r\n" + c.actual + "\r\n" + c.smooth + "\r\n");
    }
}

// The written form of k / 1000 as a decimal: no zero before the point, no trailing zeros.
std::string Thousandths(long k) {
    std::string sign = k < 0 ? "-" : "";
    const long a = k < 0 ? -k : k;
    std::string text = a / 1000 == 0 ? "" : std::to_string(a / 1000);
    // Adding 1000 and dropping the first digit pads the remainder to three digits. For example, 7
    // gives "1007" and then "007", and 500 gives "500" and then, with its zeros trimmed, "5".
    std::string fraction = std::to_string(1000 + a % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    // k = 0 leaves both parts empty and gives "0". k = 2333 gives "2.333", and k = 700 gives ".7".
    return text.empty() ? "0" : sign + text;
}

// Every subject count N up to 1000 with every sum 0..N + 1 at some position: each mean is
// floor(1000 s / N) thousandths and each smoothed mean floor(1000 (a + b + c) / 3N).
TEST(SerialMaster, EveryCutIsTheExactRationalCut) {
    for (int N = 1; N <= 1000; ++N) {
        const int P = N + 2;
        ProjectParams p = Project(1, P);
        SerialOrder so;
        PrepSerialTables(p, so);
        std::vector<long> sums(static_cast<size_t>(P) + 1);
        for (int i = 1; i <= P; ++i) {
            // Multiplying by 7919 and reducing mod P scatters the sums over 0 to P - 1. For N = 1
            // and P = 3, the positions get 0, 7919 % 3 = 2 and 15838 % 3 = 1.
            sums[static_cast<size_t>(i)] = (static_cast<long>(i - 1) * 7919) % P;
            so.SerialPositionSums(1, i) = static_cast<float>(sums[static_cast<size_t>(i)]);
        }
        std::string actual = "Actual", smooth = "Smooth";
        for (int i = 1; i <= P; ++i) {
            const long s = sums[static_cast<size_t>(i)];
            // Integer division is the exact floor, which the program must reach from its float
            // sums.
            const std::string mean = Thousandths(1000 * s / N);
            actual += ", " + mean;
            // The first and last positions have only one neighbour, so their smooth value is their
            // mean.
            smooth += ", " + (i == 1 || i == P ? mean
                                               : Thousandths(1000 * (sums[static_cast<size_t>(i) - 1] + s +
                                                                     sums[static_cast<size_t>(i) + 1]) /
                                                             (3 * N)));
        }
        const std::string text = SerialMasterText(1, so, N);
        // Skips the header row, so only the Actual and Smooth rows are compared. ASSERT stops at
        // the first failing subject count.
        const size_t first = text.find("\r\n") + 2;
        ASSERT_EQ(text.substr(first), actual + "\r\n" + smooth + "\r\n") << N << " subjects";
    }
}

TEST(SerialMaster, TestsAreSmoothedApartAndWrittenBesideTheMaster) {
    TempFolder dir;
    // Each test has only two positions, both ends, so Smooth equals Actual. Any smoothing across
    // the boundary between tests would change position 2 of test 1 or position 1 of test 2.
    ProjectParams p = Project(2, 2);
    SerialOrder so;
    PrepSerialTables(p, so);
    SetSums(so, 1, {2, 4});
    SetSums(so, 2, {6, 8});
    // The output file is named from the abbreviation in the master's folder, and that path is
    // returned.
    const std::string path = SerialCalc(p, so, 2, dir / "SP Master.txt");
    EXPECT_EQ(path, dir / "SP Serial Position Master.txt");
    const std::string expected =
        "Type, SP(Test 1 Pos 1), SP(Test 1 Pos 2), SP(Test 2 Pos 1), SP(Test 2 Pos 2)\r\n"
        "Actual, 1, 2, 3, 4\r\n"
        "Smooth, 1, 2, 3, 4\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    // The smoothed values are also stored back into the SerialOrder.
    EXPECT_FLOAT_EQ(so.SerialPositionSmooth(2, 1), 3.0f);
    // A second call from the unchanged sums writes the same file.
    SerialCalc(p, so, 2, dir / "SP Master.txt");
    EXPECT_EQ(ReadBytes(path), expected);
    // A destination folder that has gone is a path error.
    try {
        SerialCalc(p, so, 2, dir / "gone/SP Master.txt");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
}

TEST(SerialOrder, RowsSkipTheCriticalLures) {
    ProjectParams p = Project(1, 12);
    p.CatYes = 1;
    p.NumCat = 3;
    p.ItemsPerCat = 4;
    p.FalseMem = 1;
    // With FalseMem set, the last item of each of the 3 categories of 4 (items 4, 8 and 12) gets
    // no position, which leaves 9.
    EXPECT_EQ(SerialOrderItems(p), (std::vector<I16>{1, 2, 3, 5, 6, 7, 9, 10, 11}));
    SerialOrder so;
    PrepSerialTables(p, so);
    EXPECT_EQ(so.PositionCount, 9);
    // Values go to the position rows in order. Item 5 is row 4 and gets 6, and item 11 is row 9
    // and gets 1.
    SetItemOrder(p, so, {9, 8, 7, 6, 5, 4, 3, 2, 1});
    EXPECT_EQ(so.ItemOrder(1), 9);
    EXPECT_EQ(so.ItemOrder(5), 6);
    EXPECT_EQ(so.ItemOrder(11), 1);
    for (int lure : {4, 8, 12}) EXPECT_EQ(so.ItemOrder(lure), 0);

    p.FalseMem = 0;
    // Without FalseMem, all 12 items take a position.
    EXPECT_EQ(SerialOrderItems(p).size(), 12u);
}

TEST(SerialOrder, PositionsMustEachStandOnce) {
    // An empty string means the positions are accepted. The refused cases hold a zero, a
    // duplicate, a value past the count, a negative value and too few values.
    EXPECT_EQ(CheckSerialPositions({2, 1, 4, 3}, 4), "");
    EXPECT_NE(CheckSerialPositions({2, 1, 0, 3}, 4), "");
    EXPECT_NE(CheckSerialPositions({2, 2, 4, 3}, 4), "");
    EXPECT_NE(CheckSerialPositions({2, 1, 5, 3}, 4), "");
    EXPECT_NE(CheckSerialPositions({2, -1, 4, 3}, 4), "");
    EXPECT_NE(CheckSerialPositions({2, 1, 3}, 4), "");
}

TEST(SerialOrder, FileIsReadValueByValue) {
    TempFolder dir;
    WriteBytes(dir / "o.dat", "2\r\n1\r\n4\r\n3\r\n99\r\n");
    // Values past the first four are ignored, but asking for six positions from five values fails.
    EXPECT_EQ(ReadSerialOrderFile(dir / "o.dat", 4), (std::vector<int>{2, 1, 4, 3}));
    try {
        ReadSerialOrderFile(dir / "o.dat", 6);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrReadPastEnd);
    }
    WriteBytes(dir / "bad.dat", "2\r\nx\r\n");
    EXPECT_THROW(ReadSerialOrderFile(dir / "bad.dat", 2), FileError);
}

}  // namespace velk
