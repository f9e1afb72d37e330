#pragma once
#include <string>
#include <vector>

#include "model/Records.h"

namespace velk {

// The values of an order file, read as the comma-separated record reader reads them: a
// comma or a line end ends a value, so an empty line is one empty value (the line end
// after the last line ends no further value); blanks around a value and enclosing
// quotes are dropped. A byte order mark at the start is no content. lines, when given,
// gets the line (from 1) where each value begins. A damaged quoted value (ScanQuotedField)
// is FileError 62 naming the file, label, and the line.
std::vector<std::string> SplitOrderValues(const std::string& content, const std::string& label,
                                          std::vector<long>* lines = nullptr);
// The bytes of the order file at path: FileError 76 when a folder of it is missing; a folder,
// a pipe or a file larger than any order (kMaxOrderFileBytes) is refused (62) before it is read.
std::string ReadOrderFile(const std::string& path);
// The values of the file at path, as ReadOrderFile reads it.
std::vector<std::string> ReadOrderValues(const std::string& path);
// The text of one line (from 1) of an order file's content, without its line end.
std::string OrderFileLine(const std::string& content, long line);

// PrimaryPath / Abbr & " Serial Order.dat" and Abbr & " Combine Order.dat". A prefix that
// would leave the folder is FileError 62.
std::string SerialOrderFilePath(const ProjectParams& params);
std::string CombineOrderFilePath(const ProjectParams& params);

// The serial order file: one bare number per line, the value of each grid row in order.
std::string SerialOrderFileText(const std::vector<int>& valuesByRow);

// The combine order file: the group size with a blank before and after it, then the
// subject id of every slot, level 1 to levels and slot 1 to SlotsPerLevel within each
// (an empty line for an empty slot). The group numbers are not stored.
std::string CombineOrderFileText(const GroupOrder& groups, int levels);

}  // namespace velk
