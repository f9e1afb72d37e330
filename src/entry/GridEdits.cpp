/*
 * Performs the block edits on the three recall tables of one test. Every edit first clips the
 * selection through Inside, which also refuses a test whose tables lack row N+1. It then works
 * column by column through Column, touching only the columns ColumnTaken allows. Insert goes
 * through the EntryState scratch tables, while Delete and the Minute Bump edit in place.
 */
#include "entry/GridEdits.h"

#include <algorithm>
#include <optional>

namespace velk {

namespace {

// The selection inside rows 1..N and columns 1..3 of a test whose tables exist; none when
// nothing of it lies there.
std::optional<GridSelection> Inside(const ProjectParams& p, const SubjectData& sd, int t, const GridSelection& s) {
    const int N = p.NumItems;
    // Row N+1 is asked for because ReDimArrays sizes the recall tables so. Tables sized smaller,
    // or a project without items, leave every edit undone.
    if (t < 1 || t > p.NumTests || N < 1 || !sd.RecallItem.InRange(t, N + 1) || !sd.RecallMinute.InRange(t, N + 1) ||
        !sd.RecallRating.InRange(t, N + 1))
        return std::nullopt;
    // On 3 items, rows 0..4 and columns 2..5 clip to rows 1..3 and columns 2..3.
    GridSelection c{std::max(s.r1, 1), std::max(s.c1, 1), std::min(s.r2, N), std::min(s.c2, 3)};
    if (c.r1 > c.r2 || c.c1 > c.c2) return std::nullopt;
    return c;
}

Table2<I16>& Column(SubjectData& sd, int col) {
    if (col == 1) return sd.RecallItem;
    if (col == 2) return sd.RecallMinute;
    return sd.RecallRating;
}

const Table2<I16>& Column(const SubjectData& sd, int col) {
    if (col == 1) return sd.RecallItem;
    if (col == 2) return sd.RecallMinute;
    return sd.RecallRating;
}

Table2<I16>& Scratch(EntryState& e, int col) {
    if (col == 1) return e.ScratchItem;
    if (col == 2) return e.ScratchMinute;
    return e.ScratchRating;
}

}  // namespace

bool ColumnTaken(const ProjectParams& p, int t, int col) {
    if (col == 1) return true;
    if (col == 2) return p.MinYes == 1;
    // Only tests 1..15 marked "Y" take the Rating column; RateYes is not consulted.
    if (col == 3) return t >= 1 && t <= 15 && p.TestRated(t) == "Y";
    return false;
}

std::string InsertLosses(const ProjectParams& p, const SubjectData& sd, int t, const GridSelection& sel) {
    auto in = Inside(p, sd, t, sel);
    if (!in) return std::string();
    const int N = p.NumItems;
    const int k = in->r2 - in->r1 + 1;
    // Indexed by column 1..3; slot 0 is unused.
    bool loses[4] = {false, false, false, false};
    for (int c = in->c1; c <= in->c2; ++c) {
        if (!ColumnTaken(p, t, c)) continue;
        // The rows that go off the bottom are the last k, the selected rows among them too.
        const Table2<I16>& v = Column(sd, c);
        // Example: N = 20 with rows 5..7 selected (k = 3) pushes rows 18..20 off, so any nonzero
        // value there counts.
        for (int r = N - k + 1; r <= N; ++r)
            if (v(t, r) != 0) loses[c] = true;
    }
    // The phrase always lists the columns in item, minute, rating order.
    if (loses[1]) {
        if (loses[2] && loses[3]) return "item, minute and rating";
        if (loses[2]) return "item and minute";
        if (loses[3]) return "item and rating";
        return "item";
    }
    if (loses[2] && loses[3]) return "minute and rating";
    if (loses[2]) return "minute";
    if (loses[3]) return "rating";
    return std::string();
}

void InsertBlankRows(const ProjectParams& p, SubjectData& sd, EntryState& e, int t, const GridSelection& sel) {
    auto in = Inside(p, sd, t, sel);
    if (!in) return;
    const int N = p.NumItems;
    const int k = in->r2 - in->r1 + 1;
    for (int c = in->c1; c <= in->c2; ++c) {
        if (!ColumnTaken(p, t, c)) continue;
        Table2<I16>& v = Column(sd, c);
        Table2<I16>& scratch = Scratch(e, c);
        // A scratch table too small for N rows grows to N rows and at least NumTests tests,
        // keeping any larger first dimension.
        if (!scratch.InRange(t, N)) scratch.Resize(std::max<int>(scratch.Hi1(), p.NumTests), N);
        // All rows from r1 are copied out before any is overwritten, because an ascending in-place
        // shift down would read rows already changed. Example with N = 10 and rows 3..4: rows 3
        // and 4 become 0, row 5 takes old row 3, row 10 takes old row 8, and old rows 9 and 10 are
        // dropped.
        for (int r = in->r1; r <= N; ++r) {
            scratch(t, r) = v(t, r);
            if (r < in->r1 + k) v(t, r) = 0;
        }
        for (int r = in->r2 + 1; r <= N; ++r) v(t, r) = scratch(t, r - k);
    }
}

bool DeleteNeedsQuestion(const GridSelection& sel) {
    // Counted on the raw, unclipped selection and in long, so a huge selection cannot overflow: 11
    // rows by 3 columns (33 cells) asks, 10 by 3 does not.
    return static_cast<long>(sel.r2 - sel.r1 + 1) * static_cast<long>(sel.c2 - sel.c1 + 1) > 30;
}

void DeleteCells(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel) {
    auto in = Inside(p, sd, t, sel);
    if (!in) return;
    const int N = p.NumItems;
    const int k = in->r2 - in->r1 + 1;
    for (int c = in->c1; c <= in->c2; ++c) {
        if (!ColumnTaken(p, t, c)) continue;
        Table2<I16>& v = Column(sd, c);
        // Ascending order works in place because row r reads row r + k, which is still unchanged,
        // and the last k rows become 0. Example with N = 10 and rows 3..4: row 3 takes old row 5,
        // row 8 takes old row 10, and rows 9 and 10 become 0.
        for (int r = in->r1; r <= N; ++r) v(t, r) = r + k <= N ? v(t, r + k) : 0;
    }
}

bool MinuteBumpUp(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel) {
    // The column check uses the raw selection. Once it passes, true is returned even when Inside
    // leaves nothing to change.
    if (sel.c1 != 2 || sel.c2 != 2) return false;
    auto in = Inside(p, sd, t, sel);
    if (!in) return true;
    const int N = p.NumItems;
    const I16 M = p.NumMinutes;
    Table2<I16>& minute = sd.RecallMinute;
    // With several rows, each minute below NumMinutes goes up by one.
    if (in->r1 < in->r2) {
        for (int r = in->r1; r <= in->r2; ++r)
            if (minute(t, r) < M) ++minute(t, r);
        return true;
    }
    // With a single row, last becomes the last row holding an item, and lacking tells whether any
    // such row still has minute 0.
    int last = 0;
    bool lacking = false;
    for (int r = 1; r <= N; ++r) {
        if (sd.RecallItem(t, r) >= 1) {
            last = r;
            if (minute(t, r) == 0) lacking = true;
        }
    }
    const int r1 = in->r1;
    // When no item row lacks a minute, rows r1..last go up by one, capped at NumMinutes.
    // Otherwise, from row 1 every row up to last becomes minute 1. From a later row, the rows
    // above it become 1 and the rows from it to last take the second minute. From below last,
    // nothing changes.
    if (!lacking) {
        for (int r = r1; r <= last; ++r)
            if (minute(t, r) < M) ++minute(t, r);
    } else if (r1 == 1) {
        for (int r = 1; r <= last; ++r) minute(t, r) = 1;
    } else if (r1 <= last) {
        // A project of one minute has no second minute to mark.
        const I16 second = std::min<I16>(2, std::max<I16>(M, 1));
        for (int r = 1; r < r1; ++r) minute(t, r) = 1;
        for (int r = r1; r <= last; ++r) minute(t, r) = second;
    }
    return true;
}

bool MinuteBumpDown(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel) {
    if (sel.c1 != 2 || sel.c2 != 2) return false;
    auto in = Inside(p, sd, t, sel);
    if (!in) return true;
    // A several-row selection lowers only its own rows, while a single row lowers every row from
    // it down to N. Minutes stop at 0.
    const int last = in->r1 < in->r2 ? in->r2 : p.NumItems;
    for (int r = in->r1; r <= last; ++r)
        if (sd.RecallMinute(t, r) > 0) --sd.RecallMinute(t, r);
    return true;
}

}  // namespace velk
