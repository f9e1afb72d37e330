#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Joins a folder and a name: A & "\" & B.
std::string JoinPath(const std::string& folder, const std::string& name);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// Whole file as bytes; FileError 76 when the file or its folder is missing.
std::string ReadWholeFile(const std::string& path);

// Replaces the file whole: written to a temporary file in the same folder, then renamed
// over the target, so a crash never leaves half a file. 76 when the folder is missing.
void WriteWholeFile(const std::string& path, const std::string& content);

// Names of the files directly in folder that begin with prefix and end with suffix
// (the listing "prefix*suffix"), in byte order. An absent folder lists nothing.
std::vector<std::string> ListByPrefix(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix);

// Creates the folder and every missing folder above it; more than 15 components is a failure.
void MakeDirectories(const std::string& path);

// Creates one folder level (its parent must exist); nothing when it exists.
void MakeFolder(const std::string& path);

// Deletes a file; FileError when it cannot be deleted (missing included).
void DeleteFile(const std::string& path);

// True when text can stand as (part of) a file name inside a folder: not empty,
// no path separator, no NUL, not "." or "..".
bool IsSafeFileNamePart(const std::string& text);

// A file written anew line by line: the lines go to a temporary file in the target's folder
// (a hidden name ending in ".tmp", which no reader, listing or master run takes), and the
// target is replaced only by Commit, after the whole file is on disk. Until then the target
// stays byte for byte as it was; dropped without Commit, the temporary file is removed.
class StagedFile {
public:
    // Creates the temporary file; 76 when the target's folder is missing.
    explicit StagedFile(std::string target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Adds text and CR LF. A failed call leaves the file as it was before it, so the same
    // line can be written again.
    void WriteLine(std::string_view text);
    // Flushes the file to disk, renames it over the target and flushes the folder. A failed
    // commit leaves the target as it was and can be tried again.
    void Commit();
    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    std::string target_;
    std::string temp_;
    std::FILE* f_ = nullptr;
    std::uintmax_t written_ = 0;  // bytes known to be in the temporary file
    bool committed_ = false;
};

}  // namespace velk
