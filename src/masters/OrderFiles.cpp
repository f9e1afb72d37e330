/*
 * Splits order-file text into values the way the comma-separated record reader does, keeping the
 * line each value begins on so that a fault can name it. ReadOrderFile caps the size before
 * reading, and OrderFileLine finds one line again for a message. Both file paths come from one
 * builder that refuses an unusable prefix, and the two writers end every line with CR LF.
 */
#include "masters/OrderFiles.h"

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/QuotedRecords.h"

namespace velk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Only spaces and tabs count as blanks; line ends are never trimmed because callers stop before
// them.
std::string Trimmed(const std::string& s, size_t a, size_t b) {
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string OrderFilePath(const ProjectParams& p, const char* suffix) {
    const std::string name = p.Abbr + suffix;
    if (p.Abbr.empty() || !IsSafeFileNamePart(name))
        throw FileError::BadFormat(p.PrmFile, "the file prefix " + QuoteField(p.Abbr) + " cannot name a file");
    return JoinPath(p.PrimaryPath, name);
}

}  // namespace

std::vector<std::string> SplitOrderValues(const std::string& s, const std::string& label, std::vector<long>* lines) {
    std::vector<std::string> values;
    const size_t n = s.size();
    size_t pos = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark is no content
    // The line of each value, counted on as the values are found (CR LF, LF or CR end a line).
    long line = 1;
    size_t counted = pos;
    auto lineOf = [&](size_t at) {
        for (; counted < at; ++counted)
            if (s[counted] == '\n' || (s[counted] == '\r' && (counted + 1 >= n || s[counted + 1] != '\n'))) ++line;
        return line;
    };
    while (pos < n) {
        const long line = lineOf(pos);
        if (lines) lines->push_back(line);
        size_t a = pos;
        while (a < n && IsBlank(s[a])) ++a;
        std::string value;
        size_t end;
        if (a < n && s[a] == '"') {
            const QuotedFieldSpan f = ScanQuotedField(s, a);
            if (!f.fault.empty()) throw FileError::BadFormatAt(label, line, f.fault);
            value = s.substr(f.textBegin, f.textEnd - f.textBegin);
            end = f.end;
        } else {
            end = a;
            while (end < n && s[end] != ',' && !IsLineEnd(s[end])) ++end;
            value = Trimmed(s, a, end);
        }
        values.push_back(std::move(value));
        // A value with no terminator ends the list. A file ending in a line end stops at the loop
        // test instead, so "1\r\n" gives only "1", while "1\r\n\r\n" gives "1" and "".
        if (end >= n) break;
        if (s[end] == ',') {
            pos = end + 1;
            // A comma at the end of a line (or of the file) leaves one empty value after it.
            size_t b = pos;
            while (b < n && IsBlank(s[b])) ++b;
            if (b >= n) {
                values.emplace_back();
                if (lines) lines->push_back(lineOf(pos));
                break;
            }
            continue;
        }
        // A line end: CR LF, LF or CR.
        pos = end + 1;
        if (s[end] == '\r' && pos < n && s[pos] == '\n') ++pos;
    }
    return values;
}

std::string ReadOrderFile(const std::string& path) { return ReadFileUpTo(path, kMaxOrderFileBytes, "an order file"); }

std::vector<std::string> ReadOrderValues(const std::string& path) { return SplitOrderValues(ReadOrderFile(path), path); }

std::string OrderFileLine(const std::string& content, long line) {
    const size_t n = content.size();
    size_t at = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Lines are counted with the same CR, LF and CR LF rules as SplitOrderValues, so its line
    // numbers lead here; a line past the end gives "".
    for (long l = 1; l < line && at < n; ++l) {
        while (at < n && !IsLineEnd(content[at])) ++at;
        if (at < n && content[at] == '\r' && at + 1 < n && content[at + 1] == '\n') ++at;
        if (at < n) ++at;
    }
    size_t end = at;
    while (end < n && !IsLineEnd(content[end])) ++end;
    return content.substr(at, end - at);
}

std::string SerialOrderFilePath(const ProjectParams& p) { return OrderFilePath(p, " Serial Order.dat"); }

std::string CombineOrderFilePath(const ProjectParams& p) { return OrderFilePath(p, " Combine Order.dat"); }

std::string SerialOrderFileText(const std::vector<int>& values) {
    std::string out;
    for (int v : values) out += std::to_string(v) + "\r\n";
    return out;
}

// Slots past levelHi or slotHi still get an empty line, so the file always holds 1 + levels x
// SlotsPerLevel lines: with group size 4, 2 levels and 3 slots, " 4 " and then six slot lines.
std::string CombineOrderFileText(const GroupOrder& g, int levels) {
    std::string out = " " + std::to_string(g.SubjectsPerGroup) + " \r\n";
    for (int l = 1; l <= levels; ++l)
        for (int s = 1; s <= g.SlotsPerLevel; ++s) {
            if (l <= g.levelHi && s <= g.slotHi) out += g.GroupSlots(l, s, 1);
            out += "\r\n";
        }
    return out;
}

}  // namespace velk
