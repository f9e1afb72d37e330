/*
 * Reads and writes comma-separated records whose text fields are quoted. File bytes arrive through
 * FileToRead with any byte order mark dropped. QuotedRecordReader walks them with a position, the
 * start of the last field read (for line numbers in messages) and a flag for a comma just
 * consumed, so that a line end right after a comma gives one empty field instead of being skipped.
 * ReadInt16, ReadLeadingInt16 and ReadText all draw on NextRaw, and ScanQuotedField is the one
 * rule for a quoted field. QuotedRecordWriter builds lines, with a comma before every field except
 * a line's first.
 */
#include "common/QuotedRecords.h"

#include <algorithm>
#include <cmath>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Numbers.h"

namespace velk {

void SkipByteOrderMark(std::string& content) {
    // compare on a string shorter than three bytes compares only what is there, so it never
    // matches and nothing is erased.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
}

size_t ReadFileUpTo(const std::string& path, std::uintmax_t limit, const char* kind, std::string& buffer,
                    const std::string& label, const char* opening) {
    FileToRead::Options options;
    options.label = label;
    options.opening = opening;
    return FileToRead(path, limit, kind, options).ReadRest(buffer);
}

std::string ReadFileUpTo(const std::string& path, std::uintmax_t limit, const char* kind, const std::string& label) {
    std::string content;
    // The buffer overload fills the front of content and returns the count; resize trims content
    // to the bytes read before the mark is looked for.
    content.resize(ReadFileUpTo(path, limit, kind, content, label));
    SkipByteOrderMark(content);
    return content;
}

QuotedRecordReader::QuotedRecordReader(std::string content, std::string label)
    : content_(std::move(content)), fileName_(std::move(label)) {}

QuotedRecordReader QuotedRecordReader::FromFile(const std::string& path, std::uintmax_t limit, const char* kind) {
    return QuotedRecordReader(ReadFileUpTo(path, limit, kind), path);
}

bool QuotedRecordReader::AtEnd() const {
    size_t p = pos_;
    // Only looks ahead without moving pos_: content ending in blank lines or blanks counts as at
    // its end.
    while (p < content_.size() && (content_[p] == ' ' || content_[p] == '\t' || content_[p] == '\r' ||
                                   content_[p] == '\n'))
        ++p;
    return p >= content_.size();
}

static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

QuotedFieldSpan ScanQuotedField(std::string_view text, size_t open) {
    QuotedFieldSpan f;
    const size_t n = text.size();
    f.textBegin = open + 1;
    size_t close = f.textBegin;
    while (close < n && text[close] != '"' && !IsLineEnd(text[close])) ++close;
    f.textEnd = close;
    // No closing quote on the line: the fault quotes what was found from the opening quote up to
    // the line end.
    if (close >= n || text[close] != '"') {
        f.end = close;
        f.fault = "the quote that opens " + QuoteField(text.substr(open, close - open)) + " is not closed on its line";
        return f;
    }
    size_t after = close + 1;
    while (after < n && (text[after] == ' ' || text[after] == '\t')) ++after;
    f.end = after;
    while (f.end < n && text[f.end] != ',' && !IsLineEnd(text[f.end])) ++f.end;
    if (f.end != after) {
        size_t last = f.end;
        while (last > after && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
        f.fault = "the field " + QuoteField(text.substr(f.textBegin, f.textEnd - f.textBegin)) +
                  " has text after its closing quote: " + QuoteField(text.substr(after, last - after));
    }
    return f;
}

bool QuotedRecordReader::NextRaw(std::string& out, bool& quoted) {
    out.clear();
    quoted = false;
    const size_t n = content_.size();
    // After a comma, a line end or the content's end reached over blanks alone is an empty field
    // and its line end is consumed: `a,\nb` reads a, "" and b.
    if (afterComma_) {
        afterComma_ = false;
        while (pos_ < n && (content_[pos_] == ' ' || content_[pos_] == '\t')) ++pos_;
        if (pos_ >= n || IsLineEnd(content_[pos_])) {
            fieldStart_ = pos_;
            if (pos_ < n && content_[pos_] == '\r') ++pos_;
            if (pos_ < n && content_[pos_] == '\n') ++pos_;
            return true;
        }
    }
    // Blanks and line ends before a field are skipped.
    while (pos_ < n && (content_[pos_] == ' ' || content_[pos_] == '\t' || IsLineEnd(content_[pos_]))) ++pos_;
    fieldStart_ = pos_;
    if (pos_ >= n) return false;
    if (content_[pos_] == '"') {
        quoted = true;
        const QuotedFieldSpan f = ScanQuotedField(content_, pos_);
        if (!f.fault.empty()) throw Damaged(f.fault);
        out.assign(content_, f.textBegin, f.textEnd - f.textBegin);
        pos_ = f.end;
    } else {
        size_t start = pos_;
        while (pos_ < n && content_[pos_] != ',' && !IsLineEnd(content_[pos_])) ++pos_;
        size_t end = pos_;
        while (end > start && (content_[end - 1] == ' ' || content_[end - 1] == '\t')) --end;
        out.assign(content_, start, end - start);
    }
    if (pos_ < n && content_[pos_] == ',') {
        ++pos_;
        afterComma_ = true;
    } else if (pos_ < n) {
        // Line end: consume one CR LF / LF / CR.
        if (content_[pos_] == '\r') ++pos_;
        if (pos_ < n && content_[pos_] == '\n') ++pos_;
    }
    return true;
}

long LineAt(std::string_view content, size_t offset) {
    offset = std::min(offset, content.size());
    long line = 1;
    for (size_t i = 0; i < offset; ++i)
        if (content[i] == '\n' || (content[i] == '\r' && (i + 1 >= content.size() || content[i + 1] != '\n'))) ++line;
    return line;
}

long QuotedRecordReader::LineOfLastField() const { return LineAt(content_, fieldStart_); }

FileError QuotedRecordReader::Damaged(const std::string& why) const {
    return FileError::BadFormatAt(fileName_, LineOfLastField(), why);
}

std::string QuotedRecordReader::ReadText(std::string_view what) {
    std::string field;
    bool quoted;
    // Past the end there is no field to point at, so the message carries no line.
    if (!NextRaw(field, quoted)) throw FileError::BadFormat(fileName_, "the file ends before " + std::string(what));
    return field;
}

int16_t QuotedRecordReader::Checked16(const std::string& field, double v, std::string_view what) const {
    // The range is checked on the rounded value, and NaN or infinity is refused before rounding.
    if (!std::isfinite(v) || std::nearbyint(v) < -32768.0 || std::nearbyint(v) > 32767.0)
        throw Damaged(std::string(what) + " " + ShownValue(field) + " is out of range");
    return ToInt16(v);
}

int16_t QuotedRecordReader::ReadInt16(std::string_view what) {
    std::string field = ReadText(what);
    // A quoted field keeps its blanks, so "  " also reaches this test and reads 0.
    bool blank = field.find_first_not_of(" \t") == std::string::npos;
    if (blank) return 0;
    if (!IsWholeNumberText(field)) throw Damaged(std::string(what) + " " + QuoteField(field) + " is not a number");
    return Checked16(field, LeadingNumber(field), what);
}

int16_t QuotedRecordReader::ReadLeadingInt16(std::string_view what) {
    std::string field = ReadText(what);
    // No whole-number test here: any field goes to LeadingNumber.
    return Checked16(field, LeadingNumber(field), what);
}

void QuotedRecordReader::SkipLine() {
    // Cleared so that the first field of the next line is not read as the empty field after a
    // comma.
    afterComma_ = false;
    const size_t n = content_.size();
    while (pos_ < n && !IsLineEnd(content_[pos_])) ++pos_;
    if (pos_ < n && content_[pos_] == '\r') ++pos_;
    if (pos_ < n && content_[pos_] == '\n') ++pos_;
}

void QuotedRecordWriter::Separator() {
    // lineStart_ is true before a record's first field, so that field gets no leading comma.
    if (!lineStart_) out_ += ',';
    lineStart_ = false;
}

QuotedRecordWriter& QuotedRecordWriter::Text(std::string_view text) {
    Separator();
    out_ += '"';
    out_ += text;
    out_ += '"';
    return *this;
}

QuotedRecordWriter& QuotedRecordWriter::Int(long value) {
    Separator();
    out_ += std::to_string(value);
    return *this;
}

QuotedRecordWriter& QuotedRecordWriter::Empty() {
    // Only the separator is written, so an empty field shows as adjacent commas, or as a comma
    // before the line end, which the reader's afterComma_ reads as empty.
    Separator();
    return *this;
}

QuotedRecordWriter& QuotedRecordWriter::EndRecord() {
    // NextRaw and SkipLine each consume CR LF as a single line end.
    out_ += "\r\n";
    lineStart_ = true;
    return *this;
}

}  // namespace velk
