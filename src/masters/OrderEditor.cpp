/*
 * Runs the order editor grid that sets an order before a master is written. In serial mode the
 * user gives each item a serial position. In group mode the user arranges subjects into groups of
 * SubjectsPerGroup within each level. OrderEditor keeps its data in the shared state s_, the grid
 * in g_ and the form's labels and flags in f_. PrepItemOrder or PrepCombOrder sets up the grid,
 * and the click handlers branch on f_.SerialMode(). Messages, questions and file errors go out
 * through hooks_. A failed check sets s_.shell.Proceed to 0, and callers read it and reset it to
 * 1.
 */
#include "masters/OrderEditor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

#include "common/FileError.h"
#include "common/Folders.h"
#include "common/MasterNumbers.h"
#include "common/Numbers.h"
#include "common/ReplacementFile.h"
#include "masters/MasterColumns.h"
#include "masters/NominalGroups.h"
#include "masters/OrderFiles.h"
#include "masters/SerialMaster.h"

namespace velk {

// ---------------------------------------------------------------------------------------
// Cells and the grid

double CellValue(const std::string& text) { return LeadingNumber(text); }

// Values beyond the I16 range saturate. Finite values are clamped and then rounded half to even,
// so "2.5" gives 2, "-1e9" gives -32768 and "70000" gives 32767. A non-finite value that is not
// negative, NaN included, gives 32767.
int CellWhole(const std::string& text) {
    const double v = LeadingNumber(text);
    if (!std::isfinite(v)) return v < 0 ? -32768 : 32767;
    return static_cast<int>(RoundHalfEven(std::clamp(v, -32768.0, 32767.0)));
}

// Both sizes are at least 1. Cells where the old and new sizes overlap keep their text, and the
// rest are dropped. An unchanged size leaves every cell as it was.
void OrderGrid::SetSize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    std::vector<std::string> next(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            next[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_.swap(next);
    rows_ = rows;
    cols_ = cols;
    // The cursor and selection may point past the new bounds, so they are pulled back inside.
    Clamp();
}

const std::string& OrderGrid::Text(int r, int c) const {
    static const std::string empty;
    // Out-of-range reads return a shared empty string rather than failing, so callers may probe
    // past the grid.
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return empty;
    return cells_[static_cast<size_t>(r) * cols_ + c];
}

void OrderGrid::SetText(int r, int c, std::string text) {
    // Out-of-range writes are ignored.
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return;
    cells_[static_cast<size_t>(r) * cols_ + c] = std::move(text);
}

void OrderGrid::MoveTo(int r, int c) {
    Row = r;
    Col = c;
    SelStartRow = SelEndRow = r;
    SelStartCol = SelEndCol = c;
    Clamp();
}

// The corners are normalised so that Start ≤ End whichever way the selection was made.
void OrderGrid::Select(int startRow, int startCol, int endRow, int endCol) {
    SelStartRow = std::min(startRow, endRow);
    SelEndRow = std::max(startRow, endRow);
    SelStartCol = std::min(startCol, endCol);
    SelEndCol = std::max(startCol, endCol);
    Clamp();
}

void OrderGrid::Clamp() {
    // std::clamp needs low ≤ high, which SetSize's minimum of one row and one column gives.
    auto row = [this](int& r) { r = std::clamp(r, 0, rows_ - 1); };
    auto col = [this](int& c) { c = std::clamp(c, 0, cols_ - 1); };
    row(Row);
    col(Col);
    row(SelStartRow);
    row(SelEndRow);
    col(SelStartCol);
    col(SelEndCol);
}

// ---------------------------------------------------------------------------------------
// Random numbers

void ClockUniformSource::Reseed() {
    // Seeding from the clock gives each Reseed a different sequence.
    gen_.seed(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

namespace {
double Uniform01(std::mt19937_64& gen) {
    // 53 random bits: uniform on [0, 1), never 1.
    return static_cast<double>(gen() >> 11) * (1.0 / 9007199254740992.0);
}
}  // namespace

double ClockUniformSource::Next() { return Uniform01(gen_); }

void SeededUniformSource::Reseed() {
    // The same seed repeats the same shuffle. With advance_, each Reseed moves to the next seed,
    // so successive shuffles differ but can be reproduced from the first seed.
    gen_.seed(seed_);
    if (advance_) ++seed_;
}

double SeededUniformSource::Next() { return Uniform01(gen_); }

// ---------------------------------------------------------------------------------------
// Messages and file steps

void OrderEditor::Tell(const std::string& text, OrderIcon icon) {
    if (hooks_.tell) hooks_.tell(OrderMessage{text, icon, false});
}

bool OrderEditor::Ask(const std::string& text, OrderIcon icon, bool defaultNo) {
    // Without an ask hook, every question is answered No.
    return hooks_.ask && hooks_.ask(OrderMessage{text, icon, defaultNo});
}

template <class Step>
bool OrderEditor::FileStep(Step step) {
    // The step is retried for as long as the trap hook returns true. Without a hook, or when it
    // returns false, Proceed is set to 1 and false is returned.
    for (;;) {
        try {
            step();
            return true;
        } catch (const FileError& e) {
            if (!hooks_.trap || !hooks_.trap(e)) {
                s_.shell.Proceed = 1;
                return false;
            }
        }
    }
}

void OrderEditor::PastePendingOff() {
    s_.order.PastePending = 0;
    f_.cutPasteBold = false;
}

// ---------------------------------------------------------------------------------------
// The serial order

void OrderEditor::PrepItemOrder() {
    const ProjectParams& p = s_.params;
    OrderEditState& o = s_.order;
    PrepSerialTables(p, s_.serial);
    o.CutBuffer.Resize(std::max<int>(p.NumItems, 0));
    f_.lblOrder = "Serial Position Order";
    f_.cmdAscend = "Ascending Order";
    f_.cmdCutPaste = "Cut/Paste";
    f_.serialControls = true;
    f_.asIsShown = false;
    PastePendingOff();

    const int P = s_.serial.PositionCount;
    f_.gridLeft = 325;
    f_.gridWidth = 2655;
    f_.gridHeight = 3615;
    g_.SetSize(1, 1);  // a fresh grid: every cell empty
    // PositionCount comes from PrepSerialTables, which must run first.
    g_.SetSize(P + 1, 3);
    g_.SetText(0, 0, "Item #");
    g_.SetText(0, 1, "Ascending");
    g_.SetText(0, 2, "New Order");
    const std::vector<I16> items = SerialOrderItems(p);
    for (int r = 1; r <= P; ++r) {
        // Rows beyond the list from SerialOrderItems show their row number as the item.
        const int item = r <= static_cast<int>(items.size()) ? items[static_cast<size_t>(r - 1)] : r;
        g_.SetText(r, 0, " " + std::to_string(item));
        // The Ascending column shows 1..P, and New Order starts empty for entry.
        g_.SetText(r, 1, std::to_string(r));
    }
    g_.MoveTo(1, 2);
    f_.helpNumber = 503;
    f_.ascendHelp = 504;
}

void OrderEditor::RightGridLoc() {
    const int P = s_.serial.PositionCount;
    const int R = g_.Row;
    // Keeps the selected row in view. With P = 40, row 10 gives top 1, row 30 (past 27) gives top
    // 27 and row 20 gives top 18.
    if (R < 16)
        g_.TopRow = 1;
    else if (R > P - 13)
        g_.TopRow = P - 13;
    else
        g_.TopRow = R - 2;
    g_.TopRowSet = true;
    g_.Select(R, 2, R, 2);
}

void OrderEditor::txtSerOrder_KeyDown(int key, std::string& box) {
    const int P = s_.serial.PositionCount;
    if (key == kKeyEnter && !box.empty()) {
        // The value is floored, so "3.7" enters 3. A value of 0 passes the range check and blanks
        // the cell.
        const double x = std::floor(CellValue(box));
        box.clear();
        std::string message;
        if (g_.SelStartRow != g_.SelEndRow || g_.SelStartCol != g_.SelEndCol)
            message = "You can only enter numbers one cell at a time.";
        if (g_.Col == 1) {
            if (!message.empty()) message += "  Also, ";
            message += "You can only enter numbers into the 'New Order' column.";
        }
        if (x < 0 || x > P) {
            if (!message.empty()) message += "  In addition, ";
            message += "Valid serial position orders are between 1 and " + std::to_string(P) + ".";
        }
        if (!message.empty()) {
            Tell(message, OrderIcon::Exclamation);
            return;
        }
        g_.SetText(g_.Row, g_.Col, x > 0 ? std::to_string(static_cast<long>(x)) : std::string());
    }
    // Only Enter and the arrow keys move the cursor.
    if (key != kKeyEnter && key != kKeyLeft && key != kKeyUp && key != kKeyRight && key != kKeyDown) return;

    // The keystroke the grid is sent moves its cursor after this handler has returned.
    int posted = 0;
    if (key == kKeyUp && g_.Row > 1) posted = -1;
    // Enter moves down one row when NextBlank is 0. When NextBlank is 1, the loop below instead
    // jumps to the next cell in the column that reads as 0, stopping at row P.
    if ((key == kKeyDown || (key == kKeyEnter && s_.entry.NextBlank == 0)) && g_.Row < P) posted = 1;
    if (key == kKeyLeft && g_.Col > 1) g_.Col = g_.Col - 1;
    if (key == kKeyRight && g_.Col < 2) g_.Col = g_.Col + 1;
    if (key == kKeyEnter && s_.entry.NextBlank == 1) {
        int r = g_.Row;
        while (r < P) {
            ++r;
            if (CellValue(g_.Text(r, g_.Col)) == 0) break;
        }
        g_.Row = r;
        g_.SelStartRow = g_.SelEndRow = r;
    }
    RightGridLoc();
    // MoveTo also collapses the selection to the new cell.
    if (posted != 0) g_.MoveTo(g_.Row + posted, g_.Col);
}

void OrderEditor::CheckItemOrderFormat() {
    const int P = s_.serial.PositionCount;
    OrderEditState& o = s_.order;
    o.PositionRow.Resize(std::max(P, 0));
    g_.Col = 2;
    s_.shell.Proceed = 1;
    bool repeated = false;
    // The first pass stops at the first blank or out-of-range cell. Duplicates are only noted, and
    // PositionRow(v) keeps the first row that uses position v.
    for (int r = 1; r <= P; ++r) {
        g_.Row = r;
        const int v = CellWhole(g_.Text(r, 2));
        if (v == 0) {
            Tell("A blank space was detected. All items must have a serial position.", OrderIcon::Exclamation);
            s_.shell.Proceed = 0;
            RightGridLoc();
            return;
        }
        if (v < 0 || v > P) {
            // Only a loaded file can hold such a value; it cannot stand as a position.
            Tell("Valid serial position orders are between 1 and " + std::to_string(P) + ".", OrderIcon::Exclamation);
            s_.shell.Proceed = 0;
            RightGridLoc();
            return;
        }
        if (o.PositionRow(v) != 0) {
            s_.shell.Proceed = 0;
            repeated = true;
        } else {
            o.PositionRow(v) = static_cast<I16>(r);
        }
    }
    if (!repeated) return;

    std::string missing;
    // The missing list starts with the positions no row used.
    for (int p = 1; p <= P; ++p)
        if (o.PositionRow(p) == 0) missing += (missing.empty() ? "" : ", ") + std::to_string(p);
    o.PositionRow.Clear();
    int firstRow = 0;
    for (int r = 1; r <= P; ++r) {
        const int v = CellWhole(g_.Text(r, 2));
        if (v < 1 || v > P) continue;
        if (o.PositionRow(v) == 0) {
            o.PositionRow(v) = static_cast<I16>(r);
        } else if (o.PositionRow(v) == P + 1) {
            g_.SetText(r, 2, "");
        } else {
            missing += (missing.empty() ? "" : ", ") + std::to_string(v);
            g_.SetText(r, 2, "");
            g_.SetText(o.PositionRow(v), 2, "");
            if (firstRow == 0) firstRow = o.PositionRow(v);
            o.PositionRow(v) = static_cast<I16>(P + 1);
        }
    }
    missing += ".";
    Tell("There were duplicate entries found.  All entries with redundancies were removed.  The missing positions "
         "are: " + missing,
         OrderIcon::Exclamation);
    // The cursor goes to the first row blanked for a duplicate.
    g_.Row = firstRow;
    RightGridLoc();
}

// ---------------------------------------------------------------------------------------
// The group order

int OrderEditor::Levels() const { return GroupLevelCount(s_.vars, s_.groups); }

// Grid rows run level by level. With 10 slots per level, level 2 slot 3 is row 13.
int OrderEditor::SlotRow(int level, int slot) const { return (level - 1) * s_.groups.SlotsPerLevel + slot; }

namespace {
// Level 0 and slot 0 are accepted, matching the table's lower bounds.
bool HasSlot(const GroupOrder& g, int level, int slot) {
    return level >= 0 && level <= g.levelHi && slot >= 0 && slot <= g.slotHi;
}
}  // namespace

void OrderEditor::PrepCombOrder() {
    f_.lblOrder = "Combined Group Order";
    f_.cmdAscend = "Randomize Groups";
    f_.cmdCutPaste = "Cut/Paste";
    f_.serialControls = false;
    f_.asIsShown = true;
    PastePendingOff();
    // The row count is kept here. SetMonsterGrid then sizes the rows from the slot table.
    g_.SetSize(g_.Rows(), 4);
    f_.gridLeft = 300;
    f_.gridWidth = 3000;
    f_.gridHeight = 4215;
    SetMonsterGrid();
    // The first As Is cell, once the grid has its rows (the filling leaves the selection alone).
    g_.Select(1, 2, 1, 2);
    f_.helpNumber = 512;
    f_.ascendHelp = 513;
}

void OrderEditor::SetMonsterGrid() {
    GroupOrder& go = s_.groups;
    OrderEditState& o = s_.order;
    const TextTable& mt = s_.loaded.MasterTable;
    const int v = go.SeparatingVariable;
    const int L = Levels();
    // Rows 2..n + 1 of the loaded master are its subjects.
    const int n = std::clamp<int>(s_.loaded.SubjectCount, 0, std::max(mt.Hi1() - 1, 0));
    auto id = [&](int j) { return mt.InRange(j, 1) ? mt(j, 1) : std::string(); };

    int S = 0;
    if (v < 1) {
        S = n;
        go.ResizeSlots(1, S);
        for (int i = 1; i <= n; ++i) go.GroupSlots(1, i, 1) = id(i + 1);
    } else {
        o.LevelSizes.Resize(L);
        std::vector<int> levelOf(static_cast<size_t>(n) + 2, 0);
        for (int j = 2; j <= n + 1; ++j) {
            int level = mt.InRange(j, v + 1) ? CellWhole(mt(j, v + 1)) : 0;
            // A level the variable does not have takes part in no group, like level 0.
            if (level < 0 || level > L) level = 0;
            levelOf[static_cast<size_t>(j)] = level;
            // Level sizes decide S, the size of the largest level.
            o.LevelSizes(level) = static_cast<I16>(o.LevelSizes(level) + 1);
        }
        for (int l = 1; l <= L; ++l) S = std::max<int>(S, o.LevelSizes(l));
        go.ResizeSlots(L, S);
        // Each subject takes the first empty slot of its level, in the order of the master.
        std::vector<int> filled(static_cast<size_t>(L) + 1, 0);
        for (int j = 2; j <= n + 1; ++j) {
            const int level = levelOf[static_cast<size_t>(j)];
            int& f = filled[static_cast<size_t>(level)];
            if (f >= S) continue;  // level 0 beyond the largest level: no slot left
            std::string subject = id(j);
            if (subject.empty()) continue;  // the slot stays empty and is taken by the next one
            go.GroupSlots(level, ++f, 1) = std::move(subject);
        }
    }
    go.SlotsPerLevel = static_cast<I16>(S);

    // The grid.
    const int rows = L * S + 1;
    g_.SetSize(rows, 4);
    g_.SetText(0, 0, "Level");
    g_.SetText(0, 1, "Group");
    g_.SetText(0, 2, "     As Is");
    g_.SetText(0, 3, "New Order");
    for (int l = 1; l <= L; ++l)
        for (int s = 1; s <= S; ++s) g_.SetText(SlotRow(l, s), 0, v < 1 ? " ---" : std::to_string(l));

    // Numbering: k consecutive subjects of a level form a group, numbered on across the levels.
    const int k = go.SubjectsPerGroup;
    int groupNumber = 0;
    for (int l = 1; l <= L; ++l) {
        int count = 0;
        for (int s = 1; s <= S; ++s) {
            if (go.GroupSlots(l, s, 1).empty()) continue;
            ++count;
            // Slots are filled contiguously from 1, so the k filled slots ending at count are
            // slots count - k + 1..count. k < 1 numbers nothing.
            if (k >= 1 && count % k == 0) {
                ++groupNumber;
                for (int slot = count - k + 1; slot <= count; ++slot)
                    go.GroupSlots(l, slot, 0) = std::to_string(groupNumber);
            }
        }
    }
    // GroupNumber is an I16, so the count is capped at 32767.
    o.GroupNumber = static_cast<I16>(std::min(groupNumber, 32767));

    for (int l = 1; l <= L; ++l)
        for (int s = 1; s <= S; ++s) {
            const int r = SlotRow(l, s);
            const std::string& number = go.GroupSlots(l, s, 0);
            const std::string& subject = go.GroupSlots(l, s, 1);
            g_.SetText(r, 1, number.empty() ? kNoSlot : number);
            g_.SetText(r, 2, subject.empty() ? kNoSlot : subject);
            // New Order is left blank for entry only where the slot has a group number. Every
            // other slot carries the kNoSlot mark.
            g_.SetText(r, 3, CellValue(g_.Text(r, 1)) != 0 ? std::string() : kNoSlot);
        }
    // The cursor is placed on the last row, in the New Order column.
    g_.Row = rows - 1;
    g_.Col = 3;
    o.CutBuffer.Resize(S * L);
    // This snapshot is what CombRandomize shuffles, whatever the grid later holds.
    o.PreparedSlots = go;
}

void OrderEditor::cmdAsIs_Click() {
    const int rows = g_.Rows();
    for (int r = 1; r <= rows - 1; ++r) {
        const std::string& newOrder = g_.Text(r, 3);
        // The copy is allowed only when every As Is cell is filled (kNoSlot counts as filled) and
        // New Order holds nothing but blanks or marks.
        if (g_.Text(r, 2).empty() || !(newOrder.empty() || newOrder == kNoSlot)) {
            Tell("You can only do this if your 'As Is' column is complete.  If you wish to do this please select "
                 "'Start Over' first.",
                 OrderIcon::Information);
            return;
        }
    }
    for (int r = 1; r <= rows - 1; ++r) {
        // Rows with a group number move their subject to New Order. Unnumbered rows get the mark.
        if (g_.Text(r, 1) != kNoSlot) {
            g_.SetText(r, 3, g_.Text(r, 2));
            g_.SetText(r, 2, "");
        } else {
            g_.SetText(r, 3, kNoSlot);
        }
    }
}

void OrderEditor::CombRandomize() {
    GroupOrder& go = s_.groups;
    OrderEditState& o = s_.order;
    const GroupOrder& prepared = o.PreparedSlots;
    const int L = Levels();
    const int S = go.SlotsPerLevel;
    o.ShufflePool.Resize(S);
    // Group numbers in column 0 stay where the preparation put them, so only which subject lands
    // in a numbered slot changes. With seven subjects and k = 3, the one shuffled into slot 7 is
    // left out of every group.
    for (int l = 1; l <= L; ++l) {
        // A level whose table lacks slot S is skipped.
        if (!HasSlot(go, l, S)) continue;
        // The level's subjects as the preparation placed them, so that an edit read back
        // by a refused OK can neither lose a subject nor put one in two slots.
        o.PoolSize = 0;
        for (int s = 1; s <= S; ++s) {
            if (!HasSlot(prepared, l, s)) break;
            const std::string& id = prepared.GroupSlots(l, s, 1);
            if (!id.empty()) {
                o.PoolSize = static_cast<I16>(o.PoolSize + 1);
                o.ShufflePool(o.PoolSize) = id;
            }
        }
        RandomizePool();
        for (int s = 1; s <= S; ++s) go.GroupSlots(l, s, 1) = s <= o.PoolSize ? o.ShufflePool(s) : std::string();
    }
    for (int l = 1; l <= L; ++l)
        for (int s = 1; s <= S; ++s) {
            if (!HasSlot(go, l, s)) continue;
            const int r = SlotRow(l, s);
            g_.SetText(r, 2, "");
            const bool grouped = !go.GroupSlots(l, s, 0).empty() && !go.GroupSlots(l, s, 1).empty();
            g_.SetText(r, 3, grouped ? go.GroupSlots(l, s, 1) : kNoSlot);
        }
}

void OrderEditor::RandomizePool() {
    OrderEditState& o = s_.order;
    const int n = std::min<int>(o.PoolSize, o.ShufflePool.Hi());
    // A clock source gives each Randomize a new order. A seeded source repeats or advances its
    // sequence.
    random_.Reseed();
    o.ShuffleResult.Resize(std::max(n, 0));
    int m = n;
    for (int i = 1; i <= n; ++i) {
        const double u = random_.Next();
        // Draws without replacement from the m subjects left. With pool a, b, c and u = 0.5, r =
        // floor(1.5) + 1 = 2 picks b, and c shifts down to leave a, c. The clamp keeps r within
        // 1..m.
        int r = static_cast<int>(std::floor(m * u)) + 1;
        r = std::clamp(r, 1, m);
        o.ShuffleResult(i) = o.ShufflePool(r);
        for (int j = r; j <= n - 1; ++j) o.ShufflePool(j) = o.ShufflePool(j + 1);
        --m;
    }
    for (int i = 1; i <= n; ++i) o.ShufflePool(i) = o.ShuffleResult(i);
}

void OrderEditor::ReadCombData() {
    GroupOrder& go = s_.groups;
    const int rows = g_.Rows();
    int s = 0;
    int previous = -1;
    for (int r = 1; r <= rows - 1; ++r) {
        // The "---" label read when there is no separating variable gives 0, which is taken as
        // level 1. The slot counter restarts whenever the level changes.
        int level = CellWhole(g_.Text(r, 0));
        if (level == 0) level = 1;
        if (level != previous) s = 0;
        previous = level;
        ++s;
        const bool slot = level >= 1 && s >= 1 && HasSlot(go, level, s);
        const std::string& text = g_.Text(r, 3);
        if (text != kNoSlot) {
            if (slot) go.GroupSlots(level, s, 1) = text;
        } else {
            if (slot) go.GroupSlots(level, s, 1).clear();
            // A marked row clears its slot and gives the index back. New Order a, mark, b in one
            // level fills slot 1 with a and slot 2 with b.
            --s;
        }
    }
}

void OrderEditor::CheckCombFormat() {
    s_.shell.Proceed = 1;
    for (int r = 1; r <= g_.Rows() - 1; ++r) {
        // Every numbered row needs a subject. The mark is not empty, so it passes.
        if (CellValue(g_.Text(r, 1)) != 0 && g_.Text(r, 3).empty()) {
            Tell("All slots containing group numbers must have subjects.  Please edit the order.", OrderIcon::None);
            g_.Select(r, 3, r, 3);
            s_.shell.Proceed = 0;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Both orders

OrderOk OrderEditor::cmdGoSerial_Click() {
    s_.serial.ItemOrder.Resize(std::max<int>(s_.params.NumItems, 0));
    if (f_.SerialMode()) {
        CheckItemOrderFormat();
        // Proceed is reset to 1 so the next attempt starts from a clean flag.
        if (s_.shell.Proceed == 0) {
            s_.shell.Proceed = 1;
            return OrderOk::Stay;
        }
        for (int r = 1; r <= s_.serial.PositionCount; ++r) {
            // Each row's New Order value is stored under the item number read from that row's Item
            // # cell.
            const int item = CellWhole(g_.Text(r, 0));
            if (item >= 1 && s_.serial.ItemOrder.InRange(item))
                s_.serial.ItemOrder(item) = static_cast<I16>(CellWhole(g_.Text(r, 2)));
        }
        return OrderOk::SerialReady;
    }
    ReadCombData();
    CheckCombFormat();
    if (s_.shell.Proceed == 0) {
        s_.shell.Proceed = 1;
        return OrderOk::Stay;
    }
    return OrderOk::GroupsReady;
}

void OrderEditor::cmdAscend_Click() {
    if (!f_.SerialMode()) {
        CombRandomize();
        return;
    }
    const int rows = g_.Rows();
    for (int r = 1; r <= rows - 1; ++r) {
        // The Ascending column is emptied and New Order is set to 1..P, the identity order.
        g_.SetText(r, 1, "");
        g_.SetText(r, 2, std::to_string(r));
    }
    g_.Row = rows - 1;
    g_.Col = 2;
}

bool OrderEditor::cmdCutPaste_Click() {
    OrderEditState& o = s_.order;
    const bool group = !f_.SerialMode();
    const int rows = g_.Rows();
    // Two clicks make one move. The first cuts the selection into CutBuffer and blanks it. The
    // second pastes at the start of the new selection.
    const int r1 = g_.SelStartRow, r2 = g_.SelEndRow, col = g_.SelStartCol;
    if (g_.SelStartCol != g_.SelEndCol) {
        Tell("You can only select data from a single column at a time to use this feature.", OrderIcon::Information);
        return false;
    }
    // Row 0 and column 0 are the fixed header cells.
    if (r1 < 1 || col < 1) return false;  // nothing but the fixed cells is selected
    if (group && col == 1) {
        Tell("You can't change this column of data.", OrderIcon::Exclamation);
        return false;
    }
    if (group) {
        for (int r = r1; r <= r2; ++r)
            if (g_.Text(r, col) == kNoSlot) {
                Tell("You cannot move or delete any cell marked with 'XXXX'.", OrderIcon::None);
                return false;
            }
        // With a separating variable, a selection of several rows must lie within one level.
        if (s_.groups.SeparatingVariable >= 1 && r2 > r1) {
            const int first = CellWhole(g_.Text(r1, 0));
            for (int r = r1 + 1; r <= r2; ++r)
                if (CellWhole(g_.Text(r, 0)) != first) {
                    Tell("You cannot manipulate data that spans different levels.", OrderIcon::Information);
                    return false;
                }
        }
    }

    if (o.PastePending == 0) {
        f_.cmdCutPaste = "Paste";
        f_.cutPasteBold = true;
        o.PastePending = 1;
        // The cut's level is kept so the paste can be checked against it.
        o.CutLevel = static_cast<I16>(CellWhole(g_.Text(r1, 0)));
        const int n = r2 - r1 + 1;
        if (o.CutBuffer.Hi() < n) o.CutBuffer.Resize(n);
        int k = 0;
        for (int r = r1; r <= r2; ++r) {
            o.CutBuffer(++k) = g_.Text(r, col);
            g_.SetText(r, col, "");
        }
        o.CutCount = static_cast<I16>(n);
        return true;
    }

    const int n = o.CutCount;
    // The pasted run must end by the last row, rows - 1. Cutting 3 cells from a 10-row grid allows
    // a paste at rows 1..7.
    if (r1 + n > rows) {
        Tell("The cut cells will not fit in this location.", OrderIcon::Exclamation);
        return false;
    }
    for (int k = 0; k < n; ++k)
        if (!g_.Text(r1 + k, col).empty()) {
            Tell("The destination column must have enough blank cells to receive the cut data.",
                 OrderIcon::Exclamation);
            return false;
        }
    f_.cmdCutPaste = "Cut";
    f_.cutPasteBold = false;
    o.PastePending = 0;
    // A paste into another level is refused but leaves the cut pending, so the user can pick
    // another place.
    if (group && s_.groups.SeparatingVariable >= 1 && CellWhole(g_.Text(r1, 0)) != o.CutLevel) {
        f_.cmdCutPaste = "Paste";
        f_.cutPasteBold = true;
        o.PastePending = 1;
        Tell("You can only move data within the same level.", OrderIcon::Information);
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        g_.SetText(r1 + k - 1, col, o.CutBuffer.InRange(k) ? o.CutBuffer(k) : std::string());
        // Pasted buffer entries are emptied once placed.
        if (o.CutBuffer.InRange(k)) o.CutBuffer(k).clear();
    }
    return true;
}

void OrderEditor::cmdInsSpace_Click() {
    // The group order has its own tools; these two work on the serial order's positions.
    if (!f_.SerialMode()) return;
    OrderEditState& o = s_.order;
    const int P = s_.serial.PositionCount;
    o.ShiftValues.Resize(std::max(P, 0));
    if (g_.SelStartCol != g_.SelEndCol) {
        Tell("You can only select one column at a time for this.", OrderIcon::Information);
        return;
    }
    const int S = g_.SelStartRow, E = g_.SelEndRow;
    if (S < 1 || g_.SelStartCol < 1) return;
    g_.Col = g_.SelStartCol;
    const int col = g_.Col;
    int last = 0;
    for (int r = 1; r <= P; ++r)
        if (CellValue(g_.Text(r, col)) > 0) last = r;
    const int n = E - S + 1;
    o.CutCount = static_cast<I16>(n);
    // The question is asked only when values would be pushed past row P. With P = 10, last = 8 and
    // 3 inserted cells, 3 > 2 asks.
    if (n > P - last &&
        !Ask("Inserting this many cells would delete some cells below.  Do you wish to continue anyway?",
             OrderIcon::Information, false))
        return;
    int k = 0;
    for (int r = S; r <= P; ++r) o.ShiftValues(++k) = static_cast<float>(CellValue(g_.Text(r, col)));
    k = 0;
    for (int r = S; r <= P; ++r) {
        if (r <= E) {
            g_.SetText(r, col, "");
        } else {
            const float v = o.ShiftValues(++k);
            // Values at or below 0 shifted down become blank. Values pushed past row P are lost.
            g_.SetText(r, col, v > 0 ? MasterSingleText(v) : std::string());
        }
    }
}

void OrderEditor::cmdDelSpace_Click() {
    if (!f_.SerialMode()) return;
    OrderEditState& o = s_.order;
    const int P = s_.serial.PositionCount;
    if (g_.SelStartCol != g_.SelEndCol) {
        Tell("You can only select one column at a time for this.", OrderIcon::Information);
        return;
    }
    const int S = g_.SelStartRow;
    if (S < 1 || g_.SelStartCol < 1) return;
    g_.Col = g_.SelStartCol;
    const int col = g_.Col;
    const int n = g_.SelEndRow - S + 1;
    o.CutCount = static_cast<I16>(n);
    // The n cells after the selection move up over it, and the bottom n rows are filled with
    // blanks.
    for (int r = S; r <= P; ++r) g_.SetText(r, col, r + n <= P ? g_.Text(r + n, col) : std::string());
}

void OrderEditor::cmdResetOrder_Click() {
    if (f_.SerialMode())
        PrepItemOrder();
    else
        PrepCombOrder();
}

// ---------------------------------------------------------------------------------------
// Save New Order and Load Existing Order

void OrderEditor::cmdSaveOrder_Click() {
    if (f_.SerialMode())
        SaveSerial();
    else
        SaveCombined();
}

void OrderEditor::cmdLoadOrder_Click() {
    if (f_.SerialMode())
        LoadSerial();
    else
        LoadCombined();
}

void OrderEditor::SaveSerial() {
    SerialOrder& so = s_.serial;
    const int P = so.PositionCount;
    if (so.ItemOrder.Hi() < P) so.ItemOrder.Resize(P);
    // ItemOrder takes each row's New Order value before the check, so a refused check still leaves
    // these values stored.
    for (int r = 1; r <= P; ++r) so.ItemOrder(r) = static_cast<I16>(CellWhole(g_.Text(r, 2)));
    CheckItemOrderFormat();
    if (s_.shell.Proceed == 0) {
        s_.shell.Proceed = 1;
        return;
    }
    std::string path;
    if (!FileStep([&] { path = SerialOrderFilePath(s_.params); })) return;
    if (FileExists(path) &&
        !Ask("There already is a saved order for this project.  Do you wish to overwrite?", OrderIcon::Exclamation,
             true))
        return;
    std::vector<int> values;
    for (int r = 1; r <= P; ++r) values.push_back(so.ItemOrder(r));
    if (!FileStep([&] { WriteWholeFile(path, SerialOrderFileText(values)); })) return;
    Tell("Serial order saved.", OrderIcon::None);
}

void OrderEditor::SaveCombined() {
    ReadCombData();
    CheckCombFormat();
    if (s_.shell.Proceed == 0) {
        s_.shell.Proceed = 1;
        return;
    }
    std::string path;
    if (!FileStep([&] { path = CombineOrderFilePath(s_.params); })) return;
    if (FileExists(path) &&
        !Ask("There already is a saved combined order for this project.  Do you wish to overwrite?",
             OrderIcon::Exclamation, true))
        return;
    // The text is built once, so a retried FileStep repeats only the write.
    const std::string text = CombineOrderFileText(s_.groups, Levels());
    if (!FileStep([&] { WriteWholeFile(path, text); })) return;
    Tell("Combined order saved.  Note: This order will no longer be valid if you enter more data for this project.",
         OrderIcon::Information);
}

void OrderEditor::LoadSerial() {
    SerialOrder& so = s_.serial;
    const int P = so.PositionCount;
    std::string path;
    if (!FileStep([&] { path = SerialOrderFilePath(s_.params); })) return;
    if (!FileExists(path)) {
        Tell("There is not a previously saved serial order for this project.", OrderIcon::Exclamation);
        return;
    }
    std::vector<int> values;
    if (!FileStep([&] { values = ReadSerialOrderFile(path, P); })) return;
    if (so.ItemOrder.Hi() < P) so.ItemOrder.Resize(P);
    for (int r = 1; r <= P; ++r) so.ItemOrder(r) = static_cast<I16>(values[static_cast<size_t>(r - 1)]);
    for (int r = 1; r <= P; ++r) {
        g_.SetText(r, 1, "");
        // The grid shows the loaded values in New Order and clears Ascending.
        g_.SetText(r, 2, std::to_string(so.ItemOrder(r)));
    }
}

// The slots of a saved order name subjects that can be pooled: each once, each with a subject
// file, each id fit for a master field. The first fault ("<file>, line N: why"), or "".
std::string OrderEditor::SavedOrderFault(const std::vector<std::string>& values, const std::vector<long>& lines,
                                         const std::string& file) const {
    std::set<std::string> seen;
    // Value 0 is the subjects-per-group count, so subject ids start at index 1.
    for (size_t n = 1; n < values.size(); ++n) {
        const std::string& raw = values[n];
        // Leading blanks are dropped. An all-blank value makes find_first_not_of return npos, and
        // the std::min turns that into an empty id.
        const std::string id = raw.substr(std::min(raw.size(), raw.find_first_not_of(' ')));
        if (id.empty() || id == kNoSlot) continue;
        const std::string at = FileError::BadFormatAt(file, n < lines.size() ? lines[n] : 0, "").Description();
        const std::string fault = MasterFieldFault(id);
        if (!fault.empty()) return at + "the subject id " + QuoteField(id) + " holds " + fault + ".";
        if (!seen.insert(id).second) return at + "it names subject " + QuoteField(id) + " twice.";
        bool file = false;
        try {
            // An id that MemberFilePath refuses counts as having no subject file.
            file = FileExists(MemberFilePath(s_.params, id));
        } catch (const FileError&) {
        }
        if (!file) return at + "subject " + QuoteField(id) + " has no subject file.";
    }
    return "";
}

void OrderEditor::LoadCombined() {
    GroupOrder& go = s_.groups;
    std::string path;
    if (!FileStep([&] { path = CombineOrderFilePath(s_.params); })) return;
    if (!FileExists(path)) {
        Tell("There is not a previously saved combined order for this project.", OrderIcon::Exclamation);
        return;
    }
    std::string content;
    if (!FileStep([&] { content = ReadOrderFile(path); })) return;
    // Every refusal names the file and why on a line of its own under the fixed text.
    const std::string file = std::filesystem::path(path).filename().string();
    auto refuse = [&](const std::string& text, const std::string& why) {
        Tell(text + "\n" + why, OrderIcon::Exclamation);
    };
    const std::string unusable = "The saved order cannot be loaded.";
    std::vector<long> lines;
    std::vector<std::string> values;
    try {
        values = SplitOrderValues(content, file, &lines);
    } catch (const FileError& e) {
        refuse(unusable, e.Description());
        return;
    }
    // A comma splits a line into two values, which would only show as a changed count.
    for (size_t n = 0; n + 1 < values.size(); ++n) {
        // Two adjacent values from the same line can only come from a comma splitting it.
        if (lines[n] != lines[n + 1]) continue;
        refuse(unusable, FileError::BadFormatAt(file, lines[n], QuoteField(OrderFileLine(content, lines[n])) +
                                                                    " holds a comma, which no subject id can hold.")
                             .Description());
        return;
    }
    // Blank lines after the last slot are no content.
    const long wanted = g_.Rows();
    // With a 13-row grid and a file of 15 values whose last two are blank, the two blanks are
    // dropped.
    while (static_cast<long>(values.size()) > wanted && values.back().empty()) {
        values.pop_back();
        lines.pop_back();
    }
    const std::string altered =
        "The data for this project has been altered since this order was saved.  You must create a new order.";
    auto alteredWhy = [&](long need) {
        return FileError::BadFormat(file, "it holds " + std::to_string(values.size()) + " entries; the groups of this "
                                              "master need " + std::to_string(need) + ".")
            .Description();
    };
    if (static_cast<long>(values.size()) != wanted) {
        refuse(altered, alteredWhy(wanted));
        return;
    }
    // The slot table is rebuilt from the current master, so L and S reflect the data as it is now,
    // and the count is checked again.
    SetMonsterGrid();
    const int L = Levels(), S = go.SlotsPerLevel;
    if (static_cast<long>(values.size()) != 1L + static_cast<long>(L) * S) {
        refuse(altered, alteredWhy(1L + static_cast<long>(L) * S));
        return;
    }
    // The first value must equal the current group size.
    if (CellValue(values[0]) != go.SubjectsPerGroup) {
        refuse("The saved order was for a different number of subjects per group and cannot be loaded.",
               FileError::BadFormatAt(file, lines[0], "it is for groups of " + QuoteField(values[0]) +
                                                          "; the groups now are of " +
                                                          std::to_string(go.SubjectsPerGroup) + ".")
                   .Description());
        return;
    }
    const std::string refused = SavedOrderFault(values, lines, file);
    if (!refused.empty()) {
        refuse(unusable, refused);
        return;
    }
    size_t next = 1;
    for (int l = 1; l <= L; ++l)
        for (int s = 1; s <= S; ++s) {
            const std::string& id = values[next++];
            // The kNoSlot mark stands for an empty slot.
            go.GroupSlots(l, s, 1) = id == kNoSlot ? std::string() : id;
        }
    for (int l = 1; l <= L; ++l)
        for (int s = 1; s <= S; ++s) {
            const int r = SlotRow(l, s);
            const std::string& id = go.GroupSlots(l, s, 1);
            // Only slots that have a group number show their subject. As Is is cleared, as after
            // the As Is copy.
            g_.SetText(r, 3, id.empty() || go.GroupSlots(l, s, 0).empty() ? kNoSlot : id);
            g_.SetText(r, 2, "");
        }
}

}  // namespace velk
