// The id and level rules, the range checks of a typed value and the cursor rules of the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/EntryRules.h"
#include "entry/ProjectTables.h"
#include "support/HiddenMarks.h"

namespace velk {
namespace {

// Three tests of 6 items, 5 minutes, ratings 1..7 on tests 1 and 3 (test 2 marked "N").
void Project(AppState& s, int minYes = 1, int rateYes = 1) {
    ProjectParams& p = s.params;
    p = ProjectParams{};
    p.NumTests = 3;
    p.NumItems = 6;
    p.MinYes = static_cast<I16>(minYes);
    p.NumMinutes = minYes ? 5 : 0;
    p.RateYes = static_cast<I16>(rateYes);
    p.RateMax = rateYes ? 7 : 0;
    p.TestRated(1) = rateYes ? "Y" : "";
    p.TestRated(2) = rateYes ? "N" : "";
    p.TestRated(3) = rateYes ? "Y" : "";
    p.PrmFile = "Rules.prm";
    ReDimArrays(s);
}

TEST(IdRule, LengthAfterTrimmingAndFileNameSafety) {
    struct Case {
        std::string typed;
        IdVerdict verdict;
        std::string id;
    };
    const std::string twenty(20, 'a');
    std::string twentyAccented;
    for (int i = 0; i < 20; ++i) twentyAccented += "\xC3\xA9";  // é, two bytes each
    const std::vector<Case> cases = {
        {"S17", IdVerdict::Accepted, "S17"},
        {"  S 17  ", IdVerdict::Accepted, "S 17"},
        {twenty, IdVerdict::Accepted, twenty},
        {"  " + twenty + " ", IdVerdict::Accepted, twenty},
        {twenty + "b", IdVerdict::BadLength, twenty + "b"},
        {twentyAccented, IdVerdict::Accepted, twentyAccented},
        {"", IdVerdict::BadLength, ""},
        {"    ", IdVerdict::BadLength, ""},
        {"a:b?", IdVerdict::Accepted, "a:b?"},
        {"../x", IdVerdict::Unsafe, "../x"},
        {"a\\b", IdVerdict::Unsafe, "a\\b"},
        {"..", IdVerdict::Unsafe, ".."},
        {" . ", IdVerdict::Unsafe, "."},
        {"say \"hi\"", IdVerdict::Unsafe, "say \"hi\""},
        // A comma or a line end would split the subject's row of a master.
        {"1,2", IdVerdict::Unsafe, "1,2"},
        {",", IdVerdict::Unsafe, ","},
        {"S1\r\nS2", IdVerdict::Unsafe, "S1\r\nS2"},
        {"S1\n", IdVerdict::Unsafe, "S1\n"},
        {"S\t1", IdVerdict::Unsafe, "S\t1"},
        // An id read back from an older file name may be Windows-1252: one character a byte.
        {"S" + std::string(19, '\x80'), IdVerdict::Accepted, "S" + std::string(19, '\x80')},
        {"S" + std::string(25, '\x80'), IdVerdict::BadLength, "S" + std::string(25, '\x80')},
        {"Jos\xE9", IdVerdict::Accepted, "Jos\xE9"},
        {"S\x81", IdVerdict::Unsafe, "S\x81"},  // no character of either encoding
        // A mark that shows nothing or turns the text after it around would hide in a master's row.
        {"ab\u202Ecd", IdVerdict::Invisible, "ab\u202Ecd"},
        {" \u202ES1 ", IdVerdict::Invisible, "\u202ES1"},
        {"S\u200B1", IdVerdict::Invisible, "S\u200B1"},
        {"S\u200F", IdVerdict::Invisible, "S\u200F"},
        {"\u202AS", IdVerdict::Invisible, "\u202AS"},
        {"S\u2066x\u2069", IdVerdict::Invisible, "S\u2066x\u2069"},
        {"\uFEFFS1", IdVerdict::Invisible, "\uFEFFS1"},
        {"S\u00AD1", IdVerdict::Invisible, "S\u00AD1"},           // soft hyphen
        {"S\xAD" "1", IdVerdict::Invisible, "S\xAD" "1"},         // the same, as Windows-1252 shows it
        {"S\u0085", IdVerdict::Invisible, "S\u0085"},             // a control of the upper half
        {"S\u2010\u2070\u00AE", IdVerdict::Accepted, "S\u2010\u2070\u00AE"},  // visible neighbours
    };
    for (const Case& c : cases) {
        IdResult r = IdRule(c.typed);
        EXPECT_EQ(r.verdict, c.verdict) << "'" << c.typed << "'";
        EXPECT_EQ(r.id, c.id) << "'" << c.typed << "'";
    }
    EXPECT_EQ(IdRefusalMessage(IdVerdict::BadLength), "Invalid Format.");
    EXPECT_NE(IdRefusalMessage(IdVerdict::Unsafe).find("file name"), std::string::npos);
    EXPECT_NE(IdRefusalMessage(IdVerdict::Unsafe).find("a comma"), std::string::npos);
    EXPECT_EQ(IdRefusalMessage(IdVerdict::Invisible, "ab\u202Ecd"),
              "Invalid Format.  The subject identifier \"ab\\u202Ecd\" holds an invisible or direction mark (shown "
              "here as \\u or \\U and its code), which would hide in it or turn around the text after it in a master.");
}

// Every character that shows nothing or turns the text around it, typed or read back, is
// refused and shown by its code; its visible neighbours are ids like any other.
TEST(IdRule, EveryHiddenMarkIsRefusedTypedOrRead) {
    for (const test::HiddenMark& m : test::HiddenMarks()) {
        const std::string id = "S" + m.text + "1";
        EXPECT_EQ(IdRule(" " + id + " ").verdict, IdVerdict::Invisible) << m.name;
        EXPECT_EQ(CheckSubjectId(id), IdVerdict::Invisible) << m.name;
        EXPECT_EQ(SubjectIdFault(id), "the subject id \"S" + m.shown + "1\" holds an invisible or direction mark") << m.name;
    }
    for (const std::string& visible : test::VisibleNeighbours()) {
        EXPECT_EQ(IdRule("S" + visible).verdict, IdVerdict::Accepted) << visible;
        EXPECT_EQ(SubjectIdFault("S" + visible), "") << visible;
    }
}

TEST(IdRule, AnIdReadFromAFileIsHeldToTheSameRules) {
    struct Case {
        std::string id;
        std::string fault;  // "" when the id keeps the rules
    };
    const std::vector<Case> cases = {
        {"12", ""},
        {"Jos\xE9", ""},
        {"1,2", "the subject id \"1,2\" holds a comma"},
        {"", "the subject id \"\" is empty"},
        {" 12 ", ""},  // blanks are trimmed only from what is typed
        {std::string(21, 'a'), "the subject id \"" + std::string(21, 'a') + "\" is longer than 20 characters"},
        {"a\"b", "the subject id \"a\"b\" holds a double quote"},
        {"a\r\nb", "the subject id \"a\\r\\nb\" holds a line end"},
        {std::string("a\0b", 3), "the subject id \"a\\0b\" holds a control character"},
        {"a\\b", "the subject id \"a\\b\" holds a / or a \\"},
        {"..", "the subject id \"..\" is \"..\""},
        {"S\x81", "the subject id \"S\\u0081\" is not text"},  // as the screens show it, a code with no sign
        {"ab\u202Ecd", "the subject id \"ab\\u202Ecd\" holds an invisible or direction mark"},
        {"\uFEFF" "12", "the subject id \"\\uFEFF12\" holds an invisible or direction mark"},
        {std::string(60, 'x') + ",",
         "the subject id \"" + std::string(40, 'x') + "\" (cut: the first 40 of 61 characters) is longer than 20 characters"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubjectIdFault(c.id), c.fault) << c.id;
        EXPECT_EQ(CheckSubjectId(c.id) == IdVerdict::Accepted, c.fault.empty()) << c.id;
    }
}

TEST(LevelRule, ShortTextsOnlyAndStoredHalfToEven) {
    struct Case {
        std::string typed;
        bool accepted;  // by a forward step, for a variable of 10 levels
        int stored;
    };
    const std::vector<Case> cases = {
        {"1", true, 1},   {"10", true, 10}, {"2x", true, 2},   {".7", true, 1},  {".5", true, 0},
        {"0", false, 0},  {"11", false, 0}, {"001", false, 0}, {"2.4", false, 0}, {"x", false, 0},
        {"", false, 0},   {"-1", false, 0},
    };
    for (const Case& c : cases) {
        const double v = LevelRuleValue(c.typed);
        EXPECT_EQ(LevelAccepted(v, 10), c.accepted) << c.typed;
        if (c.accepted) EXPECT_EQ(LevelToStore(v), c.stored) << c.typed;
    }
    EXPECT_FALSE(LevelAccepted(LevelRuleValue("3"), 2));
}

TEST(CellChecks, RangeMessagesPerColumn) {
    const std::string item = "The entered number was out of item range.";
    const std::string minute = "The entered number was out of minute range.";
    const std::string rating = "The entered number was out of the rating range.";
    struct Case {
        int minYes, rateYes, test, col;
        double value;
        std::string message;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, 1, 6, ""},
        {1, 1, 1, 1, 0, ""},
        {1, 1, 1, 1, 7, item},
        {1, 1, 1, 1, -1, item},
        {1, 1, 1, 1, 6.4, item},
        {1, 1, 1, 1, 0.4, ""},
        {1, 1, 1, 2, 5, ""},
        {1, 1, 1, 2, 6, minute},
        {1, 1, 1, 2, -0.5, minute},
        {0, 1, 1, 2, 1, "You cannot enter minutes for this project."},
        {1, 1, 1, 3, 7, ""},
        {1, 1, 1, 3, 8, rating},
        {1, 1, 1, 3, -2, rating},
        {1, 1, 2, 3, 3, "You cannot enter ratings for this test."},
        {1, 0, 1, 3, 3, "You cannot enter ratings for this project."},
    };
    for (const Case& c : cases) {
        AppState s;
        Project(s, c.minYes, c.rateYes);
        EXPECT_EQ(CheckCellValue(s.params, c.test, c.col, c.value), c.message)
            << "minutes " << c.minYes << " ratings " << c.rateYes << " test " << c.test << " col " << c.col << " value "
            << c.value;
    }
}

TEST(CellChecks, StoredValueAndWhatTheCellShows) {
    AppState s;
    Project(s);
    StoreCellValue(s.subject, 1, 2, 1, 2.5);
    EXPECT_EQ(s.subject.RecallItem(1, 2), 2);
    StoreCellValue(s.subject, 1, 2, 1, 3.5);
    EXPECT_EQ(s.subject.RecallItem(1, 2), 4);
    EXPECT_EQ(CellText(s.params, s.subject, 1, 2, 1), "4");
    StoreCellValue(s.subject, 1, 2, 1, 0);
    EXPECT_EQ(CellText(s.params, s.subject, 1, 2, 1), "");
    StoreCellValue(s.subject, 3, 6, 3, 7);
    EXPECT_EQ(s.subject.RecallRating(3, 6), 7);
    EXPECT_EQ(CellText(s.params, s.subject, 2, 1, 3), "XXXXXXX");  // test 2 is not rated

    AppState bare;
    Project(bare, 0, 0);
    EXPECT_EQ(CellText(bare.params, bare.subject, 1, 1, 2), "XXXXXXX");
    EXPECT_EQ(CellText(bare.params, bare.subject, 1, 1, 3), "XXXXXXX");
    EXPECT_EQ(CellText(bare.params, bare.subject, 1, 1, 1), "");
}

TEST(CellChecks, SelectionFilledColumnByColumn) {
    AppState s;
    Project(s);
    SubjectData& sd = s.subject;
    // Minute column of rows 3..5 with 2.
    auto refused = FillSelection(s.params, sd, 1, {3, 2, 5, 2}, 3, 2);
    EXPECT_TRUE(refused.empty());
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(sd.RecallMinute(1, r), 2);
    EXPECT_EQ(sd.RecallMinute(1, 2), 0);
    EXPECT_EQ(sd.RecallMinute(1, 6), 0);

    // Two rows of all three columns: the Recalled column refuses, the others take the value.
    refused = FillSelection(s.params, sd, 1, {1, 1, 2, 3}, 1, 4);
    EXPECT_EQ(refused, std::vector<std::string>{"You cannot fill the 'Recalled' column with all the same number."});
    EXPECT_EQ(sd.RecallItem(1, 1), 0);
    EXPECT_EQ(sd.RecallMinute(1, 1), 4);
    EXPECT_EQ(sd.RecallRating(1, 2), 4);

    // One row over Recalled and Minute: the item of the current row and its minute.
    refused = FillSelection(s.params, sd, 1, {4, 1, 4, 2}, 4, 6);
    EXPECT_EQ(refused, std::vector<std::string>{"The entered number was out of minute range."});
    EXPECT_EQ(sd.RecallItem(1, 4), 6);
    EXPECT_EQ(sd.RecallMinute(1, 4), 2);

    // Ratings of a test marked "N"; an empty box (0) clears the rated test's ratings.
    refused = FillSelection(s.params, sd, 2, {1, 3, 2, 3}, 1, 1);
    EXPECT_EQ(refused, std::vector<std::string>{"You cannot enter ratings on this test."});
    refused = FillSelection(s.params, sd, 1, {1, 3, 2, 3}, 1, 8);
    EXPECT_EQ(refused, std::vector<std::string>{"The entered number was out of the rating range."});
    refused = FillSelection(s.params, sd, 1, {1, 3, 2, 3}, 1, 0);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(sd.RecallRating(1, 2), 0);

    AppState bare;
    Project(bare, 0, 0);
    refused = FillSelection(bare.params, bare.subject, 1, {1, 2, 2, 3}, 1, 1);
    EXPECT_EQ(refused, (std::vector<std::string>{"You cannot enter minutes for this project.",
                                                 "The parameters do not allow ratings to be entered for this project."}));
}

TEST(Cursor, AfterCommitByColumnAndOptions) {
    struct Case {
        int minYes, rateYes, test, skip;
        GridCell from, to;
    };
    const std::vector<Case> cases = {
        // Skip Minutes on, rated test: item -> rating -> next row.
        {1, 1, 1, 1, {2, 1}, {2, 3}},
        {1, 1, 1, 1, {2, 3}, {3, 1}},
        // Skip Minutes off: item -> minute -> rating.
        {1, 1, 1, 0, {2, 1}, {2, 2}},
        {1, 1, 1, 0, {2, 2}, {2, 3}},
        // Test not rated: straight down, or through the minute.
        {1, 1, 2, 1, {2, 1}, {3, 1}},
        {1, 1, 2, 0, {2, 1}, {2, 2}},
        {1, 1, 2, 0, {2, 2}, {3, 1}},
        {1, 0, 1, 0, {2, 2}, {3, 1}},
        // The last row: never below it.
        {1, 1, 1, 1, {6, 3}, {6, 3}},
        {1, 1, 2, 1, {6, 1}, {6, 1}},
        {1, 1, 2, 0, {6, 2}, {6, 1}},
    };
    for (const Case& c : cases) {
        AppState s;
        Project(s, c.minYes, c.rateYes);
        GridCell to = CursorAfterCommit(s.params, static_cast<I16>(c.skip), c.test, c.from);
        EXPECT_EQ(to, c.to) << "test " << c.test << " skip " << c.skip << " from " << c.from.row << "," << c.from.col
                            << " -> " << to.row << "," << to.col;
    }
}

TEST(Cursor, NextBlankSkipsFilledAndTakenOutCells) {
    AppState s;
    Project(s);
    SubjectData& sd = s.subject;
    // Test 1 (rated): rows 1..2 full, row 3 has an item only.
    for (int r = 1; r <= 2; ++r) sd.RecallItem(1, r) = static_cast<I16>(r), sd.RecallRating(1, r) = 3;
    sd.RecallItem(1, 3) = 5;
    // Skip Minutes on: from the item of row 1 the next empty cell is the rating of row 3.
    NextBlankResult r = NextAvailable(s.params, sd, 1, 1, {1, 1});
    EXPECT_EQ(r.cell, (GridCell{3, 3}));
    EXPECT_FALSE(r.reachedLastRow);
    // Skip Minutes off: the minute of row 1 is empty.
    r = NextAvailable(s.params, sd, 0, 1, {1, 1});
    EXPECT_EQ(r.cell, (GridCell{1, 2}));
    // Test 2 is not rated: its Rating cells are never visited.
    sd.RecallItem(2, 1) = 4;
    r = NextAvailable(s.params, sd, 1, 2, {1, 1});
    EXPECT_EQ(r.cell, (GridCell{2, 1}));
    // Reaching row N ends the search there, in column 1, even when the cell is empty.
    r = NextAvailable(s.params, sd, 1, 1, {5, 3});
    EXPECT_EQ(r.cell, (GridCell{6, 1}));
    EXPECT_TRUE(r.reachedLastRow);
    r = NextAvailable(s.params, sd, 1, 1, {6, 3});
    EXPECT_EQ(r.cell, (GridCell{6, 1}));
    EXPECT_TRUE(r.reachedLastRow);
    r = NextAvailable(s.params, sd, 1, 1, {6, 1});
    EXPECT_EQ(r.cell, (GridCell{6, 1}));
    EXPECT_TRUE(r.reachedLastRow);
}

}  // namespace
}  // namespace velk
