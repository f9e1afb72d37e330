#pragma once
// What the file system of the temporary folder refuses. A container's /tmp is often mounted
// nodev (a device made there cannot be opened) and a hardened system's noexec (no program there
// can be started): a row that needs either there is left out with the reason these give.
#include <filesystem>
#include <string>

#include <sys/statvfs.h>

namespace velk::test {

// "the temporary folder is mounted NAME" when its file system carries the option; "" when it
// does not, or cannot be asked.
inline std::string TempFolderMounted(unsigned long option, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    struct statvfs fs {};
    if (ec || ::statvfs(temp.c_str(), &fs) != 0 || (fs.f_flag & option) == 0) return "";
    return "the temporary folder is mounted " + name;
}

// Why a device made in a temporary folder cannot be opened, or "" when it can.
inline std::string WhyNoDevicesInTemp() { return TempFolderMounted(ST_NODEV, "nodev"); }

// Why a program put in a temporary folder cannot be started, or "" when it can.
inline std::string WhyNoProgramsInTemp() { return TempFolderMounted(ST_NOEXEC, "noexec"); }

}  // namespace velk::test
