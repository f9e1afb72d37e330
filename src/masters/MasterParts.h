#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/FileSet.h"
#include "common/ReplacementFile.h"
#include "model/Records.h"

namespace velk {

// A master wider than 256 columns is also written cut into part files: the first part
// holds fields 1 to 256, each further part the next 255, the last part the rest.

// Part files are written only for a master of more than 256 columns.
inline bool NeedsParts(int columnCount) { return columnCount > 256; }

// Number of parts: floor(columnCount / 256) + 1.
int PartCount(int columnCount);

// Part file k beside its master: "X/Abbr Master.txt" has the parts "X/Abbr Master" & k & ".txt"
// (the combined master "X/Abbr Combined Master" & k & ".txt").
std::string PartFilePath(const std::string& masterPath, int k);

// The files beside a master whose names are those of its part files, with their numbers
// (by name only: a user's "X Master2023.txt" is listed as number 2023).
std::vector<std::pair<int, std::string>> PartFilesBeside(const std::string& masterPath);

// The part files beside a master with numbers above keep (an earlier, wider master's), by name.
std::vector<std::string> StalePartFiles(const std::string& masterPath, int keep);

// The master now at a path, as the part files beside it are told by their content: for sets
// written before the program recorded what it placed, or copied elsewhere. The master is read
// once, in blocks, the first time a part is asked about, however many parts are.
class EarlierMaster {
public:
    explicit EarlierMaster(std::string masterPath) : path_(std::move(masterPath)) {}
    // True when the file at partPath is part k of the master: its first line is the slice k of
    // the master's header and it has as many lines as the master.
    bool HasPart(const std::string& partPath, int k);

private:
    std::string path_;
    bool read_ = false, readable_ = false;
    std::uintmax_t size_ = 0;
    size_t lines_ = 0;
    std::string header_;
    std::vector<std::string> slices_;
};

// The slices of one header or row line, cut at its own commas. Every part after the first
// begins with the blank of its separator. A line with too few commas leaves later parts empty.
std::vector<std::string_view> CutLine(std::string_view line, int columnCount);

// A master file (or part file) written anew by whole lines into a temporary file beside
// it, put in place only with its set; dropped before, the earlier file stays as it was. A part
// file names its master, whose attributes it takes.
class LineFile {
public:
    LineFile() = default;
    explicit LineFile(std::string path, std::string masterPath = {})
        : path_(std::move(path)), master_(std::move(masterPath)) {}
    // Starts the new file with this one line.
    void Create(const std::string& line);
    // A failed line leaves the file without it, so it can be appended again.
    void Append(std::string_view line);
    // The file written so far, to be put in place with its set.
    ReplacementFile& File();
    const std::string& Path() const { return path_; }

private:
    std::string path_, master_;
    std::unique_ptr<ReplacementFile> file_;
};

// The part files of one master (SeparateLabels / SeparateFiles), put in place with it.
class MasterParts {
public:
    MasterParts(const std::string& masterPath, int columnCount);

    // Starts parts 1..K with the slices of the header; the earlier parts stay until Commit.
    void SeparateLabels(const std::string& header);

    // Appends the slices of one row to parts nextPart..K; nextPart counts the parts done, so
    // a retry after a failure goes on at the failing part and never appends a slice twice.
    // Start each row with nextPart = 1.
    void SeparateFiles(const std::string& row, int& nextPart);

    int Count() const { return static_cast<int>(files_.size()); }
    // The path of the last part (where the destination box is left pointing).
    const std::string& LastPath() const { return files_.back().Path(); }
    // Adds parts 1..K to the master's set.
    void AddTo(FileSet& set);

private:
    int columnCount_;
    std::vector<LineFile> files_;
};

}  // namespace velk
