#include "masters/MasterRun.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <memory>

#include "common/Files.h"
#include "entry/SubjectFile.h"
#include "masters/MasterColumns.h"
#include "masters/MasterParts.h"
#include "masters/NominalGroups.h"
#include "masters/SerialMaster.h"
#include "scoring/Scorer.h"

namespace velk {

int ProgressPercent(int done, int total) {
    if (total <= 0) return 100;
    long n = static_cast<long>(done) * 100 / total;
    return n > 100 ? 100 : static_cast<int>(n);
}

std::string ProgressText(bool combined, int percent) {
    return std::string(combined ? "The combined master is " : "The master is ") + std::to_string(percent) +
           "% Complete.";
}

std::string MasterFilePath(const ProjectParams& p, const std::string& folder) {
    return JoinPath(folder, p.Abbr + " Master.txt");
}

std::string CombinedMasterPath(const ProjectParams& p, const std::string& masterPath) {
    return JoinPath(std::filesystem::path(masterPath).parent_path().string(), p.Abbr + " Combined Master.txt");
}

std::vector<std::string> ListSubjectFiles(const ProjectParams& p) {
    return ListByPrefix(JoinPath(p.PrimaryPath, "Sdata"), p.Abbr, ".dat");
}

std::string GetSnmbr(const ProjectParams& p, const std::string& path) { return SubjectIdFromFileName(p, path); }

std::vector<std::string> SpitOutProblems(MasterBuild& mb) {
    std::vector<std::string> shown;
    for (std::string* list : {&mb.ArcProblems, &mb.ItrProblems}) {
        if (list->empty()) continue;
        *list += ".  You should delete these subjects before analysis.";
        shown.push_back(*list);
    }
    return shown;
}

bool MasterRun::Failed(const FileError& e) {
    s_.shell.ErrorNumber = static_cast<I16>(e.Number());
    s_.shell.ErrorDescription = e.Description();
    bool retry = hooks_.trap ? hooks_.trap(e) : false;
    if (e.Number() == kErrReadPastEnd) retry = false;
    if (!retry) s_.shell.Proceed = 0;
    return retry;
}

// Runs one step, repeating it while the trap asks for a retry.
template <class Step>
bool MasterRun::Do(Step step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const FileError& e) {
            if (!Failed(e)) return false;
        } catch (const std::exception& e) {
            if (!Failed(FileError(0, e.what()))) return false;
        }
    }
}

namespace {

void CheckAbbr(const ProjectParams& p) {
    if (!IsSafeFileNamePart(p.Abbr))
        throw FileError::BadFormat(p.PrmFile, "the file prefix \"" + p.Abbr + "\" cannot name a file");
}

// A variable name or subject id that would split or break a master row is refused before
// any file of the run is written.
void CheckVariableNames(const ProjectParams& p, const VariableTable& v) {
    for (int k = 1; k <= p.NumVars && k <= 10; ++k) {
        const std::string fault = MasterFieldFault(v.VarName(k));
        if (!fault.empty())
            throw FileError::BadFormat(p.PrmFile, "the variable name \"" + v.VarName(k) + "\" holds " + fault +
                                                      ", which would split the master's header");
    }
}

std::string CheckedSubjectId(const ProjectParams& p, const std::string& path) {
    std::string id = GetSnmbr(p, path);
    const std::string fault = MasterFieldFault(id);
    if (!fault.empty())
        throw FileError::BadFormat(path, "the subject id \"" + id + "\" holds " + fault +
                                             ", which would split its master row");
    return id;
}

// The members of the groups that will be pooled: each id once, each fit for a master field.
void CheckGroupMembers(const VariableTable& vars, const GroupOrder& go) {
    if (CompleteGroupCount(vars, go) == 0) throw FileError(0, NoGroupMessage(vars, go));
    const std::string order = "the group order";
    std::set<std::string> seen;
    const int L = GroupLevelCount(vars, go), k = go.SubjectsPerGroup;
    for (int l = 1; l <= L; ++l) {
        for (int g = 1; g <= go.SlotsPerLevel / k; ++g) {
            bool complete = true;
            for (int slot = (g - 1) * k + 1; slot <= g * k; ++slot)
                complete = complete && !go.GroupSlots(l, slot, 1).empty();
            if (!complete) break;
            for (int slot = (g - 1) * k + 1; slot <= g * k; ++slot) {
                const std::string& raw = go.GroupSlots(l, slot, 1);
                const std::string id = raw.substr(std::min(raw.size(), raw.find_first_not_of(' ')));
                const std::string fault = MasterFieldFault(id);
                if (!fault.empty())
                    throw FileError::BadFormat(order, "the subject id \"" + id + "\" holds " + fault +
                                                          ", which would split its master row");
                if (!seen.insert(id).second)
                    throw FileError::BadFormat(order, "subject \"" + id + "\" is named twice");
            }
        }
    }
}

}  // namespace

