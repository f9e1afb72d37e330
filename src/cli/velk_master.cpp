// velk-master: writes the masters of a project from its subject files, without screens.
//   velk-master PROJECT.prm [--measures preset|all|chkBasic,chkBi,...]
//               [--serial-order ascending|FILE] [--combine K [--separate V]] [--dest DIR]
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Folders.h"
#include "cli/Example.h"
#include "cli/ToolMessages.h"
#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "common/Numbers.h"
#include "common/ReplacementFile.h"
#include "entry/ProjectTables.h"
#include "masters/MasterParts.h"
#include "masters/MasterRun.h"
#include "masters/MeasurePresets.h"
#include "masters/NominalGroups.h"
#include "masters/SerialMaster.h"
#include "project/ProjectFile.h"

using namespace velk;

namespace {

// What the command line asked for, filled by Parse. The zeros and empty strings are what an option
// left out means. The checks that need the project (the upper bound of separate) wait for main.
struct Options {
    std::string project;
    std::string measures = "preset";
    std::string serialOrder;  // "" = no serial-position master
    int combine = 0;          // subjects per group, 0 = no combined master
    // Separating variable for the groups, 1-based; 0 keeps no levels apart. Only meaningful with
    // combine.
    int separate = 0;
    // Empty means the project's PrimaryPath, chosen in main after the project is read.
    std::string dest;
};

// Given to SetTool so that Usage can repeat it, and printed first by Help.
const char kUsage[] =
    "usage: velk-master PROJECT.prm [--measures preset|all|chkBasic,chkBi,...]\n"
    "                   [--serial-order ascending|FILE] [--combine K [--separate V]] [--dest DIR]\n";

// Writes to standard output rather than standard error. Exits 0 only if the flush succeeds, so a
// closed or full output still gives status 1.
[[noreturn]] void Help() {
    std::printf("%s", kUsage);
    std::printf(
        "Writes the masters of a project from its subject files, as Create Master(s) does.\n"
        "  --measures preset|all|LIST  the measures: as the Create Master(s) screen ticks them for\n"
        "                              the project (preset, the default), every measure the project\n"
        "                              allows (all), or a comma-separated list of the screen's boxes\n"
        "  --serial-order ascending|FILE  also the serial-position master, with the study order\n"
        "                              ascending or read from an order file\n"
        "  --combine K                 also the combined master of nominal groups of K subjects (2 or more)\n"
        "  --separate V                keeps the levels of variable V (1, 2, ...) apart in the groups\n"
        "  --dest DIR                  where the masters go (default: the project's primary data directory)\n"
        "  -h, --help                  this text\n"
        "The example project, %s, is made by the window's first start;\n"
        "named here before that, it is made first, in the same way.\n"
        "Exit status: 0 every master written; 1 the project cannot be read, has no subjects, or a\n"
        "master could not be completed; 2 a wrong command line; 3 every master written, but a folder\n"
        "could not be flushed to disk afterwards (a power cut could still lose the new files).\n"
        "A second copy writing the same master waits for the first.\n",
        ExampleProjectPath().c_str());
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

// A refusal here goes through Usage (status 2). The value must be integral and within
// -32768..32767, the range of the I16 fields it is later cast into. For example "40000" passes the
// text check but is refused by the range check.
int WholeNumber(const std::string& text, const char* what) {
    if (!IsWholeNumberText(text)) Usage(std::string(what) + " must be a whole number: " + QuoteField(text));
    const double v = LeadingNumber(text);
    if (v != static_cast<double>(static_cast<long>(v)) || v < -32768 || v > 32767)
        Usage(std::string(what) + " must be a whole number: " + QuoteField(text));
    return static_cast<int>(v);
}

// Options and the project may come in any order. The first non-option argument is the project. A
// value is taken from the next argument even when it starts with '-', so "--dest --combine" sets
// dest to "--combine".
Options Parse(int argc, char** argv) {
    Options o;
    bool separateGiven = false, combineGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value, so the loop never sees the value again as an argument of its
        // own.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--measures") o.measures = value();
        else if (a == "--serial-order") o.serialOrder = value();
        else if (a == "--combine") { o.combine = WholeNumber(value(), "--combine"); combineGiven = true; }
        else if (a == "--separate") { o.separate = WholeNumber(value(), "--separate"); separateGiven = true; }
        else if (a == "--dest") o.dest = value();
        else if (a == "-h" || a == "--help") Help();
        else if (!a.empty() && a[0] == '-') Usage("unknown option " + QuoteField(a));
        else if (o.project.empty()) o.project = a;
        else Usage("more than one project file given");
    }
    // Checked after the loop, so the order of options does not matter.
    if (o.project.empty()) Usage("no project file given");
    // combineGiven tells "--combine 0", which is refused, from no --combine at all, which leaves 0
    // as "no combined master".
    if (combineGiven && o.combine < 2)
        Usage("--combine must be a whole number greater than 1 (subjects per group): " + std::to_string(o.combine));
    // Even "--separate 0" is refused without --combine.
    if (separateGiven && !combineGiven) Usage("--separate needs --combine");
    // Only the lower bound can be checked here. The project's variable count is known only after
    // ParamGuts.
    if (o.separate < 0) Usage("--separate must name a variable 1, 2, ... (0 for none): " + std::to_string(o.separate));
    return o;
}

// "preset" returns the project's preset as it stands. For "all" and a list, the serial and combine
// ticks are cleared at the end, and main sets them again only for --serial-order or --combine.
MeasureSelection ChooseMeasures(const ProjectParams& p, const std::string& spec) {
    const MeasurePreset m = PresetMeasures(p);
    if (spec == "preset") return m.preset;
    MeasureSelection chosen;
    if (spec == "all") {
        chosen = m.enabled;
    } else {
        size_t start = 0;
        // Using <= lets the piece after the last comma be read. Setting start to size+1 ends the
        // loop. For example "chkBasic,,chkBi" gives "chkBasic", "" (skipped) and "chkBi".
        while (start <= spec.size()) {
            size_t comma = spec.find(',', start);
            std::string name = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            start = comma == std::string::npos ? spec.size() + 1 : comma + 1;
            if (name.empty()) continue;
            bool known = false;
            // Exact, case-sensitive match against every box name. An unknown name is a
            // command-line error (status 2).
            for (const std::string& box : MeasureBoxNames()) known = known || box == name;
            if (!known) Usage("unknown measure box " + QuoteField(name));
            MeasureSelection enabled = m.enabled;
            // A known box the project does not enable is not refused. It is warned about on
            // standard error and left off, and the run goes on.
            if (*MeasureBox(enabled, name) == 1) *MeasureBox(chosen, name) = 1;
            else std::fprintf(stderr, "velk-master: %s stays off: this project cannot use it\n", name.c_str());
        }
    }
    chosen.chkItemAnalysis = 0;
    chosen.chkCombine = 0;
    return chosen;
}

}  // namespace

