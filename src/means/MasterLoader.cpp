#include "means/MasterLoader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/Parallel.h"
#include "common/SetJournal.h"
#include "masters/MasterParts.h"

namespace velk {

namespace {

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A master and its part files are put in place as one set: the set the master belongs to, if
// a killed run left it half in place, is finished or undone before any of them is read; other
// sets of the folder stop nothing.
// A file that the recovery left because it is not the one the interrupted run put there is
// reported once; the next read takes the files as they are.
void RecoverMasterSet(const std::string& path) {
    std::vector<std::string> notes;
    try {
        notes = RecoverFileSetsOf(path);
    } catch (const FileError& e) {
        throw FileError(e.Number(), "Cannot read " + EscapeForMessage(path) + ": " + e.Description());
    }
    if (notes.empty()) return;
    std::string text = "An interrupted write of masters in the folder of " + EscapeForMessage(path) +
                       " was undone before it was read, but:";
    for (const std::string& note : notes) text += " " + note;
    throw FileError(0, text + "  Read the master again to take the files as they are now.");
}

constexpr const char* kMasterKind = "a master";

// Opens a master for reading; a missing folder is 76.
FileToRead OpenMaster(const std::string& path) {
    RecoverMasterSet(path);
    FileToRead::Options options;
    options.label = FileNameOf(path);
    options.opening = "The master";
    return FileToRead(path, kMaxMasterFileBytes, kMasterKind, options);
}

// The table keeps 32-bit offsets into the file's text.
void CheckLoadable(unsigned long long size, const std::string& path) {
    if (size + 2 > UINT32_MAX) throw FileError(0, EscapeForMessage(FileNameOf(path)) + " is too large to be loaded.");
}

void CheckSizes(int subjectCount, int columnCount) {
    if (subjectCount < 0 || subjectCount > 32767 || columnCount < 1 || columnCount > 32767)
        throw FileError(0, "The master's size was not counted before it was read.");
}

I16 CheckedCount(long count, const std::string& path, const char* what) {
    if (count > 32767)
        throw FileError(kErrOverflow, "Overflow: " + EscapeForMessage(FileNameOf(path)) + " has more than 32767 " + what + ".");
    return static_cast<I16>(count);
}

// Line ends in text: CR LF, a bare CR or a bare LF each end one line (a CR at the text's end
// counts as one whatever follows it).
long CountLineEnds(std::string_view text) {
    long count = 0;
    for (char c : {'\n', '\r'}) {
        const char* p = text.data();
        const char* end = p + text.size();
        while ((p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)))) != nullptr) {
            ++p;
            if (c == '\n' || p == end || *p != '\n') ++count;  // the CR of a CR LF is counted with its LF
        }
    }
    return count;
}

// Where the line that begins at pos ends (its line end left out) and where the next begins.
struct LineSpan {
    size_t end, next;
};
LineSpan LineFrom(const char* base, size_t pos, size_t size) {
    const void* lf = std::memchr(base + pos, '\n', size - pos);
    const size_t lfAt = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : size;
    const void* cr = std::memchr(base + pos, '\r', lfAt - pos);
    if (cr != nullptr) {
        const size_t crAt = static_cast<size_t>(static_cast<const char*>(cr) - base);
        return {crAt, crAt + 1 == lfAt ? lfAt + 1 : crAt + 1};
    }
    return {lfAt, lf ? lfAt + 1 : size};
}

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7FULL;

// The high bit of every byte of w that equals ch, and no other bit (no carry crosses bytes).
inline uint64_t BytesEqual(uint64_t w, unsigned char ch) {
    uint64_t x = w ^ (kOnes * ch);
    return ~(((x & kLow7Bits) + kLow7Bits) | x) & kHighBits;
}

// The byte of the lowest marked byte; any index below 8 when none is (the bit set here
// spares the processor a test for zero).
inline uint32_t ByteIndex(uint64_t marks) { return static_cast<uint32_t>(std::countr_zero(marks | (1ULL << 63)) >> 3); }

