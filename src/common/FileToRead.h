// The reading door: every file the program reads comes in through FileToRead, so one place
// decides what may be read. Kept apart from writing because its contract is the reader's: a
// non-blocking open, a plain file only, a size limit for each kind of file checked before the
// first byte and kept while reading; a refusal names the file and what it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

#include "common/FileError.h"

namespace velk {

// Sizes that no real file of each kind reaches (the largest a project can need, many times
// over); a larger file is refused before it is read. A project file is one line of counts,
// three paths and at most 10 variables of 10 level names; a subject or autosave file at most
// 15 tests x 1998 positions of four numbers (about 630 KB); a combine order one line per slot
// of at most 32767 subjects in up to 10 levels (a few MB at the very most). A master of a
// thousand subjects and a thousand measures is about 10 MB: a hundred times that is still
// far from the limit of masters. A journal names the files of one step; the help file is a
// few kilobytes, and so is the settings file (one section of one key).
inline constexpr std::uintmax_t kMaxProjectFileBytes = std::uintmax_t(1) << 20;
inline constexpr std::uintmax_t kMaxSubjectFileBytes = std::uintmax_t(16) << 20;
inline constexpr std::uintmax_t kMaxOrderFileBytes = std::uintmax_t(32) << 20;
inline constexpr std::uintmax_t kMaxMasterFileBytes = std::uintmax_t(1) << 30;
inline constexpr std::uintmax_t kMaxJournalBytes = std::uintmax_t(16) << 20;
inline constexpr std::uintmax_t kMaxHelpFileBytes = std::uintmax_t(16) << 20;
inline constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t(1) << 20;

// A file open for reading, opened the one way every reader of the program opens one: without
// blocking (a pipe with no writer must not hang the reader), then fstat: a folder, a pipe, a
// device or a socket is refused naming what it is (62), and a file above limit as too large,
// with the limit (FileError::TooLarge), before a byte is read, each naming the file by its
// label, else its path. Reads never go past limit: a file that grows beyond it while it is
// read is refused as too large too. kind names the kind of file
// in these messages ("a subject file"); opening names it in an open failure (OpenFailure).
class FileToRead {
public:
    struct Options {
        std::string label;               // the file's name in messages; its path when empty
        const char* opening = "The file";
        bool followLinks = true;         // false: a symbolic link is refused as one
    };
    FileToRead(const std::string& path, std::uintmax_t limit, const char* kind, const Options& options);
    FileToRead(const std::string& path, std::uintmax_t limit, const char* kind)
        : FileToRead(path, limit, kind, Options{}) {}
    // The same, but nothing when no file of that name is there (or, not following links, only
    // a link is): one that another copy removed meanwhile.
    static std::optional<FileToRead> OpenIfThere(const std::string& path, std::uintmax_t limit, const char* kind,
                                                 const Options& options);
    ~FileToRead();
    FileToRead(FileToRead&& other) noexcept;
    FileToRead(const FileToRead&) = delete;
    FileToRead& operator=(const FileToRead&) = delete;
    FileToRead& operator=(FileToRead&& other) noexcept;

    int Fd() const { return fd_; }
    // The size fstat gave when the file was opened.
    std::uintmax_t Size() const { return size_; }
    // Up to n bytes into `into`; fewer only at the end of the file, 0 there.
    size_t Read(char* into, size_t n);
    // The rest of the file into the front of buffer, which grows as needed and keeps its size
    // from file to file; returns how many bytes came.
    size_t ReadRest(std::string& buffer);
    std::string ReadRest();
    const std::string& Label() const { return label_; }

private:
    struct Adopt {};
    FileToRead(Adopt, int fd, const std::string& path, std::uintmax_t limit, const char* kind, const Options& options);
    void Check();
    int fd_ = -1;
    std::uintmax_t size_ = 0, limit_ = 0, got_ = 0;
    std::string label_;
    const char* kind_ = "";
};

// The settings file, looked at as FileToRead looks at a file before the settings library
// reads it (whole, and opened blocking, so a pipe there would hang it): nothing when no file
// is there or when it is a plain file within kMaxSettingsFileBytes; otherwise the FileError
// that says what it is.
void CheckSettingsFile(const std::string& path);

// Whole file as bytes, through FileToRead (limit and kind as there). FileError 76 only when
// a folder of the path is missing; a missing file in an existing folder, a permission denied
// or a file in the way is described with the path.
std::string ReadWholeFile(const std::string& path, std::uintmax_t limit = kMaxMasterFileBytes,
                          const char* kind = "a file VELK reads");

// Copies the file from to the file to in blocks of 1 MB through a ReplacementFile, so that
// the target is replaced only by a whole copy. from is read through FileToRead (limit and kind
// as there: a file above limit is refused, naming it, before anything is copied).
void CopyFileInBlocks(const std::string& from, const std::string& to, std::uintmax_t limit, const char* kind);

// For the other file concerns only: not part of the public surface.
namespace files_internal {

// What a file that is not a plain file is, in a message.
std::string NotPlain(mode_t mode, const char* kind);

}  // namespace files_internal

}  // namespace velk
