#pragma once
// Masters written by hand for the tests, loaded as Examine Means loads them.
#include <string>

#include "means/MasterLoader.h"
#include "model/Records.h"
#include "support/TempFolder.h"

namespace velk::testing {

using velk::test::TempFolder;

// Counts and loads a master as Examine Means does.
inline LoadedMaster LoadMasterFile(const std::string& path) {
    LoadedMaster m;
    LoadTheBigOne(path, CountMasterRows(path), CountMasterColumns(path), m);
    return m;
}

inline LoadedMaster LoadMasterText(const std::string& content) {
    TempFolder folder;
    return LoadMasterFile(folder.Write("T Master.txt", content));
}

}  // namespace velk::testing
