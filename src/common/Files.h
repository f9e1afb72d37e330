#pragma once
#include <cstdio>
#include <string>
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

// Copies the folder tree `from` to `to` when `to` does not exist yet (nothing otherwise): the copy
// is made beside `to` under another name and renamed into place, so a broken-off copy is never
// taken for a whole one. The copies are writable by their owner. FileError on failure.
void CopyFolderOnce(const std::string& from, const std::string& to);

// Deletes a file; FileError when it cannot be deleted (missing included).
void DeleteFile(const std::string& path);

// True when text can stand as (part of) a file name inside a folder: not empty,
// no path separator, no NUL, not "." or "..".
bool IsSafeFileNamePart(const std::string& text);

// A file opened for appending lines; each line is flushed as it is written.
class AppendFile {
public:
    AppendFile(const std::string& path, bool truncate);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    // Writes text followed by CR LF.
    void WriteLine(const std::string& text);
    void Close();

private:
    std::FILE* f_ = nullptr;
    std::string path_;
};

}  // namespace velk
