/*
 * Prepares and fills the serial position tables and writes the serial position master.
 * PrepSerialTables sizes the tables and sets PositionCount; a position list from
 * ReadSerialOrderFile is checked by CheckSerialPositions before SetItemOrder stores it under the
 * items SerialOrderItems lists. SerialMasterText refuses tables not prepared for the project's
 * counts, and SerialCalc builds that text before writing, so a refusal writes nothing.
 */
#include "masters/SerialMaster.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "common/FileError.h"
#include "common/Folders.h"
#include "common/MasterNumbers.h"
#include "common/Numbers.h"
#include "common/ReplacementFile.h"
#include "masters/OrderFiles.h"

namespace velk {

// With FalseMem nonzero, one item per category leaves the count; when CatYes and FalseMem are both
// 1, every multiple of ItemsPerCat is also skipped. With 8 items, 2 categories and 4 per category,
// P is 6 and the items are 1, 2, 3, 5, 6, 7.
std::vector<I16> SerialOrderItems(const ProjectParams& p) {
    const int P = p.FalseMem != 0 ? p.NumItems - p.NumCat : p.NumItems;
    std::vector<I16> items;
    if (P <= 0) return items;
    items.reserve(static_cast<size_t>(P));
    const bool skipLures = p.CatYes == 1 && p.FalseMem == 1 && p.ItemsPerCat > 0;
    int x = 1;
    for (int r = 1; r <= P; ++r) {
        if (skipLures && x % p.ItemsPerCat == 0) ++x;
        items.push_back(static_cast<I16>(x));
        ++x;
    }
    return items;
}

void PrepSerialTables(const ProjectParams& p, SerialOrder& so) {
    // Negative counts are held at 0, so the tables are sized empty rather than refused.
    const int T = p.NumTests < 0 ? 0 : p.NumTests;
    int P = p.FalseMem != 0 ? p.NumItems - p.NumCat : p.NumItems;
    if (P < 0) P = 0;
    so.ItemOrder.Resize(p.NumItems < 0 ? 0 : p.NumItems);
    so.PositionCount = static_cast<I16>(P);
    so.SerialPositionSums.Resize(T, P);
    so.SerialPositionSmooth.Resize(T, P);
}

std::string CheckSerialPositions(const std::vector<int>& positions, int P) {
    if (static_cast<int>(positions.size()) != P)
        return "The serial order has " + std::to_string(positions.size()) + " positions; the project has " +
               std::to_string(P) + ".";
    // rowOf keeps the first row of each position so a duplicate names both rows: with P 3, {1, 3,
    // 1} is refused naming rows 1 and 3, and {2, 0, 1} as a blank in row 2.
    std::vector<int> rowOf(static_cast<size_t>(P) + 1, 0);
    for (int r = 1; r <= P; ++r) {
        const int v = positions[static_cast<size_t>(r - 1)];
        if (v == 0) return "A blank space was detected. All items must have a serial position. (row " +
                           std::to_string(r) + ")";
        if (v < 0 || v > P)
            return "Valid serial position orders are between 1 and " + std::to_string(P) + ". (row " +
                   std::to_string(r) + " holds " + std::to_string(v) + ")";
        if (rowOf[static_cast<size_t>(v)] != 0)
            return "There were duplicate entries found: position " + std::to_string(v) + " stands in rows " +
                   std::to_string(rowOf[static_cast<size_t>(v)]) + " and " + std::to_string(r) + ".";
        rowOf[static_cast<size_t>(v)] = r;
    }
    return "";
}

void SetItemOrder(const ProjectParams& p, SerialOrder& so, const std::vector<int>& positions) {
    std::string fault = CheckSerialPositions(positions, so.PositionCount);
    if (!fault.empty()) throw FileError(0, fault);
    std::vector<I16> items = SerialOrderItems(p);
    so.ItemOrder.Resize(p.NumItems);
    // Row r's position goes to item items[r]; in the example above, row 4's position is stored for
    // item 5.
    for (size_t r = 0; r < items.size() && r < positions.size(); ++r)
        if (so.ItemOrder.InRange(items[r])) so.ItemOrder(items[r]) = static_cast<I16>(positions[r]);
}

std::vector<int> ReadSerialOrderFile(const std::string& path, int positionCount) {
    const std::vector<std::string> values = ReadOrderValues(path);
    const std::string name = std::filesystem::path(path).filename().string();
    std::vector<int> positions;
    positions.reserve(static_cast<size_t>(positionCount > 0 ? positionCount : 0));
    for (int r = 1; r <= positionCount; ++r) {
        if (r > static_cast<int>(values.size()))
            throw FileError::BadFormat(name, "it ends after " + std::to_string(values.size()) + " of " +
                                                 std::to_string(positionCount) + " positions");
        const std::string& v = values[static_cast<size_t>(r - 1)];
        // An empty value is kept as 0 so that CheckSerialPositions reports it as a blank; values
        // past positionCount are ignored.
        if (v.empty()) {
            positions.push_back(0);
            continue;
        }
        if (!IsWholeNumberText(v))
            throw FileError::BadFormat(name, "row " + std::to_string(r) + " holds " + QuoteField(v) +
                                                 ", which is not a number");
        const double x = LeadingNumber(v);
        // Only the 16-bit range is checked here so that ToInt16 can hold the number; a value above
        // the position count passes and is refused later by CheckSerialPositions.
        if (!std::isfinite(x) || std::nearbyint(x) < -32768.0 || std::nearbyint(x) > 32767.0)
            throw FileError::BadFormat(name, "row " + std::to_string(r) + " holds " + ShownValue(v) +
                                                 ", which is out of range");
        positions.push_back(ToInt16(x));
    }
    return positions;
}

std::string SerialMasterText(int T, SerialOrder& so, int subjectCount) {
    const int P = so.PositionCount;
    if (T > so.SerialPositionSums.Hi1() || P > so.SerialPositionSums.Hi2() || T > so.SerialPositionSmooth.Hi1() ||
        P > so.SerialPositionSmooth.Hi2())
        throw FileError(0, "The serial order has not been prepared for this project.");
    // Means and smoothed means are quotients of whole recall counts: sum / subjects and
    // (three sums) / (3 x subjects), each cut from its exact value.
    std::vector<int64_t> sum(static_cast<size_t>(P) + 2, 0);
    std::string header = "Type", actual = "Actual", smooth = "Smooth";
    for (int t = 1; t <= T; ++t) {
        // Each sum is rounded to a whole count; sum has P + 2 entries, and p + 1 is read only for
        // inner positions.
        for (int p = 1; p <= P; ++p) sum[static_cast<size_t>(p)] = std::llround(so.SerialPositionSums(t, p));
        for (int p = 1; p <= P; ++p) {
            float mean = 0, cutSmooth = 0;
            if (subjectCount >= 1) {
                const int64_t s = sum[static_cast<size_t>(p)];
                mean = CutQuotient(s, subjectCount, 3);
                // The first and last positions take their plain mean, while an inner one averages
                // with both neighbours: sums 4, 6, 11 over 5 subjects give position 2 a mean of
                // 1.2 and a smoothed 21 / 15 = 1.4. With no subjects both stay 0.
                cutSmooth = (p == 1 || p == P) ? mean
                                               : CutQuotient(sum[static_cast<size_t>(p - 1)] + s +
                                                                 sum[static_cast<size_t>(p + 1)],
                                                             3 * static_cast<int64_t>(subjectCount), 3);
            }
            // The smoothed value is stored back into the table as well as written into the text.
            so.SerialPositionSmooth(t, p) = cutSmooth;
            header += ", SP(Test " + std::to_string(t) + " Pos " + std::to_string(p) + ")";
            actual += ", ";
            AppendMasterSingle(actual, mean, false);
            smooth += ", ";
            AppendMasterSingle(smooth, cutSmooth, false);
        }
    }
    return header + "\r\n" + actual + "\r\n" + smooth + "\r\n";
}

std::string SerialMasterPath(const ProjectParams& p, const std::string& masterPath) {
    // The master goes into the folder of masterPath, whatever that file's own name is.
    std::string folder = std::filesystem::path(masterPath).parent_path().string();
    return JoinPath(folder, p.Abbr + " Serial Position Master.txt");
}

std::string SerialCalc(const ProjectParams& p, SerialOrder& so, int subjectCount, const std::string& masterPath) {
    std::string text = SerialMasterText(p.NumTests, so, subjectCount);
    std::string path = SerialMasterPath(p, masterPath);
    WriteWholeFile(path, text);
    return path;
}

}  // namespace velk