// The steps run in a fixed order: parse, make the example, read the project, choose measures,
// count subjects, set up the serial and combine steps, then write. The serial and combined masters
// both read the master written first.
int main(int argc, char** argv) {
    // What root could not do about identities is said once, however the tool ends.
    std::atexit([] {
        for (const std::string& notice : velk::TakeIdentityNotices()) std::fprintf(stderr, "%s: %s\n", "velk-master", notice.c_str());
    });
    // Under a file-size limit a write then fails with a message instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    SetTool("velk-master", kUsage);
    // Passed to SetStartedAs together with argv[0]. The test hook swaps it for a path that does
    // not exist.
    std::string procSelfExe = "/proc/self/exe";
#ifdef VELK_TEST_HOOKS
    // For the tests: the tool as it runs where /proc is not mounted.
    if (const char* noProc = std::getenv("VELK_MASTER_NO_PROC"); noProc && *noProc) procSelfExe = "/nonexistent";
#endif
    SetStartedAs(argv[0], procSelfExe);
    // Parsed before any file is touched, so a wrong command line exits 2 without making the
    // example project.
    const Options o = Parse(argc, argv);
    AppState s;
    try {
        // An empty answer means nothing was made, so nothing is said.
        const std::string made = MakeExampleWhenAsked(o.project);
        if (!made.empty()) std::fprintf(stderr, "velk-master: %s\n", made.c_str());
    } catch (const FileError& e) {
        Refuse("cannot make the example project " + EscapeForMessage(o.project) + ": " + e.Description());
    }
    try {
        ParamGuts(s.params, s.vars, o.project);
        // A backup copy reads without error, so it is refused explicitly before ReDimArrays sizes
        // anything from it.
        if (s.params.VersionTag == "VB Backup")
            Refuse("this is a project backup copy; restore it before writing masters");
        ReDimArrays(s);
    } catch (const FileError& e) {
        Refuse("cannot read the project " + EscapeForMessage(o.project) + ": " + e.Description());
    }
    ProjectParams& p = s.params;
    // The prefix becomes part of every master's file name (MasterFilePath), so it is checked
    // before any path is formed.
    if (!IsSafeFileNamePart(p.Abbr)) Refuse("the project's file prefix " + QuoteField(p.Abbr) + " cannot name a file");
    // Chosen after the project is read, because both the preset and the enabled boxes come from
    // it.
    s.selection = ChooseMeasures(p, o.measures);

    size_t subjects = 0;
    try {
        subjects = ListSubjectFiles(p).size();
    } catch (const FileError& e) {
        Refuse(e.Description());
    }
    // The upper check comes before the cast to I16 below.
    if (subjects == 0) Refuse("There is no data yet entered for this project.");
    if (subjects > kMaxSubjectFiles) Refuse(TooManySubjectFiles(p, subjects));
    s.master.SubjectCount = static_cast<I16>(subjects);

    if (!o.serialOrder.empty()) {
        // PrepSerialTables sets PositionCount, which both the ascending order and the order file
        // are built against. With 3 positions, "ascending" gives {1, 2, 3}.
        PrepSerialTables(p, s.serial);
        std::vector<int> positions;
        try {
            if (o.serialOrder == "ascending") {
                for (int r = 1; r <= s.serial.PositionCount; ++r) positions.push_back(r);
            } else {
                positions = ReadSerialOrderFile(o.serialOrder, s.serial.PositionCount);
            }
            SetItemOrder(p, s.serial, positions);
        } catch (const FileError& e) {
            Refuse("serial order " + EscapeForMessage(o.serialOrder) + ": " + e.Description());
        }
        // This tick is what makes the serial step run after the master.
        s.selection.chkItemAnalysis = 1;
    }
    if (o.combine != 0) {
        // Checked only now that NumVars is known. With 2 variables, "--separate 3" is a usage
        // error (status 2) even though the project was already read.
        if (o.separate > p.NumVars)
            Usage("--separate must name a variable of the project, 1.." + std::to_string(p.NumVars) +
                  " (0 for none): " + std::to_string(o.separate));
        s.groups.SubjectsPerGroup = static_cast<I16>(o.combine);
        s.groups.SeparatingVariable = static_cast<I16>(o.separate);
        // This tick is what makes the combined step run.
        s.selection.chkCombine = 1;
    }

    const std::string dest = o.dest.empty() ? p.PrimaryPath : o.dest;
    const std::string masterPath = MasterFilePath(p, dest);
    MasterRunHooks hooks;
#ifdef VELK_TEST_HOOKS
    // For the tests: the process kills itself (as kill -9 would) after that many rows.
    const char* killAfter = std::getenv("VELK_MASTER_KILL_AFTER");
    if (killAfter && *killAfter) {
        // atoi gives 0 for text that is not a number, so such a value kills the process at the
        // first progress report.
        const int rows = std::atoi(killAfter);
        hooks.progress = [rows](bool, int done, int) {
            if (done >= rows) std::raise(SIGKILL);
        };
    }
    // For the tests, counting the files of masters' sets put in place (and the end of each
    // set's step): after that many, the process kills itself (as kill -9 would), the next
    // step fails with an input/output error, or the process says "held" and waits until a
    // byte (or the end) can be read from the file descriptor VELK_MASTER_HOLD_FD.
    // VELK_MASTER_HOLD_BEFORE_SET=1 holds it at the start of its first set's step instead.
    auto envNumber = [](const char* name) {
        const char* v = std::getenv(name);
        // Unset or empty gives -1, which no counter reaches because placed starts at 0.
        return v && *v ? std::atoi(v) : -1;
    };
    const int killAt = envNumber("VELK_MASTER_KILL_AFTER_FILE"), failAt = envNumber("VELK_MASTER_FAIL_AFTER_FILE"),
              holdAt = envNumber("VELK_MASTER_HOLD_AFTER_FILE"), holdFd = envNumber("VELK_MASTER_HOLD_FD");
    const bool holdFirst = envNumber("VELK_MASTER_HOLD_BEFORE_SET") == 1;
    if (killAt >= 0 || failAt >= 0 || holdAt >= 0 || holdFirst) {
        // The counters live in the mutable closure. placed counts only Place and Finish steps.
        // started makes the hold before the first set happen once.
        SetFileStepHook([=, placed = 0, started = false](FileStep step, const std::string&) mutable {
            auto hold = [&](const char* where) {
                if (holdFd < 0) return;
                std::fprintf(stderr, "velk-master: held %s\n", where);
                std::fflush(stderr);
                char c;
                // The read is retried only when interrupted. It returns on a byte, end of file or
                // any other error.
                while (::read(holdFd, &c, 1) < 0 && errno == EINTR) {
                }
            };
            if (holdFirst && !started) hold("before its set");
            started = true;
            // Every other step passes untouched with 0.
            if (step != FileStep::Place && step != FileStep::Finish) return 0;
            const int n = placed++;
            if (n == holdAt) hold(("after " + std::to_string(n) + " files").c_str());
            if (n == killAt) std::raise(SIGKILL);
            // Answering EIO makes that step fail as an input/output error.
            return n == failAt ? EIO : 0;
        });
    }
#endif
    hooks.notice = [](const std::string& text) { std::fprintf(stderr, "velk-master: %s\n", text.c_str()); };
    hooks.waiting = [](const std::string& text) {
        std::fprintf(stderr, "velk-master: %s\n", text.c_str());
        // Flushed so that a message about waiting for another copy shows at once, even while this
        // process is blocked.
        std::fflush(stderr);
    };
    // Each trapped file error is reported in the tools' common form, and the hook answers false.
    hooks.trap = [](const FileError& e) {
        std::fprintf(stderr, "velk-master: %s\n", FailureText(e).c_str());
        return false;
    };
    MasterRun run(s, hooks);
#ifdef VELK_TEST_HOOKS
    // For the tests: the number of threads that read and score the subjects.
    if (const char* workers = std::getenv("VELK_MASTER_WORKERS"); workers && *workers) run.SetWorkers(std::atoi(workers));
#endif

    // Times only the writing steps, not the reading of the project or the counting of subjects.
    const auto start = std::chrono::steady_clock::now();
    // What a later step that fails leaves written, so that its refusal says so.
    std::vector<std::string> written;
    // Turns a failure after the master into a refusal that names what already exists. For example:
    // "the serial-position master was not completed.  Written before it: P Master.txt." The '.'
    // check avoids a doubled period.
    auto refuseAfter = [&](std::string said) {
        if (!written.empty()) {
            if (said.back() != '.') said += '.';
            said += "  Written before it:";
            for (size_t i = 0; i < written.size(); ++i) said += (i == 0 ? " " : ", ") + EscapeForMessage(written[i]);
            said += '.';
        }
        Refuse(said);
    };
    auto notCompleted = [&](const std::string& what) { refuseAfter(what + " was not completed"); };
    // Nothing is in written yet, so this refusal lists nothing.
    if (!run.CreateMaster(masterPath)) notCompleted("the master " + EscapeForMessage(masterPath));
    written.push_back(masterPath);
    std::printf("Wrote %s (%d %s, %d columns)\n", masterPath.c_str(), static_cast<int>(subjects),
                subjects == 1 ? "subject" : "subjects", static_cast<int>(s.master.ColumnCount));
    // A master too wide for one file is also written as part files next to it; only their count is
    // printed.
    if (NeedsParts(s.master.ColumnCount))
        std::printf("Wrote %d part files in %s\n", PartCount(s.master.ColumnCount), dest.c_str());
    if (s.selection.chkItemAnalysis == 1) {
        if (!run.SerialCalc(masterPath)) notCompleted("the serial-position master");
        // After SerialCalc, WorkFile holds the serial-position master's path.
        std::printf("Wrote %s\n", s.shell.WorkFile.c_str());
        written.push_back(s.shell.WorkFile);
    }
    if (s.selection.chkCombine == 1) {
        std::vector<std::string> ids;
        std::vector<int> levels;
#ifdef VELK_TEST_HOOKS
        // For the tests: the process stops itself before it reads the master for the groups,
        // so that a test can put something else in the master's place.
        if (const char* stop = std::getenv("VELK_MASTER_STOP_BEFORE_GROUPS"); stop && *stop) std::raise(SIGSTOP);
#endif
        try {
            // The groups are read back from the master file just written, not from memory.
            ReadMasterRowsForGroups(masterPath, s.groups.SeparatingVariable, ids, levels);
            AsIsGroupSlots(ids, levels, s.vars, s.groups);
        } catch (const FileError& e) {
            refuseAfter("cannot form the groups: " + e.Description());
        }
        // A run with no complete group ends here with NoGroupMessage, before Combine is called.
        if (CompleteGroupCount(s.vars, s.groups) == 0) Refuse(NoGroupMessage(s.vars, s.groups));
        // The combined master's name is derived from the master's path and the project.
        if (!run.Combine(masterPath)) notCompleted("the combined master " + EscapeForMessage(CombinedMasterPath(p, masterPath)));
        std::printf("Wrote %s\n", CombinedMasterPath(p, masterPath).c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const bool arc = !s.master.ArcProblems.empty(), itr = !s.master.ItrProblems.empty();
    // next advances only for a list that has problems. So when only the ITR list has some, its
    // text is problems[0].
    std::vector<std::string> problems = SpitOutProblems(s.master);
    size_t next = 0;
    std::printf("ARC problems: %s\n", arc ? problems[next++].c_str() : "none");
    std::printf("Bi-Directional ITR problems: %s\n", itr ? problems[next++].c_str() : "none");
    std::printf("Elapsed: %.3f s\n", seconds);
    // Status 3 is decided only after every result line is printed; the files themselves are
    // complete.
    if (run.Unflushed()) {
        std::fprintf(stderr, "velk-master: every master was written, but a folder could not be flushed to disk\n");
        return 3;
    }
    return 0;
}
