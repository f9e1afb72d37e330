#include "masters/MasterRun.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/FileSet.h"
#include "common/HeldFolder.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/Parallel.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"
#include "common/SetLock.h"
#include "common/Text.h"
#include "entry/EntryRules.h"
#include "entry/ProtocolChecks.h"
#include "entry/SubjectFile.h"
#include "masters/MasterColumns.h"
#include "masters/MasterParts.h"
#include "masters/NominalGroups.h"
#include "masters/SerialMaster.h"
#include "scoring/Scorer.h"

namespace fs = std::filesystem;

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
    const std::string folder = SubjectFolder(p.PrimaryPath, false);
    // A file where the folder should be would otherwise pass for a project without subjects.
    std::error_code ec;
    for (const std::string& at : {folder, p.PrimaryPath}) {
        const fs::file_status st = fs::status(at, ec);
        if (fs::is_directory(st)) break;
        if (fs::exists(st))
            throw FileError(0, "The subject files cannot be listed: " + EscapeForMessage(at) +
                                   " is a file where a folder is needed.");
    }
    return ListByPrefix(folder, p.Abbr, ".dat");
}

// The subject files' folder, held for the run: every subject it reads comes through the folder
// it listed, whoever renames a folder of its way meanwhile. Nothing when it cannot be reached
// (the listing then says why).
static std::unique_ptr<FolderHold> HoldSubjectFolder(const ProjectParams& p) {
    try {
        return std::make_unique<FolderHold>(SubjectFolder(p.PrimaryPath, false), "Cannot read",
                                            SubjectFolder(p.PrimaryPath, false));
    } catch (const FileError&) {
        return nullptr;
    }
}

std::string TooManySubjectFiles(const ProjectParams& p, size_t count) {
    return "The folder " + EscapeForMessage(SubjectFolder(p.PrimaryPath, false)) + " holds " + std::to_string(count) +
           " subject files of this project; a master can take at most " + std::to_string(kMaxSubjectFiles) +
           ".  Move some of them to another folder to write masters of the rest.";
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

void MasterRun::Notice(const std::string& text) {
    notices_.push_back(text);
    if (hooks_.notice) hooks_.notice(text);
}

// One running copy at a time writes a master's set; the other waits (when it can say so) or
// is refused, before it has looked at anything.
void MasterRun::TakeLock(SetLock& lock) {
    if (lock.TryTake()) return;
    const std::string busy = "Another running copy of VELK (a window or velk-master) is writing " +
                             EscapeForMessage(lock.FirstPath()) + " now.";
    if (!hooks_.waiting) throw FileError(0, busy + "  Try again once it has finished.");
    hooks_.waiting(busy + "  Waiting for it to finish.");
    lock.Take();
}

// The master's own set, if a killed run left it half in place, is finished or undone, and the
// temporary files of killed runs go, before the set is written again; the other sets of the
// folder are theirs to finish.
void MasterRun::PrepareSet(const std::string& masterPath) {
    const std::filesystem::path path(masterPath);
    for (const std::string& note : RecoverFileSetsOf(masterPath)) Notice(note);
    RemoveStaleTemporaries(path.parent_path().string(), path.stem().string());
    RemoveStaleKeepingNames(path.parent_path().string(), path.stem().string());
}

bool MasterRun::Failed(const FileError& e) {
    s_.shell.ErrorNumber = static_cast<I16>(e.Number());
    s_.shell.ErrorDescription = e.Description();
    bool retry = hooks_.trap ? hooks_.trap(e) : false;
    if (IsRefusedFile(e.Number())) retry = false;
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
        throw FileError::BadFormat(p.PrmFile, "the file prefix " + QuoteField(p.Abbr) + " cannot name a file");
}

// A variable name or subject id that would split or break a master row is refused before
// any file of the run is written.
void CheckVariableNames(const ProjectParams& p, const VariableTable& v) {
    for (int k = 1; k <= p.NumVars && k <= 10; ++k) {
        const std::string fault = MasterFieldFault(v.VarName(k));
        if (!fault.empty())
            throw FileError::BadFormat(p.PrmFile, "the variable name " + QuoteField(v.VarName(k)) + " holds " + fault +
                                                      ", which would split the master's header");
    }
}

// The id rules hold for an id read from a file name as for a typed one.
std::string CheckedSubjectId(const ProjectParams& p, const std::string& path) {
    std::string id = GetSnmbr(p, path);
    const std::string fault = SubjectIdFault(id);
    if (!fault.empty()) throw FileError::BadFormat(path, fault);
    return id;
}

// A subject file the entry can never have saved as complete would be scored as if it were.
void CheckStoredProtocol(const ProjectParams& p, const SubjectData& sd, const std::string& path) {
    const std::string fault = StoredProtocolFault(p, sd);
    if (!fault.empty()) throw FileError::BadFormat(path, fault + ", which a completed subject cannot hold");
}

// A subject file named by an older copy in Windows-1252 heads its master row in UTF-8, and so
// the group order names it: such a member is found by the id its file name shows.
std::string MemberPath(const ProjectParams& p, const std::string& rawId) {
    const std::string path = MemberFilePath(p, rawId);
    if (FileExists(path) || !IsValidUtf8(rawId)) return path;
    const std::string id = rawId.substr(std::min(rawId.size(), rawId.find_first_not_of(' ')));
    for (const std::string& name : ListSubjectFiles(p)) {
        const std::string own = GetSnmbr(p, name);
        if (own != id && !IsValidUtf8(own) && TextAsUtf8(own) == id) return JoinPath(JoinPath(p.PrimaryPath, "Sdata"), name);
    }
    return path;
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
                    throw FileError::BadFormat(order, "the subject id " + QuoteField(id) + " holds " + fault +
                                                          ", which would split its master row");
                if (!seen.insert(id).second)
                    throw FileError::BadFormat(order, "subject " + QuoteField(id) + " is named twice");
            }
        }
    }
}

}  // namespace

