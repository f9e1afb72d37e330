/*
 * Tests the pooling of several members' recall protocols into one nominal group protocol, and the
 * building of group slots from a master's subject rows. PoolMember folds one member into the entry
 * pool, PoolToProtocol writes the pooled result into a SubjectData, and ClearPool empties the pool
 * before another group. AsIsGroupSlots fills a GroupOrder's slot table from ids and levels, which
 * ReadMasterRowsForGroups reads from a master file. MemberFilePath names a member's subject file
 * under the project folder.
 */
#include <gtest/gtest.h>

#include "common/FileError.h"
#include "masters/NominalGroups.h"
#include "support/TempFolder.h"
#include "TestProjects.h"

namespace velk {
using test::TempFolder;
using test::WriteBytes;

namespace {

// One recalled item: its item number, the minute it was recalled in and its rating.
struct Recall { int item, minute, rating; };

// Writes the recalls into positions 1, 2, ... of test t in the given order, narrowing each value
// to I16; it sets no recall count and leaves later positions as they were.
void Protocol(SubjectData& sd, int t, const std::vector<Recall>& recalls) {
    int p = 0;
    for (const Recall& r : recalls) {
        ++p;
        sd.RecallItem(t, p) = static_cast<I16>(r.item);
        sd.RecallMinute(t, p) = static_cast<I16>(r.minute);
        sd.RecallRating(t, p) = static_cast<I16>(r.rating);
    }
}

// Gives the project 2 tests of 10 items, with the minute and rating flags set, 5 minutes and
// ratings up to 5, then sizes the state's arrays once these parameters are in place.
void SizedProject(AppState& s) {
    s.params = ProjectParams{};
    s.params.NumTests = 2;
    s.params.NumItems = 10;
    s.params.MinYes = 1;
    s.params.NumMinutes = 5;
    s.params.RateYes = 1;
    s.params.RateMax = 5;
    ReDimArrays(s);
}

}  // namespace

// Item 5 is recalled by a at minute 3 and by b at minute 2, so b's rating 4 is kept. Items 9 and 7
// tie on minute between two members, so the member pooled first, a, keeps its rating. The pooled
// protocol lists each item once, in ascending item number.
TEST(NominalGroups, EarliestMinuteWinsAndTheFirstMemberOnATie) {
    AppState s;
    SizedProject(s);
    // Copies of the sized, still empty subject give each member arrays of the project's
    // dimensions.
    SubjectData a = s.subject, b = s.subject, c = s.subject;
    Protocol(a, 1, {{9, 1, 1}, {5, 3, 2}, {7, 4, 3}});
    Protocol(b, 1, {{2, 1, 5}, {5, 2, 4}, {9, 1, 4}});
    Protocol(c, 1, {{7, 4, 1}});
    Protocol(c, 2, {{3, 2, 2}});
    // Members are pooled in the order a, b, c, and this order decides the ties.
    for (const SubjectData* m : {&a, &b, &c}) PoolMember(s.params, *m, s.entry, s.subject);
    PoolToProtocol(s.params, s.entry, s.subject);
    SubjectData& g = s.subject;
    // Test 1 holds items 2, 5, 7 and 9 from three members; test 2 holds only c's item 3.
    EXPECT_EQ(g.RecallCount(1), 4);
    EXPECT_EQ(g.RecallCount(2), 1);
    const Recall expected[] = {{2, 1, 5}, {5, 2, 4}, {7, 4, 3}, {9, 1, 1}};
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(g.RecallItem(1, p), expected[p - 1].item) << p;
        EXPECT_EQ(g.RecallMinute(1, p), expected[p - 1].minute) << p;
        EXPECT_EQ(g.RecallRating(1, p), expected[p - 1].rating) << p;
    }
    // Positions past the pooled count hold 0.
    EXPECT_EQ(g.RecallItem(1, 5), 0);
    EXPECT_EQ(g.RecallItem(2, 1), 3);
    EXPECT_EQ(g.RecallItem(2, 2), 0);

