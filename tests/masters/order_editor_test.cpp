/*
 * Drives the order editor through its button and key handlers on a small project in a temporary
 * folder, for both the serial position order and the combined group order. Bench owns the state,
 * the frame the editor draws into, and hooks that record messages, answer questions from a queue
 * and catch file errors. Each call to Ed() builds a new OrderEditor over that same state, so
 * whatever one editor does carries into the next call. Row 0 of the grid holds headers. The serial
 * grid's columns are item, Ascending and New Order; the group grid's are level, group number, As
 * Is and New Order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

#include "common/FileError.h"
#include "entry/ProjectTables.h"
#include "masters/NominalGroups.h"
#include "masters/OrderEditor.h"
#include "masters/OrderFiles.h"
#include "support/TempFolder.h"

namespace velk {
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

namespace {

using Column = std::vector<std::string>;

// A uniform source that hands out a fixed list of numbers, again from the start after each reseed.
class ScriptedSource : public UniformSource {
public:
    explicit ScriptedSource(std::vector<double> values) : values_(std::move(values)) {}
    void Reseed() override {
        next_ = 0;
        // Counted so a test can check that one randomize reseeds exactly once.
        ++reseeds;
    }
    // Cycles through the list by index modulo its size, so a short list repeats: {0.5, 0.0, 0.9}
    // yields 0.5 again as its fourth value.
    double Next() override { return values_[next_++ % values_.size()]; }
    int reseeds = 0;

private:
    std::vector<double> values_;
    size_t next_ = 0;
};

// The editor over a small project in a temporary folder, with recorded messages and
// scripted answers.
struct Bench {
    TempFolder dir;
    AppState s;
    OrderFrame f;
    // Every message passed to the tell hook and every question passed to the ask hook, in the
    // order given.
    std::vector<OrderMessage> told, asked;
    // Answers for the ask hook, taken from the front; once the queue is empty, every question is
    // answered No.
    std::deque<bool> answers;
    // Numbers of the errors handed to the trap hook, which returns false each time.
    std::vector<int> trapped;
    SeededUniformSource seeded{20240601};
    // The source the editors use; tests that need exact draws point this at a ScriptedSource
    // instead.
    UniformSource* random = &seeded;

    // Sets up the given number of items in numCat categories of items / numCat each, with
    // false-memory lures when falseMem is set. For example, 12 items in 3 categories give 4 per
    // category. The project has one variable, Group, with 2 levels, and ReDimArrays runs last so
    // the arrays match these parameters.
    explicit Bench(int items = 10, int numCat = 0, bool falseMem = false) {
        ProjectParams& p = s.params;
        p.PrmFile = "Study.prm";
        p.Abbr = "EX";
        p.VersionTag = "VB Version";
        p.PrimaryPath = dir.Path();
        p.NumTests = 2;
        p.NumItems = static_cast<I16>(items);
        p.CatYes = numCat > 0 ? 1 : 0;
        p.NumCat = static_cast<I16>(numCat);
        p.ItemsPerCat = static_cast<I16>(numCat > 0 ? items / numCat : 0);
        p.FalseMem = falseMem ? 1 : 0;
        p.NumVars = 1;
        s.vars.VarName(1) = "Group";
        s.vars.NumLevels(1) = 2;
        ReDimArrays(s);
    }

    // The hooks capture this, so an editor must not be used once its Bench is gone.
    OrderEditor Ed() {
        OrderHooks h;
        h.tell = [this](const OrderMessage& m) { told.push_back(m); };
        h.ask = [this](const OrderMessage& m) {
            asked.push_back(m);
            if (answers.empty()) return false;
            bool a = answers.front();
            answers.pop_front();
            return a;
        };
        h.trap = [this](const FileError& e) {
            trapped.push_back(e.Number());
            return false;
        };
        return OrderEditor(s, f, h, *random);
    }
    OrderGrid& g() { return f.grid; }

    // Column c from row 1 onward, skipping the header row 0.
    Column Col(int c) const {
        Column out;
        for (int r = 1; r < f.grid.Rows(); ++r) out.push_back(f.grid.Text(r, c));
        return out;
    }
    // texts[0] goes to row 1 of column c.
    void SetCol(int c, const Column& texts) {
        for (size_t i = 0; i < texts.size(); ++i) f.grid.SetText(static_cast<int>(i) + 1, c, texts[i]);
    }
    std::string LastTold() const { return told.empty() ? std::string() : told.back().text; }

    // A loaded master: header, then one row per subject (id, level of the variable).
    void Master(const std::vector<std::pair<std::string, std::string>>& rows) {
        // Row 1 holds the header and row i + 2 holds the i-th subject, with its level in column 2
        // and the same net score in column 3; values keep the leading space a master's fields
        // carry.
        LoadedMaster& lm = s.loaded;
        lm.MasterTable.Resize(static_cast<int>(rows.size()) + 1, 3);
        lm.MasterTable.Set(1, 1, "Subject");
        lm.MasterTable.Set(1, 2, " Group");
        lm.MasterTable.Set(1, 3, " Net(Test 1)");
        for (size_t i = 0; i < rows.size(); ++i) {
            lm.MasterTable.Set(static_cast<int>(i) + 2, 1, rows[i].first);
            lm.MasterTable.Set(static_cast<int>(i) + 2, 2, rows[i].second);
            lm.MasterTable.Set(static_cast<int>(i) + 2, 3, " 4");
        }
        lm.SubjectCount = static_cast<I16>(rows.size());
        lm.ColumnCount = 3;
    }
    // n subjects "S1".."Sn" whose levels are given, each with a subject file.
    void Subjects(const std::vector<int>& levels) {
        // Creates the Sdata folder and an empty subject file for each subject, named in the VB
        // Version form, because loading a group order checks that each named subject has a file.
        std::vector<std::pair<std::string, std::string>> rows;
        std::filesystem::create_directories(dir / "Sdata");
        for (size_t i = 0; i < levels.size(); ++i) {
            rows.emplace_back("S" + std::to_string(i + 1), " " + std::to_string(levels[i]));
            WriteBytes(dir / ("Sdata/EX Sub#S" + std::to_string(i + 1) + ".dat"), "");
        }
        Master(rows);
    }
    // PrepCombOrder builds the group grid from the loaded master, so Subjects must come first.
    void Groups(int k, int separating) {
        s.groups.SubjectsPerGroup = static_cast<I16>(k);
        s.groups.SeparatingVariable = static_cast<I16>(separating);
        Ed().PrepCombOrder();
    }
};

Column Numbers(int from, int to) {
    Column c;
    for (int i = from; i <= to; ++i) c.push_back(std::to_string(i));
    return c;
}

// The marker for cells that belong to no slot or no group.
const std::string X = kNoSlot;

}  // namespace

// ---- the serial order ---------------------------------------------------------------

TEST(SerialOrderEditor, PreparationSkipsTheCriticalLures) {
    // 12 items in 3 categories with lures: items 4, 8 and 12 are left out, leaving 9 positions, so
    // the grid has 9 rows under its header.
    Bench b(12, 3, true);
    b.Ed().PrepItemOrder();
    EXPECT_EQ(b.s.serial.PositionCount, 9);
    EXPECT_EQ(b.g().Rows(), 10);
    EXPECT_EQ(b.g().Cols(), 3);
    EXPECT_EQ(b.Col(0), (Column{" 1", " 2", " 3", " 5", " 6", " 7", " 9", " 10", " 11"}));
    EXPECT_EQ(b.Col(1), Numbers(1, 9));
    EXPECT_EQ(b.Col(2), Column(9, ""));
    EXPECT_EQ(b.g().Text(0, 0), "Item #");
    EXPECT_EQ(b.g().Text(0, 1), "Ascending");
    EXPECT_EQ(b.g().Text(0, 2), "New Order");
    EXPECT_EQ(b.f.lblOrder, "Serial Position Order");
    EXPECT_EQ(b.f.cmdAscend, "Ascending Order");
    EXPECT_EQ(b.f.helpNumber, 503);
    EXPECT_TRUE(b.f.serialControls);
    EXPECT_FALSE(b.f.asIsShown);
    // The cursor and the selection start on New Order in row 1.
    EXPECT_EQ(std::tie(b.g().Row, b.g().Col, b.g().SelStartRow, b.g().SelEndCol), std::make_tuple(1, 2, 1, 2));
    // The sums table's second bound follows the number of positions.
    EXPECT_EQ(b.s.serial.SerialPositionSums.Hi2(), 9);

    // Ascending Order and OK: each item gets its row; the lures keep 0.
    b.Ed().cmdAscend_Click();
    EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::SerialReady);
    // Item i gets the position of its row; index 0 and the lures 4, 8 and 12 stay 0.
    const int expected[13] = {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    for (int item = 0; item <= 12; ++item) EXPECT_EQ(b.s.serial.ItemOrder(item), expected[item]) << item;

    // Without lures all 12 items are listed, so the grid has 13 rows.
    Bench plain(12, 3, false);
    plain.Ed().PrepItemOrder();
    EXPECT_EQ(plain.g().Rows(), 13);
    EXPECT_EQ(plain.g().Text(12, 0), " 12");
}

TEST(SerialOrderEditor, EntryBox) {
    // Refused entries are values outside 0 to 9, a selection of more than one cell, or a selection
    // outside New Order. Each refusal keeps the cell and the row and shows an exclamation, with
    // all the reasons joined in one message.
    struct Case {
        const char* name;
        std::string typed;
        int key;
        int nextBlank;
        int row, col;       // the cursor
        int selEndRow;      // the selection: row..selEndRow in the cursor's column
        std::string cell;   // the cell at row, col afterwards
        int rowAfter;
        std::string message;
    } cases[] = {
        {"value moves down", "4", kKeyEnter, 0, 3, 2, 3, "4", 4, ""},
        {"0 empties the cell", "0", kKeyEnter, 0, 3, 2, 3, "", 4, ""},
        {"whole part", "2.9", kKeyEnter, 0, 3, 2, 3, "2", 4, ""},
        {"no number empties", "abc", kKeyEnter, 0, 3, 2, 3, "", 4, ""},
        {"above the positions", "10", kKeyEnter, 0, 3, 2, 3, "7", 3,
         "Valid serial position orders are between 1 and 9."},
        {"below 0", "-1", kKeyEnter, 0, 3, 2, 3, "7", 3, "Valid serial position orders are between 1 and 9."},
        {"two cells in Ascending", "3", kKeyEnter, 0, 3, 1, 4, "3", 3,
         "You can only enter numbers one cell at a time.  Also, You can only enter numbers into the 'New Order' "
         "column."},
        {"everything wrong", "12", kKeyEnter, 0, 3, 1, 4, "3", 3,
         "You can only enter numbers one cell at a time.  Also, You can only enter numbers into the 'New Order' "
         "column.  In addition, Valid serial position orders are between 1 and 9."},
        {"empty box only moves", "", kKeyEnter, 0, 3, 2, 3, "7", 4, ""},
        {"next blank row", "", kKeyEnter, 1, 3, 2, 3, "7", 6, ""},
        {"next blank after a value", "5", kKeyEnter, 1, 3, 2, 3, "5", 6, ""},
        {"up on row 1", "", kKeyUp, 0, 1, 2, 1, "1", 1, ""},
        {"up", "", kKeyUp, 0, 3, 2, 3, "7", 2, ""},
        {"down on the last row", "", kKeyDown, 0, 9, 2, 9, "", 9, ""},
        {"down ignores next blank", "", kKeyDown, 1, 3, 2, 3, "7", 4, ""},
        {"other key", "5", 65, 0, 3, 2, 3, "7", 3, ""},
    };
    // Each case starts from New Order holding 1, blank, 7, 8, 9 and then blanks in rows 1 to 9,
    // types into the box and presses one key. Enter writes the whole part of the box into the
    // cell, or empties the cell for 0 or no number. It then moves down one row or, with NextBlank
    // set, to the next blank row below, which is row 6 when starting from row 3. Enter always
    // empties the box; other keys leave it.
    for (const Case& c : cases) {
        Bench b(12, 3, true);
        b.Ed().PrepItemOrder();
        b.SetCol(2, {"1", "", "7", "8", "9", "", "", "", ""});
        b.s.entry.NextBlank = static_cast<I16>(c.nextBlank);
        b.g().MoveTo(c.row, c.col);
        b.g().Select(c.row, c.col, c.selEndRow, c.col);
        std::string box = c.typed;
        b.Ed().txtSerOrder_KeyDown(c.key, box);
        EXPECT_EQ(b.g().Text(c.row, c.col), c.cell) << c.name;
        EXPECT_EQ(b.g().Row, c.rowAfter) << c.name;
        EXPECT_EQ(b.LastTold(), c.message) << c.name;
        if (!c.message.empty()) EXPECT_EQ(b.told.back().icon, OrderIcon::Exclamation);
        EXPECT_EQ(box, c.key == kKeyEnter ? "" : c.typed) << c.name;
    }

    // The last row with every later row filled: Enter stays on the last row.
    Bench b(12, 3, true);
    b.Ed().PrepItemOrder();
    b.SetCol(2, Numbers(1, 9));
    b.s.entry.NextBlank = 1;
    b.g().MoveTo(5, 2);
    std::string box;
    b.Ed().txtSerOrder_KeyDown(kKeyEnter, box);
    EXPECT_EQ(b.g().Row, 9);
    // Left and Right move the cursor between the two columns; the selection stays on New Order.
    b.Ed().txtSerOrder_KeyDown(kKeyLeft, box);
    EXPECT_EQ(b.g().Col, 1);
    EXPECT_EQ(b.g().SelStartCol, 2);
    // Column 1 is the leftmost the cursor goes, and column 2 the rightmost.
    b.Ed().txtSerOrder_KeyDown(kKeyLeft, box);
    EXPECT_EQ(b.g().Col, 1);
    b.Ed().txtSerOrder_KeyDown(kKeyRight, box);
    b.Ed().txtSerOrder_KeyDown(kKeyRight, box);
    EXPECT_EQ(b.g().Col, 2);
}

TEST(SerialOrderEditor, ScrollingRule) {
    Bench b(40);
    b.Ed().PrepItemOrder();
    // With 40 items the top row stays 1 for rows up to 15. Further down it is two rows above the
    // cursor (20 gives 18, 16 gives 14), but never past 27, so rows 30 and 40 both show from row
    // 27. The selection always moves to New Order on the cursor's row.
    for (auto [row, top] : {std::pair{20, 18}, {30, 27}, {15, 1}, {16, 14}, {40, 27}}) {
        b.g().MoveTo(row, 1);
        b.Ed().RightGridLoc();
        EXPECT_EQ(b.g().TopRow, top) << row;
        EXPECT_TRUE(b.g().TopRowSet);
        EXPECT_EQ(std::tie(b.g().SelStartRow, b.g().SelEndRow, b.g().SelStartCol, b.g().SelEndCol),
                  std::make_tuple(row, row, 2, 2));
    }
}

TEST(SerialOrderEditor, CheckBeforeOk) {
    // For duplicates, every entry of a duplicated value is removed. The message lists the
    // positions missing before the removal, then the removed values. For example, 1, 2, 2, 4, 4,
    // 6, 7 is missing 3 and 5, then loses 2 and 4, leaving rows 2 to 5 blank.
    struct Case {
        const char* name;
        Column entered;
        std::string message;
        Column after;
        int selectedRow;
    } cases[] = {
        {"blank", {"1", "2", "3", "4", "", "5", ""}, "A blank space was detected. All items must have a serial position.",
         {"1", "2", "3", "4", "", "5", ""}, 5},
        {"duplicates", {"1", "2", "2", "4", "4", "6", "7"},
         "There were duplicate entries found.  All entries with redundancies were removed.  The missing positions "
         "are: 3, 5, 2, 4.",
         {"1", "", "", "", "", "6", "7"}, 2},
        {"three of a kind", {"3", "3", "1", "3", "2", "6", "7"},
         "There were duplicate entries found.  All entries with redundancies were removed.  The missing positions "
         "are: 4, 5, 3.",
         {"", "", "1", "", "2", "6", "7"}, 1},
        {"out of range (loaded)", {"1", "2", "9", "4", "5", "6", "7"},
         "Valid serial position orders are between 1 and 7.", {"1", "2", "9", "4", "5", "6", "7"}, 3},
        {"negative (loaded)", {"-3", "2", "3", "4", "5", "6", "7"},
         "Valid serial position orders are between 1 and 7.", {"-3", "2", "3", "4", "5", "6", "7"}, 1},
    };
    // Each case fills New Order for 7 items and presses OK. It must stay with exactly one message,
    // Proceed back at 1, the cursor and selection on the row at fault, and no item order written.
    for (const Case& c : cases) {
        Bench b(7);
        b.Ed().PrepItemOrder();
        b.SetCol(2, c.entered);
        EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::Stay) << c.name;
        EXPECT_EQ(b.s.shell.Proceed, 1) << c.name;  // back at rest for the screen
        ASSERT_EQ(b.told.size(), 1u) << c.name;
        EXPECT_EQ(b.LastTold(), c.message) << c.name;
        EXPECT_EQ(b.Col(2), c.after) << c.name;
        EXPECT_EQ(b.g().Row, c.selectedRow) << c.name;
        EXPECT_EQ(b.g().SelStartRow, c.selectedRow) << c.name;
        EXPECT_EQ(b.g().SelStartCol, 2) << c.name;
        for (int item = 0; item <= 7; ++item) EXPECT_EQ(b.s.serial.ItemOrder(item), 0);
    }

    // A full permutation passes the check without a message, and OK gives item i the value in row
    // i.
    Bench b(7);
    b.Ed().PrepItemOrder();
    b.SetCol(2, {"3", "1", "2", "7", "6", "5", "4"});
    b.Ed().CheckItemOrderFormat();
    EXPECT_EQ(b.s.shell.Proceed, 1);
    EXPECT_TRUE(b.told.empty());
    EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::SerialReady);
    EXPECT_EQ(b.s.serial.ItemOrder(1), 3);
    EXPECT_EQ(b.s.serial.ItemOrder(7), 4);
}

TEST(SerialOrderEditor, AscendingCutPasteInsertDelete) {
    Bench b(10);
    auto ed = [&] { return b.Ed(); };
    ed().PrepItemOrder();
    ed().cmdAscend_Click();
    // A second Ascending changes nothing, because the numbers are already in New Order and
    // Ascending is blank; the cursor ends on the last row of New Order.
    ed().cmdAscend_Click();
    EXPECT_EQ(b.Col(2), Numbers(1, 10));
    EXPECT_EQ(b.Col(1), Column(10, ""));
    EXPECT_EQ(std::tie(b.g().Row, b.g().Col), std::make_tuple(10, 2));

    // Cut rows 2-4 of Ascending, paste at row 6 of New Order.
    ed().PrepItemOrder();
    b.g().Select(2, 1, 4, 1);
    // The cut blanks the source cells, keeps them pending and turns the button into a bold Paste.
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.f.cmdCutPaste, "Paste");
    EXPECT_TRUE(b.f.cutPasteBold);
    EXPECT_EQ(b.Col(1), (Column{"1", "", "", "", "5", "6", "7", "8", "9", "10"}));
    b.g().MoveTo(9, 2);  // the block would run past the last row
    EXPECT_FALSE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.LastTold(), "The cut cells will not fit in this location.");
    b.g().MoveTo(5, 1);  // over a filled cell
    EXPECT_FALSE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.LastTold(), "The destination column must have enough blank cells to receive the cut data.");
    // A refused paste keeps the cut pending, so a later paste can still place it.
    EXPECT_EQ(b.s.order.PastePending, 1);
    b.g().MoveTo(6, 2);
    // The block lands in rows 6 to 8 and the button reads Cut again; only the two refusals
    // produced messages.
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.Col(2), (Column{"", "", "", "", "", "2", "3", "4", "", ""}));
    EXPECT_EQ(b.f.cmdCutPaste, "Cut");
    EXPECT_FALSE(b.f.cutPasteBold);
    EXPECT_EQ(b.told.size(), 2u);

    // Two columns: refused by every command.
    b.g().Select(1, 1, 2, 2);
    EXPECT_FALSE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.LastTold(), "You can only select data from a single column at a time to use this feature.");
    ed().cmdInsSpace_Click();
    EXPECT_EQ(b.LastTold(), "You can only select one column at a time for this.");
    ed().cmdDelSpace_Click();
    EXPECT_EQ(b.LastTold(), "You can only select one column at a time for this.");
    EXPECT_EQ(b.told.back().icon, OrderIcon::Information);

    // Insert 2 at row 3 of 1..5: no question, the cells move down.
    b.SetCol(2, {"1", "2", "3", "4", "5", "", "", "", "", ""});
    b.g().Select(3, 2, 4, 2);
    ed().cmdInsSpace_Click();
    EXPECT_TRUE(b.asked.empty());
    EXPECT_EQ(b.Col(2), (Column{"1", "2", "", "", "3", "4", "5", "", "", ""}));
    // Blanks below the selection move down as blanks.
    b.g().Select(2, 2, 2, 2);
    ed().cmdInsSpace_Click();
    EXPECT_EQ(b.Col(2), (Column{"1", "", "2", "", "", "3", "4", "5", "", ""}));

    // A full column asks; No leaves it, Yes loses the last two.
    b.SetCol(2, Numbers(1, 10));
    b.g().Select(3, 2, 4, 2);
    b.answers = {false, true};
    ed().cmdInsSpace_Click();
    EXPECT_EQ(b.Col(2), Numbers(1, 10));
    ASSERT_EQ(b.asked.size(), 1u);
    EXPECT_EQ(b.asked[0].text,
              "Inserting this many cells would delete some cells below.  Do you wish to continue anyway?");
    // This question defaults to Yes, unlike the overwrite question when saving.
    EXPECT_FALSE(b.asked[0].defaultNo);
    ed().cmdInsSpace_Click();
    EXPECT_EQ(b.Col(2), (Column{"1", "2", "", "", "3", "4", "5", "6", "7", "8"}));

    // Delete rows 3 and 4 of 1..10.
    b.SetCol(2, Numbers(1, 10));
    // Deleting moves the cells below up by the selection's height and leaves blanks at the bottom;
    // CutCount keeps the number of deleted cells.
    b.g().Select(3, 2, 4, 2);
    ed().cmdDelSpace_Click();
    EXPECT_EQ(b.Col(2), (Column{"1", "2", "5", "6", "7", "8", "9", "10", "", ""}));
    EXPECT_EQ(b.s.order.CutCount, 2);

    // Start Over ends a pending cut.
    b.g().Select(1, 2, 1, 2);
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    // Start Over also blanks New Order and labels the button Cut/Paste rather than Cut.
    ed().cmdResetOrder_Click();
    EXPECT_EQ(b.f.cmdCutPaste, "Cut/Paste");
    EXPECT_FALSE(b.f.cutPasteBold);
    EXPECT_EQ(b.s.order.PastePending, 0);
    EXPECT_EQ(b.Col(2), Column(10, ""));
    b.g().Select(1, 1, 1, 1);
    // With nothing pending, a new cut starts at once.
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.f.cmdCutPaste, "Paste");
}

TEST(SerialOrderEditor, SaveAndLoad) {
    Bench b(4);
    b.Ed().PrepItemOrder();
    // The saved serial order lives in the project folder, named Abbr followed by " Serial
    // Order.dat".
    const std::string path = b.dir / "EX Serial Order.dat";

    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.LastTold(), "There is not a previously saved serial order for this project.");
    EXPECT_EQ(b.told.back().icon, OrderIcon::Exclamation);

    b.SetCol(2, {"2", "1", "", "3"});  // refused: nothing written
    b.Ed().cmdSaveOrder_Click();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(b.s.shell.Proceed, 1);

    b.SetCol(2, {"2", "1", "4", "3"});
    b.told.clear();
    b.Ed().cmdSaveOrder_Click();
    // Each position goes on its own CRLF-ended line in row order, and the success message has no
    // icon.
    EXPECT_EQ(ReadBytes(path), "2\r\n1\r\n4\r\n3\r\n");
    EXPECT_EQ(b.LastTold(), "Serial order saved.");
    EXPECT_EQ(b.told.back().icon, OrderIcon::None);

    // A saved order exists: No writes nothing and says nothing more.
    b.SetCol(2, {"1", "2", "3", "4"});
    b.told.clear();
    b.answers = {false};
    b.Ed().cmdSaveOrder_Click();
    ASSERT_EQ(b.asked.size(), 1u);
    EXPECT_EQ(b.asked[0].text, "There already is a saved order for this project.  Do you wish to overwrite?");
    // Overwriting defaults to No.
    EXPECT_TRUE(b.asked[0].defaultNo);
    EXPECT_TRUE(b.told.empty());
    EXPECT_EQ(ReadBytes(path), "2\r\n1\r\n4\r\n3\r\n");

    // Start Over, then load: the saved order in New Order, Ascending blank; OK accepts it.
    b.Ed().cmdResetOrder_Click();
    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.Col(2), (Column{"2", "1", "4", "3"}));
    EXPECT_EQ(b.Col(1), Column(4, ""));
    EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::SerialReady);
    EXPECT_EQ(b.s.serial.ItemOrder(3), 4);

    // A damaged file goes to the error dialog and leaves the grid as it was.
    WriteBytes(path, "2\r\n1\r\n");
    b.Ed().cmdResetOrder_Click();
    b.Ed().cmdLoadOrder_Click();
    // A file with fewer lines than positions fails with kErrReadPastEnd, which goes to the trap
    // hook rather than to a message.
    EXPECT_EQ(b.trapped, std::vector<int>{kErrReadPastEnd});
    EXPECT_EQ(b.Col(2), Column(4, ""));
    EXPECT_EQ(b.s.shell.Proceed, 1);

    // A saved order whose values cannot stand is loaded as it is and refused by OK.
    WriteBytes(path, "2\r\n1\r\n40\r\n3\r\n");
    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.Col(2), (Column{"2", "1", "40", "3"}));
    EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::Stay);
    EXPECT_EQ(b.LastTold(), "Valid serial position orders are between 1 and 4.");

    // A folder that has gone: the failure goes to the error dialog.
    b.s.params.PrimaryPath = b.dir / "gone";
    // Ascending completes New Order, so the save passes the format check and fails only when it
    // writes.
    b.Ed().cmdAscend_Click();
    b.Ed().cmdSaveOrder_Click();
    EXPECT_EQ(b.trapped.back(), kErrPathNotFound);
}

// ---- the group order -----------------------------------------------------------------

TEST(GroupOrderEditor, SlotsWithoutASeparatingVariable) {
    Bench b;
    b.Subjects({1, 2, 1, 2, 1, 2, 1});
    // Seven subjects in groups of 3 with no separating variable: six fill groups 1 and 2, and the
    // leftover S7 gets the marker in the group and New Order columns. The level column shows "
    // ---" because there are no levels.
    b.Groups(3, 0);
    EXPECT_EQ(b.f.lblOrder, "Combined Group Order");
    EXPECT_EQ(b.f.cmdAscend, "Randomize Groups");
    EXPECT_EQ(b.f.helpNumber, 512);
    EXPECT_EQ(b.f.ascendHelp, 513);
    EXPECT_FALSE(b.f.serialControls);
    EXPECT_TRUE(b.f.asIsShown);
    EXPECT_EQ(b.g().Rows(), 8);
    EXPECT_EQ(b.g().Text(0, 2), "     As Is");
    EXPECT_EQ(b.Col(0), Column(7, " ---"));
    EXPECT_EQ(b.Col(1), (Column{"1", "1", "1", "2", "2", "2", X}));
    EXPECT_EQ(b.Col(2), (Column{"S1", "S2", "S3", "S4", "S5", "S6", "S7"}));
    EXPECT_EQ(b.Col(3), (Column{"", "", "", "", "", "", X}));
    // GroupNumber ends at 2, matching the two groups formed.
    EXPECT_EQ(b.s.order.GroupNumber, 2);
    EXPECT_EQ(b.s.groups.SlotsPerLevel, 7);
    // The cursor goes to the last row of New Order, while the selection starts at the first As Is
    // cell.
    EXPECT_EQ(std::tie(b.g().Row, b.g().Col), std::make_tuple(7, 3));
    EXPECT_EQ(std::tie(b.g().SelStartRow, b.g().SelStartCol), std::make_tuple(1, 2));
}

TEST(GroupOrderEditor, SlotsByLevel) {
    Bench b;
    // Level 1: S1 S2 S4 S6 S8; level 2: S3 S5 S7; S9 has a level the variable does not have.
    b.Subjects({1, 1, 2, 1, 2, 1, 2, 1, 7});
    // Groups of 2 take four of level 1's five subjects (groups 1 and 2) and two of level 2's three
    // (group 3). Each level gets SlotsPerLevel = 5 rows, so the grid has 2 x 5 + 1 = 11. S8 and S7
    // stay in As Is without a group. Rows past a level's subjects hold the marker in every column
    // but the level.
    b.Groups(2, 1);
    EXPECT_EQ(b.s.groups.SlotsPerLevel, 5);
    EXPECT_EQ(b.g().Rows(), 11);
    EXPECT_EQ(b.Col(0), (Column{"1", "1", "1", "1", "1", "2", "2", "2", "2", "2"}));
    EXPECT_EQ(b.Col(1), (Column{"1", "1", "2", "2", X, "3", "3", X, X, X}));
    EXPECT_EQ(b.Col(2), (Column{"S1", "S2", "S4", "S6", "S8", "S3", "S5", "S7", X, X}));
    EXPECT_EQ(b.Col(3), (Column{"", "", "", "", X, "", "", X, X, X}));

    // The largest level ends the master.
    Bench last;
    // Levels are listed by number, not master order, and level 1's three subjects set
    // SlotsPerLevel even though S1 of level 2 comes first in the master.
    last.Subjects({2, 1, 2, 1, 1});
    last.Groups(2, 1);
    EXPECT_EQ(last.s.groups.SlotsPerLevel, 3);
    EXPECT_EQ(last.Col(2), (Column{"S2", "S4", "S5", "S1", "S3", X}));

    // A group size larger than every level: no group; OK passes.
    Bench big;
    // Levels of 2 and 1 subjects cannot fill a group of 3, so every slot is marked and OK has
    // nothing to refuse.
    big.Subjects({1, 2, 1});
    big.Groups(3, 1);
    EXPECT_EQ(big.Col(1), Column(4, X));
    EXPECT_EQ(big.Col(3), Column(4, X));
    EXPECT_EQ(big.Ed().cmdGoSerial_Click(), OrderOk::GroupsReady);
}

TEST(GroupOrderEditor, CopyAllDataFromAsIsGivesTheCoreGroups) {
    for (int separating : {0, 1}) {
        Bench b;
        const std::vector<int> levels = {1, 1, 2, 1, 2, 1, 2, 1, 2, 2, 1};
        b.Subjects(levels);
        b.Groups(3, separating);
        // Copying As Is moves each grouped subject into New Order and empties its As Is cell; rows
        // outside a group keep the marker in New Order.
        b.Ed().cmdAsIs_Click();
        for (int r = 1; r < b.g().Rows(); ++r) {
            if (b.g().Text(r, 1) != X) {
                EXPECT_TRUE(b.g().Text(r, 2).empty());
                EXPECT_FALSE(b.g().Text(r, 3).empty());
            } else {
                EXPECT_EQ(b.g().Text(r, 3), X);
            }
        }
        // A second copy is refused because As Is is no longer complete.
        b.Ed().cmdAsIs_Click();
        EXPECT_EQ(b.LastTold(),
                  "You can only do this if your 'As Is' column is complete.  If you wish to do this please select "
                  "'Start Over' first.");
        EXPECT_EQ(b.told.back().icon, OrderIcon::Information);
        ASSERT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::GroupsReady);

        // The same slots as the run without screens builds from the master's rows.
        std::vector<std::string> ids;
        for (size_t i = 1; i <= levels.size(); ++i) ids.push_back("S" + std::to_string(i));
        GroupOrder core;
        core.SubjectsPerGroup = 3;
        core.SeparatingVariable = static_cast<I16>(separating);
        // The editor's slots are compared with these, level by level and slot by slot.
        AsIsGroupSlots(ids, levels, b.s.vars, core);
        ASSERT_EQ(core.SlotsPerLevel, b.s.groups.SlotsPerLevel);
        for (int l = 1; l <= GroupLevelCount(b.s.vars, core); ++l)
            for (int s = 1; s <= core.SlotsPerLevel; ++s)
                EXPECT_EQ(b.s.groups.GroupSlots(l, s, 1), core.GroupSlots(l, s, 1)) << separating << " " << l << " " << s;
    }
}

// Odd subjects are level 1 (five) and even ones level 2 (four). Each Randomize empties As Is and
// fills the grouped New Order cells with the level's own subjects.
TEST(GroupOrderEditor, RandomizeShufflesWithinLevels) {
    Bench b;
    b.Subjects({1, 2, 1, 2, 1, 2, 1, 2, 1});
    b.Groups(2, 1);
    auto levelIds = [&](int level) {
        std::multiset<std::string> ids;
        for (int r = 1; r < b.g().Rows(); ++r)
            if (b.g().Text(r, 0) == std::to_string(level) && b.g().Text(r, 3) != X) ids.insert(b.g().Text(r, 3));
        return ids;
    };
    std::vector<Column> orders;
    for (int click = 0; click < 3; ++click) {
        b.Ed().cmdAscend_Click();
        EXPECT_EQ(b.Col(2), Column(10, "")) << click;
        orders.push_back(b.Col(3));
        for (int l : {1, 2}) {
            const std::multiset<std::string> ids = levelIds(l);
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());  // no id twice
            for (const std::string& id : ids) {
                const int n = std::stoi(id.substr(1));
                EXPECT_EQ(n % 2 == 1 ? 1 : 2, l) << id;
            }
        }
        EXPECT_EQ(levelIds(1).size(), 4u);  // level 1 has 5 subjects: two groups, one left out
        EXPECT_EQ(levelIds(2).size(), 4u);
        // Every slot of the level holds one of its subjects, none twice.
        std::set<std::string> level1;
        for (int s = 1; s <= 5; ++s) level1.insert(b.s.groups.GroupSlots(1, s, 1));
        EXPECT_EQ(level1, (std::set<std::string>{"S1", "S3", "S5", "S7", "S9"}));
    }
    // Three shuffles from one source should not all give the same order.
    EXPECT_FALSE(orders[0] == orders[1] && orders[1] == orders[2]);

    // After a refused OK the table has a gap; the shuffle still draws the level's subjects once each.
    b.Ed().cmdResetOrder_Click();
    b.Ed().cmdAsIs_Click();
    // Blanking one grouped cell makes OK refuse and select that cell.
    b.g().SetText(1, 3, "");
    EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::Stay);
    EXPECT_EQ(b.LastTold(), "All slots containing group numbers must have subjects.  Please edit the order.");
    EXPECT_EQ(std::tie(b.g().SelStartRow, b.g().SelEndRow, b.g().SelStartCol), std::make_tuple(1, 1, 3));
    b.Ed().cmdAscend_Click();
    std::multiset<std::string> all;
    for (int l : {1, 2})
        for (int s = 1; s <= 5; ++s)
            if (!b.s.groups.GroupSlots(l, s, 1).empty()) all.insert(b.s.groups.GroupSlots(l, s, 1));
    EXPECT_EQ(all.size(), 9u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 9u);
}

TEST(GroupOrderEditor, RandomizePoolDrawsWithoutReplacement) {
    struct Case {
        std::vector<double> u;
        Column pool, shuffled;
    } cases[] = {
        {{0.0}, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {{0.999}, {"A", "B", "C", "D"}, {"D", "C", "B", "A"}},
        {{0.5, 0.0, 0.9}, {"A", "B", "C", "D"}, {"C", "A", "D", "B"}},  // r = 3, 1, 2(of 2), 1
        {{0.7}, {"A"}, {"A"}},
        {{0.7}, {}, {}},
    };
    // Each case fills the pool, draws with scripted values, and checks the result and a single
    // reseed. In the third case, 0.5 of A B C D picks the third, C; 0.0 of A B D picks A; 0.9 of B
    // D picks the second, D; the list then wraps to 0.5 and B is left. An empty pool still reseeds
    // once.
    for (const Case& c : cases) {
        Bench b;
        ScriptedSource source(c.u);
        b.random = &source;
        OrderEditState& o = b.s.order;
        o.ShufflePool.Resize(static_cast<int>(c.pool.size()));
        o.PoolSize = static_cast<I16>(c.pool.size());
        for (size_t i = 0; i < c.pool.size(); ++i) o.ShufflePool(static_cast<int>(i) + 1) = c.pool[i];
        b.Ed().RandomizePool();
        Column got;
        for (size_t i = 1; i <= c.pool.size(); ++i) got.push_back(o.ShufflePool(static_cast<int>(i)));
        EXPECT_EQ(got, c.shuffled);
        EXPECT_EQ(source.reseeds, 1);
    }
}

TEST(GroupOrderEditor, ReadBackPacksEachLevel) {
    Bench b;
    b.Subjects({1, 1, 1, 1, 2, 2});
    // Four subjects in level 1 and two in level 2 give 4 slots per level and 8 rows under the
    // header.
    b.Groups(2, 1);
    ASSERT_EQ(b.g().Rows(), 9);
    b.SetCol(3, {"A", "B", X, X, "C", "D", X, X});
    // Reading stops at a level's first marker: the slot under it is emptied, and later slots of
    // that level keep their As Is ids.
    b.Ed().ReadCombData();
    EXPECT_EQ(b.s.groups.GroupSlots(1, 1, 1), "A");
    EXPECT_EQ(b.s.groups.GroupSlots(1, 2, 1), "B");
    EXPECT_EQ(b.s.groups.GroupSlots(1, 3, 1), "");
    EXPECT_EQ(b.s.groups.GroupSlots(1, 4, 1), "S4");  // after the level's first "XXXXXXX": as it was
    EXPECT_EQ(b.s.groups.GroupSlots(2, 1, 1), "C");
    EXPECT_EQ(b.s.groups.GroupSlots(2, 3, 1), "");
}

TEST(GroupOrderEditor, CutAndPasteKeepTheGroupStructure) {
    Bench b;
    b.Subjects({1, 1, 1, 2, 2, 2});
    b.Groups(2, 1);  // rows 1-3 level 1 (groups on 1, 2), rows 4-6 level 2 (on 4, 5)
    auto ed = [&] { return b.Ed(); };
    struct Refusal {
        int r1, c1, r2, c2;
        std::string message;
        OrderIcon icon;
    } refusals[] = {
        {1, 1, 1, 1, "You can't change this column of data.", OrderIcon::Exclamation},
        {2, 3, 3, 3, "You cannot move or delete any cell marked with 'XXXX'.", OrderIcon::None},
        {3, 2, 4, 2, "You cannot manipulate data that spans different levels.", OrderIcon::Information},
        {1, 2, 1, 3, "You can only select data from a single column at a time to use this feature.",
         OrderIcon::Information},
    };
    // The refusals come before any cut, so nothing is pending; the icon differs with the reason.
    for (const Refusal& r : refusals) {
        b.g().Select(r.r1, r.c1, r.r2, r.c2);
        EXPECT_FALSE(ed().cmdCutPaste_Click()) << r.message;
        EXPECT_EQ(b.LastTold(), r.message);
        EXPECT_EQ(b.told.back().icon, r.icon);
        EXPECT_EQ(b.s.order.PastePending, 0);
    }

    // A single As Is cell is cut, and its level is kept to check the paste.
    b.g().MoveTo(1, 2);
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.s.order.CutLevel, 1);
    b.g().MoveTo(4, 3);  // another level
    EXPECT_FALSE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.LastTold(), "You can only move data within the same level.");
    EXPECT_EQ(b.f.cmdCutPaste, "Paste");
    EXPECT_TRUE(b.f.cutPasteBold);
    // The refused paste leaves the target blank and the cut still pending.
    EXPECT_EQ(b.g().Text(4, 3), "");
    b.g().MoveTo(2, 3);
    // Pasting within the same level moves S1 and blanks its source.
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.g().Text(2, 3), "S1");
    EXPECT_EQ(b.g().Text(1, 2), "");
    b.g().MoveTo(3, 3);  // a paste onto "XXXXXXX"
    // The cut takes the cell under the cursor, S2.
    b.g().MoveTo(2, 2);
    EXPECT_TRUE(ed().cmdCutPaste_Click());
    b.g().MoveTo(3, 3);
    EXPECT_FALSE(ed().cmdCutPaste_Click());
    EXPECT_EQ(b.LastTold(), "You cannot move or delete any cell marked with 'XXXX'.");

    // Insert and Delete belong to the serial order: nothing changes here.
    const Column before = b.Col(3);
    b.g().Select(1, 3, 2, 3);
    ed().cmdInsSpace_Click();
    ed().cmdDelSpace_Click();
    EXPECT_EQ(b.Col(3), before);
}

TEST(GroupOrderEditor, SaveAndLoad) {
    Bench b;
    b.Subjects({1, 2, 1, 1, 2});
    b.Groups(2, 1);  // level 1: S1 S3 S4, level 2: S2 S5; 3 slots each
    const std::string path = b.dir / "EX Combine Order.dat";

    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.LastTold(), "There is not a previously saved combined order for this project.");

    b.Ed().cmdSaveOrder_Click();  // New Order still empty: refused
    EXPECT_EQ(b.LastTold(), "All slots containing group numbers must have subjects.  Please edit the order.");
    EXPECT_FALSE(std::filesystem::exists(path));

    b.g().MoveTo(3, 2);  // S4 into the first group, S1 into the second
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(1, 3);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(1, 2);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(2, 3);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(2, 2);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(3, 2);
    b.Ed().cmdCutPaste_Click();  // S3 back where S4 stood: outside the groups
    b.Ed().cmdAsIs_Click();      // refused: New Order holds subjects
    b.g().MoveTo(4, 2);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(4, 3);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(5, 2);
    b.Ed().cmdCutPaste_Click();
    b.g().MoveTo(5, 3);
    b.Ed().cmdCutPaste_Click();
    ASSERT_EQ(b.Col(3), (Column{"S4", "S1", X, "S2", "S5", X}));
    b.told.clear();
    b.Ed().cmdSaveOrder_Click();
    // The file starts with the group size, then one line per slot, level by level; slots outside a
    // group are written blank.
    EXPECT_EQ(ReadBytes(path), " 2 \r\nS4\r\nS1\r\n\r\nS2\r\nS5\r\n\r\n");
    EXPECT_EQ(b.LastTold(),
              "Combined order saved.  Note: This order will no longer be valid if you enter more data for this "
              "project.");
    EXPECT_EQ(b.told.back().icon, OrderIcon::Information);

    // A second save asks before overwriting, and No keeps the file.
    b.answers = {false};
    b.Ed().cmdSaveOrder_Click();
    EXPECT_EQ(b.asked.back().text,
              "There already is a saved combined order for this project.  Do you wish to overwrite?");

    // Start Over, then load: New Order as saved, As Is empty.
    b.Ed().cmdResetOrder_Click();
    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.Col(3), (Column{"S4", "S1", X, "S2", "S5", X}));
    EXPECT_EQ(b.Col(2), Column(6, ""));
    EXPECT_EQ(b.Ed().cmdGoSerial_Click(), OrderOk::GroupsReady);
    EXPECT_EQ(b.s.groups.GroupSlots(1, 1, 1), "S4");

    // Another group size: the grid is built again, then the order is refused.
    b.s.groups.SubjectsPerGroup = 3;
    b.told.clear();
    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.LastTold(), "The saved order was for a different number of subjects per group and cannot be loaded."
                            "\nEX Combine Order.dat, line 1: it is for groups of \"2\"; the groups now are of 3.");
    // The grid is rebuilt for groups of 3, so level 1's three subjects form one group and level
    // 2's two subjects form none.
    EXPECT_EQ(b.Col(2), (Column{"S1", "S3", "S4", "S2", "S5", X}));
    EXPECT_EQ(b.Col(3), (Column{"", "", "", X, X, X}));
    b.s.groups.SubjectsPerGroup = 2;

    // One more subject in the largest level: the count no longer fits.
    const std::string altered =
        "The data for this project has been altered since this order was saved.  You must create a new order.";
    // S6 joins level 1, which grows to 4 slots; the file's 7 lines, counting the size line, fall
    // short of the 1 + 2 x 4 = 9 needed.
    b.Subjects({1, 2, 1, 1, 2, 1});
    b.Ed().cmdResetOrder_Click();
    const Column shown = b.Col(2);
    b.Ed().cmdLoadOrder_Click();
    EXPECT_EQ(b.LastTold(), altered + "\nEX Combine Order.dat: it holds 7 entries; the groups of this master need 9.");
    // The refused load leaves the grid as Start Over drew it.
    EXPECT_EQ(b.Col(2), shown);
}

TEST(GroupOrderEditor, LoadTakesWhatAnEditorAddsAndSaysWhyItRefuses) {
    struct Case {
        const char* why;
        std::string file;
        std::string says;  // "" = loaded
    };
    const std::string saved = " 2 \r\nS4\r\nS1\r\n\r\nS2\r\nS5\r\n\r\n";
    const std::string unusable = "The saved order cannot be loaded.\n";
    const Case cases[] = {
        {"as saved", saved, ""},
        {"blank lines after the last slot", saved + "\r\n  \r\n\r\n", ""},
        {"LF line ends", " 2 \nS4\nS1\n\nS2\nS5\n\n", ""},
        {"a byte order mark first", "\xEF\xBB\xBF" + saved, ""},
        {"an id with a comma", " 2 \r\nS4,x\r\nS1\r\n\r\nS2\r\nS5\r\n\r\n",
         unusable + "EX Combine Order.dat, line 2: \"S4,x\" holds a comma, which no subject id can hold."},
        {"a comma at the end of a line", " 2 \r\nS4\r\nS1,\r\n\r\nS2\r\nS5\r\n",
         unusable + "EX Combine Order.dat, line 3: \"S1,\" holds a comma, which no subject id can hold."},
        {"quoted ids", " 2 \r\n\"S4\"\r\n \"S1\" \r\n\r\nS2\r\nS5\r\n\r\n", ""},
        {"text after a closing quote", " 2 \r\nS4\r\n\"S1\"2\r\n\r\nS2\r\nS5\r\n\r\n",
         unusable + "EX Combine Order.dat, line 3: the field \"S1\" has text after its closing quote: \"2\""},
        {"a slot line too few", " 2 \r\nS4\r\nS1\r\nS2\r\nS5\r\n",
         "The data for this project has been altered since this order was saved.  You must create a new order.\n"
         "EX Combine Order.dat: it holds 5 entries; the groups of this master need 7."},
        {"a subject twice", " 2 \r\nS4\r\nS4\r\n\r\nS2\r\nS5\r\n\r\n",
         unusable + "EX Combine Order.dat, line 3: it names subject \"S4\" twice."},
        {"an id of 100,000 characters and a NUL", " 2 \r\nS4\r\n" + std::string(1, '\0') + std::string(99999, 'y') +
                                                    "\r\n\r\nS2\r\nS5\r\n\r\n",
         unusable + "EX Combine Order.dat, line 3: subject \"\\0" + std::string(39, 'y') +
             "\" (cut: the first 40 of 100000 characters) has no subject file."},
    };
    // Each case loads into a fresh five-subject grid. Trailing blank lines, LF line ends, a UTF-8
    // byte order mark and quoted ids with spaces around them all load. A comma, text after a
    // closing quote, a missing slot line or a repeated subject refuses the file and leaves New
    // Order blank. A long id is cut to its first 40 characters in the message, with NUL shown as
    // \0.
    for (const Case& c : cases) {
        Bench b;
        b.Subjects({1, 2, 1, 1, 2});
        b.Groups(2, 1);
        WriteBytes(b.dir / "EX Combine Order.dat", c.file);
        b.Ed().cmdLoadOrder_Click();
        if (c.says.empty()) {
            EXPECT_TRUE(b.told.empty()) << c.why << ": " << b.LastTold();
            EXPECT_EQ(b.Col(3), (Column{"S4", "S1", X, "S2", "S5", X})) << c.why;
        } else {
            EXPECT_EQ(b.LastTold(), c.says) << c.why;
            EXPECT_EQ(b.Col(3), (Column{"", "", X, "", "", X})) << c.why;
        }
    }
}

TEST(GroupOrderEditor, LoadRefusesAnOrderThatCannotBePooled) {
    struct Case { std::string file; std::string says; };
    const std::string lead = "The saved order cannot be loaded.\nEX Combine Order.dat, line 3: ";
    const Case cases[] = {
        {" 2 \r\nS4\r\nS4\r\n\r\nS2\r\nS5\r\n\r\n", lead + "it names subject \"S4\" twice."},
        {" 2 \r\nS4\r\nS9\r\n\r\nS2\r\nS5\r\n\r\n", lead + "subject \"S9\" has no subject file."},
        {" 2 \r\nS4\r\n\"S1,S3\"\r\n\r\nS2\r\nS5\r\n\r\n", lead + "the subject id \"S1,S3\" holds a comma."},
    };
    // A duplicate, a subject without a file (S9) and a quoted id holding a comma each refuse with
    // an exclamation. New Order is left as Start Over leaves it, and the slot table still holds
    // the As Is ids.
    for (const Case& c : cases) {
        Bench b;
        b.Subjects({1, 2, 1, 1, 2});
        b.Groups(2, 1);
        WriteBytes(b.dir / "EX Combine Order.dat", c.file);
        b.Ed().cmdLoadOrder_Click();
        EXPECT_EQ(b.LastTold(), c.says);
        EXPECT_EQ(b.told.back().icon, OrderIcon::Exclamation);
        EXPECT_EQ(b.Col(3), (Column{"", "", X, "", "", X}));  // the grid as Start Over leaves it
        EXPECT_EQ(b.s.groups.GroupSlots(1, 1, 1), "S1");
    }
}

}  // namespace velk
