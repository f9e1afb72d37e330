#pragma once
#include <string>

namespace velk {

// Number texts of the master files. A count is its decimal digits; a single-precision
// value is its decimal value rounded to 7 significant digits, trailing zeros dropped,
// no decimal point for a whole value and no zero before the point below 1 (".5", "-.25").
std::string MasterCountText(long value);
std::string MasterSingleText(float value);

// The sign-position form of the individual and combined master rows: a blank before a
// value that is not negative (" 3", "-1").
std::string SignPosition(const std::string& plainText);

// Appending forms for the row writers; signPosition adds the blank of a non-negative value.
void AppendMasterCount(std::string& out, long value, bool signPosition);
void AppendMasterSingle(std::string& out, float value, bool signPosition);

}  // namespace velk
