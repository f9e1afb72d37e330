/*
 * Cuts a wide master into part files and recognises part files already on disk. PartCount,
 * PartFilePath and CutLine fix how many parts there are, what they are named and where each line
 * splits. MasterParts holds one LineFile per part: SeparateLabels starts each part with its header
 * slice, SeparateFiles appends each row's slices, and AddTo hands the files to the master's
 * FileSet. PartFilesBeside and StalePartFiles find part files by name, while EarlierMaster tells
 * by content whether a file belongs to the master now at a path.
 */
#include "masters/MasterParts.h"

#include <algorithm>
#include <filesystem>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"

namespace velk {

// 300 columns give 2 parts; 600 columns give 3 parts, holding fields 1-256, 257-511 and 512-600.
int PartCount(int columnCount) { return columnCount / 256 + 1; }

namespace {
// Strips one trailing ".txt", so "A Master.txt" and "A Master" both give "A Master", and part 2 of
// either is "A Master2.txt".
std::string Stem(const std::string& masterPath) {
    const size_t n = masterPath.size();
    return n >= 4 && masterPath.compare(n - 4, 4, ".txt") == 0 ? masterPath.substr(0, n - 4) : masterPath;
}
}  // namespace

std::string PartFilePath(const std::string& masterPath, int k) { return Stem(masterPath) + std::to_string(k) + ".txt"; }

std::vector<std::pair<int, std::string>> PartFilesBeside(const std::string& masterPath) {
    const std::filesystem::path stem(Stem(masterPath));
    const std::string folder = stem.parent_path().string();
    const std::string name = stem.filename().string();
    std::vector<std::pair<int, std::string>> parts;
    for (const std::string& file : ListByPrefix(folder, name, ".txt")) {
        const std::string digits = file.substr(name.size(), file.size() - name.size() - 4);
        // Only plain numbers are taken: at most 5 digits, which keeps stoi within int, and no
        // leading zero, so "A Master02.txt" is passed over.
        if (digits.empty() || digits.size() > 5 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        parts.emplace_back(std::stoi(digits), JoinPath(folder, file));
    }
    return parts;
}

std::vector<std::string> StalePartFiles(const std::string& masterPath, int keep) {
    std::vector<std::string> stale;
    for (auto& [k, path] : PartFilesBeside(masterPath))
        if (k > keep) stale.push_back(std::move(path));
    return stale;
}

namespace {
// The first line of a file (without its line end), up to stopAfter bytes of it, and its
// number of lines, read in blocks.
struct Outline {
    std::string first;
    size_t lines = 0;
};

Outline ReadOutline(FileToRead& file, size_t stopAfter) {
    Outline o;
    std::string block(size_t(1) << 20, '\0');
    bool inFirst = true;
    char last = '\n';
    for (size_t n; (n = file.Read(block.data(), block.size())) > 0;) {
        const std::string_view got(block.data(), n);
        if (inFirst) {
            const size_t end = got.find_first_of("\r\n");
            // Keeps at most stopAfter + 1 bytes of the first line, one more than a slice can have,
            // so a longer first line never equals the slice.
            o.first.append(got.substr(0, std::min(end, stopAfter + 1 - std::min(o.first.size(), stopAfter + 1))));
            inFirst = end == std::string_view::npos && o.first.size() <= stopAfter;
        }
        // Lines are counted by '\n' alone. A last line without '\n' is added after the loop, and
        // an empty file counts 0 lines.
        o.lines += static_cast<size_t>(std::count(got.begin(), got.end(), '\n'));
        last = got.back();
    }
    if (last != '\n') ++o.lines;
    return o;
}
}  // namespace

bool EarlierMaster::HasPart(const std::string& partPath, int k) {
    if (!read_) {
        // Set before the read, so a master that failed to read is not tried again for later parts.
        read_ = true;
        try {
            FileToRead master(path_, kMaxMasterFileBytes, "a master");
            size_ = master.Size();
            const Outline o = ReadOutline(master, master.Size());
            const int columns = static_cast<int>(std::count(o.first.begin(), o.first.end(), ',')) + 1;
            // A master of 256 columns or fewer leaves readable_ false, so every part asked about
            // is refused.
            if (NeedsParts(columns)) {
                header_ = o.first;
                for (std::string_view slice : CutLine(header_, columns)) slices_.emplace_back(slice);
                lines_ = o.lines;
                readable_ = true;
            }
        } catch (const FileError&) {
            // No master to tell its parts by: nothing is taken for one of them.
        }
    }
    if (!readable_ || k < 1 || k > static_cast<int>(slices_.size())) return false;
    try {
        FileToRead part(partPath, kMaxMasterFileBytes, "a part file of a master");
        if (part.Size() > size_) return false;  // a part holds less than its master
        const std::string& slice = slices_[static_cast<size_t>(k - 1)];
        const Outline o = ReadOutline(part, slice.size());
        return o.lines == lines_ && o.first == slice;
    } catch (const FileError&) {
        return false;
    }
}

std::vector<std::string_view> CutLine(std::string_view line, int columnCount) {
    const int K = PartCount(columnCount);
    std::vector<std::string_view> parts;
    parts.reserve(static_cast<size_t>(K));
    // Comma number (256 + 255 (k - 1)) ends part k.
    size_t pos = 0;          // start of the current part
    size_t scan = 0;         // where the comma count goes on
    int commas = 0;
    bool exhausted = false;
    for (int k = 1; k <= K; ++k) {
        if (exhausted) {
            parts.emplace_back();
            continue;
        }
        if (k == K) {
            parts.push_back(line.substr(pos));
            break;
        }
        // Because pos and scan carry over from part to part, the commas are counted across the
        // whole line in a single pass.
        const int endComma = 256 + 255 * (k - 1);
        size_t at = std::string_view::npos;
        while (commas < endComma) {
            at = line.find(',', scan);
            if (at == std::string_view::npos) break;
            ++commas;
            scan = at + 1;
        }
        // The line ran out of commas: this part takes the rest, and every later part becomes an
        // empty view, so the result still has K entries.
        if (commas < endComma) {
            parts.push_back(line.substr(pos));
            exhausted = true;
            continue;
        }
        parts.push_back(line.substr(pos, at - pos));
        pos = at + 1;
    }
    return parts;
}

void LineFile::Create(const std::string& line) {
    file_.reset();
    file_ = master_.empty() ? std::make_unique<ReplacementFile>(path_) : std::make_unique<ReplacementFile>(path_, master_);
    file_->AppendLine(line);
}

void LineFile::Append(std::string_view line) {
    // Append and File both need Create first, so AddTo fails until SeparateLabels has started
    // every part.
    if (!file_) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": the file was not started");
    file_->AppendLine(line);
}

ReplacementFile& LineFile::File() {
    if (!file_) throw FileError(0, "Cannot write " + EscapeForMessage(path_) + ": the file was not started");
    return *file_;
}

MasterParts::MasterParts(const std::string& masterPath, int columnCount) : columnCount_(columnCount) {
    const int K = PartCount(columnCount);
    files_.reserve(static_cast<size_t>(K));
    for (int k = 1; k <= K; ++k) files_.emplace_back(PartFilePath(masterPath, k), masterPath);
}

void MasterParts::SeparateLabels(const std::string& header) {
    std::vector<std::string_view> parts = CutLine(header, columnCount_);
    // CutLine returns one slice per file, so parts[k] exists for each k.
    for (size_t k = 0; k < files_.size(); ++k) files_[k].Create(std::string(parts[k]));
}

void MasterParts::SeparateFiles(const std::string& row, int& nextPart) {
    std::vector<std::string_view> parts = CutLine(row, columnCount_);
    for (; nextPart <= static_cast<int>(files_.size()); ++nextPart)
        files_[static_cast<size_t>(nextPart - 1)].Append(parts[static_cast<size_t>(nextPart - 1)]);
}

void MasterParts::AddTo(FileSet& set) {
    for (LineFile& f : files_) set.Add(f.File());
}

}  // namespace velk
