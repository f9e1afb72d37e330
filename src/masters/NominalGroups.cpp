/*
 * Forms combined "group" subjects by pooling the recall protocols of their members, and lays out
 * which master rows make up which group. PoolMember merges each member into a per-test, per-item
 * scratch pool held in EntryState. PoolToProtocol then writes that pool out as the group's
 * protocol, and ClearPool must run before the next group reuses the pool. The group layout is a
 * GroupOrder slot table indexed by level, slot and column: column 0 holds a group number and
 * column 1 a subject id. ReadMasterRowsForGroups supplies ids and levels from a master file, and
 * MemberFilePath locates each member's subject file.
 */
#include "masters/NominalGroups.h"

#include <algorithm>

#include "common/FileError.h"
#include "common/Folders.h"
#include "common/Numbers.h"
#include "means/MasterLoader.h"

namespace velk {

void PoolMember(const ProjectParams& p, const SubjectData& m, EntryState& pool, SubjectData& g) {
    const int T = p.NumTests, N = p.NumItems;
    for (int t = 1; t <= T; ++t) {
        for (int pos = 1; pos <= N; ++pos) {
            const int i = m.RecallItem(t, pos);
            if (i < 1 || i > N) continue;
            // An item counts as pooled when ScratchItem holds its own number, so after ClearPool
            // (all 0) every item is new.
            if (pool.ScratchItem(t, i) == i) {
                if (m.RecallMinute(t, pos) < pool.ScratchMinute(t, i)) {
                    pool.ScratchMinute(t, i) = m.RecallMinute(t, pos);
                    pool.ScratchRating(t, i) = m.RecallRating(t, pos);
                }
            } else {
                // The count is raised rather than set, so it relies on the group's RecallCount
                // starting at 0 and ends equal to the number of positions PoolToProtocol fills.
                g.RecallCount(t) = static_cast<I16>(g.RecallCount(t) + 1);
                pool.ScratchItem(t, i) = static_cast<I16>(i);
                pool.ScratchMinute(t, i) = m.RecallMinute(t, pos);
                pool.ScratchRating(t, i) = m.RecallRating(t, pos);
            }
        }
    }
}

void PoolToProtocol(const ProjectParams& p, const EntryState& pool, SubjectData& g) {
    const int T = p.NumTests, N = p.NumItems;
    for (int t = 1; t <= T; ++t) {
        int pos = 0;
        for (int i = 1; i <= N; ++i) {
            if (pool.ScratchItem(t, i) != i) continue;
            ++pos;
            g.RecallItem(t, pos) = static_cast<I16>(i);
            g.RecallMinute(t, pos) = pool.ScratchMinute(t, i);
            g.RecallRating(t, pos) = pool.ScratchRating(t, i);
        }
        // Starts one past the last filled position. With N = 5 and three pooled items, positions 4
        // and 5 are zeroed.
        for (++pos; pos <= N; ++pos) {
            g.RecallItem(t, pos) = 0;
            g.RecallMinute(t, pos) = 0;
            g.RecallRating(t, pos) = 0;
        }
    }
}

// Ratings are left in place. Every path that marks an item also writes its rating, and
// PoolToProtocol reads a rating only for a marked item.
void ClearPool(const ProjectParams& p, EntryState& pool) {
    for (int t = 1; t <= p.NumTests; ++t)
        for (int i = 1; i <= p.NumItems; ++i) {
            pool.ScratchItem(t, i) = 0;
            pool.ScratchMinute(t, i) = 0;
        }
}

static std::string WithoutLeadingBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

std::string MemberFilePath(const ProjectParams& p, const std::string& rawId) {
    const std::string id = WithoutLeadingBlanks(rawId);
    // A tag shorter than two characters compares unequal and takes the older name. For Abbr "AB"
    // and id "12" the two forms are "AB Sub#12.dat" and "AB12.dat".
    const bool current = p.VersionTag.compare(0, 2, "VB") == 0;
    const std::string name = p.Abbr + (current ? " Sub#" : "") + id + ".dat";
    // The check runs on the bare file name, before it is joined to the folder.
    if (!IsSafeFileNamePart(name))
        throw FileError::BadFormat(ShownText(name), "the subject id " + QuoteField(id) + " cannot name a subject file");
    return JoinPath(JoinPath(p.PrimaryPath, "Sdata"), name);
}

int GroupLevelCount(const VariableTable& vars, const GroupOrder& g) {
    const int v = g.SeparatingVariable;
    // A variable number outside 1..10 means no separating variable, so all rows form one level. A
    // negative level count is treated as 0 levels.
    if (v < 1 || v > 10) return 1;
    return vars.NumLevels(v) < 0 ? 0 : vars.NumLevels(v);
}

void AsIsGroupSlots(const std::vector<std::string>& ids, const std::vector<int>& levels, const VariableTable& vars,
                    GroupOrder& g) {
    const int k = g.SubjectsPerGroup;
    // The check runs before the slot table is touched, so a refused call leaves the groups as they
    // were.
    if (k < 2) throw FileError(0, "Subjects per group must be a number greater than 1.");
    const int n = static_cast<int>(ids.size());
    const int v = g.SeparatingVariable;
    const int L = GroupLevelCount(vars, g);
    auto levelOf = [&](int j) -> int {
        if (v < 1) return 1;
        // Rows that levels does not reach get level 0. Without a separating variable every row is
        // level 1.
        const int l = j < static_cast<int>(levels.size()) ? levels[static_cast<size_t>(j)] : 0;
        return (l >= 1 && l <= L) ? l : 0;  // outside the variable's levels: no group
    };

    // Slot table from the master rows: each level's subjects fill its slots in row order.
    int S = 0;
    // Without a variable, S counts every row, blank ids included. With one, S is the size of the
    // largest level, and level 0 is never counted.
    if (v < 1) {
        S = n;
    } else {
        std::vector<int> sizes(static_cast<size_t>(L) + 1, 0);
        for (int j = 0; j < n; ++j) ++sizes[static_cast<size_t>(levelOf(j))];
        for (int l = 1; l <= L; ++l) S = std::max(S, sizes[static_cast<size_t>(l)]);
    }
    // SlotsPerLevel is stored as I16.
    if (S > 32767) throw FileError::Overflow("slots per level");
    g.ResizeSlots(L, S);
    g.SlotsPerLevel = static_cast<I16>(S);
    std::vector<int> filled(static_cast<size_t>(L) + 1, 0);
    for (int j = 0; j < n; ++j) {
        const int l = levelOf(j);
        // Level-0 rows and blank ids take no slot. Each level's slots are therefore filled
        // contiguously from slot 1.
        if (l < 1 || ids[static_cast<size_t>(j)].empty()) continue;
        int& f = filled[static_cast<size_t>(l)];
        ++f;
        g.GroupSlots(l, f, 1) = ids[static_cast<size_t>(j)];
    }
    // Group numbers: k consecutive filled slots per group, numbered on across the levels.
    int groupNumber = 0;
    for (int l = 1; l <= L; ++l) {
        int count = 0;
        for (int s = 1; s <= S; ++s) {
            if (g.GroupSlots(l, s, 1).empty()) continue;
            ++count;
            // With k = 3, seven filled slots in level 1 give slots 1-3 group 1 and 4-6 group 2,
            // while slot 7 stays unnumbered. Level 2 then starts at group 3.
            if (count % k == 0) {
                ++groupNumber;
                // Walks back from s, skipping empty slots, until k filled slots carry the new
                // number.
                for (int back = 0, seen = 0; seen < k && s - back >= 1; ++back) {
                    if (g.GroupSlots(l, s - back, 1).empty()) continue;
                    g.GroupSlots(l, s - back, 0) = std::to_string(groupNumber);
                    ++seen;
                }
            }
        }
    }
    // "Copy all data from As Is", then OK reads the New Order column back level by level:
    // grouped rows carry their id, the other rows "XXXXXXX", which empties the next slot.
    for (int l = 1; l <= L; ++l) {
        std::vector<std::string> newOrder(static_cast<size_t>(S) + 1);
        std::vector<bool> grouped(static_cast<size_t>(S) + 1, false);
        for (int s = 1; s <= S; ++s) {
            grouped[static_cast<size_t>(s)] = !g.GroupSlots(l, s, 0).empty();
            newOrder[static_cast<size_t>(s)] = g.GroupSlots(l, s, 1);
        }
        // slot falls behind s at each unnumbered slot, so later grouped ids move up and unnumbered
        // ids are cleared. With k = 2 and a, b, c in a level, a and b stay and c's slot is
        // emptied. The group numbers in column 0 are not moved.
        int slot = 0;
        for (int s = 1; s <= S; ++s) {
            ++slot;
            if (grouped[static_cast<size_t>(s)]) {
                g.GroupSlots(l, slot, 1) = newOrder[static_cast<size_t>(s)];
            } else {
                g.GroupSlots(l, slot, 1).clear();
                --slot;
            }
        }
    }
}

int CompleteGroupCount(const VariableTable& vars, const GroupOrder& go) {
    const int L = GroupLevelCount(vars, go), k = go.SubjectsPerGroup, S = go.SlotsPerLevel;
    // k < 1 would divide by zero below, and a table smaller than L levels or S slots cannot be
    // read. Both give 0 groups.
    if (k < 1 || L > go.levelHi || S > go.slotHi) return 0;
    int groups = 0;
    for (int l = 1; l <= L; ++l) {
        // Each level offers S / k candidate groups, and the first incomplete one ends that level.
        // With S = 7 and k = 3, slots 1-3 and 4-6 are tested and slot 7 never is.
        for (int g = 1; g <= S / k; ++g) {
            bool complete = true;
            for (int slot = (g - 1) * k + 1; slot <= g * k; ++slot)
                complete = complete && !go.GroupSlots(l, slot, 1).empty();
            if (!complete) break;
            ++groups;
        }
    }
    return groups;
}

std::string NoGroupMessage(const VariableTable& vars, const GroupOrder& go) {
    const std::string k = std::to_string(go.SubjectsPerGroup);
    const int v = go.SeparatingVariable;
    // The reason given depends on whether a separating variable in 1..10 is set.
    const std::string why = v >= 1 && v <= 10 ? "no level of " + vars.VarName(v) + " has " + k + " subjects"
                                              : "there are fewer than " + k + " subjects";
    return "No group of " + k + " subjects could be formed: " + why + ".  No combined master was written.";
}

void ReadMasterRowsForGroups(const std::string& path, int v, std::vector<std::string>& ids,
                             std::vector<int>& levels) {
    // Read as Examine Means reads a master, so that both take the same lines and refuse the
    // same damaged rows.
    std::string text = ReadMasterFile(path);
    const I16 columns = CountMasterColumns(text, path);
    const I16 rows = CountMasterRows(text, path);
    LoadedMaster master;
    LoadTheBigOne(std::move(text), path, rows, columns, master);
    ids.clear();
    levels.clear();
    // Table row 1 is skipped; subjects are rows 2..rows + 1. Column 1 is the id, so variable v
    // sits in column v + 1.
    for (int r = 2; r <= rows + 1; ++r) {
        ids.push_back(master.MasterTable(r, 1));
        int level = 0;
        if (v >= 1 && v + 1 <= columns) {
            try {
                level = ToInt16(LeadingNumber(master.MasterTable.View(r, v + 1)));
            } catch (const FileError&) {
                level = 0;
            }
        }
        levels.push_back(level);
    }
}

}  // namespace velk
