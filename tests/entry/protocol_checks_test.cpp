/*
 * Tests the protocol checks on a two-test project. FormatPasses finds the first gap, unrated
 * recall, blank minute or falling minute, returns its place and also writes it into the entry
 * state. WarningQuestions turns the warnings that this pass leaves in the entry state into
 * questions. DupItemCheck removes later repeats of an item and reports each one. Project must run
 * before Fill, because ReDimArrays sizes the arrays that Fill writes into by 1-based test and
 * position. Every test that calls DupItemCheck or WarningQuestions calls FormatPasses first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/ProjectTables.h"
#include "entry/ProtocolChecks.h"

namespace velk {
namespace {

// One recall as the tests write it; a zero field stands for a blank cell, and {0, 0, 0} is an
// empty row.
struct Recall {
    int item, minute, rating;
};
using Protocol = std::vector<std::vector<Recall>>;  // per test, positions from 1

// Two tests of eight items, six minutes, ratings to 5 on test 2 only.
void Project(AppState& s, bool minutes = true) {
    ProjectParams& p = s.params;
    // Resets every parameter first, so nothing carries over from an earlier project in the same
    // state.
    p = ProjectParams{};
    p.NumTests = 2;
    p.NumItems = 8;
    // With minutes off, both MinYes and NumMinutes are 0, which the no-minutes cases rely on.
    p.MinYes = minutes ? 1 : 0;
    p.NumMinutes = minutes ? 6 : 0;
    p.RateYes = 1;
    p.RateMax = 5;
    // Only test 2 takes ratings, so the rated-test check and the clearing of ratings in empty rows
    // apply to test 2 alone.
    p.TestRated(1) = "N";
    p.TestRated(2) = "Y";
    p.Abbr = "R";
    p.PrmFile = "R.prm";
    p.VersionTag = "VB Version";
    // ReDimArrays sizes the state's arrays from these values, so it has to come after every field
    // is set.
    ReDimArrays(s);
}

// Outer index 0 becomes test 1 and inner index 0 becomes position 1; positions past the end of a
// list are not written.
void Fill(AppState& s, const Protocol& protocol) {
    for (size_t t = 0; t < protocol.size(); ++t)
        for (size_t q = 0; q < protocol[t].size(); ++q) {
            const int test = static_cast<int>(t) + 1, pos = static_cast<int>(q) + 1;
            s.subject.RecallItem(test, pos) = static_cast<I16>(protocol[t][q].item);
            s.subject.RecallMinute(test, pos) = static_cast<I16>(protocol[t][q].minute);
            s.subject.RecallRating(test, pos) = static_cast<I16>(protocol[t][q].rating);
        }
}

// Each case gives the first problem expected as column (1 item, 2 minute, 3 rating), row and test,
// plus its message; all are zero when the protocol passes. A gap outranks a minute problem, and
// for "minutes 1, 3, 2" the minute 2 in row 3 falls below the 3 above it, which gives column 2,
// row 3.
TEST(FormatPasses, FirstProblemOfEachPass) {
    struct Case {
        const char* name;
        bool minutes;
        Protocol protocol;
        int column, row, test;
        const char* message;
    };
    const std::string space = kSpaceMessage;
    const Case cases[] = {
        {"clean", true, {{{3, 1, 0}, {4, 2, 0}}, {{1, 1, 2}, {2, 3, 4}}}, 0, 0, 0, ""},
        {"gap between recalls", true, {{{3, 1, 0}, {0, 0, 0}, {5, 2, 0}}, {{1, 2, 1}}}, 1, 2, 1, kSpaceMessage},
        {"first position empty", true, {{{0, 0, 0}, {5, 2, 0}}, {{1, 2, 1}}}, 1, 1, 1, kSpaceMessage},
        {"rated test, first recall unrated", true, {{{3, 2, 0}}, {{1, 2, 0}, {2, 3, 1}}}, 3, 1, 2, kSpaceMessage},
        {"rated test, later recall unrated", true, {{{3, 2, 0}}, {{1, 2, 3}, {2, 3, 0}}}, 3, 2, 2, kSpaceMessage},
        {"blank test 1 and a gap in test 2", true, {{}, {{1, 2, 3}, {0, 0, 0}, {2, 3, 4}}}, 1, 2, 2, kSpaceMessage},
        {"a gap comes before any minute problem", true, {{{3, 0, 0}, {0, 0, 0}, {4, 1, 0}}, {{1, 2, 3}}}, 1, 2, 1,
         kSpaceMessage},
        {"recall without a minute", true, {{{3, 1, 0}, {4, 0, 0}}, {{1, 2, 3}}}, 2, 2, 1, kBlankMinuteMessage},
        {"minutes 1, 3, 2", true, {{{3, 1, 0}, {4, 3, 0}, {5, 2, 0}}, {{1, 2, 3}}}, 2, 3, 1, kAscendingMessage},
        {"minutes 1, 1, 2 pass", true, {{{3, 1, 0}, {4, 1, 0}, {5, 2, 0}}, {{1, 2, 3}}}, 0, 0, 0, ""},
        {"descending in test 2", true, {{{3, 2, 0}}, {{1, 4, 3}, {2, 3, 3}}}, 2, 2, 2, kAscendingMessage},
        {"no minutes kept: blank minutes pass", false, {{{3, 0, 0}, {4, 0, 0}}, {{1, 0, 3}}}, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        Project(s, c.minutes);
        Fill(s, c.protocol);
        // CurrentTest starts at 1, so the later check shows that FormatPasses moves it to the test
        // of the problem.
        s.entry.CurrentTest = 1;
        CheckProblem got = FormatPasses(s.params, s.subject, s.entry);
        EXPECT_EQ(got.column, c.column);
        EXPECT_EQ(got.row, c.row);
        EXPECT_EQ(got.message, c.message);
        EXPECT_EQ(s.entry.ProblemColumn, c.column);
        EXPECT_EQ(s.entry.ProblemRow, c.row);
        // A passing protocol has no test to point at, so test and CurrentTest are compared only
        // when a problem is expected.
        if (c.column != 0) {
            EXPECT_EQ(got.test, c.test);
            EXPECT_EQ(s.entry.CurrentTest, c.test);
        }
    }
}

// The third row of test 1 and the last two rows of test 2 have no item. RecallCount(1) starts at 7
// to show that it gets recounted to 2 rather than kept.
TEST(FormatPasses, RecountsAndClearsRatingsOfEmptyRows) {
    AppState s;
    Project(s);
    Fill(s, {{{3, 1, 0}, {4, 2, 0}, {0, 5, 4}}, {{1, 2, 3}, {2, 2, 4}, {0, 0, 5}, {0, 0, 2}}});
    s.subject.RecallCount(1) = 7;
    CheckProblem got = FormatPasses(s.params, s.subject, s.entry);
    EXPECT_EQ(got.column, 0);
    EXPECT_EQ(s.subject.RecallCount(1), 2);
    EXPECT_EQ(s.subject.RecallCount(2), 2);
    // Only a rated test loses the ratings typed into its empty rows.
    EXPECT_EQ(s.subject.RecallRating(1, 3), 4);
    EXPECT_EQ(s.subject.RecallRating(2, 3), 0);
    EXPECT_EQ(s.subject.RecallRating(2, 4), 0);
    EXPECT_EQ(s.subject.RecallRating(2, 2), 4);
    // The stray minute in an empty row stays; only ratings are cleared.
    EXPECT_EQ(s.subject.RecallMinute(1, 3), 5);
}

// A blank test 1 raises a question on column 1, and a test 2 that ends in minute 1 raises one on
// column 2; they come in test order.
TEST(FormatPasses, WarningsAndTheirQuestions) {
    AppState s;
    Project(s);
    // Test 1 blank; test 2 ends in minute 1.
    Fill(s, {{}, {{1, 1, 3}, {2, 1, 4}}});
    CheckProblem got = FormatPasses(s.params, s.subject, s.entry);
    EXPECT_EQ(got.column, 0);
    std::vector<WarningQuestion> q = WarningQuestions(s.params, s.entry);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].test, 1);
    EXPECT_EQ(q[0].column, 1);
    EXPECT_EQ(q[0].text, "Test number 1 was blank.  Do you wish to edit the data?");
    EXPECT_EQ(q[1].test, 2);
    EXPECT_EQ(q[1].column, 2);
    EXPECT_EQ(q[1].text, "The last item in Test 2 was during minute 1.  Do you wish to edit the data?");

    // Without minutes a last recall in "minute 1" is no warning; a later last minute neither.
    AppState n;
    Project(n, false);
    Fill(n, {{{3, 1, 0}}, {{1, 0, 2}}});
    FormatPasses(n.params, n.subject, n.entry);
    EXPECT_TRUE(WarningQuestions(n.params, n.entry).empty());
    AppState m;
    Project(m);
    // Test 2 has recalls in minute 1, but its last recall is in minute 3, so it raises no warning.
    Fill(m, {{{3, 1, 0}, {4, 2, 0}}, {{1, 1, 2}, {5, 1, 1}, {6, 3, 1}}});
    FormatPasses(m.params, m.subject, m.entry);
    EXPECT_TRUE(WarningQuestions(m.params, m.entry).empty());
}

TEST(DupItemCheck, DeletesLaterOccurrencesAndReportsEach) {
    AppState s;
    Project(s);
    // Test 1: item 5 in positions 2 and 7; test 2: item 1 twice, rated.
    Fill(s, {{{3, 1, 0}, {5, 1, 0}, {4, 2, 0}, {6, 2, 0}, {7, 3, 0}, {8, 3, 0}, {5, 4, 0}, {2, 5, 0}},
             {{1, 1, 2}, {1, 2, 3}, {2, 2, 4}}});
    ASSERT_EQ(FormatPasses(s.params, s.subject, s.entry).column, 0);
    // Only the first message offers a review of the data. The problem place points at the first
    // occurrence in the first duplicate found: position 2 of test 1.
    std::vector<std::string> messages = DupItemCheck(s.params, s.subject, s.entry);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "Duplicate entry found! Item # 5 was located in positions 2 and 7 of test 1.  Item in position 7 has "
              "been deleted.  Please edit the raw data.  You will be given a chance to review the data.");
    EXPECT_EQ(messages[1],
              "Duplicate entry found! Item # 1 was located in positions 1 and 2 of test 2.  Item in position 2 has "
              "been deleted.  Please edit the raw data.  ");
    EXPECT_EQ(s.entry.ProblemColumn, 1);
    EXPECT_EQ(s.entry.ProblemRow, 2);
    EXPECT_EQ(s.entry.CurrentTest, 1);

    // Position 7 of test 1 is removed, so item 2 with minute 5 moves up from position 8 into 7,
    // leaving a count of 7 and position 8 blank. In test 2 the rating moves with its item.
    const SubjectData& sd = s.subject;
    EXPECT_EQ(sd.RecallCount(1), 7);
    EXPECT_EQ(sd.RecallItem(1, 7), 2);
    EXPECT_EQ(sd.RecallMinute(1, 7), 5);
    EXPECT_EQ(sd.RecallItem(1, 8), 0);
    EXPECT_EQ(sd.RecallMinute(1, 8), 0);
    EXPECT_EQ(sd.RecallCount(2), 2);
    EXPECT_EQ(sd.RecallItem(2, 2), 2);
    EXPECT_EQ(sd.RecallRating(2, 2), 4);
    EXPECT_EQ(sd.RecallItem(2, 3), 0);
    EXPECT_EQ(sd.RecallRating(2, 3), 0);
    // Every SeenAt mark is 0 again when the check returns.
    for (int t = 1; t <= 2; ++t)
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(s.entry.SeenAt(t, i), 0);

    // The same item three times in a row: each later one goes, the next recall is examined again.
    AppState r;
    Project(r);
    Fill(r, {{{4, 1, 0}, {4, 1, 0}, {4, 2, 0}, {6, 2, 0}}, {{1, 1, 1}}});
    ASSERT_EQ(FormatPasses(r.params, r.subject, r.entry).column, 0);
    EXPECT_EQ(DupItemCheck(r.params, r.subject, r.entry).size(), 2u);
    EXPECT_EQ(r.subject.RecallCount(1), 2);
    EXPECT_EQ(r.subject.RecallItem(1, 2), 6);

    // No duplicate: nothing set.
    AppState c;
    Project(c);
    Fill(c, {{{4, 1, 0}}, {{4, 1, 1}}});
    ASSERT_EQ(FormatPasses(c.params, c.subject, c.entry).column, 0);
    EXPECT_TRUE(DupItemCheck(c.params, c.subject, c.entry).empty());
    EXPECT_EQ(c.entry.ProblemColumn, 0);
}

TEST(DupItemCheck, ItemOutsideTheListIsRefusedNotIndexed) {
    // Values tried: 9 is one past NumItems 8, -3 is negative, and 32767 is the largest I16.
    for (int bad : {9, -3, 32767}) {
        SCOPED_TRACE(bad);
        AppState s;
        Project(s);
        Fill(s, {{{3, 1, 0}, {3, 1, 0}}, {{1, 1, 2}, {bad, 2, 3}, {2, 3, 4}}});
        ASSERT_EQ(FormatPasses(s.params, s.subject, s.entry).column, 0);
        std::vector<std::string> messages = DupItemCheck(s.params, s.subject, s.entry);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  "Item # " + std::to_string(bad) +
                      " in position 2 of test 2 is not an item of this project.  Please edit the raw data.");
        EXPECT_EQ(s.entry.ProblemColumn, 1);
        EXPECT_EQ(s.entry.ProblemRow, 2);
        EXPECT_EQ(s.entry.CurrentTest, 2);
        // The bad item is reported alone, and the repeated 3 in test 1 is neither reported nor
        // removed.
        EXPECT_EQ(s.subject.RecallItem(1, 2), 3);  // the duplicate of test 1 was not touched
    }
}

}  // namespace
}  // namespace velk
