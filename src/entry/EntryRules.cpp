/*
 * Implements the subject-entry rules that need no screen: it checks subject ids and explains why
 * one is refused, reads the level box, tests whether a subject file exists, and handles the recall
 * grid, which has three columns (1 Recalled item, 2 Minute, 3 Rating) per item row of a test. The
 * grid functions reach SubjectData's three recall tables through Value and ValueOf. Each asks
 * ProjectParams (MinYes, RateYes, TestRated) which columns a test takes. StoreCellValue checks no
 * range of its own; CheckCellValue is the range check for a typed value.
 */
#include "entry/EntryRules.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/FileError.h"
#include "common/Folders.h"
#include "common/Numbers.h"
#include "common/Text.h"
#include "entry/SubjectFile.h"
#include "project/WizardChecks.h"

namespace velk {

namespace {

bool ValidTest(const ProjectParams& p, int t) { return t >= 1 && t <= p.NumTests; }

// A cell is readable only when its test and row lie within the project and all three tables are
// sized for it, so CellText shows an empty cell instead of reading outside a table.
bool ValidCell(const ProjectParams& p, const SubjectData& sd, int t, int row, int col) {
    return ValidTest(p, t) && row >= 1 && row <= p.NumItems && col >= 1 && col <= 3 &&
           sd.RecallItem.InRange(t, row) && sd.RecallMinute.InRange(t, row) && sd.RecallRating.InRange(t, row);
}

// Any col other than 1 or 2 maps to the rating table, so callers keep col within 1..3 first
// (ValidCell, StoreCellValue).
I16& Value(SubjectData& sd, int t, int row, int col) {
    if (col == 1) return sd.RecallItem(t, row);
    if (col == 2) return sd.RecallMinute(t, row);
    return sd.RecallRating(t, row);
}

I16 ValueOf(const SubjectData& sd, int t, int row, int col) {
    if (col == 1) return sd.RecallItem(t, row);
    if (col == 2) return sd.RecallMinute(t, row);
    return sd.RecallRating(t, row);
}

}  // namespace

// ---- subject id and levels ----

IdVerdict CheckSubjectId(const std::string& id) {
    const size_t n = CharCount(id);
    // Counted with CharCount rather than in bytes, so the 20 limit holds alike for ids made of
    // multi-byte characters.
    if (n < 1 || n > 20) return IdVerdict::BadLength;
    // A comma would also shift the subject's row of a master.
    // The variable-name rule refuses invisible and direction marks as well; those are told apart.
    if (HoldsHiddenMark(id)) return IdVerdict::Invisible;
    // Both checks must pass: the id goes into a file name and is also a field of stored records.
    if (!IsSafeFileNamePart(id) || !IsSafeVariableName(id)) return IdVerdict::Unsafe;
    return IdVerdict::Accepted;
}

IdResult IdRule(const std::string& boxText) {
    IdResult r;
    // Trimming comes first, so "  7 " is accepted as "7", and a box of blanks only becomes empty
    // and is refused as BadLength.
    r.id = TrimBlanks(boxText);
    r.verdict = CheckSubjectId(r.id);
    return r;
}

std::string SubjectIdFault(const std::string& id) {
    // The reasons below are tried in order and only the first match is named, e.g. "a,\"" holds a
    // comma. The control-character test takes bytes 0..0x1F and 0x7F. "is not text" covers any
    // refusal that no listed test explains.
    if (CheckSubjectId(id) == IdVerdict::Accepted) return std::string();
    std::string why;
    const size_t n = CharCount(id);
    if (n < 1) why = "is empty";
    else if (n > 20) why = "is longer than 20 characters";
    else if (id.find(',') != std::string::npos) why = "holds a comma";
    else if (id.find('"') != std::string::npos) why = "holds a double quote";
    else if (id.find_first_of("\r\n") != std::string::npos) why = "holds a line end";
    else if (id.find_first_of("/\\") != std::string::npos) why = "holds a / or a \\";
    else if (id == "." || id == "..") why = "is \"" + id + "\"";
    else if (std::any_of(id.begin(), id.end(), [](char c) { return c == 0x7F || (c >= 0 && c < 0x20); }))
        why = "holds a control character";
    else if (HoldsHiddenMark(id)) why = "holds an invisible or direction mark";
    else why = "is not text";
    return "the subject id " + QuoteField(id) + " " + why;
}

std::string IdRefusalMessage(IdVerdict verdict, const std::string& id) {
    // Only the Invisible verdict echoes the id, since that fault cannot be seen in its text;
    // BadLength and Accepted both fall through to the plain "Invalid Format."
    if (verdict == IdVerdict::Invisible)
        return "Invalid Format.  The subject identifier " + QuoteField(id) +
               " holds an invisible or direction mark (shown here as \\u or \\U and its code), which would hide in it "
               "or turn around the text after it in a master.";
    if (verdict == IdVerdict::Unsafe)
        return "Invalid Format.  The subject identifier becomes part of a file name and of a master: it cannot "
               "hold a / or a \\, a comma, a double quote or a line break, and it cannot be \".\" or \"..\".";
    return "Invalid Format.";
}

double LevelRuleValue(const std::string& boxText) {
    // Texts of three or more characters score 0, which LevelAccepted refuses: "12" gives 12, "1x"
    // gives 1, and "100" gives 0 whatever the variable's levels.
    if (CharCount(boxText) >= 3) return 0.0;
    return LeadingNumber(boxText);
}

bool LevelAccepted(double value, int numLevels) { return value > 0 && value <= numLevels; }

I16 LevelToStore(double value) { return ToInt16(value); }

bool StoredFileExists(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    // The error_code form keeps a missing file from throwing: a not-found status answers false,
    // and only other failures, such as an unsearchable folder on the way, raise FileError.
    if (ec && st.type() != std::filesystem::file_type::not_found)
        throw FileError(0, "Cannot search for " + EscapeForMessage(path) + ": " + ec.message());
    return std::filesystem::exists(st);
}

// ---- the recall grid ----

bool IsRatedTest(const ProjectParams& p, int t) {
    // Tests past 15 are never rated here, whatever TestRated holds for them.
    return p.RateYes != 0 && t >= 1 && t <= 15 && p.TestRated(t) == "Y";
}

std::string CellText(const ProjectParams& p, const SubjectData& sd, int t, int row, int col) {
    // A column the project or test does not take shows kNotTaken whatever its table holds. This
    // runs before ValidCell, so the mark appears even where the tables are not sized.
    if (col == 2 && p.MinYes != 1) return kNotTaken;
    if (col == 3 && !(p.RateYes == 1 && t >= 1 && t <= 15 && p.TestRated(t) == "Y")) return kNotTaken;
    if (!ValidCell(p, sd, t, row, col)) return std::string();
    const I16 v = ValueOf(sd, t, row, col);
    // Zero, the value of an unfilled cell, and any negative value both show as empty, which is
    // what NextAvailable searches for.
    return v > 0 ? IntText(v) : std::string();
}

// Bounds are inclusive, so 0 passes in every column. For a test past 15 the "N" mark is not
// consulted and only the rating range applies. A col outside 1..3 passes with "".
std::string CheckCellValue(const ProjectParams& p, int t, int col, double value) {
    if (col == 1) {
        if (value > p.NumItems || value < 0) return "The entered number was out of item range.";
    } else if (col == 2) {
        if (p.MinYes == 0) return "You cannot enter minutes for this project.";
        if (value > p.NumMinutes || value < 0) return "The entered number was out of minute range.";
    } else if (col == 3) {
        if (p.RateYes == 0) return "You cannot enter ratings for this project.";
        if (t >= 1 && t <= 15 && p.TestRated(t) == "N") return "You cannot enter ratings for this test.";
        if (value > p.RateMax || value < 0) return "The entered number was out of the rating range.";
    }
    return std::string();
}

void StoreCellValue(SubjectData& sd, int t, int row, int col, double value) {
    // Only the item table's range is checked, as ReDimArrays sizes the three recall tables alike.
    // A cell out of range is ignored without a message.
    if (col < 1 || col > 3 || !sd.RecallItem.InRange(t, row)) return;
    Value(sd, t, row, col) = ToInt16(value);
}

std::vector<std::string> FillSelection(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel,
                                       int currentRow, double value) {
    std::vector<std::string> refused;
    if (!ValidTest(p, t)) return refused;
    const int N = p.NumItems;
    // Rows are clipped to 1..N and columns to 1..3: a selection of rows 0..5 on a 3-item project
    // fills rows 1..3.
    const int r1 = std::max(sel.r1, 1), r2 = std::min(sel.r2, N);
    const bool rated = t <= 15 && p.TestRated(t) == "Y";
    for (int c = std::max(sel.c1, 1); c <= std::min(sel.c2, 3); ++c) {
        if (c == 1) {
            // Column 1 takes a value only from a one-row selection, and it then sets the item of
            // currentRow, not of sel.r1.
            if (sel.r1 != sel.r2)
                refused.push_back("You cannot fill the 'Recalled' column with all the same number.");
            else if (value >= 0 && value <= N && currentRow >= 1 && currentRow <= N)
                sd.RecallItem(t, currentRow) = ToInt16(value);
            else
                refused.push_back("The entered number was out of item range.");
        } else if (c == 2) {
            if (p.MinYes == 1 && value >= 0 && value <= p.NumMinutes) {
                const I16 v = ToInt16(value);
                for (int r = r1; r <= r2; ++r) sd.RecallMinute(t, r) = v;
            } else {
                refused.push_back(p.MinYes != 0 ? "The entered number was out of minute range."
                                                : "You cannot enter minutes for this project.");
            }
        } else {
            // Ratings need RateYes to be exactly 1. A rated test with the value in range is filled
            // in every clipped row; otherwise the message names the "N" mark before the range.
            if (p.RateYes != 1) {
                refused.push_back("The parameters do not allow ratings to be entered for this project.");
            } else if (rated && value >= 0 && value <= p.RateMax) {
                const I16 v = ToInt16(value);
                for (int r = r1; r <= r2; ++r) sd.RecallRating(t, r) = v;
            } else {
                refused.push_back(t <= 15 && p.TestRated(t) == "N" ? "You cannot enter ratings on this test."
                                                                   : "The entered number was out of the rating range.");
            }
        }
    }
    // There is one message per refusing column, in column order. Columns that accepted the value
    // have already been written and stay written.
    return refused;
}

GridCell CursorAfterCommit(const ProjectParams& p, I16 skipMinutes, int t, GridCell from) {
    const int N = p.NumItems;
    // down goes to column 1 of the next row but stays in row N, so the cursor never leaves the
    // grid.
    auto down = [N](GridCell c) {
        c.col = 1;
        if (c.row < N) ++c.row;
        return c;
    };
    switch (from.col) {
        case 1:
            // Unless skipMinutes is 1, the Minute cell of the same row comes next.
            if (skipMinutes != 1) return {from.row, 2};
            return IsRatedTest(p, t) ? GridCell{from.row, 3} : down(from);
        case 2: {
            // Here a test past 15 counts as rated when the project takes ratings; only an explicit
            // "N" sends the cursor down.
            const bool rated = p.RateYes != 0 && !(t >= 1 && t <= 15 && p.TestRated(t) == "N");
            return rated ? GridCell{from.row, 3} : down(from);
        }
        case 3:
            // In the last row the Rating cell keeps the cursor where it is.
            return from.row < N ? down(from) : from;
        default:
            return from;
    }
}

NextBlankResult NextAvailable(const ProjectParams& p, const SubjectData& sd, I16 skipMinutes, int t, GridCell from) {
    const int N = p.NumItems;
    // Each pass steps one cell in reading order, skipping the Rating column when the test is not
    // rated and the Minute column when minutes are skipped, then tests the new cell.
    const bool notRated = p.RateYes == 0 || (t >= 1 && t <= 15 && p.TestRated(t) == "N");
    const bool skipMinute = p.MinYes == 0 || skipMinutes == 1;
    GridCell c = from;
    for (;;) {
        // Example with N = 10 and minutes and ratings taken: from (4,1) the steps go (4,2), (4,3),
        // (5,1), and the first of these whose CellText is empty is returned.
        if (c.col == 3 || (c.col == 2 && notRated) || (c.col == 1 && notRated && skipMinute)) {
            if (c.row >= N) break;  // a step from row N stays there and ends the search
            c = {c.row + 1, 1};
        } else if (c.col == 1 && skipMinute) {
            c.col = 3;
        } else {
            ++c.col;
        }
        // Any step that lands in row N ends the search, so row N itself is never tested as blank
        // and the result becomes (N,1) with reachedLastRow set.
        if (c.row >= N) break;
        if (CellText(p, sd, t, c.row, c.col).empty()) return {c, false};
    }
    // max keeps the row at 1 for a project with no items.
    return {{std::max(N, 1), 1}, true};
}

}  // namespace velk
