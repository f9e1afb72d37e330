#pragma once
#include <string>
#include <vector>

#include "model/AppState.h"

namespace velk {

// Messages of the checks before a completed save.
inline constexpr const char* kSpaceMessage = "There was a space detected in the data.  Please correct the data.";
inline constexpr const char* kBlankMinuteMessage =
    "There was at least 1 blank space detected in the minute data for this test.  Please update.";
inline constexpr const char* kAscendingMessage = "Minute data must be in ascending order.";

// The first problem of the gap-and-rating pass or of the minute pass.
struct CheckProblem {
    I16 column = 0;  // 0 = none, 1 Recalled, 2 Minute, 3 Rating
    I16 row = 0;
    I16 test = 0;
    std::string message;
};

// The gap-and-rating pass (a rating wanted in every filled row where IsRatedTest) and, for a
// project with minutes, the minute pass, each ending at its first problem. Recounts
// RecallCount, notes the blank-test and minute-1 warnings in TestWarnings, clears the ratings
// of empty rows of rated tests. A problem is also left in ProblemColumn, ProblemRow and
// CurrentTest; without one they are 0, 0 and unchanged.
// Throws FileError(0) when the subject's tables are not sized for the project.
CheckProblem FormatPasses(const ProjectParams& p, SubjectData& sd, EntryState& e);

// A noted warning, put to the experimenter as a question.
struct WarningQuestion {
    I16 test = 0;
    I16 column = 0;  // what Yes leaves in ProblemColumn: 1 blank test, 2 minute 1
    std::string text;
};

// The questions of the warnings noted by FormatPasses, test by test, the blank test first.
std::vector<WarningQuestion> WarningQuestions(const ProjectParams& p, const EntryState& e);

// Deletes the later occurrence of every item recalled twice in one test (positions below it
// move up) and returns one message per duplicate, in order; the first duplicate sets
// ProblemColumn = 1, ProblemRow = its first position and CurrentTest. An item outside
// 1..NumItems (only a damaged file gives one) stops the check with its own message and the
// problem at that position, nothing deleted. SeenAt is all 0 afterwards.
std::vector<std::string> DupItemCheck(const ProjectParams& p, SubjectData& sd, EntryState& e);

// What a completed save can never have written into a subject file: a blank position before a
// later recall, or an item recalled twice in one test. "" when there is neither, else the first
// in reading order, naming its test and positions. Only the items are looked at: a level 0 is
// "not entered", and minutes and ratings depend on settings that may have changed since the
// subject was saved. Items must lie in 0..NumItems (the subject reader sees to that).
std::string StoredProtocolFault(const ProjectParams& p, const SubjectData& sd);

}  // namespace velk