// One subject on its way from its lane into the master: the row and what the subject adds
// to the state of the run. Its strings trade buffers with the lane and the state, so after
// the first rounds no subject allocates.
struct MasterRow {
    std::exception_ptr failure;  // the file could not be read
    std::string line, path, id, arc, itr;
    I16 levels[11] = {};
    Table2<float> sums;  // the subject's serial-position tally
};

namespace {

// The records that scoring one subject writes, one set per thread, apart from the program
// state: a subject is read, scored and made into its row here.
struct Lane {
    SubjectData subject;
    MeasureResults results;
    MeasureScratch scratch;
    SerialOrder serial;
    MasterBuild master;
    Scorer scorer;
    std::string path;

    explicit Lane(const AppState& s)
        : subject(s.subject), results(s.results), scratch(s.scratch), serial(s.serial), master(s.master),
          scorer(s.params, subject, results, scratch, serial, master, s.selection) {
        master.ArcProblems.clear();
        master.ItrProblems.clear();
        serial.SerialPositionSums.Clear();
        scorer.InitializeMeasures();
    }
};

struct Listing {
    const std::string& folder;
    const std::vector<std::string>& names;
    int count;
};

// Subject file i of the listing (from 1) into the lane's subject, with the id from its name.
void ReadSubject(const ProjectParams& p, const VariableTable& v, const Listing& l, int i, Lane& lane) {
    if (i > static_cast<int>(l.names.size()))
        throw FileError(0, "Subject file " + std::to_string(i) + " of " + std::to_string(l.count) +
                               " is missing: " + l.folder + " now holds " + std::to_string(l.names.size()) +
                               " subject files.");
    lane.path.clear();
    if (!l.folder.empty()) {
        lane.path += l.folder;
        if (l.folder.back() != '/') lane.path += '/';
    }
    lane.path += l.names[static_cast<size_t>(i - 1)];
    std::string id = CheckedSubjectId(p, lane.path);
    OldData(p, v, lane.subject, lane.path);  // a failed read leaves the subject as it was
    CheckStoredProtocol(p, lane.subject, lane.path);
    lane.subject.SubjectId = std::move(id);
}

// Scores the lane's subject into the row and clears the lane for the next one.
void ScoreSubject(const AppState& s, bool tally, Lane& lane, MasterRow& row) {
    if (tally) lane.serial.SerialPositionSums.Clear();
    lane.scorer.Calculate();
    MasterOutput(s.params, lane.subject, lane.results, s.selection, s.groups, lane.master);
    row.line.swap(lane.master.RowLine);
    row.path.swap(lane.path);
    row.id = lane.subject.SubjectId;
    for (int k = 1; k <= s.params.NumVars; ++k) row.levels[k] = lane.subject.SubjectLevel(k);
    row.arc.swap(lane.master.ArcProblems);
    row.itr.swap(lane.master.ItrProblems);
    lane.master.ArcProblems.clear();
    lane.master.ItrProblems.clear();
    if (tally) row.sums = lane.serial.SerialPositionSums;
    EraseSubData(s.params, lane.subject);
    lane.scorer.InitializeMeasures();
}

// Adds one subject's entries (a list of its own, begun with the head) to the run's list.
void AddProblems(std::string& list, const std::string& own, const char* head) {
    if (own.empty()) return;
    if (list.empty()) list = own;
    else list.append(", ").append(own, std::char_traits<char>::length(head), std::string::npos);
}

}  // namespace

