#pragma once
// The order editor: the serial position order and the combined group order, edited in one
// grid (grdOrder) of the frame fraOrder. The mode is told by the first letter of the
// heading lblOrder: "S" the serial order, anything else the group order.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/AppState.h"
#include "project/ProjectFile.h"

namespace velk {

// A cell that cannot hold a subject of a group.
inline const std::string kNoSlot = "XXXXXXX";

// The grid grdOrder: Rows x Cols text cells, row 0 and column 0 fixed. The current cell and
// the selection are set apart from each other; texts outside the grid read as "".
class OrderGrid {
public:
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // New size; texts inside it are kept, the cursor and the selection are kept inside it.
    void SetSize(int rows, int cols);
    const std::string& Text(int r, int c) const;
    void SetText(int r, int c, std::string text);

    // The current cell, as a click or a cursor key leaves it: current and selection on it.
    void MoveTo(int r, int c);
    // The selection alone.
    void Select(int startRow, int startCol, int endRow, int endCol);

    int Row = 1, Col = 1;
    int SelStartRow = 1, SelEndRow = 1, SelStartCol = 1, SelEndCol = 1;
    // The first scrolling row shown; TopRowSet tells the view that the program set it.
    int TopRow = 1;
    bool TopRowSet = false;

private:
    void Clamp();
    int rows_ = 1, cols_ = 1;
    std::vector<std::string> cells_ = std::vector<std::string>(1);
};

// What the frame shows besides the grid; the two modes switch it.
struct OrderFrame {
    std::string lblOrder;
    std::string cmdAscend;
    std::string cmdCutPaste = "Cut/Paste";
    bool cutPasteBold = false;
    // lblSerOrder, txtSerOrder, cmdInsSpace and cmdDelSpace (serial order), cmdAsIs (group order).
    bool serialControls = true;
    bool asIsShown = false;
    int helpNumber = 503;  // grdOrder, lblOrder, fraOrder
    int ascendHelp = 504;  // cmdAscend
    int gridLeft = 325, gridWidth = 2655, gridHeight = 3615;  // twips
    OrderGrid grid;

    bool SerialMode() const { return !lblOrder.empty() && lblOrder[0] == 'S'; }
};

enum class OrderIcon { None, Information, Exclamation };

struct OrderMessage {
    std::string text;
    OrderIcon icon = OrderIcon::None;
    bool defaultNo = false;  // questions: No is the default button
};

struct OrderHooks {
    // A message box with the OK button.
    std::function<void(const OrderMessage&)> tell;
    // A question with Yes, No and Cancel: true for Yes.
    std::function<bool(const OrderMessage&)> ask;
    // A failed file step (ErrorNumber set by the caller's dialog): true to repeat it.
    RetryTrap trap;
};

// A uniform generator on [0, 1), reseeded before each shuffle.
class UniformSource {
public:
    virtual ~UniformSource() = default;
    virtual void Reseed() = 0;
    virtual double Next() = 0;
};

// Reseeded from the clock.
class ClockUniformSource : public UniformSource {
public:
    void Reseed() override;
    double Next() override;

private:
    std::mt19937_64 gen_;
};

// A fixed seed (tests): every reseed starts the same sequence again unless told otherwise.
class SeededUniformSource : public UniformSource {
public:
    explicit SeededUniformSource(uint64_t seed, bool advanceSeed = true) : seed_(seed), advance_(advanceSeed) {}
    void Reseed() override;
    double Next() override;

private:
    uint64_t seed_;
    bool advance_;
    std::mt19937_64 gen_;
};

// Keys of the entry box.
enum : int { kKeyEnter = 13, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

// What OK leaves for the screen.
enum class OrderOk {
    Stay,         // the check refused the order; the editor stays
    SerialReady,  // ItemOrder holds the new serial order
    GroupsReady,  // GroupSlots holds the groups; the combined master can be written
};

// The editor's procedures over the program state, the frame and its grid.
class OrderEditor {
public:
    OrderEditor(AppState& state, OrderFrame& frame, OrderHooks hooks, UniformSource& random)
        : s_(state), f_(frame), g_(frame.grid), hooks_(std::move(hooks)), random_(random) {}

    // ---- serial order
    void PrepItemOrder();
    // Enter (13), Left, Up, Right, Down in the entry box; box is its text (emptied by a value).
    void txtSerOrder_KeyDown(int keyCode, std::string& box);
    // Afterwards Proceed is 1 when every position 1..PositionCount stands once in New Order.
    void CheckItemOrderFormat();
    void RightGridLoc();

    // ---- group order
    void PrepCombOrder();
    void SetMonsterGrid();
    void cmdAsIs_Click();
    void CombRandomize();
    void RandomizePool();
    void ReadCombData();
    // Afterwards Proceed is 1 when every grouped row has a subject in New Order.
    void CheckCombFormat();
    // Levels of the slot table: NumLevels(SeparatingVariable), or 1 without one.
    int Levels() const;

    // ---- both orders
    // OK (cmdGoSerial_Click) up to the hand-over, which the screen does.
    OrderOk cmdGoSerial_Click();
    void cmdAscend_Click();
    // True when cells were cut or pasted (not after a refusal).
    bool cmdCutPaste_Click();
    void cmdInsSpace_Click();
    void cmdDelSpace_Click();
    // Prepares the current order again.
    void cmdResetOrder_Click();
    void cmdSaveOrder_Click();
    void cmdLoadOrder_Click();

private:
    void Tell(const std::string& text, OrderIcon icon);
    bool Ask(const std::string& text, OrderIcon icon, bool defaultNo);
    // Runs a file step through the trap; false when it gave up (Proceed is back at 1).
    template <class Step>
    bool FileStep(Step step);
    void PastePendingOff();
    void SaveSerial();
    void SaveCombined();
    void LoadSerial();
    void LoadCombined();
    std::string SavedOrderFault(const std::vector<std::string>& values, const std::vector<long>& lines,
                                const std::string& file) const;
    // The slot's grid row, 1-based.
    int SlotRow(int level, int slot) const;

    AppState& s_;
    OrderFrame& f_;
    OrderGrid& g_;
    OrderHooks hooks_;
    UniformSource& random_;
};

// The number a cell's text begins with, 0 when none; and as a whole number (half to even,
// held to the 16-bit range so that an index check can refuse it).
double CellValue(const std::string& text);
int CellWhole(const std::string& text);

}  // namespace velk
