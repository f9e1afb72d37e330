#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/FileError.h"

namespace velk {

// The bytes of the file at path, read through FileToRead (a folder, pipe or device, or a file
// above limit, is refused before anything is read); kind names the file's kind in the
// message ("a project file"), label the file itself when it is not to be named by its path.
// A byte order mark at the start is dropped.
std::string ReadFileUpTo(const std::string& path, std::uintmax_t limit, const char* kind,
                         const std::string& label = "");
// The same bytes, byte order mark and all, into the front of buffer, which keeps its size
// from file to file; returns how many there are. opening names the file in an open failure.
size_t ReadFileUpTo(const std::string& path, std::uintmax_t limit, const char* kind, std::string& buffer,
                    const std::string& label = "", const char* opening = "The file");
// Drops a UTF-8 byte order mark at the start of content.
void SkipByteOrderMark(std::string& content);
// Line (from 1) of the byte at offset; CR LF, LF and a lone CR each end a line.
long LineAt(std::string_view content, size_t offset);

// A field of the quoted records that opens with the double quote at text[open]. Its text runs
// to the next double quote on the same line, and only blanks may stand between that quote and
// the separator (a comma, a line end or the end of the text): a line edited into
// "/data/da"ta" is damaged, never read as /data/da. One rule for every reader of these records.
struct QuotedFieldSpan {
    size_t textBegin = 0, textEnd = 0;  // the text between the quotes
    size_t end = 0;                     // the separator after the field, or the end of the text
    std::string fault;                  // why the field is damaged; "" when it is sound
};
QuotedFieldSpan ScanQuotedField(std::string_view text, size_t open);

// Reader of the quoted comma-separated records (project and autosave files). Commas and line
// ends separate fields alike; a quoted field is read as ScanQuotedField reads it; blanks before
// a field are skipped.
// A damaged file throws FileError 62 naming the file (label) and, where it helps, the line
// of the field; what (say "item") names the field in the message.
class QuotedRecordReader {
public:
    QuotedRecordReader(std::string content, std::string label);
    // label = path; 76 when a folder of it is missing; refused above limit (ReadFileUpTo).
    static QuotedRecordReader FromFile(const std::string& path, std::uintmax_t limit, const char* kind);

    bool AtEnd() const;
    // Next field as text (quotes removed, unquoted fields trimmed). Past the end: "the file
    // ends before <what>".
    std::string ReadText(std::string_view what = "the rest of its records");
    // Next field as a strict number: empty reads 0, anything else that is not a number
    // is a damaged file (62). Then converted to 16 bits (overflow is a damaged file too).
    int16_t ReadInt16(std::string_view what = "a number");
    // Next field by its leading number (0 when it begins with none), to 16 bits.
    int16_t ReadLeadingInt16(std::string_view what = "a number");
    // Skips the rest of the current line.
    void SkipLine();
    // Back to the start of the content.
    void Rewind() {
        pos_ = 0;
        fieldStart_ = 0;
        afterComma_ = false;
    }
    const std::string& FileName() const { return fileName_; }
    // Line (from 1) where the last field read begins.
    long LineOfLastField() const;
    // A damaged file at the last field read: "<file>, line N: why".
    FileError Damaged(const std::string& why) const;

private:
    bool NextRaw(std::string& out, bool& quoted);
    int16_t Checked16(const std::string& field, double v, std::string_view what) const;
    std::string content_;
    std::string fileName_;
    size_t pos_ = 0;
    size_t fieldStart_ = 0;
    bool afterComma_ = false;  // a line end right after a comma ends an empty field
};

// Writer of one record line: text fields quoted, integers bare, fields joined by ",".
class QuotedRecordWriter {
public:
    QuotedRecordWriter& Text(std::string_view text);
    QuotedRecordWriter& Int(long value);
    QuotedRecordWriter& Empty();
    // Ends the record with CR LF.
    QuotedRecordWriter& EndRecord();
    const std::string& Str() const { return out_; }

private:
    void Separator();
    std::string out_;
    bool lineStart_ = true;
};

}  // namespace velk