bool MasterRun::CreateMaster(const std::string& masterPath) {
    ProjectParams& p = s_.params;
    MasterBuild& mb = s_.master;
    mb.CombinedMode = 0;
    const std::string folder = JoinPath(p.PrimaryPath, "Sdata");
    const int count = mb.SubjectCount;
    std::vector<std::string> names;
    if (!Do([&] {
            CheckAbbr(p);
            CheckVariableNames(p, s_.vars);
            names = ListSubjectFiles(p);
            for (size_t n = 0; n < names.size() && n < static_cast<size_t>(count); ++n)
                CheckedSubjectId(p, JoinPath(folder, names[n]));
        }))
        return false;
    if (!Do([&] { Labeler(s_); })) return false;
    LineFile master(masterPath);
    if (!Do([&] { master.Create(mb.HeaderLine); })) return false;
    std::unique_ptr<MasterParts> parts;
    if (NeedsParts(mb.ColumnCount)) {
        parts = std::make_unique<MasterParts>(p, false, mb.ColumnCount);
        if (!Do([&] { parts->SeparateLabels(mb.HeaderLine); })) return false;
    }
    if (hooks_.started) hooks_.started(false);

    Scorer scorer(s_);
    mb.ArcProblems.clear();
    mb.ItrProblems.clear();
    scorer.InitializeMeasures();
    size_t next = 0;       // the listing's next name
    std::string lastRead;  // the name of the last subject file read
    bool relist = false;
    for (int i = 1; i <= count; ++i) {
        const bool read = Do([&] {
            if (relist) {
                // A retry reads the folder again (a file put back meanwhile) and goes on after
                // the last name read.
                names = ListSubjectFiles(p);
                next = i == 1 ? 0
                              : static_cast<size_t>(std::upper_bound(names.begin(), names.end(), lastRead) -
                                                    names.begin());
            }
            relist = true;
            if (next >= names.size())
                throw FileError(0, "Subject file " + std::to_string(i) + " of " + std::to_string(count) +
                                       " is missing: " + folder + " now holds " + std::to_string(names.size()) +
                                       " subject files.");
            s_.shell.WorkPath = JoinPath(folder, names[next]);
            std::string id = CheckedSubjectId(p, s_.shell.WorkPath);
            OldData(p, s_.vars, s_.subject, s_.shell.WorkPath);  // a failed read leaves the subject as it was
            s_.subject.SubjectId = std::move(id);
            relist = false;
        });
        if (!read) return false;
        lastRead = names[next++];
        scorer.Calculate();
        MasterOutput(s_);
        if (!Do([&] { master.Append(mb.RowLine); })) return false;
        if (parts) {
            int next = 1;
            if (!Do([&] { parts->SeparateFiles(mb.RowLine, next); })) return false;
        }
        EraseSubData(p, s_.subject);
        scorer.InitializeMeasures();
        if (hooks_.progress) hooks_.progress(false, i, count);
    }
    if (!Do([&] {
            if (parts) parts->Commit();
            master.Commit();
        }))
        return false;
    if (hooks_.finished) hooks_.finished(false);
    return true;
}

