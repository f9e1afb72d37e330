#include "common/FileError.h"

namespace velk {

FileError FileError::BadFormat(const std::string& file, const std::string& why) {
    std::string text = "Not a valid file: " + file;
    if (!why.empty()) text += " (" + why + ")";
    return FileError(kErrReadPastEnd, text);
}

FileError FileError::PathNotFound(const std::string& path) {
    return FileError(kErrPathNotFound, "Path not found: " + path);
}

FileError FileError::Overflow(const std::string& where) {
    return FileError(kErrOverflow, where.empty() ? "Overflow" : "Overflow (" + where + ")");
}

FileError FileError::Cancelled() { return FileError(kErrDialogCancelled, "Cancelled"); }

}  // namespace velk