    // Without minutes (all 0) the first member's rating stays.
    ClearPool(s.params, s.entry);
    g.RecallCount.Clear();
    SubjectData x = s.subject, y = s.subject;
    // These copies of g carry the first group's items, so those are cleared before the new recalls
    // are written.
    x.RecallItem.Clear();
    y.RecallItem.Clear();
    Protocol(x, 1, {{4, 0, 2}});
    Protocol(y, 1, {{4, 0, 5}});
    PoolMember(s.params, x, s.entry, g);
    PoolMember(s.params, y, s.entry, g);
    PoolToProtocol(s.params, s.entry, g);
    EXPECT_EQ(g.RecallCount(1), 1);
    EXPECT_EQ(g.RecallRating(1, 1), 2);
}

// With no separating variable every subject falls in level 1. Ten ids in groups of 3 fill three
// groups, slots 1 to 9. Column 0 of a slot holds its group number, so slot 7 is in group (7 - 1) /
// 3 + 1 = 3.
TEST(NominalGroups, AsIsSlotsWithoutSeparatingVariable) {
    VariableTable vars;
    GroupOrder g;
    g.SubjectsPerGroup = 3;
    std::vector<std::string> ids;
    for (int i = 1; i <= 10; ++i) ids.push_back("s" + std::to_string(i));
    AsIsGroupSlots(ids, std::vector<int>(10, 0), vars, g);
    // SlotsPerLevel counts every subject, including the one left out of the groups.
    EXPECT_EQ(g.SlotsPerLevel, 10);
    for (int s = 1; s <= 9; ++s) EXPECT_EQ(g.GroupSlots(1, s, 1), ids[static_cast<size_t>(s - 1)]);
    EXPECT_EQ(g.GroupSlots(1, 10, 1), "");  // the tenth subject is left out
    EXPECT_EQ(g.GroupSlots(1, 7, 0), "3");
}

// SlotsPerLevel is the size of the largest level, 5. Groups of 2 take four of level 1's subjects
// and two of level 2's. Group numbers run on across levels, so level 2's first group is 3. Ids
// keep their master order within a level, and the row with level 0 is left out.
TEST(NominalGroups, AsIsSlotsPerLevelInMasterOrder) {
    VariableTable vars;
    vars.NumLevels(1) = 2;
    GroupOrder g;
    g.SubjectsPerGroup = 2;
    g.SeparatingVariable = 1;
    // Level 1: a b c d e (5), level 2: f g h (3), one row without a level.
    const std::vector<std::string> ids = {"a", "f", "b", "c", "g", "x", "d", "h", "e"};
    const std::vector<int> levels = {1, 2, 1, 1, 2, 0, 1, 2, 1};
    AsIsGroupSlots(ids, levels, vars, g);
    EXPECT_EQ(g.SlotsPerLevel, 5);
    const std::vector<std::string> l1 = {"a", "b", "c", "d", ""}, l2 = {"f", "g", "", "", ""};
    for (int s = 1; s <= 5; ++s) {
        EXPECT_EQ(g.GroupSlots(1, s, 1), l1[static_cast<size_t>(s - 1)]) << s;
        EXPECT_EQ(g.GroupSlots(2, s, 1), l2[static_cast<size_t>(s - 1)]) << s;
    }
    EXPECT_EQ(g.GroupSlots(1, 4, 0), "2");
    EXPECT_EQ(g.GroupSlots(2, 2, 0), "3");
    // h is level 2's third subject and outside any group, so its slot and its group number are
    // empty.
    EXPECT_EQ(g.GroupSlots(2, 3, 0), "");
    EXPECT_EQ(GroupLevelCount(vars, g), 2);

    // A group size of 1 is refused with a FileError.
    g.SubjectsPerGroup = 1;
    EXPECT_THROW(AsIsGroupSlots(ids, levels, vars, g), FileError);
}

