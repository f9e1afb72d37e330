#pragma once
// Things that stand where a file is read but are no file of its kind: a pipe with no writer
// (a blocking open waits for ever), a link to /dev/zero (endless), a folder, and a sparse file
// of 3 GB (a whole read takes minutes and gigabytes). Readers refuse each at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace velk::test {

constexpr off_t kThreeGigabytes = off_t(3) << 30;

enum class Hostile { Pipe, DeviceLink, Folder, Sparse };
constexpr Hostile kHostileKinds[] = {Hostile::Pipe, Hostile::DeviceLink, Hostile::Folder, Hostile::Sparse};

inline void Make(Hostile h, const std::string& path) {
    switch (h) {
        case Hostile::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; break;
        case Hostile::DeviceLink: std::filesystem::create_symlink("/dev/zero", path); break;
        case Hostile::Folder: std::filesystem::create_directory(path); break;
        case Hostile::Sparse: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0) << path;
            EXPECT_EQ(::ftruncate(fd, kThreeGigabytes), 0);
            ::close(fd);
            break;
        }
    }
}

// What the refusal says after the file's name, for a file of that kind and limit: ": this is
// a pipe, not a master", " is too large: it is 3221225472 bytes, and a master may be at most ...".
inline std::string Says(Hostile h, const std::string& kind, std::uintmax_t limit) {
    switch (h) {
        case Hostile::Pipe: return ": this is a pipe, not " + kind;
        case Hostile::DeviceLink: return ": this is a device, not " + kind;
        case Hostile::Folder: return ": this is a folder, not " + kind;
        case Hostile::Sparse: break;
    }
    return " is too large: it is " + std::to_string(kThreeGigabytes) + " bytes, and " + kind + " may be at most " +
           std::to_string(limit) + " bytes";
}

inline const char* Name(Hostile h) {
    switch (h) {
        case Hostile::Pipe: return "a pipe with no writer";
        case Hostile::DeviceLink: return "a link to /dev/zero";
        case Hostile::Folder: return "a folder";
        case Hostile::Sparse: return "a sparse 3 GB file";
    }
    return "";
}

}  // namespace velk::test