// The offsets of the commas in text[begin, end) into out (grown as needed); returns their
// count. Eight bytes at a time, without a branch on how many commas each eight hold.
size_t FindCommas(const char* text, size_t begin, size_t end, std::vector<uint32_t>& out) {
    if (out.size() < end - begin + 8) out.resize(end - begin + 8);
    uint32_t* o = out.data();
    size_t n = 0;
    size_t i = begin;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= end; i += 8) {
            uint64_t w;
            std::memcpy(&w, text + i, 8);
            uint64_t m = BytesEqual(w, ',');
            int count = static_cast<int>(((m >> 7) * kOnes) >> 56);  // one per marked byte
            uint32_t at = static_cast<uint32_t>(i);
            // Two slots are written whatever the count (a master's fields take four bytes
            // or more); only count of them are kept.
            uint32_t* slot = o + n;
            slot[0] = at + ByteIndex(m);
            m &= m - 1;
            slot[1] = at + ByteIndex(m);
            if (count > 2) [[unlikely]]
                for (int k = 2; k < count; ++k) {
                    m &= m - 1;
                    slot[k] = at + ByteIndex(m);
                }
            n += static_cast<size_t>(count);
        }
    }
    for (; i < end; ++i) {
        o[n] = static_cast<uint32_t>(i);
        n += text[i] == ',';
    }
    return n;
}

// A master is text: a NUL byte is in none. A file of zeros (left by a crash, a disk fault or
// a copy cut short) would otherwise pass for one line of one huge field. text[from, to) is
// looked at; the line named is counted in text from its start.
void RefuseNulByte(std::string_view text, size_t from, size_t to, const std::string& path, long linesBefore = 0) {
    const void* nul = std::memchr(text.data() + from, '\0', to - from);
    if (nul == nullptr) return;
    const size_t at = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
    throw FileError::BadFormatAt(FileNameOf(path), linesBefore + CountLineEnds(text.substr(0, at)) + 1,
                                 "it holds a NUL byte (a zero byte), which no master holds");
}

}  // namespace

MasterChoice CheckMasterChoice(const std::string& fullPath, const std::string& abbr) {
    if (fullPath.find("Master.txt") == std::string::npos)
        return fullPath.find("Master") == std::string::npos ? MasterChoice::NotAMasterFile : MasterChoice::Incomplete;
    if (FileNameOf(fullPath).compare(0, abbr.size(), abbr) != 0) return MasterChoice::OtherProject;
    return MasterChoice::Accepted;
}

std::string PartFileMaster(const std::string& path) {
    const std::string name = FileNameOf(path);
    static constexpr std::string_view kStem = "Master", kEnd = ".txt";
    if (name.size() <= kEnd.size() || name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) return "";
    const size_t digitsEnd = name.size() - kEnd.size();
    size_t digits = digitsEnd;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    if (digits == digitsEnd || name[digits] == '0' || digits < kStem.size() ||
        name.compare(digits - kStem.size(), kStem.size(), kStem) != 0)
        return "";
    static constexpr std::string_view kSerial = "Serial Position Master";  // written whole, never in parts
    if (digits >= kSerial.size() && name.compare(digits - kSerial.size(), kSerial.size(), kSerial) == 0) return "";
    return name.substr(0, digits) + std::string(kEnd);
}

std::string MasterChoiceMessage(MasterChoice choice) {
    switch (choice) {
        case MasterChoice::NotAMasterFile:
            return "You can only read in 'Master.txt' files.  If you need to create a master, please cancel "
                   "'Examine Means' and select 'Create Master' first.";
        case MasterChoice::Incomplete:
            return "The file you selected is incomplete. All the information is contained in the 'Master.txt' "
                   "file.  Please select that file to continue.";
        case MasterChoice::OtherProject:
            return "This is not a master for the current experiment. If you wish to view this file, please cancel "
                   "'Examine Means' and open the appropriate project first.";
        case MasterChoice::Accepted:
            break;
    }
    return std::string();
}

