#include "common/FileError.h"

#include <utility>

#include "common/Text.h"

namespace velk {

namespace {

// The dialog names a file by its name; its folder is the one the user chose it in.
std::string NameOf(const std::string& file) {
    size_t slash = file.find_last_of('/');
    return EscapeForMessage(slash == std::string::npos ? file : file.substr(slash + 1));
}

const char kHex[] = "0123456789ABCDEF";

// Appends at most maxChars characters of UTF-8 text, escaped; returns how many characters
// the whole text has.
size_t AppendEscapedUtf8(std::string& out, std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) {
        if (chars >= maxChars && static_cast<unsigned char>(text[i]) < 0x80) {  // past the cut: only counted
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t n = Utf8SequenceAt(text, i, cp);
        const bool shown = chars < maxChars;
        if (n == 0) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (shown) out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
            ++i;
            continue;
        }
        if (shown) {
            if (cp == 0) out += "\\0";
            else if (cp == '\t') out += "\\t";
            else if (cp == '\r') out += "\\r";
            else if (cp == '\n') out += "\\n";
            else if (cp < 0x20 || cp == 0x7F) out += std::string("\\x") + kHex[cp >> 4] + kHex[cp & 15];
            else if (IsInvisibleMark(cp)) {
                const bool wide = cp > 0xFFFF;  // "\U" and eight digits beyond the first plane
                out += wide ? "\\U" : "\\u";
                for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
            } else {
                out.append(text.data() + i, n);
            }
        }
        i += n;
    }
    return chars;
}

// As AppendEscapedUtf8; text that is not UTF-8 is shown as the screens show it, read as
// Windows-1252 (one character a byte), and only the part that is shown is converted.
size_t AppendEscaped(std::string& out, std::string_view text, size_t maxChars) {
    if (IsValidUtf8(text)) return AppendEscapedUtf8(out, text, maxChars);
    const size_t shown = maxChars < text.size() ? maxChars : text.size();
    AppendEscapedUtf8(out, Windows1252AsUtf8(text.substr(0, shown)), maxChars);
    return text.size();
}

}  // namespace

std::string QuoteField(std::string_view text) {
    std::string out = "\"";
    const size_t chars = AppendEscaped(out, text, kQuotedFieldChars);
    out += '"';
    if (chars > kQuotedFieldChars)
        out += " (cut: the first " + std::to_string(kQuotedFieldChars) + " of " + std::to_string(chars) + " characters)";
    return out;
}

std::string ShownText(std::string_view text) {
    std::string escaped;
    const size_t chars = AppendEscaped(escaped, text, kQuotedFieldChars + 1);
    return chars <= kQuotedFieldChars && escaped == text ? escaped : QuoteField(text);
}

std::string ShownValue(std::string_view text) {
    const bool plain = !text.empty() && text.size() <= 12 &&
                       text.find_first_not_of("-+.0123456789eE") == std::string_view::npos;
    return plain ? std::string(text) : QuoteField(text);
}

std::string EscapeForMessage(std::string_view text) {
    std::string out;
    AppendEscaped(out, text, static_cast<size_t>(-1));
    return out;
}

FileError FileError::BadFormat(const std::string& file, const std::string& why) {
    std::string text = NameOf(file);
    if (!why.empty()) text += ": " + why;
    return FileError(kErrReadPastEnd, text);
}

FileError FileError::BadFormatAt(const std::string& file, long line, const std::string& why) {
    if (line < 1) return BadFormat(file, why);
    return FileError(kErrReadPastEnd, NameOf(file) + ", line " + std::to_string(line) + ": " + why);
}

FileError FileError::TooLarge(const std::string& file, std::uintmax_t size, const std::string& kind,
                              std::uintmax_t limit) {
    // The limit also in the unit it was chosen in ("1 GiB"), when it is a whole number of one.
    std::string unit;
    for (const auto& [shift, name] : {std::pair{30, " GiB"}, std::pair{20, " MiB"}, std::pair{10, " KiB"}})
        if (unit.empty() && limit >= (std::uintmax_t(1) << shift) && limit % (std::uintmax_t(1) << shift) == 0)
            unit = " (" + std::to_string(limit >> shift) + name + ")";
    const std::string what = size > limit ? "it is " + std::to_string(size) + " bytes"
                                          : "it grew above " + std::to_string(limit) + " bytes while it was read";
    return FileError(kErrFileTooLarge, NameOf(file) + " is too large: " + what + ", and " + kind + " may be at most " +
                                           std::to_string(limit) + " bytes" + unit + ".");
}

FileError FileError::PathNotFound(const std::string& path) {
    return FileError(kErrPathNotFound, "Path not found: " + EscapeForMessage(path));
}

FileError FileError::Overflow(const std::string& where) {
    return FileError(kErrOverflow, where.empty() ? "Overflow" : "Overflow (" + where + ")");
}

FileError FileError::Cancelled() { return FileError(kErrDialogCancelled, "Cancelled"); }

}  // namespace velk
