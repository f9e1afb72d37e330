#pragma once
#include <functional>
#include <stdexcept>
#include <string>

namespace velk {

// Error numbers the error dialog knows by number.
enum : int {
    kErrOverflow = 6,
    kErrReadPastEnd = 62,   // "not a valid file format"
    kErrPathNotFound = 76,
    kErrDialogCancelled = 32755,
};

// A failed file, folder or dialog operation. Number 0 means "show the description".
class FileError : public std::runtime_error {
public:
    FileError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int Number() const { return number_; }
    std::string Description() const { return what(); }

    // A damaged file (62): the description is the file's name (without its folder) and why,
    // "Example Sub#7.dat, line 12: item 70 is outside 1..66"; line 0 leaves the line out.
    static FileError BadFormat(const std::string& file, const std::string& why);
    static FileError BadFormatAt(const std::string& file, long line, const std::string& why);
    static FileError PathNotFound(const std::string& path);
    static FileError Overflow(const std::string& where = "");
    static FileError Cancelled();

private:
    int number_;
};

// Called when a step fails; returns true to repeat the step (Retry), false to give up.
using RetryTrap = std::function<bool(const FileError&)>;

// Runs one step until it succeeds; each failure goes to the trap, which decides on a retry.
// Returns false when the trap gave up (or there is none).
template <class Step>
bool WithRetry(const RetryTrap& trap, Step&& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const FileError& e) {
            if (!trap || !trap(e)) return false;
        }
    }
}

}  // namespace velk