std::string ReadMasterFile(const std::string& path) {
    FileToRead in = OpenMaster(path);
    CheckLoadable(in.Size(), path);  // refused before a huge file is read
    // Read in blocks, each looked at for a NUL byte as it comes: a file of zeros is refused
    // at its first block, not once a gigabyte of it is in memory.
    static constexpr size_t kBlock = size_t(8) << 20;
    std::string content;
    content.reserve(static_cast<size_t>(in.Size()) + kBlock);
    size_t got = 0;
    for (;;) {
        content.resize(got + kBlock);
        const size_t n = in.Read(content.data() + got, kBlock);
        RefuseNulByte(content, got, got + n, path);
        got += n;
        if (n < kBlock) break;
    }
    content.resize(got);
    CheckLoadable(content.size(), path);
    return content;
}

namespace {
// The first line of a master and its line end, read in pieces, never the whole file.
std::string FirstLine(const std::string& path) {
    FileToRead in = OpenMaster(path);
    std::string line, piece(size_t(1) << 16, '\0');
    for (;;) {
        const size_t got = in.Read(piece.data(), piece.size());
        const size_t end = std::string_view(piece.data(), got).find_first_of("\r\n");
        const size_t before = line.size();
        line.append(piece.data(), end == std::string_view::npos ? got : end + 1);
        RefuseNulByte(line, before, line.size(), path);  // a file of zeros has no line end to stop at
        if (end != std::string_view::npos || got < piece.size()) break;
    }
    return line;
}
}  // namespace

I16 CountMasterColumns(const std::string& path) {
    // Counted by the rule of the text form.
    return CountMasterColumns(std::string_view(FirstLine(path)), path);
}

