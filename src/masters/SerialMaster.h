#pragma once
#include <string>
#include <vector>

#include "model/Records.h"

namespace velk {

// The serial order: the study items shown row by row in ascending order (the critical
// lures of a categorized false-memory project skipped), one serial position per row.
std::vector<I16> SerialOrderItems(const ProjectParams& params);

// Prepares the serial order for a run: PositionCount (NumItems, less NumCat in a
// false-memory project), ItemOrder 0..NumItems all 0, the sums and smoothed means
// (0..NumTests, 0..PositionCount) all 0.
void PrepSerialTables(const ProjectParams& params, SerialOrder& serial);

// The first fault of a New Order column (positions by row): "" when every position
// 1..PositionCount stands exactly once.
std::string CheckSerialPositions(const std::vector<int>& positionsByRow, int positionCount);

// ItemOrder(item of row r) = position of row r, after the check above; throws FileError
// (description) when the positions are refused.
void SetItemOrder(const ProjectParams& params, SerialOrder& serial, const std::vector<int>& positionsByRow);

// The values of a serial order file (line r: the new position of row r), the first
// positionCount of them (an empty line reads 0). A short file is FileError 62; a value that
// is no number, or does not fit 16 bits, is 62 too.
std::vector<int> ReadSerialOrderFile(const std::string& path, int positionCount);

// The text of the serial-position master from the sums of the run; also sets
// SerialPositionSmooth to the cut smoothed means.
std::string SerialMasterText(int numTests, SerialOrder& serial, int subjectCount);

// Path of the serial-position master beside the master: its folder / Abbr & " Serial Position Master.txt".
std::string SerialMasterPath(const ProjectParams& params, const std::string& masterPath);

// Writes the serial-position master into the folder of masterPath (whole-file write) and
// returns its path. File errors are thrown.
std::string SerialCalc(const ProjectParams& params, SerialOrder& serial, int subjectCount,
                       const std::string& masterPath);

}  // namespace velk
