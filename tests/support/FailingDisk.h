#pragma once
// Disks that fail on purpose: a file-size limit that makes a write fail part way, a small
// file system that fills up, a folder that cannot be written to. Each undoes itself.
//
//   FileSizeLimit limit(100);              // writes past byte 100 of any file fail (EFBIG)
//   SmallDisk disk(64 * 1024);             // a 64 KiB file system (root only; else !Ready())
//   if (!disk.Ready()) GTEST_SKIP() << disk.Why();
//   ReadOnlyFolder lock(folder);           // nothing can be created or replaced in folder
//   if (!lock.Ready()) GTEST_SKIP() << lock.Why();
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace velk::test {

// A write that would take a file beyond the limit fails with EFBIG (the signal that would
// otherwise end the process is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

inline std::string FreshFolderName(const char* what) {
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            (std::string("velk-") + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
        .string();
}

// A tmpfs of the given size at a fresh folder. Needs the right to mount (root); Ready() is
// false otherwise, and tests skip.
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) : path_(FreshFolderName("small-disk")) {
        std::filesystem::create_directories(path_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ready() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Fills the disk to its last byte with a file of its own.
    void Fill() const {
        std::FILE* f = std::fopen((*this / ".filler").c_str(), "wb");
        if (!f) return;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        std::setvbuf(f, nullptr, _IONBF, 0);
        while (std::fwrite(block, 1, 1, f) == 1) {
        }
        std::fclose(f);
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// Nothing can be created, replaced or removed in the folder while this lives: as root (whom
// file modes do not stop) a read-only bind mount of the folder over itself, otherwise its
// write permission taken away. Root that may not mount (in a container, say) gets neither:
// Ready() is then false, and tests skip with Why().
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : path_(path) {
        if (::geteuid() == 0) {
            if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                why_ = std::string("root passes a folder's permissions and cannot mount it read-only here: ") +
                       std::strerror(errno);
                return;
            }
            mounted_ = true;
            if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                why_ = std::string("root passes a folder's permissions and cannot make a mount read-only here: ") +
                       std::strerror(errno);
        } else {
            struct stat st {};
            ::stat(path_.c_str(), &st);
            mode_ = st.st_mode & 07777;
            ::chmod(path_.c_str(), 0555);
        }
    }
    bool Ready() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    ~ReadOnlyFolder() {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        else if (mode_)
            ::chmod(path_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string path_;
    bool mounted_ = false;
    mode_t mode_ = 0;
    std::string why_;
};

// The names directly in a folder, sorted: what a listing or a file dialog would see.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velk::test
