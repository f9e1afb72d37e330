#include "common/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "common/FileError.h"

namespace fs = std::filesystem;

namespace velk {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

static std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        int err = errno;
        if (!FolderExists(ParentOf(path)) || !fs::exists(path)) throw FileError::PathNotFound(path);
        throw FileError(0, "Cannot read " + path + ": " + std::strerror(err));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
    // The size is only a hint: one byte more lets the first read see the end, and a file
    // that grows meanwhile is read on to its end.
    std::error_code ec;
    std::uintmax_t hint = fs::file_size(path, ec);
    size_t want = !ec && hint < (std::uintmax_t(1) << 40) ? static_cast<size_t>(hint) + 1 : size_t(1) << 16;
    std::string content;
    size_t got = 0;
    for (;;) {
        content.resize(got + want);
        size_t n = std::fread(content.data() + got, 1, want, f);
        got += n;
        if (n < want) break;
        want = std::max(got, size_t(1) << 16);
    }
    if (std::ferror(f)) throw FileError(0, "Cannot read " + path);
    content.resize(got);
    return content;
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    std::string parent = ParentOf(path);
    if (!parent.empty() && !FolderExists(parent)) throw FileError::PathNotFound(path);
    std::string temp = path + ".tmp~";
    {
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f) throw FileError(0, "Cannot write " + path + ": " + std::strerror(errno));
        size_t written = std::fwrite(content.data(), 1, content.size(), f);
        bool ok = written == content.size() && std::fflush(f) == 0;
        ok = (std::fclose(f) == 0) && ok;
        if (!ok) {
            std::remove(temp.c_str());
            throw FileError(0, "Cannot write " + path);
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw FileError(0, "Cannot write " + path + ": " + ec.message());
    }
}

std::vector<std::string> ListByPrefix(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        std::string name = it->path().filename().string();
        if (name.size() < prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MakeFolder(const std::string& path) {
    if (FolderExists(path)) return;
    std::error_code ec;
    if (!FolderExists(ParentOf(path))) throw FileError::PathNotFound(path);
    fs::create_directory(path, ec);
    if (ec) throw FileError(0, "Cannot create folder " + path + ": " + ec.message());
}

void MakeDirectories(const std::string& path) {
    // Prefixes: the root, then each folder in turn, the whole path last.
    fs::path p(path);
    std::vector<fs::path> prefixes;
    fs::path acc;
    for (const auto& part : p) {
        if (part.empty()) continue;
        acc /= part;
        if (prefixes.empty() || acc != prefixes.back()) prefixes.push_back(acc);
    }
    if (prefixes.size() > 15) throw FileError(0, "Path has too many folders: " + path);
    int deepest = -1;
    for (int i = static_cast<int>(prefixes.size()) - 1; i >= 0; --i) {
        if (FolderExists(prefixes[i].string())) { deepest = i; break; }
    }
    int first = deepest < 0 ? 1 : deepest + 1;  // the root is never created
    for (size_t i = first; i < prefixes.size(); ++i) {
        std::error_code ec;
        fs::create_directory(prefixes[i], ec);
        if (ec || !FolderExists(prefixes[i].string()))
            throw FileError(kErrPathNotFound, "Path not found: " + prefixes[i].string());
    }
}

void DeleteFile(const std::string& path) {
    std::error_code ec;
    if (!fs::remove(path, ec)) {
        if (ec) throw FileError(0, "Cannot delete " + path + ": " + ec.message());
        throw FileError(kErrPathNotFound, "File not found: " + path);
    }
}

bool IsSafeFileNamePart(const std::string& text) {
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

namespace {

bool SyncFile(std::FILE* f) { return std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0; }

// A rename is durable only once its folder is on disk too.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string TempNameBeside(const std::string& target) {
    static thread_local std::mt19937 random{std::random_device{}()};
    const fs::path p(target);
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    return (p.parent_path() / ("." + p.filename().string() + "." + tag + ".tmp")).string();
}

}  // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
    const std::string parent = ParentOf(target_);
    if (!parent.empty() && !FolderExists(parent)) throw FileError::PathNotFound(target_);
    for (int attempt = 0; attempt < 100 && !f_; ++attempt) {
        temp_ = TempNameBeside(target_);
        f_ = std::fopen(temp_.c_str(), "wbx");
        if (!f_ && errno != EEXIST) break;
    }
    if (!f_) throw FileError(0, "Cannot write " + target_ + ": " + std::strerror(errno));
}

StagedFile::~StagedFile() {
    if (f_) std::fclose(f_);
    if (!committed_) std::remove(temp_.c_str());
}

void StagedFile::WriteLine(std::string_view text) {
    if (committed_) throw FileError(0, "File already written: " + target_);
    const int err = [&] {
        if (!f_ && !(f_ = std::fopen(temp_.c_str(), "ab"))) return errno;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), f_) == text.size() && std::fwrite("\r\n", 1, 2, f_) == 2 &&
            std::fflush(f_) == 0)
            return 0;
        return errno ? errno : EIO;
    }();
    if (err == 0) {
        written_ += text.size() + 2;
        return;
    }
    // Take back what reached the file of this line, so that a retry writes it once.
    if (f_) std::fclose(f_);
    f_ = nullptr;
    std::error_code ec;
    fs::resize_file(temp_, written_, ec);
    if (!ec) f_ = std::fopen(temp_.c_str(), "ab");
    throw FileError(0, "Cannot write " + target_ + ": " + std::strerror(err));
}

void StagedFile::Commit() {
    if (committed_) return;
    if (!f_) throw FileError(0, "Cannot write " + target_);
    if (!SyncFile(f_)) throw FileError(0, "Cannot write " + target_ + ": " + std::strerror(errno));
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) throw FileError(0, "Cannot write " + target_ + ": " + ec.message());
    committed_ = true;
    std::fclose(f_);
    f_ = nullptr;
    SyncFolder(ParentOf(target_));
}

}  // namespace velk
