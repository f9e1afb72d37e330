/*
 * Checks the ARC clustering score that a Scorer computes for each test of a categorized project
 * with three four-item categories (items 1-4, 5-8 and 9-12). It also checks the categories used,
 * the average items per category, the new categories per minute, and the list of subjects whose
 * ARC could not be computed. Each check builds a fresh project with MakeProject, fills recall with
 * SetRecall and runs Calculate. The problem-list check reuses one Scorer and calls
 * InitializeMeasures between subjects, so the list carries over from subject to subject.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::SetRecall;

// First case worked through: counts 2, 2, 1 give squares 9, so expected R is 9/5 - 1 = 0.8 and max
// R is 5 - 3 = 2. Observed R is 2 (1-2 and 5-6), so ARC = (2 - 0.8)/(2 - 0.8) = 1, and the average
// 5/3 is cut to 1.66. Lists under three items or within one category fail.
TEST(ArcTest, ScoresOfOneTest) {
    struct Case {
        std::vector<int> recall;
        int used;
        float arc;
        float average;
        bool failed;
    };
    // Three categories of four items.
    const Case cases[] = {
        {{1, 2, 5, 6, 9}, 3, 1.0f, 1.66f, false},
        {{1, 5, 2, 6}, 2, -1.0f, 2.0f, false},
        {{1, 5, 2, 9, 3}, 3, -1.5f, 1.66f, false},    // exactly -1.5: no unit lost
        {{1, 5, 9}, 3, 0.0f, 1.0f, false},            // max R = E(R)
        {{1, 2}, 1, 0.0f, 2.0f, true},
        {{1, 2, 3}, 1, 0.0f, 3.0f, true},
        {{}, 0, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4});
        s->subject.SubjectId = "S1";
        SetRecall(*s, 1, c.recall);
        Scorer(*s).Calculate();
        EXPECT_EQ(s->results.CategoriesUsed(1), c.used);
        EXPECT_EQ(s->results.ArcScore(1), c.arc);
        EXPECT_EQ(s->results.AvgItemsPerCat(1), c.average);
        EXPECT_EQ(s->scratch.ArcFailed(1), c.failed ? 1 : 0);
        EXPECT_EQ(s->master.ArcProblems, c.failed ? std::string(Scorer::kArcProblemHead) + "S1" : "");
    }
}

TEST(ArcTest, ExpectationHeldInSinglePrecision) {
    auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4});
    SetRecall(*s, 1, {1, 5, 2, 9, 3});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->scratch.ArcRepetitions(1), 0);
    EXPECT_EQ(s->scratch.ArcSumSquares(1), 11);
    EXPECT_EQ(s->scratch.ArcExpected(1), 1.2f);
    EXPECT_EQ(s->scratch.ArcMaxR(1), 2);
}

TEST(ArcTest, NewCategoriesByMinute) {
    auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4, .minutes = 3});
    SetRecall(*s, 1, {1, 5, 2, 9}, {1, 1, 2, 3});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->results.NewCatsByMin(1, 1), 2);
    EXPECT_EQ(s->results.NewCatsByMin(1, 2), 0);
    EXPECT_EQ(s->results.NewCatsByMin(1, 3), 1);
}

// A fails on tests 1 and 3, because test 3 stays blank after InitializeMeasures. B never fails,
// and C fails on every test; each failing subject is named once.
TEST(ArcTest, ProblemListNamesASubjectOnce) {
    auto s = MakeProject({.tests = 3, .items = 12, .perCat = 4});
    Scorer sc(*s);
    sc.InitializeMeasures();
    s->subject.SubjectId = "A";
    SetRecall(*s, 1, {1, 2});  // tests 1 and 3 fail
    SetRecall(*s, 2, {1, 5, 9});
    sc.Calculate();
    sc.InitializeMeasures();
    s->subject.SubjectId = "B";
    for (int t = 1; t <= 3; ++t) SetRecall(*s, t, {1, 5, 9});
    sc.Calculate();
    sc.InitializeMeasures();
    s->subject.SubjectId = "C";
    SetRecall(*s, 2, {1});
    sc.Calculate();
    EXPECT_EQ(s->master.ArcProblems,
              "For at least 1 test, the ARC score was unable to be calculated for subject(s): A, C");
}

TEST(ArcTest, LuresBelongToNoCategory) {
    auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4, .falseMem = true});
    SetRecall(*s, 1, {1, 4, 2, 8, 5});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->scratch.ItemsInCategory(1, 1), 2);
    EXPECT_EQ(s->scratch.ItemsInCategory(1, 2), 1);
    EXPECT_EQ(s->results.CategoriesUsed(1), 2);
    EXPECT_EQ(s->scratch.ArcRepetitions(1), 1);  // 1-2 adjacent once the lure is out
    EXPECT_EQ(s->results.ArcScore(1), 1.0f);
    EXPECT_EQ(s->results.AvgItemsPerCat(1), 1.5f);
}

}  // namespace
}  // namespace velk
