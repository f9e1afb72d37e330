/*
 * Checks how a master line too wide for one file is cut into parts and written to numbered files
 * beside the master. CutLine and NeedsParts are tested on generated comma lists, and MasterParts
 * in a temporary folder: SeparateLabels takes the header, each SeparateFiles call writes one row
 * slice per part and advances a part counter, and AddTo followed by FileSet::Commit puts the parts
 * in place. A retry after a failed write carries on at the part that failed. StalePartFiles is
 * checked against names that only resemble parts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/FileError.h"
#include "common/FileSet.h"
#include "masters/MasterParts.h"
#include "support/FailingDisk.h"
#include "support/TempFolder.h"
#include "TestProjects.h"

namespace velk {
using test::ReadBytes;
using testing::SplitFields;
using test::TempFolder;
using test::WriteBytes;

namespace {

// "f1, f2, ..., fN"
std::string Fields(int n, const std::string& stem = "f") {
    // Fields(3) gives "f1, f2, f3"; the numbers let a test tell which field starts each part.
    std::string s = stem + "1";
    for (int i = 2; i <= n; ++i) s += ", " + stem + std::to_string(i);
    return s;
}

// Counts commas plus one, so it is right only while no field holds a comma, as in Fields output.
int FieldCount(std::string_view part) {
    int n = 1;
    for (char c : part) n += c == ',';
    return n;
}

}  // namespace

TEST(MasterParts, CutsAt256ThenEvery255) {
    struct Case { int columns; std::vector<int> sizes; };
    EXPECT_FALSE(NeedsParts(256));
    EXPECT_TRUE(NeedsParts(257));
    // Each list of expected sizes adds up to its column count; for example, 768 gives 256 + 255 +
    // 255 + 2.
    const Case cases[] = {{257, {256, 1}},
                          {511, {256, 255}},
                          {512, {256, 255, 1}},
                          {767, {256, 255, 256}},
                          {768, {256, 255, 255, 2}},
                          {1023, {256, 255, 255, 257}}};
    for (const Case& c : cases) {
        const std::string line = Fields(c.columns);
        auto parts = CutLine(line, c.columns);
        ASSERT_EQ(parts.size(), c.sizes.size()) << c.columns;
        int first = 1;
        for (size_t k = 0; k < parts.size(); ++k) {
            EXPECT_EQ(FieldCount(parts[k]), c.sizes[k]) << c.columns << " part " << k + 1;
            // Later parts begin with the blank of the separator, then the next field.
            const std::string begins = (k ? " f" : "f") + std::to_string(first);
            EXPECT_EQ(parts[k].substr(0, begins.size()), begins) << c.columns << " part " << k + 1;
            // For 512 columns the parts start at f1, f257 and f512.
            first += c.sizes[k];
        }
        // The last part ends with the last field's number, for example "512" for 512 columns.
        EXPECT_EQ(parts.back().substr(parts.back().size() - std::to_string(c.columns).size()),
                  std::to_string(c.columns));
    }
    // A row part with a non-negative value: two blanks before the digits.
    std::string row = "S1";
    // S1 and 255 of these values fill part 1, so the 257th value alone makes part 2 and keeps both
    // its blanks.
    for (int i = 2; i <= 257; ++i) row += ",  12";
    EXPECT_EQ(CutLine(row, 257)[1], "  12");
}

TEST(MasterParts, FilesPerKindBesideTheirMaster) {
    TempFolder dir;
    for (bool combined : {false, true}) {
        // 300 columns make two parts, named after the master with 1 or 2 before the extension.
        MasterParts parts(dir / (combined ? "Exp1 Combined Master.txt" : "Exp1 Master.txt"), 300);
        parts.SeparateLabels(Fields(300, "L"));
        for (int r = 1; r <= 3; ++r) {
            int next = 1;
            parts.SeparateFiles(Fields(300, "r" + std::to_string(r) + "_"), next);
            // The counter ends one past the last part written, so two parts leave 3.
            EXPECT_EQ(next, 3);
        }
        FileSet set;
        parts.AddTo(set);
        set.Commit();
        EXPECT_EQ(parts.LastPath(), dir / (combined ? "Exp1 Combined Master2.txt" : "Exp1 Master2.txt"));
    }
    for (const char* name : {"Exp1 Master1.txt", "Exp1 Master2.txt", "Exp1 Combined Master1.txt",
                             "Exp1 Combined Master2.txt"}) {
        std::string text = ReadBytes(dir / name);
        int lines = 0;
        // Counts CR LF pairs, one per line.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, 4) << name;  // header slice + 3 rows
    }
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t a = 0, b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
        return out;
    };
    auto part2 = lines(ReadBytes(dir / "Exp1 Master2.txt"));
    ASSERT_EQ(part2.size(), 4u);
    // Part 2's first line is the header's second slice, which starts with the blank of the
    // separator.
    EXPECT_EQ(part2[0], std::string(CutLine(Fields(300, "L"), 300)[1]));
    EXPECT_EQ(part2[0].substr(0, 12), " L257, L258,");
    EXPECT_EQ(part2[3].substr(0, 16), " r3_257, r3_258,");
    EXPECT_EQ(part2[3].substr(part2[3].size() - 8), ", r3_300");
    EXPECT_EQ(ReadBytes(dir / "Exp1 Master1.txt").substr(0, 12), "L1, L2, L3, ");
}

TEST(MasterParts, RetriedRowGoesOnAtTheFailingPart) {
    TempFolder dir;
    WriteBytes(dir / "R Master2.txt", "earlier part 2\r\n");
    MasterParts parts(dir / "R Master.txt", 600);  // three parts
    const std::string header = Fields(600, "L"), row = Fields(600, "x");
    parts.SeparateLabels(header);
    // Part 2 is the longest: a disk that holds part 1 with its row fills up within part 2's slice.
    const auto cutHeader = CutLine(header, 600);
    const auto cutRow = CutLine(row, 600);
    // This holds for these names because every field in part 2 carries a three-digit number and
    // part 2 starts with a blank.
    ASSERT_GT(cutHeader[1].size() + cutRow[1].size(), cutHeader[0].size() + cutRow[0].size());
    int next = 1;
    {
        // Leaves room for part 1's header and row plus their two CR LF pairs, which take 4 bytes.
        std::optional<velk::test::FileSizeLimit> full(std::in_place, cutHeader[0].size() + cutRow[0].size() + 4);
        EXPECT_THROW(parts.SeparateFiles(row, next), FileError);
        // Part 1 was written before the failure, so the counter stands at the failing part.
        EXPECT_EQ(next, 2);
        full.reset();  // the user made room
        // The retry goes on at part 2, so part 1 does not get the row twice.
        parts.SeparateFiles(row, next);  // the retry
    }
    EXPECT_EQ(next, 4);
    EXPECT_EQ(ReadBytes(dir / "R Master2.txt"), "earlier part 2\r\n");  // until the master is whole
    FileSet set;
    parts.AddTo(set);
    set.Commit();
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(ReadBytes(dir / ("R Master" + std::to_string(k) + ".txt")),
                  std::string(cutHeader[static_cast<size_t>(k - 1)]) + "\r\n" +
                      std::string(cutRow[static_cast<size_t>(k - 1)]) + "\r\n")
            << "part " << k << ": header and the row once";
}

// Only the parts of this master with a number above the kept ones are stale: not the master
// itself, not the combined master's parts, not a name that merely looks like a part.
TEST(MasterParts, StalePartsOfAnEarlierWiderMaster) {
    TempFolder dir;
    // Besides real parts, the folder holds names with the same stem but a leading zero, a letter
    // after the number, another stem or another extension.
    for (const char* name : {"R Master.txt", "R Master1.txt", "R Master2.txt", "R Master3.txt", "R Master12.txt",
                             "R Master03.txt", "R Master2b.txt", "R Combined Master3.txt", "R Master4.dat"})
        WriteBytes(dir / name, "x\r\n");
    struct Case { const char* master; int keep; std::vector<std::string> stale; };
    const Case cases[] = {
        {"R Master.txt", 0, {"R Master1.txt", "R Master12.txt", "R Master2.txt", "R Master3.txt"}},
        {"R Master.txt", 2, {"R Master12.txt", "R Master3.txt"}},
        {"R Master.txt", 12, {}},
        {"R Combined Master.txt", 2, {"R Combined Master3.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        // The expected paths are in byte order of the names, so "R Master12.txt" comes before "R
        // Master2.txt".
        for (const std::string& n : c.stale) expected.push_back(dir / n);
        EXPECT_EQ(StalePartFiles(dir / c.master, c.keep), expected) << c.master << " keeping " << c.keep;
    }
}

}  // namespace velk
