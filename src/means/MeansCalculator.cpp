#include "means/MeansCalculator.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "common/FileError.h"
#include "common/Numbers.h"
#include "common/Parallel.h"
#include "means/CellNumber.h"

namespace velk {

namespace {

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// The level of a ticked variable in one master row: level 0 when the cell has no leading
// number (a combined master's "XXXXXXX"), else a level of the variable.
I16 RowLevel(const LoadedMaster& m, int r, int i, const VariableTable& vars) {
    std::string_view cell = m.MasterTable.View(r, i + 1);
    std::optional<double> value = ParseLeadingNumber(cell);
    if (!value) return 0;
    int n = vars.NumLevels(i);
    if (std::isfinite(*value) && *value > -32768.5 && *value < 32767.5) {
        I16 level = ToInt16(*value);
        if (level >= 0 && level <= n) return level;
    }
    throw FileError(0, "Line " + std::to_string(r) + " of this master (" + ShownText(Trimmed(m.MasterTable.View(r, 1))) +
                           ") gives the level " + QuoteField(Trimmed(cell)) + " for the variable " +
                           ShownText(vars.VarName(i)) + ", which has " + std::to_string(n) +
                           " levels.  The means cannot be calculated while this variable is ticked.");
}

// Sums may grow to this and no further, so that a sum times 1000 still fits in 128 bits.
const Int128 kSumBound = PowerOfTen(35);

Int128 Magnitude(Int128 v) { return v < 0 ? -v : v; }

// Adds a cell read by MasterCellDecimal to the sum of its measure, first raising the
// measure's scale (and every sum of that measure, one per cell of levels, `stride` apart)
// when the cell has more decimals. False when the cell cannot be summed exactly.
bool AddExactly(const CellDecimal& c, Int128* column, size_t stride, int64_t cells, int& scale, Int128& sum) {
    if (!c.exact) return false;
    if (c.digits == 0) return true;
    if (c.fraction > scale) {
        // Every sum is checked before any is raised: a rescale that stopped half way would
        // leave the measure's sums at two scales, and the wide path would raise some twice.
        const Int128 factor = PowerOfTen(c.fraction - scale);
        for (int64_t k = 0; k < cells; ++k)
            if (Magnitude(column[static_cast<size_t>(k) * stride]) > kSumBound / factor) return false;
        for (int64_t k = 0; k < cells; ++k) column[static_cast<size_t>(k) * stride] *= factor;
        scale = c.fraction;
    }
    // Both terms stay within the bound (the sum within a little more), so neither the
    // product nor the sum can leave 128 bits.
    const int shift = scale - c.fraction;
    if (shift > 35) return false;
    const Int128 factor = PowerOfTen(shift);
    if (Magnitude(c.digits) > kSumBound / factor) return false;
    const Int128 next = sum + c.digits * factor;
    if (Magnitude(next) > kSumBound) return false;
    sum = next;
    return true;
}

// Moves measure d's sums, one per cell of levels (stride apart), into exact integers of any
// size, once a cell of it cannot be added within 128 bits.
void WidenMeasure(Int128* column, size_t stride, int64_t cells, std::vector<ExactInteger>& wide) {
    wide.resize(static_cast<size_t>(cells));
    for (int64_t k = 0; k < cells; ++k) {
        Int128& s = column[static_cast<size_t>(k) * stride];
        wide[static_cast<size_t>(k)] = ExactInteger(s);
        s = 0;
    }
}

// Adds a cell read by MasterCellWide to the sum of a widened measure, first raising the
// measure's scale (and every sum of it) when the cell has more decimals.
void AddWide(ExactInteger digits, int fraction, std::vector<ExactInteger>& wide, int& scale, ExactInteger& sum) {
    if (digits.IsZero()) return;
    if (fraction > scale) {
        for (ExactInteger& s : wide) s.MultiplyByPowerOfTen(fraction - scale);
        scale = fraction;
    }
    digits.MultiplyByPowerOfTen(scale - fraction);
    sum += digits;
}

// The mean of a sum in units of 10^-scale over count rows, cut down to thousandths.
Int128 CutMean(Int128 sum, int scale, int count) {
    return scale >= 3 ? FloorDivide(sum, count * PowerOfTen(scale - 3)) : FloorDivide(sum * PowerOfTen(3 - scale), count);
}

// The same for a widened measure: floor(floor(x / a) / b) is floor(x / (a b)) for a, b > 0.
ExactInteger CutMean(ExactInteger sum, int scale, int count) {
    if (scale >= 3)
        sum.FloorDivideByPowerOfTen(scale - 3);
    else
        sum.MultiplyByPowerOfTen(3 - scale);
    sum.FloorDivide(static_cast<uint32_t>(count));
    return sum;
}

}  // namespace

void CalculateMeans(const LoadedMaster& m, const ProjectParams& p, const VariableTable& vars,
                    const WhichBoxes& ticked, MeansTables& out) {
    const TextTable& table = m.MasterTable;
    int rows = m.SubjectCount;
    int numVars = p.NumVars;
    if (rows < 0 || table.Hi1() != rows + 1 || table.Hi2() != m.ColumnCount)
        throw FileError(0, "No master is loaded.");
    if (numVars < 0 || numVars > 10) throw FileError(0, "The open project has no valid number of variables.");
    int nD = m.ColumnCount - numVars - 1;
    if (nD < 0)
        throw FileError(0, "This master has " + std::to_string(m.ColumnCount) + " columns, too few for the " +
                               std::to_string(numVars) + " variables of the open project.");

    MeansTables t;
    bool anyTicked = false;
    int64_t shown = 1;
    for (int i = 1; i <= 10; ++i) {
        bool use = i <= numVars && ticked[static_cast<size_t>(i)];
        I16 levels = use ? std::max<I16>(vars.NumLevels(i), 0) : I16(0);
        t.UseLevels(i) = levels;
        if (use) {
            anyTicked = true;
            shown *= levels;
        }
    }
    int64_t cells = t.Cells();
    if (cells * (nD + 1) > kMaxMeansCells || shown * (numVars + 1 + nD) > kMaxMeansCells)
        throw FileError(0, "These means would need a table of " + std::to_string(cells * (nD + 1)) +
                               " cells, more than the " + std::to_string(kMaxMeansCells) +
                               " that can be held.  Please tick fewer variables.");

    t.MeasureCount = nD;
    t.CellSums.assign(static_cast<size_t>(cells * (nD + 1)), 0);
    t.SumScale.assign(static_cast<size_t>(nD + 1), 0);
    t.CellCounts.assign(static_cast<size_t>(cells), 0);
    t.CellMeans.assign(static_cast<size_t>(cells * (nD + 1)), 0);
    t.WideSums.assign(static_cast<size_t>(nD + 1), {});
    t.WideMeans.assign(static_cast<size_t>(nD + 1), {});

    // The cell of every row first (a level that is not one fails here, at its row), then
    // the sums: each measure's in row order, so the result does not depend on how the
    // measures are shared out among processors.
    std::vector<int64_t> rowCell(static_cast<size_t>(rows + 2), 0);
    for (int r = 2; r <= rows + 1; ++r) {
        for (int i = 1; i <= 10; ++i)
            t.RowLevels(i) = (i <= numVars && ticked[static_cast<size_t>(i)]) ? RowLevel(m, r, i, vars) : I16(0);
        int64_t cell = t.Cell(t.RowLevels);
        rowCell[static_cast<size_t>(r)] = cell;
        ++t.CellCounts[static_cast<size_t>(cell)];
    }
    // Every cell is summed exactly, as a whole number of units of its measure's scale: within
    // 128 bits while the measure's sums fit, as exact integers of any size once they do not.
    // A cell beyond what the means take is refused; of several, the first in the file is
    // named, however the measures were shared out.
    const int column = numVars + 1;  // measure d is master column column + d
    std::mutex badLock;
    int badLine = 0, badColumn = 0;
    RunInParts(static_cast<size_t>(nD), PartsFor(static_cast<size_t>(rows) * static_cast<size_t>(nD), 100'000),
               [&](size_t first, size_t end) {
                   const int d0 = static_cast<int>(first) + 1, d1 = static_cast<int>(end);
                   const char* textEnd = table.Buffer().data() + table.Buffer().size();
                   const size_t stride = static_cast<size_t>(nD) + 1;
                   int* scale = t.SumScale.data();
                   for (int r = 2; r <= rows + 1; ++r) {
                       const int64_t rc = rowCell[static_cast<size_t>(r)];
                       Int128* sums = t.CellSums.data() + t.At(rc, 0);
                       const TextTable::RowView row = table.Row(r);
                       for (int d = d0; d <= d1; ++d) {
                           std::vector<ExactInteger>& wide = t.WideSums[static_cast<size_t>(d)];
                           if (wide.empty()) {
                               int64_t digits;
                               int fraction;
                               // At most 9 digits at a scale of at most 18: below 10^27 a cell,
                               // so no sum of 32767 rows comes near the bound.
                               if (MasterCellSmall(row[column + d], textEnd, digits, fraction) &&
                                   fraction <= scale[d] && scale[d] <= 18) {
                                   sums[d] += static_cast<Int128>(digits) * cellnumber::kPow10[scale[d] - fraction];
                                   continue;
                               }
                               if (AddExactly(MasterCellDecimal(row[column + d]), t.CellSums.data() + d, stride, cells,
                                              scale[d], sums[d]))
                                   continue;
                           }
                           ExactInteger digits;
                           int fraction;
                           if (MasterCellWide(row[column + d], digits, fraction)) {
                               if (wide.empty()) WidenMeasure(t.CellSums.data() + d, stride, cells, wide);
                               AddWide(std::move(digits), fraction, wide, scale[d], wide[static_cast<size_t>(rc)]);
                               continue;
                           }
                           std::lock_guard<std::mutex> hold(badLock);
                           if (badLine == 0 || r < badLine || (r == badLine && column + d < badColumn)) {
                               badLine = r;
                               badColumn = column + d;
                           }
                           return;
                       }
                   }
               });
    if (badLine != 0)
        throw FileError(0, "Line " + std::to_string(badLine) + ", column " + std::to_string(badColumn) +
                               " of this master (" + ShownText(Trimmed(table.View(1, badColumn))) + ") holds " +
                               QuoteField(Trimmed(table.View(badLine, badColumn))) +
                               ", a number beyond what the means take (more than " + std::to_string(kMaxWideDigits) +
                               " significant digits, 10^" + std::to_string(kMaxWidePower + 1) +
                               " or more, or a digit below 10^-" + std::to_string(kMaxWideFraction) +
                               ").  The means cannot be calculated.");

    for (int64_t cell = 0; cell < cells; ++cell) {
        int count = t.CellCounts[static_cast<size_t>(cell)];
        if (count <= 0) continue;
        for (int d = 1; d <= nD; ++d) {
            const int scale = t.SumScale[static_cast<size_t>(d)];
            const std::vector<ExactInteger>& wide = t.WideSums[static_cast<size_t>(d)];
            if (wide.empty()) {
                t.CellMeans[t.At(cell, d)] = CutMean(t.CellSums[t.At(cell, d)], scale, count);
            } else {
                std::vector<ExactInteger>& means = t.WideMeans[static_cast<size_t>(d)];
                means.resize(wide.size());
                means[static_cast<size_t>(cell)] = CutMean(wide[static_cast<size_t>(cell)], scale, count);
            }
        }
    }

    // Shown rows in the order of the nested loops, variable 1 outermost: that is the order
    // of the cells' indexes. Level-0 cells of ticked variables are passed over.
    t.ShownRows = static_cast<int>(shown);
    t.ShownCell.assign(static_cast<size_t>(shown + 1), 0);
    t.ShownFilled.assign(static_cast<size_t>(shown + 1), 0);
    int row = 0;
    t.CellLevels.Clear();
    for (int64_t cell = 0; cell < cells; ++cell) {
        bool show = true;
        if (anyTicked)
            for (int i = 1; i <= 10 && show; ++i)
                if (t.UseLevels(i) > 0 && t.CellLevels(i) < 1) show = false;
        if (show && row < t.ShownRows) {
            ++row;
            t.ShownCell[static_cast<size_t>(row)] = cell;
            t.ShownFilled[static_cast<size_t>(row)] = t.CellCounts[static_cast<size_t>(cell)] > 0;
        }
        for (int i = 10; i >= 1; --i) {  // next combination, variable 10 fastest
            if (t.CellLevels(i) < t.UseLevels(i)) {
                ++t.CellLevels(i);
                break;
            }
            t.CellLevels(i) = 0;
        }
    }

    // Labels: each ticked variable in turn splits every block of the one before it.
    t.ShownLabels.Resize(t.ShownRows, numVars);
    for (int r = 1; r <= t.ShownRows; ++r) {
        t.ShownLabels(r, 0) = "All";
        for (int i = 1; i <= numVars; ++i)
            if (t.UseLevels(i) == 0 || !ticked[static_cast<size_t>(i)]) t.ShownLabels(r, i) = "XXXXXXX";
    }
    int64_t blocks = 1;
    for (int i = 1; i <= numVars && t.ShownRows > 0; ++i) {
        if (!ticked[static_cast<size_t>(i)]) continue;
        int levels = t.UseLevels(i);
        int64_t run = t.ShownRows / (blocks * levels);
        int r = 1;
        for (int64_t b = 0; b < blocks; ++b)
            for (int l = 1; l <= levels; ++l)
                for (int64_t k = 0; k < run; ++k) t.ShownLabels(r++, i) = vars.LevelName(i, l);
        blocks *= levels;
    }
    out = std::move(t);
}

void ClearSumsAndCounts(MeansTables& t) {
    std::fill(t.CellSums.begin(), t.CellSums.end(), Int128(0));
    std::fill(t.CellCounts.begin(), t.CellCounts.end(), I16(0));
    for (std::vector<ExactInteger>& wide : t.WideSums) std::fill(wide.begin(), wide.end(), ExactInteger());
}

std::string MeanText(Int128 thousandths) { return ScaledDecimalText(MagnitudeDigits(thousandths), thousandths < 0, 3); }

std::string MeanText(const ExactInteger& thousandths) {
    return ScaledDecimalText(thousandths.MagnitudeDigits(), thousandths.IsNegative(), 3);
}

std::string ShownMeanText(const MeansTables& t, int row, int d) {
    if (row < 1 || row > t.ShownRows || d < 1 || d > t.MeasureCount) return std::string();
    if (!t.ShownFilled[static_cast<size_t>(row)]) return "(None)";
    const int64_t cell = t.ShownCell[static_cast<size_t>(row)];
    const std::vector<ExactInteger>& wide = t.WideMeans[static_cast<size_t>(d)];
    if (!wide.empty()) return MeanText(wide[static_cast<size_t>(cell)]);
    return MeanText(t.CellMeans[t.At(cell, d)]);
}

std::vector<std::string> ShownMeansRow(const LoadedMaster& m, const MeansTables& t, int row) {
    std::vector<std::string> texts;
    if (row == 0) {
        for (int c = 1; c <= m.MasterTable.Hi2(); ++c) texts.emplace_back(m.MasterTable.View(1, c));
        return texts;
    }
    if (row < 1 || row > t.ShownRows) return texts;
    for (int c = 0; c <= t.ShownLabels.Hi2(); ++c) texts.push_back(t.ShownLabels(row, c));
    for (int d = 1; d <= t.MeasureCount; ++d) texts.push_back(ShownMeanText(t, row, d));
    return texts;
}

}  // namespace velk
