#pragma once
// Masters written by hand for the tests, loaded as Examine Means loads them.
#include <string>

#include "means/MasterLoader.h"
#include "model/Records.h"
#include "support/TempFolder.h"

namespace velk::testing {

using velk::test::TempFolder;

// Counts and loads a master as Examine Means does: the file read once.
inline LoadedMaster LoadMasterFile(const std::string& path) {
    std::string text = ReadMasterFile(path);
    I16 rows = CountMasterRows(text, path), columns = CountMasterColumns(text, path);
    LoadedMaster m;
    LoadTheBigOne(std::move(text), path, rows, columns, m);
    return m;
}

inline LoadedMaster LoadMasterText(const std::string& content) {
    TempFolder folder;
    return LoadMasterFile(folder.Write("T Master.txt", content));
}

}  // namespace velk::testing
