#pragma once
// Masters written by hand for the tests, in a temporary folder of their own.
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "means/MasterLoader.h"
#include "model/Records.h"

namespace velk::testing {

class TempFolder {
public:
    TempFolder() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("velk-means-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::string& content) const {
        std::string p = File(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::filesystem::path path_;
};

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
