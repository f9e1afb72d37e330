/*
 * Finds a project's unfinished subject files and the subject id of a file chosen by browsing. Both
 * match names by the project's prefix: UnfinishedFiles exactly and with a .dat ending,
 * BrowsedSubjectId ignoring the case of letters.
 */
#include "entry/StoredSubjects.h"

#include <algorithm>
#include <filesystem>

#include "common/FileError.h"
#include "entry/SubjectFile.h"
#include "project/ProjectFile.h"

namespace fs = std::filesystem;

namespace velk {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != Lower(prefix[i])) return false;
    return true;
}

}  // namespace

std::vector<std::string> UnfinishedFiles(const ProjectParams& p) {
    const std::string folder = SubjectFolder(p.PrimaryPath, true);
    std::vector<std::string> names;
    std::error_code ec;
    fs::file_status st = fs::status(folder, ec);
    // A folder that does not exist yields not_found and leads to the empty list below; any other
    // failure to read its status is an error.
    if (ec && st.type() != fs::file_type::not_found)
        throw FileError(0, "Cannot read " + EscapeForMessage(folder) + ": " + ec.message());
    if (!fs::is_directory(st)) return names;
    fs::directory_iterator it(folder, ec), end;
    // increment(ec) ends the walk at the first error instead of throwing, and that error is raised
    // once after the loop.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        const std::string name = it->path().filename().string();
        // A name must be at least Abbr plus .dat long before either compare is made.
        if (name.size() >= p.Abbr.size() + 4 && name.compare(0, p.Abbr.size(), p.Abbr) == 0 &&
            name.compare(name.size() - 4, 4, ".dat") == 0)
            names.push_back(name);
    }
    if (ec) throw FileError(0, "Cannot read " + EscapeForMessage(folder) + ": " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

std::string IncompleteNoteText(int n, const ProjectParams& p) {
    return "This is unfinished subject #" + std::to_string(n) + " for '" + p.Title() +
           "'.  NOTE: You cannot have more than 10.";
}

std::optional<std::string> BrowsedSubjectId(const ProjectParams& p, const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Example: Abbr AB in the current layout gives prefix AB Sub#, so AB Sub#12.dat yields 12,
    // while AB Sub#.dat, 11 characters against the 12 needed, is refused.
    const std::string prefix = p.VersionTag == kVersionCurrent ? p.Abbr + " Sub#" : p.Abbr;
    if (!StartsWithNoCase(name, prefix)) return std::nullopt;
    // ".dat" after the prefix, and an id of at least one character between them.
    if (name.size() < prefix.size() + 5) return std::nullopt;
    return name.substr(prefix.size(), name.size() - prefix.size() - 4);
}

}  // namespace velk