bool MasterRun::SerialCalc(const std::string& masterPath) {
    return Do([&] {
        s_.shell.WorkFile = velk::SerialCalc(s_.params, s_.serial, s_.master.SubjectCount, masterPath);
    });
}

bool MasterRun::Combine(const std::string& masterPath) {
    ProjectParams& p = s_.params;
    MasterBuild& mb = s_.master;
    GroupOrder& go = s_.groups;
    mb.CombinedMode = 1;
    mb.CombiningGroups = 1;
    struct Reset {
        MasterBuild& mb;
        ~Reset() { mb.CombiningGroups = 0; }
    } reset{mb};

    const int L = GroupLevelCount(s_.vars, go);
    const int k = go.SubjectsPerGroup;
    const int S = go.SlotsPerLevel;
    if (!Do([&] {
            CheckAbbr(p);
            if (k < 2) throw FileError(0, "Subjects per group must be a number greater than 1.");
            if (L > go.levelHi || S > go.slotHi || S < 0)
                throw FileError(0, "The group order does not fit the project's levels.");
            CheckGroupMembers(s_.vars, go);
        }))
        return false;
    const std::string path = CombinedMasterPath(p, masterPath);
    if (!Do([&] { Labeler(s_); })) return false;
    LineFile combined(path);
    if (!Do([&] { combined.Create(mb.HeaderLine); })) return false;
    std::unique_ptr<MasterParts> parts;
    if (NeedsParts(mb.ColumnCount)) {
        parts = std::make_unique<MasterParts>(p, true, mb.ColumnCount);
        if (!Do([&] { parts->SeparateLabels(mb.HeaderLine); })) return false;
    }
    if (hooks_.started) hooks_.started(true);

    Scorer scorer(s_);
    const int G = S / k;
    SubjectData member = s_.subject;  // sized like the subject; holds one member at a time
    ClearPool(p, s_.entry);
    for (int l = 1; l <= L; ++l) {
        for (int g = 1; g <= G; ++g) {
            const int first = (g - 1) * k + 1, last = g * k;
            bool complete = true;
            for (int slot = first; slot <= last; ++slot) complete = complete && !go.GroupSlots(l, slot, 1).empty();
            if (!complete) break;  // this group and the later ones of the level are left out

            std::string id;
            for (int slot = first; slot <= last; ++slot) {
                const std::string& raw = go.GroupSlots(l, slot, 1);
                const size_t a = raw.find_first_not_of(' ');
                if (slot > first) id += " & ";
                id += a == std::string::npos ? std::string() : raw.substr(a);
            }
            for (int slot = first; slot <= last; ++slot) {
                const bool read = Do([&] {
                    member.RecallCount.Clear();
                    s_.shell.WorkPath = MemberFilePath(p, go.GroupSlots(l, slot, 1));
                    OldData(p, s_.vars, member, s_.shell.WorkPath);
                });
                if (!read) return false;
                PoolMember(p, member, s_.entry, s_.subject);
                s_.subject.SubjectLevel = member.SubjectLevel;
            }
            PoolToProtocol(p, s_.entry, s_.subject);
            s_.subject.SubjectId = id;
            scorer.Calculate();
            Labeler(s_);  // rebuilds the same header (and the pattern names the reset emptied)
            MasterOutput(s_);
            if (!Do([&] { combined.Append(mb.RowLine); })) return false;
            if (parts) {
                int next = 1;
                if (!Do([&] { parts->SeparateFiles(mb.RowLine, next); })) return false;
            }
            EraseSubData(p, s_.subject);
            scorer.InitializeMeasures();
            ClearPool(p, s_.entry);
            if (hooks_.progress) hooks_.progress(true, (l - 1) * G + g, L * G);
        }
    }
    if (!Do([&] {
            if (parts) parts->Commit();
            combined.Commit();
        }))
        return false;
    if (hooks_.finished) hooks_.finished(true);
    return true;
}

}  // namespace velk