bool IsWholeMasterUnderPartName(const std::string& path) {
    const std::string master = PartFileMaster(path);
    if (master.empty()) return false;
    const std::string line = FirstLine(path);
    const std::string_view first = std::string_view(line).substr(0, line.find_first_of("\r\n"));
    // Every part after the first begins with the blank of its separator; the first begins as
    // its master does.
    const std::string_view label = first.substr(0, first.find(','));
    if (label != "Sub ID's" && label != "Type") return false;
    const std::string name = FileNameOf(path);
    const size_t end = name.size() - 4;  // ".txt"
    size_t digits = end;
    while (name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    const int k = std::stoi(name.substr(digits, std::min<size_t>(end - digits, 6)));
    const size_t slash = path.find_last_of('/');
    const std::string beside = slash == std::string::npos ? master : path.substr(0, slash + 1) + master;
    // A first part has 256 fields and the master's first label: told only by the master beside it.
    const long fields = static_cast<long>(std::count(first.begin(), first.end(), ',')) + 1;
    if (k == 1 && fields == 256 && !FileExists(beside)) return false;
    return !EarlierMaster(beside).HasPart(path, k);
}

I16 CountMasterColumns(std::string_view content, const std::string& path) {
    if (content.empty()) throw FileError::BadFormat(FileNameOf(path), "the file is empty");
    std::string_view first = content.substr(0, content.find_first_of("\r\n"));
    return CheckedCount(static_cast<long>(std::count(first.begin(), first.end(), ',')) + 1, path, "columns");
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the text ends once its trailing blank lines (and blanks) are left out.
size_t EndOfLastFilledLine(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return end;
}
}  // namespace

I16 CountMasterRows(const std::string& path) {
    FileToRead in = OpenMaster(path);
    static constexpr size_t kChunk = 1 << 20;
    std::string chunk(kChunk, '\0');
    long lineEnds = 0;
    long lineEndsBeforeLastFilled = 0;  // blank lines at the end are no subjects
    bool any = false, endedInCr = false;
    for (;;) {
        size_t got = in.Read(chunk.data(), kChunk);
        if (got == 0) break;
        any = true;
        std::string_view part(chunk.data(), got);
        // A CR LF split between two reads: its CR was counted with the read before.
        if (endedInCr && part.front() == '\n') part.remove_prefix(1);
        RefuseNulByte(part, 0, part.size(), path, lineEnds);
        endedInCr = chunk[got - 1] == '\r';
        size_t filled = EndOfLastFilledLine(part);
        if (filled > 0) lineEndsBeforeLastFilled = lineEnds + CountLineEnds(part.substr(0, filled));
        lineEnds += CountLineEnds(part);
    }
    if (!any) throw FileError::BadFormat(FileNameOf(path), "the file is empty");
    return CheckedCount(lineEndsBeforeLastFilled, path, "rows");
}

I16 CountMasterRows(std::string_view content, const std::string& path) {
    if (content.empty()) throw FileError::BadFormat(FileNameOf(path), "the file is empty");
    return CheckedCount(CountLineEnds(content.substr(0, EndOfLastFilledLine(content))), path, "rows");
}

void LoadTheBigOne(const std::string& path, int subjectCount, int columnCount, LoadedMaster& out) {
    CheckSizes(subjectCount, columnCount);
    LoadTheBigOne(ReadMasterFile(path), path, subjectCount, columnCount, out);
}

void LoadTheBigOne(std::string content, const std::string& path, int subjectCount, int columnCount,
                   LoadedMaster& out) {
    CheckSizes(subjectCount, columnCount);
    CheckLoadable(content.size(), path);
    std::string name = FileNameOf(path);

    LoadedMaster loaded;
    TextTable& table = loaded.MasterTable;
    table.ResizeToFill(subjectCount + 1, columnCount);
    table.Adopt(std::move(content));
    const std::string& text = table.Buffer();
    const char* base = text.data();
    size_t size = text.size();

    // Where each line begins and ends (its line end left out); a file that ends too early is
    // reported once the lines before its end have been split.
    size_t wanted = static_cast<size_t>(subjectCount) + 1, found = 0;
    std::vector<uint32_t> lineBegin(wanted), lineEnd(wanted);
    for (size_t pos = 0; found < wanted && pos < size; ++found) {
        const LineSpan line = LineFrom(base, pos, size);
        lineBegin[found] = static_cast<uint32_t>(pos);
        lineEnd[found] = static_cast<uint32_t>(line.end);
        pos = line.next;
    }

    // The lines are split in parts on several processors; each part fails at its first
    // line that is not a row of the header's fields, and the first failing part is the one
    // reported. A surplus field is refused, not kept in the last cell: a comma in an id of
    // an older master would move every cell after it into the wrong column.
    const size_t separators = static_cast<size_t>(columnCount - 1);
    RunInParts(found, PartsFor(size, 1 << 20), [&](size_t first, size_t last) {
        std::vector<uint32_t> ends;  // the commas of one line, then the line's end
        for (size_t k = first; k < last; ++k) {
            size_t commas = FindCommas(base, lineBegin[k], lineEnd[k], ends);
            if (commas != separators || columnCount == 1) [[unlikely]] {
                const bool blank = std::all_of(base + lineBegin[k], base + lineEnd[k], IsBlank);
                if (blank && k > 0) throw FileError::BadFormatAt(name, static_cast<long>(k) + 1, "the line is blank");
                if (commas != separators)
                    throw FileError::BadFormatAt(name, static_cast<long>(k) + 1,
                                                 commas < separators ? "it has fewer fields than its header"
                                                                     : "it has more fields than its header");
            }
            ends[separators] = lineEnd[k];
            table.SetRowCells(static_cast<int>(k) + 1, lineBegin[k], ends.data());
        }
    });
    if (found < wanted) throw FileError::BadFormat(name, "it ends before line " + std::to_string(found + 1));
    loaded.SubjectCount = static_cast<I16>(subjectCount);
    loaded.ColumnCount = static_cast<I16>(columnCount);
    out = std::move(loaded);
}

}  // namespace velk
