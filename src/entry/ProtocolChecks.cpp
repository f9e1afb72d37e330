/*
 * Checks a subject's recall protocol in the entry tables before it is saved, and checks protocols
 * read back from files. FormatPasses walks each test for gaps and missing ratings, then for blank
 * or falling minutes. It recounts RecallCount and notes warnings in EntryState::TestWarnings,
 * which WarningQuestions turns into questions. DupItemCheck works from RecallCount as FormatPasses
 * leaves it, refuses items outside the project, and deletes repeated items by shifting later rows
 * up. StoredProtocolFault looks only at stored items and changes nothing in the subject.
 */
#include "entry/ProtocolChecks.h"

#include <algorithm>

#include "common/FileError.h"
#include "entry/EntryRules.h"

namespace velk {

namespace {

std::string N(int v) { return std::to_string(v); }

// NumItems + 1 columns are required because DupItemCheck's shift copies from position count + 1,
// and count can reach NumItems; NumTests is held to 0..15.
void RequireSized(const ProjectParams& p, const SubjectData& sd) {
    const int T = p.NumTests, Nn = p.NumItems;
    if (T < 0 || T > 15 || Nn < 0 || sd.RecallItem.Hi1() < T || sd.RecallItem.Hi2() < Nn + 1 ||
        sd.RecallMinute.Hi1() < T || sd.RecallMinute.Hi2() < Nn + 1 || sd.RecallRating.Hi1() < T ||
        sd.RecallRating.Hi2() < Nn + 1 || sd.RecallCount.Hi() < T)
        throw FileError(0, "The subject's tables are not sized for this project");
}

}  // namespace

CheckProblem FormatPasses(const ProjectParams& p, SubjectData& sd, EntryState& e) {
    RequireSized(p, sd);
    const int T = p.NumTests, Nn = p.NumItems;
    // Resized only when its shape differs; each entry the loop reaches is reset per test, so
    // warnings from an earlier call do not carry over.
    if (e.TestWarnings.Hi1() != 2 || e.TestWarnings.Hi2() != T) e.TestWarnings.Resize(2, T);
    e.ProblemColumn = 0;
    e.ProblemRow = 0;
    CheckProblem problem;
    // Copies the position into both the returned problem and EntryState so the grid can be put on
    // it; CurrentTest changes only when a problem is found.
    auto report = [&](int column, int row, int t, const char* message) {
        problem.column = static_cast<I16>(column);
        problem.row = static_cast<I16>(row);
        problem.test = static_cast<I16>(t);
        problem.message = message;
        e.ProblemColumn = problem.column;
        e.ProblemRow = problem.row;
        e.CurrentTest = problem.test;
        return problem;
    };

    // Gaps and ratings.
    for (int t = 1; t <= T; ++t) {
        // As the grid has it: a test marked "Y" in a project without ratings takes none, and
        // asking for one would make the subject impossible to save.
        const bool rated = IsRatedTest(p, t);
        sd.RecallCount(t) = 0;
        e.TestWarnings(1, t) = 0;
        e.TestWarnings(2, t) = 0;
        // With no items every test is blank, so only the blank-test warning is set.
        if (Nn < 1) {
            e.TestWarnings(1, t) = 1;
            continue;
        }
        // A blank first row is only a warning; if a later row is filled, the loop below reports
        // the gap at row 1.
        if (sd.RecallItem(t, 1) < 1) {
            e.TestWarnings(1, t) = 1;
        } else {
            sd.RecallCount(t) = 1;
            if (rated && sd.RecallRating(t, 1) == 0) return report(3, 1, t, kSpaceMessage);
        }
        // Each filled row q + 1 needs a filled row q above it. Example: items 5, 0, 7 clear the
        // rating of row 2 at q = 1, then at q = 2 count 2 filled rows and return column 1, row 2.
        for (int q = 1; q <= Nn - 1; ++q) {
            if (sd.RecallItem(t, q + 1) >= 1) {
                ++sd.RecallCount(t);
                if (sd.RecallItem(t, q) == 0) return report(1, q, t, kSpaceMessage);
                if (rated && sd.RecallRating(t, q + 1) == 0) return report(3, q + 1, t, kSpaceMessage);
            } else if (rated) {
                sd.RecallRating(t, q + 1) = 0;
            }
        }
    }

    // Minutes.
    if (p.MinYes != 1) return problem;
    // Only the first RecallCount rows, which the gap pass has just shown to be contiguous, need
    // minutes. Minutes may repeat but never fall: 2, 2, 3 passes, while 3, 1 reports column 2 at
    // row 2. A following 0 is skipped here so that the next round reports it as blank.
    for (int t = 1; t <= T; ++t) {
        const int count = sd.RecallCount(t);
        for (int q = 1; q <= count; ++q) {
            if (sd.RecallMinute(t, q) == 0) return report(2, q, t, kBlankMinuteMessage);
            if (q < count && sd.RecallMinute(t, q + 1) != 0 && sd.RecallMinute(t, q) > sd.RecallMinute(t, q + 1))
                return report(2, q + 1, t, kAscendingMessage);
        }
        // A last recall in minute 1 is only flagged for a question, never returned as a problem.
        if (count >= 1 && sd.RecallMinute(t, count) == 1) e.TestWarnings(2, t) = 1;
    }
    return problem;
}

// Stops at the smaller of NumTests and TestWarnings' width, so it reads only entries that exist
// even before FormatPasses has sized the table.
std::vector<WarningQuestion> WarningQuestions(const ProjectParams& p, const EntryState& e) {
    std::vector<WarningQuestion> out;
    for (int t = 1; t <= p.NumTests && t <= e.TestWarnings.Hi2(); ++t) {
        if (e.TestWarnings(1, t) == 1)
            out.push_back(
                {static_cast<I16>(t), 1, "Test number " + N(t) + " was blank.  Do you wish to edit the data?"});
        if (e.TestWarnings(2, t) == 1)
            out.push_back({static_cast<I16>(t), 2,
                           "The last item in Test " + N(t) + " was during minute 1.  Do you wish to edit the data?"});
    }
    return out;
}

std::vector<std::string> DupItemCheck(const ProjectParams& p, SubjectData& sd, EntryState& e) {
    RequireSized(p, sd);
    const int T = p.NumTests, Nn = p.NumItems;
    std::vector<std::string> messages;

    // SeenAt is looked up by item number: an item outside the list is refused before it is used.
    for (int t = 1; t <= T; ++t) {
        // Only counted rows are checked, and never more than NumItems of them.
        for (int q = 1; q <= sd.RecallCount(t) && q <= Nn; ++q) {
            const int i = sd.RecallItem(t, q);
            if (i < 1 || i > Nn) {
                e.ProblemColumn = 1;
                e.ProblemRow = static_cast<I16>(q);
                e.CurrentTest = static_cast<I16>(t);
                messages.push_back("Item # " + N(i) + " in position " + N(q) + " of test " + N(t) +
                                   " is not an item of this project.  Please edit the raw data.");
                return messages;
            }
        }
    }

    // SeenAt(t, i) holds the first position of item i in test t, 0 while unseen; the Clear at the
    // end leaves every entry 0 for the next call.
    if (e.SeenAt.Hi1() != T || e.SeenAt.Hi2() != Nn) e.SeenAt.Resize(T, Nn);
    bool first = true;
    for (int t = 1; t <= T; ++t) {
        int q = 1;
        // q advances only when nothing was deleted, since the shift brings a new item into
        // position q. Example: items 4, 7, 4, 9 with count 4: at q = 3 item 4 was seen at 1, the
        // message names positions 1 and 3, the rows become 4, 7, 9 with count 3, and q = 3 is
        // checked again with item 9. Positions named in later messages are those after earlier
        // deletions.
        while (q <= sd.RecallCount(t)) {
            const int i = sd.RecallItem(t, q);
            const int seen = e.SeenAt(t, i);
            if (seen == 0) {
                e.SeenAt(t, i) = static_cast<I16>(q);
                ++q;
                continue;
            }
            std::string text = "Duplicate entry found! Item # " + N(i) + " was located in positions " + N(seen) +
                               " and " + N(q) + " of test " + N(t) + ".  Item in position " + N(q) +
                               " has been deleted.  Please edit the raw data.  ";
            // Only the first duplicate moves the cursor and adds the review sentence.
            if (first) {
                e.ProblemColumn = 1;
                e.ProblemRow = static_cast<I16>(seen);
                e.CurrentTest = static_cast<I16>(t);
                text += "You will be given a chance to review the data.";
                first = false;
            }
            messages.push_back(std::move(text));
            const int count = sd.RecallCount(t);
            // Each row from q down takes the row below it; at r = count that is position count +
            // 1, inside the NumItems + 1 columns RequireSized demands.
            for (int r = q; r <= count; ++r) {
                sd.RecallItem(t, r) = sd.RecallItem(t, r + 1);
                // Minutes and ratings move with their item only when the project records them.
                if (p.MinYes == 1) sd.RecallMinute(t, r) = sd.RecallMinute(t, r + 1);
                if (p.RateYes == 1) sd.RecallRating(t, r) = sd.RecallRating(t, r + 1);
            }
            --sd.RecallCount(t);
        }
    }
    e.SeenAt.Clear();
    return messages;
}

std::string StoredProtocolFault(const ProjectParams& p, const SubjectData& sd) {
    const int T = p.NumTests, Nn = p.NumItems;
    // Only NumItems columns are needed here, since nothing is shifted.
    if (T < 0 || T > 15 || Nn < 0 || sd.RecallItem.Hi1() < T || sd.RecallItem.Hi2() < Nn)
        throw FileError(0, "The subject's tables are not sized for this project");
    // Indexed by item number, hence NumItems + 1 entries, and zeroed for each test; reusing it
    // avoids an allocation per subject.
    thread_local std::vector<int> seenAt;  // the master run checks every subject
    seenAt.resize(static_cast<size_t>(Nn) + 1);
    for (int t = 1; t <= T; ++t) {
        std::fill(seenAt.begin(), seenAt.end(), 0);
        int blank = 0;  // the first blank position of the test
        // Every position up to NumItems is read rather than RecallCount, since the check works
        // from the items alone.
        for (int q = 1; q <= Nn; ++q) {
            const int i = sd.RecallItem(t, q);
            // Blanks after the last recall pass; only a recall after a blank is reported, naming
            // the first blank. Example: items 3, 0, 5 give position 2 blank before the recall in
            // position 3.
            if (i < 1) {
                if (blank == 0) blank = q;
                continue;
            }
            if (blank != 0)
                return "test " + N(t) + ", position " + N(blank) + " is blank before the recall in position " + N(q);
            if (i > Nn) return "test " + N(t) + ", position " + N(q) + ": item " + N(i) + " is not an item of this project";
            if (seenAt[static_cast<size_t>(i)] != 0)
                return "test " + N(t) + ", positions " + N(seenAt[static_cast<size_t>(i)]) + " and " + N(q) +
                       ": item " + N(i) + " is recalled twice";
            seenAt[static_cast<size_t>(i)] = q;
        }
    }
    return std::string();
}

}  // namespace velk
