#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velk {

// A piece of a file's text fit for a message: between double quotes, at most
// kQuotedFieldChars characters; control characters, bytes that are not UTF-8 and invisible
// marks (a byte order mark, direction overrides) written as escapes (\0, \t, \r, \n, \xNN,
// \uXXXX, \UXXXXXXXX), so a field can neither cut the message short nor hide in it. A longer text is cut,
// and the words after the quotes say so and how long it was.
inline constexpr size_t kQuotedFieldChars = 40;
std::string QuoteField(std::string_view text);
// A name as it stands when it is short and needs no escape; anything else as QuoteField shows it.
std::string ShownText(std::string_view text);
// A short plain number as it stands ("70", "-1"); anything else as QuoteField shows it.
std::string ShownValue(std::string_view text);
// A path or a file name as every message shows it: the same escapes, without quotes or cut
// (a path is only useful whole). An ordinary path stands as it is.
std::string EscapeForMessage(std::string_view text);

// Error numbers the error dialog knows by number.
enum : int {
    kErrOverflow = 6,
    kErrReadPastEnd = 62,   // "not a valid file format"
    kErrPathNotFound = 76,
    kErrDialogCancelled = 32755,
    kErrFileTooLarge = 32756,  // a file above the limit of its kind: said so, with the limit
};

// A file refused for what it is (62, or too large): a retry reads the same refusal, so the
// user is asked for another file instead.
inline bool IsRefusedFile(int number) { return number == kErrReadPastEnd || number == kErrFileTooLarge; }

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
    // A file above the limit of its kind (kErrFileTooLarge): its name, its size (or that it
    // grew past the limit while it was read, size 0), and how large such a file may be.
    static FileError TooLarge(const std::string& file, std::uintmax_t size, const std::string& kind,
                              std::uintmax_t limit);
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
