#include <gtest/gtest.h>

#include <filesystem>

#include "common/FileError.h"
#include "masters/MasterParts.h"
#include "support/TempFolder.h"
#include "TestProjects.h"

namespace velk {
using test::ReadBytes;
using testing::SplitFields;
using test::TempFolder;

namespace {

// "f1, f2, ..., fN"
std::string Fields(int n, const std::string& stem = "f") {
    std::string s = stem + "1";
    for (int i = 2; i <= n; ++i) s += ", " + stem + std::to_string(i);
    return s;
}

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
            first += c.sizes[k];
        }
        EXPECT_EQ(parts.back().substr(parts.back().size() - std::to_string(c.columns).size()),
                  std::to_string(c.columns));
    }
    // A row part with a non-negative value: two blanks before the digits.
    std::string row = "S1";
    for (int i = 2; i <= 257; ++i) row += ",  12";
    EXPECT_EQ(CutLine(row, 257)[1], "  12");
}

TEST(MasterParts, FilesPerKindInThePrimaryDirectory) {
    TempFolder dir;
    ProjectParams p;
    p.Abbr = "Exp1";
    p.PrimaryPath = dir.Path();
    for (bool combined : {false, true}) {
        MasterParts parts(p, combined, 300);
        parts.SeparateLabels(Fields(300, "L"));
        for (int r = 1; r <= 3; ++r) {
            int next = 1;
            parts.SeparateFiles(Fields(300, "r" + std::to_string(r) + "_"), next);
            EXPECT_EQ(next, 3);
        }
        parts.Close();
        EXPECT_EQ(parts.LastPath(), dir / (combined ? "Exp1 Combined Master2.txt" : "Exp1 Master2.txt"));
    }
    for (const char* name : {"Exp1 Master1.txt", "Exp1 Master2.txt", "Exp1 Combined Master1.txt",
                             "Exp1 Combined Master2.txt"}) {
        std::string text = ReadBytes(dir / name);
        int lines = 0;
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
    EXPECT_EQ(part2[0], std::string(CutLine(Fields(300, "L"), 300)[1]));
    EXPECT_EQ(part2[0].substr(0, 12), " L257, L258,");
    EXPECT_EQ(part2[3].substr(0, 16), " r3_257, r3_258,");
    EXPECT_EQ(part2[3].substr(part2[3].size() - 8), ", r3_300");
    EXPECT_EQ(ReadBytes(dir / "Exp1 Master1.txt").substr(0, 12), "L1, L2, L3, ");
}

TEST(MasterParts, RetriedRowGoesOnAtTheFailingPart) {
    TempFolder dir;
    ProjectParams p;
    p.Abbr = "R";
    p.PrimaryPath = dir.Path();
    MasterParts parts(p, false, 600);  // three parts
    parts.SeparateLabels(Fields(600, "L"));
    parts.Close();
    // Part 2 cannot be written: a folder stands in its place.
    std::filesystem::remove(dir / "R Master2.txt");
    std::filesystem::create_directory(dir / "R Master2.txt");
    int next = 1;
    EXPECT_THROW(parts.SeparateFiles(Fields(600, "x"), next), FileError);
    EXPECT_EQ(next, 2);
    std::filesystem::remove(dir / "R Master2.txt");
    parts.SeparateFiles(Fields(600, "x"), next);  // the retry
    EXPECT_EQ(next, 4);
    parts.Close();
    auto lines = [&](const std::string& name) {
        std::string t = ReadBytes(dir / name);
        int n = 0;
        for (char c : t) n += c == '\n';
        return n;
    };
    EXPECT_EQ(lines("R Master1.txt"), 2);  // header and the row once
    EXPECT_EQ(lines("R Master2.txt"), 1);  // the row only (its header was lost with the file)
    EXPECT_EQ(lines("R Master3.txt"), 2);
}

}  // namespace velk