bool MasterRun::FailedWith(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& e) {
        return Failed(e);
    } catch (const std::exception& e) {
        return Failed(FileError(0, e.what()));
    }
}

// Puts a scored subject into the state of the run and its row into the master, in the
// order of the listing, as if it had been scored here.
bool MasterRun::Commit(int i, int count, MasterRow& row, LineFile& master, MasterParts* parts) {
    MasterBuild& mb = s_.master;
    s_.shell.WorkPath.swap(row.path);
    s_.subject.SubjectId.swap(row.id);
    for (int k = 1; k <= s_.params.NumVars; ++k) s_.subject.SubjectLevel(k) = row.levels[k];
    AddProblems(mb.ArcProblems, row.arc, Scorer::kArcProblemHead);
    AddProblems(mb.ItrProblems, row.itr, Scorer::kItrProblemHead);
    if (s_.selection.chkItemAnalysis == 1) {
        Table2<float>& sums = s_.serial.SerialPositionSums;
        for (int t = 0; t <= sums.Hi1() && t <= row.sums.Hi1(); ++t)
            for (int q = 0; q <= sums.Hi2() && q <= row.sums.Hi2(); ++q)
                if (row.sums(t, q) != 0.0f) sums(t, q) += row.sums(t, q);
    }
    mb.RowLine.swap(row.line);
    if (!Do([&] { master.Append(mb.RowLine); })) return false;
    if (parts) {
        int next = 1;
        if (!Do([&] { parts->SeparateFiles(mb.RowLine, next); })) return false;
    }
    if (hooks_.progress) hooks_.progress(false, i, count);
    return true;
}

