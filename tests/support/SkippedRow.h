#pragma once
#include <iostream>
#include <string>

namespace velk::test {

// A row of a table test that cannot run here (root's privileges, the system's ACLs), named with
// its reason. The test goes on with its other rows and passes or fails on them: the words are
// not those GoogleTest writes for a skipped test, so ctest never takes a test that ran for skipped.
// tools/skips.sh lists each such row with its reason.
inline void SkipRow(const std::string& row, const std::string& why) {
    std::cout << "[ ROW SKIPPED ] " << row << ": " << why << std::endl;
}

}  // namespace velk::test
