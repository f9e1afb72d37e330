#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/ReplacementFile.h"
#include "common/SetLock.h"
#include "masters/MasterParts.h"
#include "model/AppState.h"
#include "project/ProjectFile.h"

namespace velk {

struct MasterRow;

// What a master run tells the screen that wraps it.
struct MasterRunHooks {
    // Before the first subject (combined = false) or group (true): the progress display
    // appears with an empty label and the bar at 0; pending events may be handled.
    std::function<void(bool combined)> started;
    // After each subject or group: done of total (see ProgressPercent, ProgressText).
    std::function<void(bool combined, int done, int total)> progress;
    // After the last subject or group: the progress display goes. Not called when a
    // failure ended the run (the display stays up, as the run left it).
    std::function<void(bool combined)> finished;
    // A failed step: show the error (ErrorNumber is set) and return true to repeat the
    // step (Retry) or false to end the run. A file that ends too early (62) ends the run
    // whatever the answer. Without a trap every failure ends the run.
    RetryTrap trap;
    // Something the user should know that does not end the run (exclamation, OK): a file
    // the recovery of an interrupted write left as it is, or a set written whose folder
    // could not be flushed to disk.
    std::function<void(const std::string& text)> notice;
    // When set, a run whose master another running copy is writing says so through it and
    // waits for that copy; without it, that is a failure the trap is asked about.
    std::function<void(const std::string& text)> waiting;
};

// floor(done / total x 100), at most 100.
int ProgressPercent(int done, int total);
// "The master is n% Complete." / "The combined master is n% Complete."
std::string ProgressText(bool combined, int percent);

// Paths of the masters: folder / Abbr & " Master.txt"; the combined master beside the master.
std::string MasterFilePath(const ProjectParams& params, const std::string& folder);
std::string CombinedMasterPath(const ProjectParams& params, const std::string& masterPath);

// The subject files of the run: names in PrimaryPath/Sdata beginning with Abbr and ending
// in ".dat", in byte order (the same listing counts them and runs them).
// A file standing where the "Sdata" folder (or the primary directory) should be is a failure
// that says so; a missing folder lists nothing.
std::vector<std::string> ListSubjectFiles(const ProjectParams& params);

// A master numbers its subjects in 16 bits: a larger listing is refused, with this message
// naming the folder, the count and the limit.
inline constexpr size_t kMaxSubjectFiles = 32767;
std::string TooManySubjectFiles(const ProjectParams& params, size_t count);

// The subject id from a subject file's path: the name less the prefix (Abbr & " Sub#" for a
// "VB Version" project, Abbr alone otherwise) and less ".dat". A name too short for that
// is a damaged name (FileError 62).
std::string GetSnmbr(const ProjectParams& params, const std::string& path);

// Appends ".  You should delete these subjects before analysis." to each problem list
// that is not empty (ARC first, then ITR) and returns the texts to show, in that order
// (exclamation icon, OK, the program's name as title).
std::vector<std::string> SpitOutProblems(MasterBuild& master);

// The master run over the program state. Each file of a run is written beside its target, and
// a master and its part files (beside it) are put in place as one set only when the last row
// is in, the part files an earlier, wider master left going in the same step: an operation
// that returns false (a failure ended it, Proceed is then 0) leaves every earlier master and
// part file as it was. A run holds the lock of its master's set (SetLock) from before it looks
// at the folder until its set is in place, so a second running copy of the same master waits
// or is refused; a run removes only part files the program placed for that master, and a
// file of another kind at the name of a part it must write ends the run, naming the file.
class MasterRun {
public:
    MasterRun(AppState& state, MasterRunHooks hooks) : s_(state), hooks_(std::move(hooks)) {}

    // The individual master at masterPath (and its part files when wider than 256
    // columns, and the serial-position master when its box is chosen), one row per subject file, SubjectCount rounds (master.SubjectCount, set by
    // the caller from ListSubjectFiles). Clears the problem lists first; leaves HeaderLine,
    // ColumnCount, CombinedMode = 0, and the subject and measures cleared.
    bool CreateMaster(const std::string& masterPath);

    // The serial-position master beside masterPath from the sums of the run; WorkFile = its path.
    // When the serial-position box is chosen, CreateMaster already puts it in place with the
    // master (one set), and this only names it.
    bool SerialCalc(const std::string& masterPath);

    // The combined master beside masterPath from the slot table of GroupOrder; sets
    // CombinedMode = 1 and CombiningGroups = 1 while it runs (0 again afterwards). The
    // problem lists are added to, not cleared.
    bool Combine(const std::string& masterPath);

    // True when a set of this run was written but its folder could not be flushed to disk.
    bool Unflushed() const { return unflushed_; }
    // The texts given to the notice hook, in order.
    const std::vector<std::string>& Notices() const { return notices_; }

    // Threads that read and score subjects in CreateMaster; 0 (the default) chooses by the
    // processors and the number of subjects, 1 keeps everything on the calling thread.
    void SetWorkers(int workers);

private:
    template <class Step>
    bool Do(Step step);
    bool Failed(const FileError& e);
    bool FailedWith(const std::exception_ptr& failure);
    bool Commit(int i, int count, MasterRow& row, LineFile& master, MasterParts* parts);
    bool PutInPlace(LineFile& master, MasterParts* parts, ReplacementFile* serial, const SetLock& lock);
    void TakeLock(SetLock& lock);
    void PrepareSet(const std::string& masterPath);
    void Notice(const std::string& text);
    AppState& s_;
    MasterRunHooks hooks_;
    int workers_ = 0;
    std::string serialWritten_;
    bool unflushed_ = false;
    std::vector<std::string> notices_;
};

}  // namespace velk
