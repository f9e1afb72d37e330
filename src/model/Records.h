#pragma once
// The records of the program state. Counts, items, minutes, ratings and levels are
// 16-bit signed integers; proportions, averages and means single-precision reals.
#include <cstdint>
#include <cassert>
#include <string>
#include <vector>

#include "common/ExactInteger.h"
#include "common/Int128.h"
#include "model/Table.h"
#include "model/TextTable.h"

namespace velk {

using I16 = int16_t;

struct ProjectParams {
    I16 NumTests = 0;
    I16 NumItems = 0;
    I16 CatYes = 0;
    I16 NumCat = 0;
    I16 ItemsPerCat = 0;
    I16 MinYes = 0;
    I16 NumMinutes = 0;
    std::string OrigBackupPath;
    I16 RateYes = 0;
    I16 RateMax = 0;
    I16 NumVars = 0;
    std::string Abbr;
    std::string PrimaryPath;
    std::string BackupPath;
    std::string PrmFile;  // "" = no project open
    I16 FalseMem = 0;
    std::string VersionTag;
    Fixed1<std::string, 15> TestRated;  // "Y"/"N" per test

    // The title: PrmFile less its last four characters.
    std::string Title() const { return PrmFile.size() >= 4 ? PrmFile.substr(0, PrmFile.size() - 4) : PrmFile; }
    bool IsOpen() const { return !PrmFile.empty(); }
};

struct VariableTable {
    Fixed1<std::string, 11> VarName;
    Fixed1<I16, 10> NumLevels;
    Fixed2<std::string, 11, 11> LevelName;
    void Clear() {
        VarName.Clear();
        NumLevels.Clear();
        LevelName.Clear();
    }
};

struct SubjectData {
    std::string SubjectId;
    Fixed1<I16, 10> SubjectLevel;
    Table2<I16> RecallItem;    // 0..T, 0..N + 1
    Table2<I16> RecallMinute;  // 0..T, 0..N + 1
    Table2<I16> RecallRating;  // 0..T, 0..N + 1
    Table1<I16> RecallCount;   // 0..T
};

struct ShellState {
    std::string ParamPath;
    I16 Proceed = 1;
    I16 ErrorNumber = 0;
    std::string ErrorDescription;  // description shown for numbers the dialog does not know
    std::string WorkFile;
    std::string WorkPath;
    bool Restoring = false;
    std::string BackupMessage;  // result message of the backup of the subject files
    I16 ExitConfirmed = 0;
};

struct EntryState {
    I16 CurrentTest = 1;
    I16 WizardStep = 1;
    I16 InfoSteps = 1;
    I16 AutosaveOn = 1;
    I16 SkipMinutes = 1;
    I16 NextBlank = 0;
    I16 DataChanged = 0;
    std::string IncompleteNote;
    I16 ProblemRow = 0;
    I16 ProblemColumn = 0;
    I16 AutosaveTicks = 0;
    I16 StepRejected = 0;       // the last step check or the duplicate question turned the step down
    std::string VarScreenText;  // the level list of the current level step
    Table2<I16> ScratchItem, ScratchMinute, ScratchRating, SeenAt;  // 0..T, 0..N
    Table2<I16> TestWarnings;                                       // 0..2, 0..T
};

// The Create New Project wizard, View Parameters and the variables editor. Their step
// counter is EntryState::WizardStep, shared with the subject-information screen.
struct ParamEditState {
    I16 ParamError = 0;
    I16 VarEditIndex = 0;
    I16 CurrentVar = 1;
    I16 ReviewOnly = 0;
    I16 ViewMode = 0;
    I16 Resetting = 0;
    I16 SavedStep = 0;
    I16 MenusWereOff = 0;
    I16 LuresCounted = 0;  // critical lures counted into NumItems by the wizard
};

// The fifteen check boxes of the Create Master screen (1 = ticked).
struct MeasureSelection {
    I16 chkBasic = 0, chkBi = 0, chkIP = 0, chkCat = 0, chkRat = 0;
    I16 chkFBasic = 0, chkFPos = 0, chkFwhich = 0, chkFIP = 0;
    I16 chkMinNet = 0, chkMinCum = 0, chkMinCat = 0, chkMinGains = 0;
    I16 chkItemAnalysis = 0, chkCombine = 0;
};

struct MeasureResults {
    Table2<I16> RecallByMin, GainsByMin, NewCatsByMin, LureGainByMin, FalseByMin;  // 0..T, 0..M
    Table2<I16> LureRecalled;                                                    // 0..T, 0..C
    Table1<I16> CumulativeRecall, FalseCumulative;                               // 0..M*T
    Table1<I16> ItemsWithPattern, LuresWithPattern;                              // 0..2^T
    Table1<I16> FalseNet, CategoriesUsed, RateAboveMedian, RateBelowMedian, RateAtMedian, Gains, Losses,
        LureGain, LureLoss, FalseAboveMid, FalseBelowMid, FalseAtMid, GainsAboveMedian, GainsBelowMedian,
        GainsAtMedian, FalseGainsAboveMid, FalseGainsBelowMid, FalseGainsAtMid;  // 0..T
    Table1<float> AvgItemsPerCat, BiItr, ItemsPreLure, ItemsPostLure, FalseRateAvg, ArcScore, RatingSame,
        RatingUp, RatingDown, RatingAvg, FalseSame, FalseUp, FalseDown;  // 0..T
    // Rating changes between test 1 and the last test (items, then lures).
    float FirstLastSame = 0, FirstLastUp = 0, FirstLastDown = 0;
    float FirstLastFalseSame = 0, FirstLastFalseUp = 0, FirstLastFalseDown = 0;
};

struct MeasureScratch {
    Table2<I16> SavedItem, SavedMinute, SavedRating, ByItem, MinuteByItem, RatingByItem;  // 0..T, 0..N
    Table2<I16> ItemsInCategory, CategoryUsed, LureMinute, LureRating;                    // 0..T, 0..C
    Table1<I16> PreLureCount, PostLureCount;                                              // 0..C
    Table1<I16> ItemSeen;                                                                 // 0..N
    Table1<I16> NewByMinute;                                                              // 0..M*T
    Table1<I16> PreLureTotal, PostLureTotal, SavedCount, ArcFailed, ItrFailed, ArcRepetitions, ArcMaxR,
        CommonItems, ItrObserved, RepeatedRated, LureRepeatedRated;                       // 0..T
    Table1<int32_t> RatingSum, LureRatingSum, ArcSumSquares;                              // 0..T
    Table1<float> ArcExpected, ItrExpected;                                               // 0..T
    I16 FirstLastRepeated = 0, FirstLastLureRepeated = 0;
};

struct MasterBuild {
    std::string HeaderLine;
    std::string RowLine;
    I16 ColumnCount = 0;
    I16 SubjectCount = 0;
    I16 CombiningGroups = 0;
    I16 CombinedMode = 0;
    std::string ItrProblems;
    std::string ArcProblems;
    Table1<std::string> PatternLabels;  // 0..2^T
};

struct SerialOrder {
    Table1<I16> ItemOrder;  // serial position of each study item, 0 for a lure
    I16 PositionCount = 0;
    Table2<float> SerialPositionSums, SerialPositionSmooth;  // 0..T, 0..N
};

struct GroupOrder {
    // GroupSlots(level, slot, page): page 1 subject id, page 0 group number as text.
    std::vector<std::string> slotTexts;
    int levelHi = -1, slotHi = -1;
    I16 SubjectsPerGroup = 0;
    I16 SeparatingVariable = 0;
    I16 SlotsPerLevel = 0;
    void ResizeSlots(int levels, int slotsPerLevel) {
        levelHi = levels;
        slotHi = slotsPerLevel;
        slotTexts.assign(static_cast<size_t>(levels + 1) * static_cast<size_t>(slotsPerLevel + 1) * 2, std::string());
    }
    std::string& GroupSlots(int level, int slot, int page) {
        assert(level >= 0 && level <= levelHi && slot >= 0 && slot <= slotHi && (page == 0 || page == 1));
        return slotTexts[(static_cast<size_t>(level) * static_cast<size_t>(slotHi + 1) + static_cast<size_t>(slot)) * 2 +
                     static_cast<size_t>(page)];
    }
    const std::string& GroupSlots(int level, int slot, int page) const {
        return const_cast<GroupOrder*>(this)->GroupSlots(level, slot, page);
    }
};

// The order editor's scratch: the check of the serial order, the cut of the grid commands,
// Insert's shifted cells, and the building and shuffling of the group slots.
struct OrderEditState {
    Table1<I16> PositionRow;            // 0..PositionCount: row where position p was found
    Table1<std::string> CutBuffer;      // 1..CutCount: the cells of the last cut
    I16 PastePending = 0;               // 1 = cut cells wait to be pasted
    I16 CutCount = 0;
    I16 CutLevel = 0;                   // column 0 of the first row of the last cut
    Table1<float> ShiftValues;          // 0..PositionCount
    Table1<I16> LevelSizes;             // 0..L
    I16 GroupNumber = 0;
    I16 PoolSize = 0;
    Table1<std::string> ShufflePool;    // 0..SlotsPerLevel
    Table1<std::string> ShuffleResult;  // 0..PoolSize
    // The slot table as the last preparation built it from the loaded master: the subjects
    // of each level that Randomize Groups draws from.
    GroupOrder PreparedSlots;
};

// A master file read back as text cells. MasterTable(row, column) from 1: row 1 the
// header labels, rows 2..SubjectCount + 1 the data lines; each cell keeps its text
// unchanged (the blank after each comma included), the last cell takes the rest of the line.
struct LoadedMaster {
    TextTable MasterTable;  // rows 0..SubjectCount + 1, columns 0..ColumnCount
    // The sizes of the table as loaded (MasterBuild holds the counts handed to the loader).
    I16 SubjectCount = 0;
    I16 ColumnCount = 0;
};

// The means of Examine Means, re-sized at every calculation. A cell is one combination of
// levels l1..l10 (lk = 0..UseLevels(k)); the tables are flattened with variable 1 slowest.
// Level 0 collects the rows of every variable that is not ticked and, for a ticked
// variable, the rows without a level.
struct MeansTables {
    Fixed1<I16, 10> UseLevels;   // NumLevels(i) when variable i is ticked, else 0
    Fixed1<I16, 10> RowLevels;   // levels of the master row being added
    Fixed1<I16, 10> CellLevels;  // the combination being computed or shown
    int MeasureCount = 0;         // nD; measure d is master column NumVars + 1 + d
    // Exact sums: (cell, d) at cell * (MeasureCount + 1) + d, in units of 10^-SumScale[d].
    std::vector<Int128> CellSums;
    std::vector<int> SumScale;     // d = 0..MeasureCount
    std::vector<I16> CellCounts;   // rows of the master in each cell
    // The means in thousandths, cut toward minus infinity; (cell, d) as CellSums.
    std::vector<Int128> CellMeans;
    // A measure whose sums outgrow 128 bits keeps its sums (at SumScale[d]) and means here
    // instead, one per cell; WideSums[d] is empty for every other measure.
    std::vector<std::vector<ExactInteger>> WideSums;   // d = 0..MeasureCount
    std::vector<std::vector<ExactInteger>> WideMeans;  // as WideSums

    // The rows shown, 1..ShownRows: the cell each shows and whether any master row is in it.
    int ShownRows = 0;
    std::vector<int64_t> ShownCell;     // index 0 unused
    std::vector<uint8_t> ShownFilled;   // index 0 unused
    Table2<std::string> ShownLabels;    // rows 0..ShownRows, columns 0..NumVars: the texts of grdIV

    // Number of cells: the product of UseLevels(k) + 1.
    int64_t Cells() const {
        int64_t n = 1;
        for (int k = 1; k <= 10; ++k) n *= UseLevels(k) + 1;
        return n;
    }
    int64_t Cell(const Fixed1<I16, 10>& levels) const {
        int64_t index = 0;
        for (int k = 1; k <= 10; ++k) {
            assert(levels(k) >= 0 && levels(k) <= UseLevels(k));
            index = index * (UseLevels(k) + 1) + levels(k);
        }
        return index;
    }
    size_t At(int64_t cell, int d) const {
        return static_cast<size_t>(cell) * static_cast<size_t>(MeasureCount + 1) + static_cast<size_t>(d);
    }
};

}  // namespace velk
