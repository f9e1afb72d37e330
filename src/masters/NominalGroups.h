#pragma once
#include <string>
#include <vector>

#include "model/Records.h"

namespace velk {

// Adds one member's protocol to the group's pool (ScratchItem/ScratchMinute/ScratchRating
// by test and item): a new item raises the group's RecallCount; an item already pooled
// keeps the earliest minute, and on a tie the member that came first. Items outside
// 1..NumItems are not pooled (the readers refuse them before).
void PoolMember(const ProjectParams& params, const SubjectData& member, EntryState& pool, SubjectData& group);

// The pool becomes the group's protocol: positions 1..RecallCount(t) hold the pooled items
// in ascending item order with their kept minutes and ratings, later positions are blank.
void PoolToProtocol(const ProjectParams& params, const EntryState& pool, SubjectData& group);

// Clears the pool's items and minutes for tests 1..T and items 1..N.
void ClearPool(const ProjectParams& params, EntryState& pool);

// The subject file of a member id (leading blanks dropped): PrimaryPath/Sdata/ Abbr & " Sub#"
// & id & ".dat" when VersionTag begins with "VB", else Abbr & id & ".dat". An id that would
// leave the folder is FileError 62.
std::string MemberFilePath(const ProjectParams& params, const std::string& id);

// The slot table as the group order editor leaves it after "Copy all data from As Is" and
// OK: the subjects of each level (of SeparatingVariable, or all in level 1 without one) in
// master row order, numbered in groups of SubjectsPerGroup. ids and levels are the master's
// rows (levels: the row's level of the separating variable; a level outside
// 1..NumLevels takes part in no group).
void AsIsGroupSlots(const std::vector<std::string>& ids, const std::vector<int>& levels, const VariableTable& vars,
                    GroupOrder& groups);

// The number of groups the pooling forms from the slot table: per level, the runs of
// SubjectsPerGroup filled slots from slot 1 on, up to the first incomplete one.
int CompleteGroupCount(const VariableTable& vars, const GroupOrder& groups);

// Said instead of writing a combined master that would hold its header only.
std::string NoGroupMessage(const VariableTable& vars, const GroupOrder& groups);

// Number of levels the pooling walks: NumLevels(SeparatingVariable), or 1 without one.
int GroupLevelCount(const VariableTable& vars, const GroupOrder& groups);

// Reads the id and the separating variable's level of every row of a master file (the
// group order's view of a loaded master: id = first field, level = the leading number of
// field SeparatingVariable + 1 rounded half to even; 0 when unreadable). The file is read
// and refused as the master loader reads and refuses it (62 naming the file and the line).
void ReadMasterRowsForGroups(const std::string& masterPath, int separatingVariable, std::vector<std::string>& ids,
                             std::vector<int>& levels);

}  // namespace velk
