/*
 * Tests how a project's subject files are found: UnfinishedFiles lists matching files in
 * Sdata/Unfinished under the primary path, and BrowsedSubjectId reads a subject id from a chosen
 * path, with the name form set by VersionTag.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "entry/StoredSubjects.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// Project ABC rooted at primary; the tag selects the file-name form under test.
ProjectParams Abc(const std::string& primary, const char* tag = "VB Version") {
    ProjectParams p;
    p.Abbr = "ABC";
    p.PrimaryPath = primary;
    p.VersionTag = tag;
    p.PrmFile = "Memory Study.prm";
    return p;
}

// Matching needs the exact-case abbreviation at the start and a .dat file, not a folder. Results
// sort as strings, so "Sub#10" comes before "Sub#2".
TEST(StoredSubjects, UnfinishedFilesOfTheProject) {
    TempFolder dir;
    ProjectParams p = Abc(dir / "Data");
    EXPECT_TRUE(UnfinishedFiles(p).empty());  // no folder yet
    fs::create_directories(dir / "Data/Sdata/Unfinished/ABC Sub#dir.dat");
    for (const char* name : {"ABC Sub#2.dat", "ABC Sub#10.dat", "ABCD Sub#1.dat", "abc Sub#3.dat", "ABC Sub#4.txt",
                             "XABC Sub#5.dat"})
        dir.Write(std::string("Data/Sdata/Unfinished/") + name, "x");
    // The prefix of a longer abbreviation matches too; folders do not count.
    EXPECT_EQ(UnfinishedFiles(p), (std::vector<std::string>{"ABC Sub#10.dat", "ABC Sub#2.dat", "ABCD Sub#1.dat"}));
}

TEST(StoredSubjects, BrowsedFileNames) {
    struct Case {
        const char* tag;
        const char* file;
        const char* id;  // nullptr = not a subject file of the project
    };
    // Under VB Version the name must be the abbreviation, " Sub#", a non-empty id and .dat, in any
    // case. Sc Version takes the id right after the abbreviation, VB Backup keeps " Sub#" in the
    // id, and the Old VELK case is refused.
    const Case cases[] = {
        {"VB Version", "/d/Sdata/ABC Sub#17.dat", "17"},
        {"VB Version", "/d/Sdata/abc sub#17.dat", "17"},
        {"VB Version", "ABC Sub#Jo Smith.DAT", "Jo Smith"},
        {"VB Version", "/d/ABD Sub#17.dat", nullptr},
        {"VB Version", "/d/ABC17.dat", nullptr},
        {"VB Version", "/d/ABC Sub#.dat", nullptr},
        {"VB Version", "/d/ABC Sub#", nullptr},
        {"Sc Version", "/d/ABC17.dat", "17"},
        {"VB Backup", "/d/ABC Sub#17.dat", " Sub#17"},
        {"Old VELK", "/d/abc.dat", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.file);
        std::optional<std::string> id = BrowsedSubjectId(Abc("/d", c.tag), c.file);
        if (c.id) {
            ASSERT_TRUE(id);
            EXPECT_EQ(*id, c.id);
        } else {
            EXPECT_FALSE(id);
        }
    }
}

}  // namespace
}  // namespace velk