// Under the VB Version tag the file is Abbr + " Sub#" + id, with the id's leading spaces removed;
// under the other tag the id follows Abbr directly. An id that climbs out of the folder is
// refused.
TEST(NominalGroups, MemberFilesStayInTheDataFolder) {
    ProjectParams p;
    p.Abbr = "REC";
    p.PrimaryPath = "/data";
    p.VersionTag = "VB Version";
    EXPECT_EQ(MemberFilePath(p, "  12"), "/data/Sdata/REC Sub#12.dat");
    p.VersionTag = "Old VELK";
    EXPECT_EQ(MemberFilePath(p, "12"), "/data/Sdata/REC12.dat");
    EXPECT_THROW(MemberFilePath(p, "../../etc/x"), FileError);
}

// The column number counts variables after the id: 2 reads Age and 1 reads Sex. A value that is no
// number reads as 0, and 2.5 reads as 2.
TEST(NominalGroups, ReadsIdsAndLevelsFromAMaster) {
    TempFolder dir;
    WriteBytes(dir / "m.txt",
               "Sub ID's, Sex, Age, Net(Test 1)\r\n"
               "s1,  1,  2,  5\r\n"
               "s2,  2,  1,  5\r\n"
               "s3, XXXXXXX,  2.5,  5\r\n");
    std::vector<std::string> ids;
    std::vector<int> levels;
    ReadMasterRowsForGroups(dir / "m.txt", 2, ids, levels);
    EXPECT_EQ(ids, (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_EQ(levels, (std::vector<int>{2, 1, 2}));
    // A second read replaces the levels rather than appending to them.
    ReadMasterRowsForGroups(dir / "m.txt", 1, ids, levels);
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 0}));
}

// The group order reads a master's lines as Examine Means does: any line end, and a row
// whose fields are not the header's is refused (a comma in an older id would shift its level).
TEST(NominalGroups, ReadsDamagedMastersAsTheLoaderDoes) {
    const std::string head = "Sub ID's, Sex, Net(Test 1)";
    struct Case {
        const char* why;
        std::string content;
        std::vector<std::string> ids;  // empty when refused
        std::vector<int> levels;
        std::string refusal;
    };
    const Case cases[] = {
        {"CR line ends throughout", head + "\rs1,  1,  5\rs2,  2,  5\r", {"s1", "s2"}, {1, 2}, ""},
        {"one row ended by a bare CR", head + "\r\ns1,  1,  5\rs2,  2,  5\r\n", {"s1", "s2"}, {1, 2}, ""},
        {"LF line ends, blank lines after the rows", head + "\ns1,  2,  5\n\n\n", {"s1"}, {2}, ""},
        {"a comma in an id", head + "\r\ns1,  1,  5\r\n1,2,  2,  5\r\n", {}, {},
         "m Master.txt, line 3: it has more fields than its header"},
        {"a row cut short", head + "\r\ns1,  1\r\n", {}, {}, "m Master.txt, line 2: it has fewer fields than its header"},
        {"a blank line among the rows", head + "\r\ns1,  1,  5\r\n\r\ns2,  2,  5\r\n", {}, {},
         "m Master.txt, line 3: the line is blank"},
        {"an empty file", "", {}, {}, "m Master.txt: the file is empty"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        WriteBytes(dir / "m Master.txt", c.content);
        std::vector<std::string> ids{"left over"};
        std::vector<int> levels{9};
        try {
            ReadMasterRowsForGroups(dir / "m Master.txt", 1, ids, levels);
            // Reaching here means the read succeeded, so the case must expect no refusal.
            EXPECT_EQ(c.refusal, "") << c.why << ": read";
            EXPECT_EQ(ids, c.ids) << c.why;
            EXPECT_EQ(levels, c.levels) << c.why;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd) << c.why;
            EXPECT_EQ(e.Description(), c.refusal) << c.why;
        }
    }
}

}  // namespace velk
