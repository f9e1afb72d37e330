#include "masters/MasterParts.h"

#include "common/FileError.h"

namespace velk {

int PartCount(int columnCount) { return columnCount / 256 + 1; }

std::string PartFilePath(const ProjectParams& p, bool combined, int k) {
    return JoinPath(p.PrimaryPath, p.Abbr + (combined ? " Combined Master" : " Master") + std::to_string(k) + ".txt");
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
    committed_ = false;
    file_ = std::make_unique<ReplacementFile>(path_);
    file_->AppendLine(line);
}

void LineFile::Append(std::string_view line) {
    if (!file_) throw FileError(0, "Cannot write " + path_ + ": the file was not started");
    file_->AppendLine(line);
}

void LineFile::Commit() {
    if (committed_) return;  // a retried commit of several files goes on with the next
    if (!file_) throw FileError(0, "Cannot write " + path_ + ": the file was not started");
    file_->Commit();
    committed_ = true;
    file_.reset();
}

MasterParts::MasterParts(const ProjectParams& p, bool combined, int columnCount) : columnCount_(columnCount) {
    const int K = PartCount(columnCount);
    files_.reserve(static_cast<size_t>(K));
    for (int k = 1; k <= K; ++k) files_.emplace_back(PartFilePath(p, combined, k));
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

void MasterParts::Commit() {
    for (LineFile& f : files_) f.Commit();
}

}  // namespace velk
