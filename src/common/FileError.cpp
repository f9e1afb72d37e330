#include "common/FileError.h"

namespace velk {

namespace {
// The dialog names a file by its name; its folder is the one the user chose it in.
std::string NameOf(const std::string& file) {
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}
}  // namespace

FileError FileError::BadFormat(const std::string& file, const std::string& why) {
    std::string text = NameOf(file);
    if (!why.empty()) text += ": " + why;
    return FileError(kErrReadPastEnd, text);
}

FileError FileError::BadFormatAt(const std::string& file, long line, const std::string& why) {
    if (line < 1) return BadFormat(file, why);
    return FileError(kErrReadPastEnd, NameOf(file) + ", line " + std::to_string(line) + ": " + why);
}

FileError FileError::PathNotFound(const std::string& path) {
    return FileError(kErrPathNotFound, "Path not found: " + path);
}

FileError FileError::Overflow(const std::string& where) {
    return FileError(kErrOverflow, where.empty() ? "Overflow" : "Overflow (" + where + ")");
}

FileError FileError::Cancelled() { return FileError(kErrDialogCancelled, "Cancelled"); }

}  // namespace velk
