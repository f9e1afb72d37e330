#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// Reader of the quoted comma-separated records (project, subject, autosave and
// serial order files). Commas and line ends separate fields alike; a field that
// begins with a double quote runs to the next one; blanks before a field are skipped.
// Reading past the end throws FileError 62 naming the file.
class QuotedRecordReader {
public:
    QuotedRecordReader(std::string content, std::string fileName);
    static QuotedRecordReader FromFile(const std::string& path);  // throws 76 when missing

    bool AtEnd() const;
    // Next field as text (quotes removed, unquoted fields trimmed).
    std::string ReadText();
    // Next field as a strict number: empty reads 0, anything else that is not a number
    // is a damaged file (62). Then converted to 16 bits (overflow is a damaged file too).
    int16_t ReadInt16();
    // Next field by its leading number (0 when it begins with none), to 16 bits.
    int16_t ReadLeadingInt16();
    // Skips the rest of the current line.
    void SkipLine();
    // Back to the start of the content.
    void Rewind() {
        pos_ = 0;
        afterComma_ = false;
    }
    const std::string& FileName() const { return fileName_; }

private:
    bool NextRaw(std::string& out, bool& quoted);
    std::string content_;
    std::string fileName_;
    size_t pos_ = 0;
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
