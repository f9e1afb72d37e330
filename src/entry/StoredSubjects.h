#pragma once
#include <optional>
#include <string>
#include <vector>

#include "model/AppState.h"

namespace velk {

// An eleventh unfinished subject is refused.
inline constexpr int kMaxUnfinished = 10;

// Names of the files matching Abbr & "*.dat" in the primary "Sdata/Unfinished" folder, in byte
// order (files of a project whose prefix begins with Abbr included). None when the folder does
// not exist; FileError when it cannot be read.
std::vector<std::string> UnfinishedFiles(const ProjectParams& p);

// "This is unfinished subject #" & n & " for '" & title & "'.  NOTE: You cannot have more than 10."
std::string IncompleteNoteText(int n, const ProjectParams& p);

// The subject id of a file chosen by Browse (a bare name or a path): the name must begin with the
// project's prefix (Abbr & " Sub#" for a project of the current layout, Abbr otherwise; letters
// compared without regard to case); the id is what lies between the prefix and the last four
// characters. nullopt when the name is not a subject file of this project, also when it is too
// short to hold an id.
std::optional<std::string> BrowsedSubjectId(const ProjectParams& p, const std::string& fileName);

}  // namespace velk
