#include "means/MasterLoader.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "common/FileError.h"
#include "common/Files.h"

namespace velk {

namespace {

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a master for reading; a missing file or folder is 76.
std::ifstream OpenMaster(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!FileExists(path)) throw FileError::PathNotFound(path);
        throw FileError(0, "Cannot read " + path);
    }
    return in;
}

// The whole file in one allocation (the master can be tens of megabytes).
std::string ReadMaster(const std::string& path) {
    std::ifstream in = OpenMaster(path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) throw FileError(0, "Cannot read " + path);
    if (static_cast<unsigned long long>(size) + 2 > UINT32_MAX)
        throw FileError(0, FileNameOf(path) + " is too large to be loaded.");
    std::string content(static_cast<size_t>(size), '\0');
    in.read(content.data(), size);
    content.resize(static_cast<size_t>(in.gcount()));
    return content;
}

I16 CheckedCount(long count, const std::string& path, const char* what) {
    if (count > 32767)
        throw FileError(kErrOverflow, "Overflow: " + FileNameOf(path) + " has more than 32767 " + what + ".");
    return static_cast<I16>(count);
}

}  // namespace

MasterChoice CheckMasterChoice(const std::string& fullPath, const std::string& abbr) {
    if (fullPath.find("Master.txt") == std::string::npos)
        return fullPath.find("Master") == std::string::npos ? MasterChoice::NotAMasterFile : MasterChoice::Incomplete;
    if (FileNameOf(fullPath).compare(0, abbr.size(), abbr) != 0) return MasterChoice::OtherProject;
    return MasterChoice::Accepted;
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

I16 CountMasterColumns(const std::string& path) {
    std::ifstream in = OpenMaster(path);
    std::string line;
    if (!std::getline(in, line)) throw FileError::BadFormat(FileNameOf(path), "the file is empty");
    long commas = 0;
    for (char ch : line)
        if (ch == ',') ++commas;
    return CheckedCount(commas + 1, path, "columns");
}

I16 CountMasterRows(const std::string& path) {
    std::ifstream in = OpenMaster(path);
    static constexpr size_t kChunk = 1 << 20;
    std::string chunk(kChunk, '\0');
    long lineEnds = 0;
    bool any = false;
    char last = '\n';
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(kChunk));
        size_t got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        any = true;
        const char* p = chunk.data();
        const char* end = p + got;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
            ++lineEnds;
            ++p;
        }
        last = chunk[got - 1];
    }
    if (!any) throw FileError::BadFormat(FileNameOf(path), "the file is empty");
    long lines = lineEnds + (last != '\n' ? 1 : 0);
    return CheckedCount(lines - 1, path, "rows");
}

void LoadTheBigOne(const std::string& path, int subjectCount, int columnCount, LoadedMaster& out) {
    if (subjectCount < 0 || subjectCount > 32767 || columnCount < 1 || columnCount > 32767)
        throw FileError(0, "The master's size was not counted before it was read.");
    std::string name = FileNameOf(path);
    std::string content = ReadMaster(path);

    LoadedMaster loaded;
    TextTable& table = loaded.MasterTable;
    table.Resize(subjectCount + 1, columnCount);
    table.Adopt(std::move(content));
    const std::string& text = table.Buffer();
    const char* base = text.data();
    size_t size = text.size();
    size_t pos = 0;
    for (int r = 1; r <= subjectCount + 1; ++r) {
        if (pos >= size)
            throw FileError::BadFormat(name, "it ends before line " + std::to_string(r));
        const void* nl = std::memchr(base + pos, '\n', size - pos);
        size_t next = nl ? static_cast<size_t>(static_cast<const char*>(nl) - base) + 1 : size;
        size_t lineEnd = nl ? next - 1 : size;
        if (lineEnd > pos && base[lineEnd - 1] == '\r') --lineEnd;
        size_t start = pos;
        table.SetRowStart(r, start);
        for (int c = 1; c < columnCount; ++c) {
            const void* comma = std::memchr(base + start, ',', lineEnd - start);
            if (!comma)
                throw FileError::BadFormat(name, "line " + std::to_string(r) + " has fewer fields than its header");
            size_t at = static_cast<size_t>(static_cast<const char*>(comma) - base);
            table.SetCellEnd(r, c, at);
            start = at + 1;
        }
        table.SetCellEnd(r, columnCount, lineEnd);
        pos = next;
    }
    loaded.SubjectCount = static_cast<I16>(subjectCount);
    loaded.ColumnCount = static_cast<I16>(columnCount);
    out = std::move(loaded);
}

}  // namespace velk
