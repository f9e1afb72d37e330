/*
 * Tests the text and file handling that project-file errors rest on. QuoteField quotes a field for
 * a message, escaping controls and invisible characters, reading bytes that are not UTF-8 as
 * Windows-1252, and cutting to 40 characters. ReadFileUpTo refuses oversized files, folders and
 * pipes from their size or kind, within a time bound, and drops a leading byte order mark.
 * ScanQuotedField and QuotedRecordReader are checked for field spans, faults and the line named in
 * errors. Repeat and SparseFile build the inputs, and TempFolder holds the files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/QuotedRecords.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::TempFolder;

// Builds times copies of piece; zero times gives an empty string.
std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// A file of that size that takes no room: the readers must refuse it by its size alone.
std::string SparseFile(const TempFolder& dir, const std::string& name, off_t size) {
    const std::string path = dir / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    // ftruncate gives the file its size without writing any data, so a reader that read before
    // checking the size would be slow and fail the timing checks.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

TEST(QuoteField, EscapesWhatCouldCutOrHideAndCutsTheRest) {
    struct Case {
        const char* why;
        std::string text;
        std::string shown;
    };
    // Forty characters are exactly the length at which QuoteField starts to cut.
    const std::string forty = Repeat("a", 40);
    const Case cases[] = {
        {"plain text as it is", "Experimenter", "\"Experimenter\""},
        {"empty", "", "\"\""},
        {"a NUL no longer ends the message", std::string("Exper\0imenter", 13), "\"Exper\\0imenter\""},
        {"line ends and tabs", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
        {"other control characters", "\x1b[2J\x7f", "\"\\x1B[2J\\x7F\""},
        {"a byte order mark shows", "\xEF\xBB\xBF" "3", "\"\\uFEFF3\""},
        {"a direction override shows", "ab\xE2\x80\xAE" "cd", "\"ab\\u202Ecd\""},
        {"a C1 control", "x\xC2\x85y", "\"x\\u0085y\""},
        // Text that is not UTF-8 is shown as the screens show it: Windows-1252.
        {"a byte that is not UTF-8", "Exp\xE9rimenter", "\"Exp\xC3\xA9rimenter\""},
        {"a cut-off sequence at the end", "ab\xE2\x80", "\"ab\xC3\xA2\xE2\x82\xAC\""},
        {"an overlong form", "\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},
        {"a code Windows-1252 leaves unassigned", "S\x81", "\"S\\u0081\""},
        {"letters beyond ASCII stay", "Ærø 日本", "\"Ærø 日本\""},
        {"forty characters are not cut", forty, "\"" + forty + "\""},
        {"forty-one are", forty + "b", "\"" + forty + "\" (cut: the first 40 of 41 characters)"},
        {"counted in characters, never cutting one in two", Repeat("é", 45),
         "\"" + Repeat("é", 40) + "\" (cut: the first 40 of 45 characters)"},
        {"an escape counts as one character", Repeat(std::string(1, '\0'), 41),
         "\"" + Repeat("\\0", 40) + "\" (cut: the first 40 of 41 characters)"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteField(c.text), c.shown) << c.why;
}

TEST(QuoteField, AHundredMegabyteFieldGivesAShortMessageAtOnce) {
    // 100u << 20 is 104857600 bytes. The message must still count all of them while the whole call
    // stays under five seconds.
    const std::string field(100u << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const std::string shown = QuoteField(field);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(shown, "\"" + Repeat("x", 40) + "\" (cut: the first 40 of 104857600 characters)");
}

TEST(ReadFileUpTo, RefusesBeforeReadingWhatNoFileOfItsKindIs) {
    TempFolder dir;
    struct Case {
        const char* why;
        std::string path;
        std::string says;
    };
    // Opening a FIFO with no writer for reading blocks, so the pipe case passes only if
    // ReadFileUpTo decides from the file's kind before reading.
    std::filesystem::create_directory(dir / "Folder.prm");
    ASSERT_EQ(::mkfifo((dir / "Pipe.prm").c_str(), 0644), 0);
    const Case cases[] = {
        {"a sparse 100 MB file", SparseFile(dir, "Huge.prm", off_t(100) << 20),
         "Huge.prm is too large: it is 104857600 bytes, and a project file may be at most 1048576 bytes (1 MiB)."},
        {"one byte over the limit", SparseFile(dir, "Over.prm", off_t(kMaxProjectFileBytes) + 1),
         "Over.prm is too large: it is 1048577 bytes, and a project file may be at most 1048576 bytes (1 MiB)."},
        {"a folder given as the file", dir / "Folder.prm", "Folder.prm: this is a folder, not a project file"},
        {"a pipe would wait for ever", dir / "Pipe.prm", "Pipe.prm: this is a pipe, not a project file"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            ReadFileUpTo(c.path, kMaxProjectFileBytes, "a project file");
            ADD_FAILURE() << c.why << ": read";
        } catch (const FileError& e) {
            // Only the two size cases expect kErrFileTooLarge; the folder and the pipe come out as
            // kErrReadPastEnd.
            EXPECT_EQ(e.Number(), c.says.find("too large") != std::string::npos ? kErrFileTooLarge : kErrReadPastEnd)
                << c.why;
            EXPECT_EQ(e.Description(), c.says) << c.why;
        }
        // The two-second bound shows each refusal came before any content was read.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.why;
    }

    // At the limit the file is read whole; a byte order mark at its start is dropped.
    const std::string at = SparseFile(dir, "At.prm", off_t(kMaxProjectFileBytes));
    // A file of exactly 1048576 bytes is read whole, one byte below the refused Over.prm.
    EXPECT_EQ(ReadFileUpTo(at, kMaxProjectFileBytes, "a project file").size(), kMaxProjectFileBytes);
    EXPECT_EQ(ReadFileUpTo(dir.Write("Bom.prm", "\xEF\xBB\xBF" "3,1"), 100, "a project file"), "3,1");
    // A byte order mark is dropped only at the start; in the middle it stays as data.
    EXPECT_EQ(ReadFileUpTo(dir.Write("Mid.prm", "3,\xEF\xBB\xBF"), 100, "a project file"), "3,\xEF\xBB\xBF");
}

TEST(ScanQuotedField, OnlyBlanksMayFollowTheClosingQuote) {
    struct Case {
        std::string text;
        std::string field;  // the text between the quotes
        size_t end;         // where the separator is
        std::string fault;
    };
    // end is the index of the separator after any blanks. For "a b" followed by space, tab and
    // comma, the quotes sit at 0 and 4, the blanks at 5 and 6, and the comma at 7. A doubled quote
    // is not an escape: the field ends at the first closing quote and the rest is a fault. When
    // the quote is unclosed, end stops at the line end or at the end of the text.
    const Case cases[] = {
        {"\"/data/da\",2", "/data/da", 10, ""},
        {"\"a b\" \t,2", "a b", 7, ""},
        {"\"a\"  \r\n2", "a", 5, ""},
        {"\"\"", "", 2, ""},
        {"\"a, b\"", "a, b", 6, ""},
        {"\"/data/da\"ta\"", "/data/da", 13, "the field \"/data/da\" has text after its closing quote: \"ta\"\""},
        {"\"a\" b \r\n", "a", 6, "the field \"a\" has text after its closing quote: \"b\""},
        {"\"a\"\"b\",2", "a", 6, "the field \"a\" has text after its closing quote: \"\"b\"\""},
        {"\"a\x1B\"\x1B[2J,", "a\x1B", 8, "the field \"a\\x1B\" has text after its closing quote: \"\\x1B[2J\""},
        {"\"abc", "abc", 4, "the quote that opens \"\"abc\" is not closed on its line"},
        {"\"ab\r\nc\"", "ab", 3, "the quote that opens \"\"ab\" is not closed on its line"},
    };
    for (const Case& c : cases) {
        // Scanning starts at index 0, where the opening quote is.
        const QuotedFieldSpan f = ScanQuotedField(c.text, 0);
        EXPECT_EQ(c.text.substr(f.textBegin, f.textEnd - f.textBegin), c.field) << c.text;
        EXPECT_EQ(f.end, c.end) << c.text;
        EXPECT_EQ(f.fault, c.fault) << c.text;
    }
}

TEST(QuotedRecordReader, NamesTheLineWhateverEndsTheLines) {
    struct Case {
        const char* why;
        std::string content;
    };
    const Case cases[] = {
        {"CR LF", "1\r\n2\r\nx\r\n"},
        {"LF", "1\n2\nx\n"},
        {"a lone CR", "1\r2\rx\r"},
        {"a byte order mark first", "\xEF\xBB\xBF" "1\r\n2\r\nx\r\n"},
    };
    for (const Case& c : cases) {
        std::string content = c.content;
        // The byte order mark must be removed before the reader sees the content, so that it is
        // not read as part of the first field.
        SkipByteOrderMark(content);
        // The expected message names the file only as F.prm, without its folder.
        QuotedRecordReader r(content, "/data/F.prm");
        r.ReadInt16();
        r.ReadInt16();
        try {
            // The label given to this read becomes the start of the message, and the line is 3
            // whether lines end in CR LF, LF or a lone CR.
            r.ReadInt16("the third");
            ADD_FAILURE() << c.why;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Description(), "F.prm, line 3: the third \"x\" is not a number") << c.why;
        }
    }
}

}  // namespace
}  // namespace velk
