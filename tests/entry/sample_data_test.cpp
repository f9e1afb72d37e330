/*
 * Loads each sample subject file under the example project and checks that every test has a
 * positive count, positive items that don't repeat, minutes of at least 1 that never fall, ratings
 * from 1 to RateMax only on rated tests, and nothing past the count. Across the 24 files, the ids
 * must differ and the two subject levels must form 6 cells of 4 subjects each.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Folders.h"
#include "entry/ProjectTables.h"
#include "entry/SubjectFile.h"

namespace velk {
namespace {

// Every sample subject file shipped beside the program must open under the example project
// and hold a protocol the entry screen would accept.
TEST(SampleData, EverySubjectReadsUnderTheExampleProject) {
    AppState s;
    const std::string primary = std::string(VELK_SOURCE_DIR) + "/data/SampleData";
    const std::string folder = primary + "/Sdata";
    ExampleProject(primary, s.params, s.vars);
    ReDimArrays(s);
    const ProjectParams& p = s.params;

    const std::vector<std::string> names = ListByPrefix(folder, p.Abbr, ".dat");
    ASSERT_EQ(names.size(), 24u);
    std::map<std::pair<int, int>, int> perCell;
    std::set<std::string> ids;
    int lures = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Clears the previous subject and its counts before reading, so values from a longer
        // protocol can't show up past this one's count.
        EraseSubData(p, s.subject);
        s.subject.RecallCount.Clear();
        OldData(p, s.vars, s.subject, JoinPath(folder, name));
        const SubjectData& sd = s.subject;
        ids.insert(SubjectIdFromFileName(p, name));
        ASSERT_GE(sd.SubjectLevel(1), 1);
        ASSERT_GE(sd.SubjectLevel(2), 1);
        ++perCell[{sd.SubjectLevel(1), sd.SubjectLevel(2)}];
        for (int t = 1; t <= p.NumTests; ++t) {
            const int n = sd.RecallCount(t);
            EXPECT_GT(n, 0) << "test " << t;
            std::set<int> seen;
            for (int i = 1; i <= p.NumItems; ++i) {
                const int item = sd.RecallItem(t, i), minute = sd.RecallMinute(t, i), rating = sd.RecallRating(t, i);
                if (i > n) {  // no gaps: everything after the last recall is blank
                    // The OR of the three is zero only when all three are zero.
                    EXPECT_EQ(item | minute | rating, 0) << "test " << t << " position " << i;
                    continue;
                }
                EXPECT_GE(item, 1);
                EXPECT_TRUE(seen.insert(item).second) << "duplicate " << item << " on test " << t;
                EXPECT_GE(minute, 1);
                if (i > 1) EXPECT_GE(minute, sd.RecallMinute(t, i - 1)) << "test " << t << " position " << i;
                if (p.TestRated(t) == "Y")
                    EXPECT_TRUE(rating >= 1 && rating <= p.RateMax) << rating;
                else
                    EXPECT_EQ(rating, 0);
                // An item that is a multiple of ItemsPerCat is counted as a lure, and at least one
                // must appear across all files.
                if (item % p.ItemsPerCat == 0) ++lures;
            }
        }
    }
    EXPECT_EQ(ids.size(), 24u);
    EXPECT_EQ(perCell.size(), 6u);
    for (const auto& [cell, count] : perCell) EXPECT_EQ(count, 4);
    EXPECT_GT(lures, 0);
}

}  // namespace
}  // namespace velk