bool MasterRun::CreateMaster(const std::string& masterPath) {
    ProjectParams& p = s_.params;
    MasterBuild& mb = s_.master;
    mb.CombinedMode = 0;
    const std::string folder = JoinPath(p.PrimaryPath, "Sdata");
    const std::unique_ptr<FolderHold> subjects = HoldSubjectFolder(p);
    const int count = mb.SubjectCount;
    std::vector<std::string> names;
    SetLock lock(masterPath);
    if (!Do([&] {
            CheckAbbr(p);
            TakeLock(lock);
            PrepareSet(masterPath);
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
        parts = std::make_unique<MasterParts>(masterPath, mb.ColumnCount);
        if (!Do([&] { parts->SeparateLabels(mb.HeaderLine); })) return false;
    }
    if (hooks_.started) hooks_.started(false);

    Scorer scorer(s_);
    mb.ArcProblems.clear();
    mb.ItrProblems.clear();
    scorer.InitializeMeasures();
    const Listing listing{folder, names, count};
    const bool tally = s_.selection.chkItemAnalysis == 1;

    // Subjects are read and scored on several threads and put into the master one by one
    // in the order of the listing; the rows, the problem lists and the serial-position sums
    // come out as if one thread had done it all.
    const size_t workers = workers_ > 0 ? static_cast<size_t>(workers_) : PartsFor(static_cast<size_t>(count), 8);
    std::vector<std::unique_ptr<Lane>> lanes;
    for (size_t w = 0; w < workers; ++w) lanes.push_back(std::make_unique<Lane>(s_));
    // Rows waiting for their turn: enough that a worker seldom waits, some megabytes at most.
    const size_t rowBytes = 4 * static_cast<size_t>(std::max<int>(mb.ColumnCount, 1)) + 64;
    std::vector<MasterRow> rows(std::clamp<size_t>((size_t(8) << 20) / rowBytes, workers * 4, workers * 64));
    bool cancelled = false;
    // A worker thread reads all its subjects in one step: as the user who arranged the way to
    // their folder from its first subject to its end, not once per file.
    const uid_t reader = subjects ? subjects->Folder()->Arranger() : ActingUid();
    const std::string subjectFolder = SubjectFolder(p.PrimaryPath, false);
    const std::thread::id caller = std::this_thread::get_id();
    for (int from = 1; from <= count;) {
        const size_t left = static_cast<size_t>(count - from + 1);
        const size_t done = RunInOrder(
            left, workers, rows.size(),
            [&](size_t k, size_t w, size_t slot) {
                thread_local std::unique_ptr<ActAs> step;
                if (!step && std::this_thread::get_id() != caller) step = std::make_unique<ActAs>(reader, subjectFolder);
                MasterRow& row = rows[slot];
                row.failure = nullptr;
                try {
                    ReadSubject(p, s_.vars, listing, from + static_cast<int>(k), *lanes[w]);
                } catch (...) {
                    row.failure = std::current_exception();
                    return;
                }
                ScoreSubject(s_, tally, *lanes[w], row);
            },
            [&](size_t k, size_t slot) {
                MasterRow& row = rows[slot];
                if (row.failure) return false;
                cancelled = !Commit(from + static_cast<int>(k), count, row, master, parts.get());
                return !cancelled;
            });
        if (cancelled) return false;
        if (done == left) break;

        // The subject that could not be read: the rows before it are in, the trap gets its
        // failure, and a Retry reads it again here, from its start.
        const int failed = from + static_cast<int>(done);
        MasterRow& row = rows[done % rows.size()];
        Lane& lane = *lanes[0];
        if (failed <= static_cast<int>(names.size()))
            s_.shell.WorkPath = JoinPath(folder, names[static_cast<size_t>(failed - 1)]);
        if (!FailedWith(row.failure)) return false;
        if (!Do([&] {
                if (failed > static_cast<int>(names.size())) {
                    // The listing ran short: the folder is read again (a file put back
                    // meanwhile), and the rounds still to come take the names after the last.
                    const std::vector<std::string> fresh = ListSubjectFiles(p);
                    const auto after = names.empty() ? fresh.begin()
                                                     : std::upper_bound(fresh.begin(), fresh.end(), names.back());
                    names.insert(names.end(), after, fresh.end());
                }
                if (failed <= static_cast<int>(names.size()))
                    s_.shell.WorkPath = JoinPath(folder, names[static_cast<size_t>(failed - 1)]);
                ReadSubject(p, s_.vars, listing, failed, lane);
            }))
            return false;
        ScoreSubject(s_, tally, lane, row);
        if (!Commit(failed, count, row, master, parts.get())) return false;
        from = failed + 1;
    }
    // The serial-position master of the run goes in place with the master it belongs to.
    std::unique_ptr<ReplacementFile> serial;
    const std::string serialPath = SerialMasterPath(p, masterPath);
    if (tally && !Do([&] {
            serial = std::make_unique<ReplacementFile>(serialPath);
            serial->Write(SerialMasterText(p.NumTests, s_.serial, mb.SubjectCount));
        }))
        return false;
    if (!PutInPlace(master, parts.get(), serial.get(), lock)) return false;
    serialWritten_ = tally ? serialPath : std::string();
    if (hooks_.finished) hooks_.finished(false);
    return true;
}

namespace {
// Names the master that is not written (a run can write another master before it).
std::string InTheWay(const std::string& path, int k, const std::string& masterPath) {
    const std::string name = EscapeForMessage(std::filesystem::path(masterPath).filename().string());
    return EscapeForMessage(path) + " stands where part " + std::to_string(k) + " of " + name +
           " goes, but it is not a part file VELK wrote for that master.  It is left as it is, and " + name +
           " is not written" + (FileExists(masterPath) ? ": the earlier one stays as it was" : "") +
           ".  Move or rename the file, then write the master again.";
}
}  // namespace

// The master, its parts and the removal of parts an earlier, wider master had: one step,
// decided under the set's lock. Only part files the program placed for this master (by its
// record, or provably by their content) are removed or replaced.
bool MasterRun::PutInPlace(LineFile& master, MasterParts* parts, ReplacementFile* serial, const SetLock& lock) {
    return Do([&] {
        FileSet set;
        set.Under(lock);
        set.Add(master.File());
        if (parts) parts->AddTo(set);
        if (serial) set.Add(*serial);
        const std::string& path = master.Path();
        const int K = parts ? parts->Count() : 0;
        EarlierMaster earlier(path);
        for (const auto& [k, part] : PartFilesBeside(path)) {
            const bool ours = PlacedBySet(path, part) || earlier.HasPart(part, k);
            if (k <= K && !ours) throw FileError(0, InTheWay(part, k, path));
            if (k > K && ours) set.Remove(part);
        }
        try {
            set.Commit();
        } catch (const SetNotFlushed& e) {
            unflushed_ = true;
            Notice(e.Description() +
                   ".  The new files are in place, but until the disk has stored them a power cut could still lose them.");
        }
        for (const std::string& note : set.Notes()) Notice(note);
        for (const std::string& notice : TakeIdentityNotices()) Notice(notice);
    });
}

void MasterRun::SetWorkers(int workers) { workers_ = workers; }

bool MasterRun::SerialCalc(const std::string& masterPath) {
    if (!serialWritten_.empty() && serialWritten_ == SerialMasterPath(s_.params, masterPath)) {
        s_.shell.WorkFile = serialWritten_;  // written with the master, from the same sums
        return true;
    }
    return Do([&] {
        SetLock lock(masterPath);  // the serial-position master is a file of the master's set
        TakeLock(lock);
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
    const std::unique_ptr<FolderHold> subjects = HoldSubjectFolder(p);
    SetLock lock(CombinedMasterPath(p, masterPath));
    if (!Do([&] {
            CheckAbbr(p);
            TakeLock(lock);
            PrepareSet(CombinedMasterPath(p, masterPath));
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
        parts = std::make_unique<MasterParts>(path, mb.ColumnCount);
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
                id += a == std::string::npos ? std::string() : TextAsUtf8(raw.substr(a));
            }
            for (int slot = first; slot <= last; ++slot) {
                const bool read = Do([&] {
                    member.RecallCount.Clear();
                    s_.shell.WorkPath = MemberPath(p, go.GroupSlots(l, slot, 1));
                    OldData(p, s_.vars, member, s_.shell.WorkPath);
                    CheckStoredProtocol(p, member, s_.shell.WorkPath);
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
    if (!PutInPlace(combined, parts.get(), nullptr, lock)) return false;
    if (hooks_.finished) hooks_.finished(true);
    return true;
}

}  // namespace velk
