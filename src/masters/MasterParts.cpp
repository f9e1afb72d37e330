#include "masters/MasterParts.h"

#include <filesystem>

#include "common/FileError.h"

namespace velk {

int PartCount(int columnCount) { return columnCount / 256 + 1; }

namespace {
std::string Stem(const std::string& masterPath) {
    const size_t n = masterPath.size();
    return n >= 4 && masterPath.compare(n - 4, 4, ".txt") == 0 ? masterPath.substr(0, n - 4) : masterPath;
}
}  // namespace

std::string PartFilePath(const std::string& masterPath, int k) { return Stem(masterPath) + std::to_string(k) + ".txt"; }

std::vector<std::string> StalePartFiles(const std::string& masterPath, int keep) {
    const std::filesystem::path stem(Stem(masterPath));
    const std::string folder = stem.parent_path().string();
    const std::string name = stem.filename().string();
    std::vector<std::string> stale;
    for (const std::string& file : ListByPrefix(folder, name, ".txt")) {
        const std::string digits = file.substr(name.size(), file.size() - name.size() - 4);
        if (digits.empty() || digits.size() > 5 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (std::stoi(digits) > keep) stale.push_back(JoinPath(folder, file));
    }
    return stale;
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
        const int endComma = 256 + 255 * (k - 1);
        size_t at = std::string_view::npos;
        while (commas < endComma) {
            at = line.find(',', scan);
            if (at == std::string_view::npos) break;
            ++commas;
            scan = at + 1;
        }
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
    file_ = std::make_unique<ReplacementFile>(path_);
    file_->AppendLine(line);
}

void LineFile::Append(std::string_view line) {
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
    for (int k = 1; k <= K; ++k) files_.emplace_back(PartFilePath(masterPath, k));
}

void MasterParts::SeparateLabels(const std::string& header) {
    std::vector<std::string_view> parts = CutLine(header, columnCount_);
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
