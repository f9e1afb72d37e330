/*
 * Checks the bi-directional ITR between consecutive tests: the pairs adjacent on both tests in
 * either order, the chance expectation, the cut score, the failure flag, and the list of subjects
 * for whom ITR could not be computed. Each case uses a fresh two-test project and one Calculate.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::SetRecall;

TEST(ItrTest, ScoresOfTwoTests) {
    struct Case {
        std::vector<int> first, second;
        int observed;
        float expected;
        float score;
        bool failed;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {2, 1, 4, 3}, 2, 1.5f, 0.5f, false},
        {{1, 2, 3}, {1, 3, 2}, 1, 1.3333334f, -0.334f, false},
        {{1, 2}, {}, 0, 0.0f, 0.0f, true},
        {{}, {1, 2}, 0, 0.0f, 0.0f, true},
        {{1}, {1, 2}, 0, 0.0f, 0.0f, false},
        {{5, 5, 5}, {5, 5, 5}, 2, 1.3333334f, 0.666f, false},  // a hand-edited duplicate: each pair once
        {{1, 2, 3, 4, 5}, {1, 2, 5}, 1, 0.8f, 0.2f, false},     // 1 - 12/15 exactly, not .199
        {{1, 2, 3, 4, 5}, {1, 2, 3, 9}, 2, 0.6f, 1.4f, false},  // 2 - 12/20 exactly, not 1.399
    };
    // In the second case only 2-3 is adjacent again and 3 items are shared, so chance is 2·3·2/9 =
    // 4/3, and 1 - 4/3 = -1/3 floors to -0.334. An empty list fails, while a one-item list scores
    // 0 without failing.
    for (const Case& c : cases) {
        auto s = MakeProject({.tests = 2, .items = 10});
        s->subject.SubjectId = "S1";
        SetRecall(*s, 1, c.first);
        SetRecall(*s, 2, c.second);
        Scorer(*s).Calculate();
        EXPECT_EQ(s->scratch.ItrObserved(2), c.observed);
        EXPECT_EQ(s->scratch.ItrExpected(2), c.expected);
        EXPECT_EQ(s->results.BiItr(2), c.score);
        EXPECT_EQ(s->scratch.ItrFailed(2), c.failed ? 1 : 0);
        EXPECT_EQ(s->master.ItrProblems, c.failed ? std::string(Scorer::kItrProblemHead) + "S1" : "");
    }
}

TEST(ItrTest, ProblemListNamesEachSubjectOnce) {
    auto s = MakeProject({.tests = 3, .items = 10});
    Scorer sc(*s);
    sc.InitializeMeasures();
    for (const char* id : {"A1", "B2", "C3"}) {
        s->subject.SubjectId = id;
        SetRecall(*s, 1, {1, 2});
        if (std::string(id) != "B2") SetRecall(*s, 2, {1, 2});
        sc.Calculate();
        sc.InitializeMeasures();
    }
    // A1 and C3 fail once (test 3 blank), B2 twice (tests 2 and 3 blank): each named once.
    EXPECT_EQ(s->master.ItrProblems,
              "For at least 1 test, Bi-Directional ITR was unable to be calculated for subject(s): A1, B2, C3");
}

// Test 2's lure 4 is removed before pairing, leaving 2, 1. That gives observed 1, shared 2 and
// chance 2·2·1/(3·2) = 2/3, so the score 1 - 2/3 floors to 0.333.
TEST(ItrTest, LureBetweenTwoItemsIsTakenOutFirst) {
    auto s = MakeProject({.tests = 2, .items = 12, .perCat = 4, .falseMem = true});
    SetRecall(*s, 1, {1, 2, 3});
    SetRecall(*s, 2, {2, 4, 1});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->scratch.ItrObserved(2), 1);
    EXPECT_EQ(s->scratch.CommonItems(2), 2);
    EXPECT_EQ(s->scratch.ItrExpected(2), static_cast<float>(4.0 / 6.0));
    EXPECT_EQ(s->results.BiItr(2), 0.333f);
}

}  // namespace
}  // namespace velk
