#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/SetJournal.h"
#include "entry/Autosave.h"
#include "entry/ProjectTables.h"
#include "entry/SubjectFile.h"
#include "masters/MasterParts.h"
#include "masters/MasterRun.h"
#include "masters/MeasurePresets.h"
#include "masters/SerialMaster.h"
#include "means/MasterLoader.h"
#include "project/ProjectFile.h"
#include "support/OtherUser.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"
#include "TestProjects.h"
#include "WideProject.h"

namespace velk {
using test::ReadBytes;
using testing::SplitFields;
using test::TempFolder;
using test::WriteBytes;

namespace {

// The example project over a copy of the sample data in a temporary folder.
struct SampleCopy {
    TempFolder dir;
    std::string data = dir / "Sample Data";
    std::string prm = dir / "Example.prm";
    SampleCopy() {
        std::filesystem::create_directories(data + "/Sdata");
        for (const auto& e : std::filesystem::directory_iterator(std::string(VELK_SOURCE_DIR) + "/data/SampleData/Sdata"))
            if (e.path().extension() == ".dat")
                std::filesystem::copy_file(e.path(), data + "/Sdata/" + e.path().filename().string());
        WriteBytes(prm, ExampleProjectText(data));
    }
};

// The files of a map whose names begin with prefix.
std::map<std::string, std::string> Only(const std::map<std::string, std::string>& files, const std::string& prefix) {
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : files)
        if (name.compare(0, prefix.size(), prefix) == 0) out[name] = bytes;
    return out;
}

}  // namespace

TEST(VelkMasterTool, WritesEveryMasterOfTheSampleProject) {
    SampleCopy sample;
    Result r = RunTool(Quoted(sample.prm) + " --measures all --serial-order ascending --combine 2 --separate 1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ARC problems: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Bi-Directional ITR problems: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Elapsed: "), std::string::npos) << r.output;

    // The driver's master is the core run's master for the same choices.
    AppState s;
    ParamGuts(s.params, s.vars, sample.prm);
    ReDimArrays(s);
    s.selection = PresetMeasures(s.params).enabled;
    s.selection.chkItemAnalysis = s.selection.chkCombine = 0;
    s.master.SubjectCount = static_cast<I16>(ListSubjectFiles(s.params).size());
    ASSERT_EQ(s.master.SubjectCount, 24);
    const std::string again = sample.dir / "again";
    std::filesystem::create_directory(again);
    MasterRun run(s, {});
    ASSERT_TRUE(run.CreateMaster(MasterFilePath(s.params, again)));
    const std::string master = ReadBytes(sample.data + "/Example Master.txt");
    EXPECT_EQ(master, ReadBytes(MasterFilePath(s.params, again)));

    size_t lines = 0;
    for (char c : master) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
    EXPECT_EQ(static_cast<int>(SplitFields(master.substr(0, master.find("\r\n"))).size()), s.master.ColumnCount);
    EXPECT_TRUE(FileExists(sample.data + "/Example Serial Position Master.txt"));
    const std::string combined = ReadBytes(sample.data + "/Example Combined Master.txt");
    EXPECT_NE(combined.find(" & "), std::string::npos);
}

TEST(VelkMasterTool, FailuresExitWithAMessage) {
    SampleCopy sample;
    struct Case { std::string args; std::string says; };
    const Case cases[] = {
        {Quoted(sample.dir / "none.prm"), "cannot read the project"},
        {Quoted(sample.prm) + " --measures chkNothing", "unknown measure box"},
        {Quoted(sample.prm) + " --combine 1", "greater than 1"},
        {Quoted(sample.prm) + " --combine 0", "greater than 1"},
        {Quoted(sample.prm) + " --combine 0 --separate 1", "greater than 1"},
        {Quoted(sample.prm) + " --separate 1", "--separate needs --combine"},
        {Quoted(sample.prm) + " --combine 25", "No group of 25 subjects could be formed: there are fewer than 25"},
        {Quoted(sample.prm) + " --serial-order " + Quoted(sample.dir / "missing order.dat"), "serial order"},
        {Quoted(sample.prm) + " --dest " + Quoted(sample.dir / "no such folder"), "not completed"},
    };
    for (const Case& c : cases) {
        Result r = RunTool(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    // A list names boxes; a box the project cannot use stays off.
    Result r = RunTool(Quoted(sample.prm) + " --measures chkBasic");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string master = ReadBytes(sample.data + "/Example Master.txt");
    EXPECT_EQ(master.substr(0, master.find("\r\n")),
              "Sub ID's, Experimenter, Interval, Net(Test 1), Net(Test 2), Net(Test 3), Losses(Test 1 to 2), "
              "Losses(Test 2 to 3), Gains(Test 1 to 2), Gains(Test 2 to 3)");
}

TEST(VelkMasterTool, RefusesIdsAndVariableNamesThatWouldSplitAMasterRow) {
    struct Case { std::string id, shown, says; };
    // A direction override would turn the rest of the subject's row around on screen.
    for (const Case& c : {Case{"1,2", "1,2", "holds a comma"},
                          Case{"1\u202E2", "1\\u202E2", "holds an invisible or direction mark"},
                          Case{"\u2066" "12", "\\u206612", "holds an invisible or direction mark"}}) {
        SampleCopy sample;
        std::filesystem::copy_file(sample.data + "/Sdata/Example Sub#101.dat",
                                   sample.data + "/Sdata/Example Sub#" + c.id + ".dat");
        Result r = RunTool(Quoted(sample.prm));
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Example Sub#" + c.shown + ".dat"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("the subject id \"" + c.shown + "\" " + c.says), std::string::npos) << r.output;
        if (c.id != c.shown) EXPECT_EQ(r.output.find(c.id), std::string::npos) << "the raw mark is in: " << r.output;
        EXPECT_FALSE(FileExists(sample.data + "/Example Master.txt"));
    }
    {
        SampleCopy sample;
        std::string prm = ReadBytes(sample.prm);
        const size_t at = prm.find("\"Experimenter\"");
        ASSERT_NE(at, std::string::npos);
        WriteBytes(sample.prm, prm.replace(at, 14, "\"Experi,menter\""));
        Result r = RunTool(Quoted(sample.prm));
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Experi,menter"), std::string::npos) << r.output;
        EXPECT_FALSE(FileExists(sample.data + "/Example Master.txt"));
    }
}

TEST(VelkMasterTool, RefusesASubjectFileTheEntryCouldNeverHaveSaved) {
    struct Case {
        std::string from, to, says;
    };
    const Case cases[] = {
        {"\r\n2,39,1,0\r\n", "\r\n2,30,1,0\r\n", "Example Sub#101.dat: test 1, positions 1 and 2: item 30 is recalled twice"},
        {"\r\n5,1,2,0\r\n", "\r\n5,0,0,0\r\n",
         "Example Sub#101.dat: test 1, position 5 is blank before the recall in position 6"},
    };
    for (const Case& c : cases) {
        SampleCopy sample;
        const std::string file = sample.data + "/Sdata/Example Sub#101.dat";
        std::string text = ReadBytes(file);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        WriteBytes(file, text.replace(at, c.from.size(), c.to));
        WriteBytes(sample.data + "/Example Master.txt", "earlier master\r\n");
        Result r = RunTool(Quoted(sample.prm));
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(ReadBytes(sample.data + "/Example Master.txt"), "earlier master\r\n");
    }
}

TEST(VelkMasterTool, AKilledRunLeavesTheEarlierMasterByteForByte) {
    SampleCopy sample;
    Result first = RunTool(Quoted(sample.prm) + " --measures all");
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string masterPath = sample.data + "/Example Master.txt";
    const std::string earlier = ReadBytes(masterPath);

    Result killed = RunTool("--measures preset " + Quoted(sample.prm), "VELK_MASTER_KILL_AFTER=12");
    ASSERT_TRUE(WIFSIGNALED(killed.status) || (WIFEXITED(killed.status) && WEXITSTATUS(killed.status) != 0))
        << killed.output;
    EXPECT_EQ(killed.output.find("Wrote"), std::string::npos) << killed.output;
    EXPECT_EQ(ReadBytes(masterPath), earlier);
    // What the kill left is a hidden temporary file that neither the subject listing nor
    // a master's name takes.
    int leftovers = 0;
    for (const auto& e : std::filesystem::directory_iterator(sample.data)) {
        const std::string name = e.path().filename().string();
        if (name == "Sdata" || name == "Example Master.txt" || IsSetBookkeeping(name)) continue;
        ++leftovers;
        EXPECT_TRUE(IsTemporaryName(name)) << name;
        EXPECT_EQ(name.substr(0, 20), ".Example Master.txt.") << name;
    }
    EXPECT_EQ(leftovers, 1) << "the run was killed part way";
    EXPECT_EQ(ListByPrefix(sample.data + "/Sdata", "Example", ".dat").size(), 24u);

    // The next run takes away what nobody writes any more.
    Result next = RunTool(Quoted(sample.prm) + " --measures all");
    ASSERT_EQ(next.status, 0) << next.output;
    for (const auto& e : std::filesystem::directory_iterator(sample.data))
        if (!IsSetBookkeeping(e.path().filename().string())) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Killed after each number of files of the set are in place, individual (with its
// serial-position master) and combined: the recovery that the next run (or load) makes leaves
// each set wholly earlier or wholly new, the stale third parts of the earlier, wider masters
// included, and nothing hidden.
TEST(VelkMasterTool, AKillWhileASetIsPutInPlaceLeavesTheEarlierOrTheNewSet) {
    WideProject w(50);
    std::filesystem::create_directory(w.dir / "orders");
    const std::string reversed = w.dir / "orders/reversed.dat";
    WriteBytes(reversed, "4\r\n3\r\n2\r\n1\r\n");
    Result r = RunTool(Quoted(w.prm) + " --measures all --combine 2 --serial-order ascending");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto earlier = w.Files();
    ASSERT_EQ(earlier.count("W Master3.txt"), 1u);
    ASSERT_EQ(earlier.count("W Combined Master3.txt"), 1u);
    w.Widen(30);
    const std::string args = Quoted(w.prm) + " --measures all --combine 2 --serial-order " + Quoted(reversed);
    r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto fresh = w.Files();
    ASSERT_EQ(fresh.count("W Master2.txt"), 1u);
    EXPECT_EQ(fresh.count("W Master3.txt"), 0u) << "the narrower run takes the stale part away";
    EXPECT_EQ(fresh.count("W Combined Master3.txt"), 0u);
    ASSERT_EQ(fresh.size(), 7u) << r.output;
    ASSERT_NE(Only(fresh, "W Serial"), Only(earlier, "W Serial"));

    // The individual set: four files and its record in place, then the end of its step; then
    // the combined set's three files, its record and the end of its step.
    for (int n = 0; n < 11; ++n) {
        w.Restore(earlier);
        Result killed = RunTool(args, "VELK_MASTER_KILL_AFTER_FILE=" + std::to_string(n));
        // Through the shell: 128 + the signal.
        ASSERT_TRUE(WIFEXITED(killed.status) && WEXITSTATUS(killed.status) == 128 + SIGKILL) << n << "\n" << killed.output;
        if (n == 1 || n == 7) {
            const char* prefix = n == 1 ? "W Master" : "W Combined";
            EXPECT_NE(Only(w.Files(), prefix), Only(earlier, prefix)) << "half in place before the recovery";
        }
        RecoverFileSetsOf(w.dir / "W Master.txt");
        RecoverFileSetsOf(w.dir / "W Combined Master.txt");
        const auto after = w.Files();
        const bool individualNew = n >= 5, combinedNew = n == 10;
        EXPECT_EQ(Only(after, "W Master"), Only(individualNew ? fresh : earlier, "W Master")) << n;
        EXPECT_EQ(Only(after, "W Serial"), Only(individualNew ? fresh : earlier, "W Serial")) << n;
        EXPECT_EQ(Only(after, "W Combined"), Only(combinedNew ? fresh : earlier, "W Combined")) << n;
        for (const auto& [name, bytes] : after) EXPECT_NE(name[0], '.') << name << " after a kill at " << n;
    }
}

// A trial run to another folder writes its parts beside its master and leaves the primary
// folder's set as it was.
TEST(VelkMasterTool, ADestinationRunLeavesThePrimaryFoldersSetAlone) {
    WideProject w(50);
    const std::string args = Quoted(w.prm) + " --measures all --combine 2";
    ASSERT_EQ(RunTool(args).status, 0);
    const auto primary = w.Files();
    const std::string trial = w.dir / "trial";
    std::filesystem::create_directory(trial);
    w.Widen(30);
    Result r = RunTool(args + " --dest " + Quoted(trial));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(w.Files(), primary);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(trial))
        if (!IsSetBookkeeping(e.path().filename().string())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"W Combined Master.txt", "W Combined Master1.txt",
                                               "W Combined Master2.txt", "W Master.txt", "W Master1.txt",
                                               "W Master2.txt"}));
    EXPECT_NE(r.output.find("part files in " + trial), std::string::npos) << r.output;
}

// Under a file-size limit the write fails: a message naming the file and why, with no error
// number that would mean nothing to the user, status 1, no temporary file left.
TEST(VelkMasterTool, AFileSizeLimitEndsTheRunWithAMessage) {
    WideProject w(30);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execl(VELK_MASTER_TOOL, VELK_MASTER_TOOL, w.prm.c_str(), "--measures", "all", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find(w.dir / "W Master.txt"), std::string::npos) << output;
    EXPECT_NE(output.find(std::strerror(EFBIG)), std::string::npos) << output;
    EXPECT_NE(output.find("velk-master: Cannot write " + w.dir / "W Master.txt"), std::string::npos) << output;
    EXPECT_TRUE(w.Files().empty()) << output;
}

// A copy of velk-master started with its output (stdout and stderr) on a pipe; held copies wait
// at the hook's step until Release.
struct ToolCopy {
    pid_t pid = -1;
    int out = -1, hold = -1;
    std::string output;

    ToolCopy(const std::vector<std::string>& args, std::vector<std::string> env, bool held) {
        int o[2], h[2] = {-1, -1};
        if (::pipe2(o, O_CLOEXEC) != 0 || (held && ::pipe2(h, O_CLOEXEC) != 0)) return;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        if (held) env.emplace_back("VELK_MASTER_HOLD_FD=3");
        std::vector<char*> argv{const_cast<char*>(VELK_MASTER_TOOL)}, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(o[1], 1);
            ::dup2(o[1], 2);
            if (held) ::dup2(h[0], 3);
            ::execve(VELK_MASTER_TOOL, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(o[1]);
        out = o[0];
        if (held) {
            ::close(h[0]);
            hold = h[1];
        }
    }
    // A copy the test did not wait for (a failed check) is ended, so that no copy waits on
    // another for ever.
    ~ToolCopy() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        Wait();
    }
    // Reads the copy's output until it holds text; false when the output ended first, or
    // when it held instead (a copy that should have waited and went on is never left held).
    bool ReadUntil(const std::string& text, const std::string& instead = "") {
        char buf[4096];
        while (output.find(text) == std::string::npos) {
            if (!instead.empty() && output.find(instead) != std::string::npos) return false;
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            output.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    void Release() {
        if (hold < 0) return;
        (void)!::write(hold, "x", 1);
        ::close(hold);
        hold = -1;
    }
    // Its status once it has ended, its whole output read.
    int Wait() {
        Release();
        ReadUntil(std::string(1, '\0'));
        ::close(out);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

// Two copies of velk-master write one master. The first is held by a test hook half way
// through putting its wide set in place; the second, narrow, starts meanwhile and must wait
// for it (and is held in turn before it places anything, so the first set can be seen). The first then ends and reports its set written; the second fails at a step of its
// own, is killed, or writes its set. Afterwards the folder holds one run's whole set: the
// first copy's, unless the second one's replaced it whole; never a mix, and never the first
// set undone by the second copy's failure or by the recovery after its kill.
TEST(VelkMasterTool, TwoCopiesOfOneMasterTakeTurns) {
    enum class Second { Fails, IsKilled, Writes };
    struct Case {
        const char* earlier;  // the arguments of the run that left the earlier set, "" for none
        Second second;
    };
    const char* const none = "";
    const char* const narrow = "--measures chkBasic";
    const char* const wide = "--measures all";  // three parts at 50 minutes
    std::vector<Case> cases;
    for (const char* earlier : {none, narrow, wide})
        for (Second s : {Second::Fails, Second::IsKilled, Second::Writes}) cases.push_back({earlier, s});
    for (const Case& c : cases) {
        const std::string why = std::string("earlier set \"") + c.earlier + "\", second copy " +
                                (c.second == Second::Fails ? "fails" : c.second == Second::IsKilled ? "is killed" : "writes");
        WideProject w(50);
        if (*c.earlier) {
            w.Widen(30);  // an earlier wide set of two parts
            Result r = RunTool(Quoted(w.prm) + " " + c.earlier);
            ASSERT_EQ(r.status, 0) << r.output;
            w.Widen(50);
        }
        ToolCopy first({w.prm, "--measures", "all"}, {"VELK_MASTER_HOLD_AFTER_FILE=1"}, true);
        ASSERT_TRUE(first.ReadUntil("held after 1 files")) << why << "\n" << first.output;
        // The second copy is held too, once it has the lock and its files are written but
        // before its step touches the folder, so that the first copy's set can be looked at.
        std::vector<std::string> env{"VELK_MASTER_HOLD_BEFORE_SET=1"};
        if (c.second == Second::Fails) env.push_back("VELK_MASTER_FAIL_AFTER_FILE=1");
        if (c.second == Second::IsKilled) env.push_back("VELK_MASTER_KILL_AFTER_FILE=1");
        ToolCopy second({w.prm, "--measures", "chkBasic"}, env, true);
        ASSERT_TRUE(second.ReadUntil("Waiting for it to finish.", "held before its set")) << why << "\n" << second.output;
        EXPECT_NE(second.output.find(w.dir / "W Master.txt"), std::string::npos) << second.output;

        const int firstStatus = first.Wait();
        ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << why << "\n" << first.output;
        ASSERT_NE(first.output.find("Wrote 3 part files"), std::string::npos) << first.output;
        ASSERT_TRUE(second.ReadUntil("held before its set")) << why << "\n" << second.output;
        auto firstSet = w.Files();
        for (auto it = firstSet.begin(); it != firstSet.end();) it = it->first[0] == '.' ? firstSet.erase(it) : ++it;
        ASSERT_EQ(firstSet.size(), 4u) << why;  // the master and its three parts
        const size_t rows = std::count(firstSet.at("W Master.txt").begin(), firstSet.at("W Master.txt").end(), '\n');
        for (int k = 1; k <= 3; ++k) {
            const std::string& part = firstSet.at("W Master" + std::to_string(k) + ".txt");
            EXPECT_EQ(static_cast<size_t>(std::count(part.begin(), part.end(), '\n')), rows) << why;
        }

        const int secondStatus = second.Wait();
        switch (c.second) {
        case Second::Fails:
            EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 1) << why << "\n" << second.output;
            break;
        case Second::IsKilled:
            EXPECT_TRUE(WIFSIGNALED(secondStatus) && WTERMSIG(secondStatus) == SIGKILL) << why << "\n" << second.output;
            EXPECT_TRUE(RecoverFileSetsOf(w.dir / "W Master.txt").empty()) << why;
            break;
        case Second::Writes:
            EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << why << "\n" << second.output;
            break;
        }
        const auto after = w.Files();
        if (c.second != Second::Writes) {
            EXPECT_EQ(after, firstSet) << why << ": the first copy's set, reported written, stays whole; nothing else is left";
            continue;
        }
        ASSERT_EQ(after.size(), 1u) << why << ": no part of the first copy's wide set is left beside the narrow master";
        const std::string& master = after.begin()->second;
        EXPECT_EQ(after.begin()->first, "W Master.txt");
        EXPECT_LE(std::count(master.begin(), master.begin() + master.find('\r'), ','), 255) << why;
    }
}

// A failed flush of the folder after the new set is wholly in place: the master was written
// and the tool says so (status 3, the message names the flush), the new set stays.
TEST(VelkMasterTool, AFailedFlushAfterTheSetIsInPlaceIsReportedAsWritten) {
    WideProject w(30);
    ASSERT_EQ(RunTool(Quoted(w.prm) + " --measures all").status, 0);
    w.Widen(50);
    // The master, three parts and the record in place; the step's last flush fails.
    Result r = RunTool(Quoted(w.prm) + " --measures all", "VELK_MASTER_FAIL_AFTER_FILE=5");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 3) << r.output;
    EXPECT_NE(r.output.find("Wrote " + w.dir / "W Master.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("were written, but the folder"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(std::strerror(EIO)), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not completed"), std::string::npos) << r.output;
    const auto files = w.Files();
    EXPECT_EQ(files.size(), 4u) << r.output;
    EXPECT_EQ(files.count("W Master3.txt"), 1u) << "the new, wider set is in place";
}

// A run killed before it placed anything; the user then copies the master's set back from a
// backup. Reading the master (as Examine Means, velk-means and the group order do) leaves the
// user's files as they are, and says so once; the next read takes them as they are.
TEST(VelkMasterTool, TheRecoveryOfAKilledRunLeavesFilesItDidNotPlace) {
    WideProject w(50);
    const std::string args = Quoted(w.prm) + " --measures all";
    ASSERT_EQ(RunTool(args).status, 0);
    const auto backup = w.Files();
    ASSERT_EQ(backup.size(), 4u);
    w.Restore({});
    Result killed = RunTool(args, "VELK_MASTER_KILL_AFTER_FILE=0");
    ASSERT_TRUE(WIFEXITED(killed.status) && WEXITSTATUS(killed.status) == 128 + SIGKILL) << killed.output;
    for (const auto& [name, bytes] : backup) WriteBytes(w.dir / name, bytes);  // copied back

    const std::string master = w.dir / "W Master.txt";
    std::string failure;
    try {
        ReadMasterFile(master);
    } catch (const FileError& e) {
        failure = e.Description();
    }
    EXPECT_NE(failure.find(master + " was left as it is"), std::string::npos) << failure;
    EXPECT_NE(failure.find(w.dir / "W Master3.txt"), std::string::npos) << failure;
    auto now = w.Files();
    for (auto it = now.begin(); it != now.end();) it = it->first[0] == '.' ? now.erase(it) : ++it;
    EXPECT_EQ(now, backup);
    EXPECT_EQ(ReadMasterFile(master), backup.at("W Master.txt"));
    EXPECT_EQ(w.Files(), backup) << "the killed run's temporary files are gone";
}

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the permissions of the files of the project's folder (not its subject files): the
// visible ones or the hidden ones, as change says from their mode now.
void ChangeModes(const WideProject& w, bool hidden, const std::function<mode_t(mode_t)>& change) {
    for (const auto& e : std::filesystem::directory_iterator(w.dir.Path())) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name[0] == '.') == hidden && name != "Wide.prm")
            ASSERT_EQ(::chmod(e.path().c_str(), change(ModeOf(e.path().string()))), 0) << name;
    }
}

bool HasLockTable() { return ::access("/proc/locks", R_OK) == 0; }

// velk-master over the wide project as a member of the lab's group (see OtherUser.h), with the
// arguments after the project's (by default its widest master).
test::ProgramRun RunToolAs(uid_t uid, mode_t mask, const WideProject& w, const std::string& env = "",
                           const std::vector<std::string>& args = {"--measures", "all"}) {
    std::vector<std::string> vars{"HOME=" + w.dir.Path()};
    if (!env.empty()) vars.push_back(env);
    std::vector<std::string> argv{VELK_MASTER_TOOL, w.prm};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgramAs(uid, test::kLabGroup, mask, argv, vars);
}

}  // namespace

// A lab's shared folder: a set that one member wrote, whose visible files the member then gave
// the group, is written again by another member, whatever umask each works under. The hidden
// files the program keeps beside the master (its lock, its record, the journal of a killed
// run) never stop someone who may write the master; the record it writes takes the master's
// permissions.
TEST(VelkMasterTool, AnotherMemberOfTheFoldersGroupWritesTheSetAgain) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "two users of one group are needed: only root can act as another user";
    if (const std::string why = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); !why.empty()) GTEST_SKIP() << why;
    if (!HasLockTable()) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here";
    struct Case {
        const char* why;
        mode_t maskA, maskB;
        bool killedRunOfA;
    };
    const Case cases[] = {
        {"both under umask 022", 022, 022, false},
        {"the first under umask 077", 077, 022, false},
        {"a run of the first under umask 077 killed half way", 077, 077, true},
    };
    for (const Case& c : cases) {
        WideProject w(50);
        ASSERT_EQ(::chown(w.dir.Path().c_str(), static_cast<uid_t>(-1), test::kLabGroup), 0);
        ASSERT_EQ(::chmod(w.dir.Path().c_str(), 02775), 0);  // new files take the folder's group
        test::ProgramRun r = RunToolAs(test::kColleagueA, c.maskA, w);
        ASSERT_EQ(r.exit, 0) << c.why << "\n" << r.output;
        ChangeModes(w, false, [](mode_t m) { return m | 0660; });
        const auto before = w.Files();
        ASSERT_EQ(before.size(), 4u);
        const std::string master = w.dir / "W Master.txt", journal = w.dir / ".W Master.txt.set";
        if (c.killedRunOfA) {
            r = RunToolAs(test::kColleagueA, c.maskA, w, "VELK_MASTER_KILL_AFTER_FILE=1");
            ASSERT_EQ(r.exit, -1) << c.why << "\n" << r.output;
            ASSERT_TRUE(std::filesystem::exists(journal)) << c.why;
        }
        r = RunToolAs(test::kColleagueB, c.maskB, w);
        EXPECT_EQ(r.exit, 0) << c.why << "\n" << r.output;
        EXPECT_EQ(r.output.find("Permission denied"), std::string::npos) << c.why << "\n" << r.output;
        EXPECT_EQ(w.Files(), before) << c.why;
        struct stat st {};
        ASSERT_EQ(::stat(master.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, test::kColleagueB) << c.why << ": the master is written anew";
        EXPECT_FALSE(std::filesystem::exists(journal)) << c.why;
        const std::string record = w.dir / ".W Master.txt.placed";
        EXPECT_EQ(ModeOf(record), ModeOf(master) & 0666) << c.why;
        ASSERT_EQ(::stat(record.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, test::kLabGroup) << c.why;
        // And back: the first member writes it again over the second one's files.
        r = RunToolAs(test::kColleagueA, c.maskA, w);
        EXPECT_EQ(r.exit, 0) << c.why << "\n" << r.output;
    }
}

namespace {

struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

Owner OwnerOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// Every file the program made beside the master (parts 1..parts, its record) has the master's
// group and permissions (the record its read and write bits); with owner, when the writer could
// give them that (root, or the master's own owner), their owner too and the lock's attributes
// (a lock file stays, and only its owner can change it). No part beyond the last is there.
void ExpectSetLikeItsMaster(const WideProject& w, const std::string& masterName, int parts, bool owner,
                            const std::string& why) {
    const std::string master = w.dir / masterName;
    const Owner m = OwnerOf(master);
    ASSERT_NE(m.mode, 0u) << why << ": " << master;
    auto expect = [&](const std::string& path, mode_t mode) {
        const Owner f = OwnerOf(path);
        EXPECT_EQ(f.mode, mode) << why << ": " << path;
        EXPECT_EQ(f.gid, m.gid) << why << ": " << path;
        if (owner) EXPECT_EQ(f.uid, m.uid) << why << ": " << path;
    };
    for (int k = 1; k <= parts; ++k) expect(PartFilePath(master, k), m.mode);
    EXPECT_FALSE(std::filesystem::exists(PartFilePath(master, parts + 1))) << why;
    if (owner) expect(w.dir / ("." + masterName + ".lock"), m.mode & 0666);
    expect(w.dir / ("." + masterName + ".placed"), m.mode & 0666);
}

// The visible files that one user's runs with these arguments leave in a fresh wide project.
std::map<std::string, std::string> OneUsersFiles(const std::string& args) {
    WideProject w(50);
    const Result r = RunTool(Quoted(w.prm) + " " + args);
    EXPECT_EQ(r.status, 0) << r.output;
    return w.Files();
}

void ShareWithTheGroup(const std::string& path) {
    ASSERT_EQ(::chmod(path.c_str(), ModeOf(path) | 0660), 0) << path;
}

}  // namespace

// A lab's shared folder again, as its members share a set: by its master alone, as the README
// says. The part files (a combined master's too) follow the master they belong to, so whoever
// may write the master writes the whole set again: the parts that the set's record says it
// placed are replaced whatever their own write bits, and every new one takes the master's
// permissions and group.
TEST(VelkMasterTool, PartFilesFollowTheirMasterInALabsSharedFolder) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "two users of one group are needed: only root can act as another user";
    if (const std::string why = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); !why.empty()) GTEST_SKIP() << why;
    if (!HasLockTable()) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here";
    const std::vector<std::string> wide{"--measures", "all"}, narrow{"--measures", "chkBasic"};
    const std::vector<std::string> combined{"--measures", "all", "--combine", "2"};
    struct Run {
        uid_t uid;
        std::vector<std::string> args;
        bool shareWhole;  // then the whole set is given the group; else its masters alone
    };
    struct Case {
        const char* why;
        std::vector<std::string> args;  // of the runs the test makes
        std::vector<Run> before;        // what the members did before, in order
    };
    const uid_t a = test::kColleagueA, b = test::kColleagueB;
    const Case cases[] = {
        {"the master given alone", wide, {{a, wide, false}}},
        {"the set shared whole, a narrow master, then a wide one given alone", wide,
         {{a, wide, true}, {b, narrow, false}, {a, wide, false}}},
        {"a combined master given alone with the master", combined, {{a, combined, false}}},
    };
    const auto reference = OneUsersFiles("--measures all"), referenceCombined = OneUsersFiles("--measures all --combine 2");
    for (const Case& c : cases) {
        WideProject w(50);
        ASSERT_EQ(::chown(w.dir.Path().c_str(), static_cast<uid_t>(-1), test::kLabGroup), 0);
        ASSERT_EQ(::chmod(w.dir.Path().c_str(), 02775), 0);
        const std::string master = w.dir / "W Master.txt", combinedMaster = w.dir / "W Combined Master.txt";
        for (const Run& run : c.before) {
            const test::ProgramRun r = RunToolAs(run.uid, 022, w, "", run.args);
            ASSERT_EQ(r.exit, 0) << c.why << "\n" << r.output;
            if (run.args == narrow) EXPECT_FALSE(std::filesystem::exists(w.dir / "W Master1.txt")) << "the parts go";
            if (run.shareWhole) {
                ChangeModes(w, false, [](mode_t m) { return m | 0660; });
            } else {
                ShareWithTheGroup(master);
                if (std::filesystem::exists(combinedMaster)) ShareWithTheGroup(combinedMaster);
            }
        }
        const bool isCombined = c.args == combined;
        const auto& expected = isCombined ? referenceCombined : reference;
        // The second member, then the first again, each write the set over the other's files.
        for (uid_t uid : {b, a}) {
            const test::ProgramRun r = RunToolAs(uid, 022, w, "", c.args);
            EXPECT_EQ(r.exit, 0) << c.why << "\n" << r.output;
            EXPECT_EQ(r.output.find("Permission denied"), std::string::npos) << c.why << "\n" << r.output;
            EXPECT_EQ(OwnerOf(master).uid, uid) << c.why << ": the master is written anew";
            EXPECT_EQ(w.Files(), expected) << c.why << ": the set one user's run writes";
            ExpectSetLikeItsMaster(w, "W Master.txt", 3, false, c.why);
            EXPECT_EQ(OwnerOf(master).mode, 0664u) << c.why;
            if (isCombined) ExpectSetLikeItsMaster(w, "W Combined Master.txt", 3, false, c.why);
        }
    }
}

// Root writing a wide master in a user's own folder (a lab's administrator, or a window run
// with sudo): the new parts are the master's owner's, with the master's permissions, so the
// owner's next run writes the set again.
TEST(VelkMasterTool, RootsRunInAUsersFolderLeavesTheSetToItsOwner) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can write in another user's folder as root";
    if (const std::string why = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); !why.empty()) GTEST_SKIP() << why;
    if (!HasLockTable()) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here";
    const auto reference = OneUsersFiles("--measures all --combine 2");
    WideProject w(50);
    const std::vector<std::string> narrow{"--measures", "chkBasic", "--combine", "2"};
    const std::vector<std::string> wide{"--measures", "all", "--combine", "2"};
    const uid_t a = test::kColleagueA;
    ASSERT_EQ(::chown(w.dir.Path().c_str(), a, test::kLabGroup), 0);
    ASSERT_EQ(::chmod(w.dir.Path().c_str(), 0755), 0);
    test::ProgramRun r = RunToolAs(a, 022, w, "", narrow);
    ASSERT_EQ(r.exit, 0) << r.output;
    const Result root = RunTool(Quoted(w.prm) + " --measures all --combine 2", "umask 077;");
    ASSERT_EQ(root.status, 0) << root.output;
    for (const char* name : {"W Master.txt", "W Combined Master.txt"}) {
        EXPECT_EQ(OwnerOf(w.dir / name).uid, a) << name;
        ExpectSetLikeItsMaster(w, name, 3, true, std::string("root's run: ") + name);
    }
    r = RunToolAs(a, 022, w, "", wide);
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(w.Files(), reference);
    for (const char* name : {"W Master.txt", "W Combined Master.txt"})
        ExpectSetLikeItsMaster(w, name, 3, true, std::string("the owner's run: ") + name);
}

// A run killed while it writes leaves its temporary files, made under its own umask; the next
// run of whoever may write the master takes them away, though the killed run was another
// member's in the group's folder or root's in the owner's folder.
TEST(VelkMasterTool, AKilledRunsTemporariesGoWithTheNextRunOfWhoeverMayWriteTheMaster) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "two users of one group are needed: only root can act as another user";
    if (const std::string why = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); !why.empty()) GTEST_SKIP() << why;
    if (!HasLockTable()) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here";
    const uid_t a = test::kColleagueA, b = test::kColleagueB;
    struct Case {
        const char* why;
        bool sharedFolder;  // the group's (else a's own)
        bool killedAsRoot;  // else as a
        uid_t next;
    };
    const Case cases[] = {
        {"another member's run under umask 077 in the group's folder", true, false, b},
        {"root's run under umask 077 in the owner's folder", false, true, a},
    };
    for (const Case& c : cases) {
        WideProject w(50);
        ASSERT_EQ(::chown(w.dir.Path().c_str(), c.sharedFolder ? static_cast<uid_t>(-1) : a, test::kLabGroup), 0);
        ASSERT_EQ(::chmod(w.dir.Path().c_str(), c.sharedFolder ? 02775 : 0755), 0);
        test::ProgramRun r = RunToolAs(a, 022, w, "", {"--measures", "all", "--combine", "2"});
        ASSERT_EQ(r.exit, 0) << c.why << "\n" << r.output;
        if (c.sharedFolder) ChangeModes(w, false, [](mode_t m) { return m | 0660; });
        const auto before = w.Files();
        auto temporaries = [&] {
            int n = 0;
            for (const auto& e : std::filesystem::directory_iterator(w.dir.Path()))
                n += IsTemporaryName(e.path().filename().string());
            return n;
        };
        if (c.killedAsRoot) {
            const Result killed = RunTool(Quoted(w.prm) + " --measures all --combine 2", "umask 077; VELK_MASTER_KILL_AFTER=3");
            ASSERT_FALSE(WIFEXITED(killed.status) && WEXITSTATUS(killed.status) == 0) << c.why << "\n" << killed.output;
        } else {
            r = RunToolAs(a, 077, w, "VELK_MASTER_KILL_AFTER=3", {"--measures", "all", "--combine", "2"});
            ASSERT_NE(r.exit, 0) << c.why << "\n" << r.output;
        }
        ASSERT_GT(temporaries(), 0) << c.why << ": the run was killed while it wrote";
        r = RunToolAs(c.next, 022, w, "", {"--measures", "all", "--combine", "2"});
        EXPECT_EQ(r.exit, 0) << c.why << "\n" << r.output;
        EXPECT_EQ(temporaries(), 0) << c.why;
        EXPECT_TRUE(w.Files() == before) << c.why << ": the set one user's run writes, and nothing else";
    }
}

// As any user: a set's parts follow its master. New parts take the master's permissions, not
// the writer's umask; a part the set's record names is replaced even when read-only (which
// stops root too); a file of the user's at a part's name still stops the run, named, and is
// kept byte for byte, mode included.
TEST(VelkMasterTool, PartFilesTakeTheirMastersPermissions) {
    const std::string wide = " --measures all --combine 2", narrow = " --measures chkBasic --combine 2";
    const auto reference = OneUsersFiles(wide);
    {
        WideProject w(50);
        ASSERT_EQ(RunTool(Quoted(w.prm) + narrow).status, 0);
        for (const char* name : {"W Master.txt", "W Combined Master.txt"}) ::chmod((w.dir / name).c_str(), 0640);
        const Result r = RunTool(Quoted(w.prm) + wide, "umask 022;");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(w.Files(), reference);
        for (const char* name : {"W Master.txt", "W Combined Master.txt"}) {
            EXPECT_EQ(ModeOf(w.dir / name), 0640u) << name;
            ExpectSetLikeItsMaster(w, name, 3, true, std::string("new parts: ") + name);
        }
        // Read-only parts that the set placed, beside a master that may be written.
        ChangeModes(w, false, [](mode_t m) { return m & ~mode_t(0222); });
        for (const char* name : {"W Master.txt", "W Combined Master.txt"}) ::chmod((w.dir / name).c_str(), 0600);
        const Result again = RunTool(Quoted(w.prm) + wide);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(w.Files(), reference);
        for (const char* name : {"W Master.txt", "W Combined Master.txt"})
            ExpectSetLikeItsMaster(w, name, 3, true, std::string("read-only parts: ") + name);
    }
    {
        WideProject w(50);
        ASSERT_EQ(RunTool(Quoted(w.prm) + narrow).status, 0);
        const auto earlier = w.Files();
        const std::string foreign = w.dir / "W Master2.txt";
        WriteBytes(foreign, "the user's own notes\r\n");
        ASSERT_EQ(::chmod(foreign.c_str(), 0444), 0);
        const Result r = RunTool(Quoted(w.prm) + wide);
        EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
        EXPECT_NE(r.output.find(foreign), std::string::npos) << r.output;
        EXPECT_EQ(ReadBytes(foreign), "the user's own notes\r\n");
        EXPECT_EQ(ModeOf(foreign), 0444u);
        auto after = w.Files();
        after.erase("W Master2.txt");
        EXPECT_EQ(Only(after, "W Master"), Only(earlier, "W Master")) << "the earlier master stays";
    }
}

// A --combine run whose combined master is stopped by a file of the user's at a part's name
// says what it wrote and what it kept: the master and the serial-position master are the new
// ones; the earlier combined set stays, and so does the user's file.
TEST(VelkMasterTool, ACombinedMasterStoppedByAForeignPartSaysWhatWasWritten) {
    WideProject w(50);
    const std::string args = Quoted(w.prm) + " --measures all --combine 2 --serial-order ascending";
    ASSERT_EQ(RunTool(args).status, 0);
    const auto earlier = w.Files();
    const std::string foreign = w.dir / "W Combined Master2.txt";
    WriteBytes(foreign, "the user's own notes\r\n");
    w.Widen(30);
    const Result r = RunTool(args);
    EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
    const std::string combined = w.dir / "W Combined Master.txt";
    EXPECT_NE(r.output.find(foreign + " stands where part 2 of W Combined Master.txt goes"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("W Combined Master.txt is not written: the earlier one stays as it was"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("so is the earlier master"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the combined master " + combined + " was not completed.  Written before it: " +
                            w.dir / "W Master.txt" + ", " + w.dir / "W Serial Position Master.txt" + "."),
              std::string::npos)
        << r.output;
    const auto after = w.Files();
    EXPECT_EQ(ReadBytes(foreign), "the user's own notes\r\n");
    EXPECT_NE(after.at("W Master.txt"), earlier.at("W Master.txt")) << "the narrower master is written";
    EXPECT_EQ(after.count("W Master3.txt"), 0u);
    EXPECT_EQ(Only(after, "W Combined Master.txt"), Only(earlier, "W Combined Master.txt"));
    EXPECT_EQ(after.at("W Combined Master3.txt"), earlier.at("W Combined Master3.txt"));
}

// A set restored from a read-only archive, then made writable again by its visible files only,
// is written again: the program's own hidden files are replaced whatever their write bit. As an
// ordinary user, hidden files that the user cannot even open (as if another user's, made under
// a strict umask) do not stop the run either.
TEST(VelkMasterTool, ASetRestoredReadOnlyIsWrittenAgainOnceItsVisibleFilesAreWritable) {
    struct Case {
        const char* why;
        mode_t hidden;  // the mode the hidden files are left with
    };
    const Case cases[] = {{"read-only hidden files", 0444}, {"hidden files nobody may open", 0}};
    for (const Case& c : cases) {
        if (c.hidden == 0 && !HasLockTable()) {
            test::SkipRow(c.why, "the system's table of locks (/proc/locks) cannot be read here");
            continue;
        }
        WideProject w(50);
        const std::string args = Quoted(w.prm) + " --measures all";
        ASSERT_EQ(RunTool(args).status, 0);
        ChangeModes(w, false, [](mode_t m) { return m & ~mode_t(0222); });
        ChangeModes(w, true, [&](mode_t) { return c.hidden; });
        ChangeModes(w, false, [](mode_t m) { return m | S_IWUSR; });
        const auto before = w.Files();
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0) << c.why << "\n" << r.output;
        EXPECT_EQ(w.Files(), before) << c.why;
        EXPECT_EQ(ModeOf(w.dir / ".W Master.txt.placed"), ModeOf(w.dir / "W Master.txt") & 0666) << c.why;
    }
}

namespace {

// velk-means over a master of the wide project, as RunToolAs runs velk-master.
test::ProgramRun ReadAs(uid_t uid, mode_t mask, const WideProject& w, const std::string& master) {
    return test::RunProgramAs(uid, test::kLabGroup, mask, {VELK_MEANS_TOOL, w.prm, master}, {"HOME=" + w.dir.Path()});
}

// A file's bytes and mode, to tell that nothing touched it.
std::string BytesAndMode(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "(gone)";
    return std::to_string(st.st_mode & 07777) + ":" + ReadBytes(path);
}

}  // namespace

// Files of the user's at the names the program uses or cleans beside a master are kept byte for
// byte, their mode too. Where the run must write that very name (the set's record of what it
// placed, its journal) it stops, names the file and leaves the earlier set; a lock works on the
// user's file as it is; the clean-up of temporaries takes only the names the program makes; a
// read of the master is stopped by none of them.
TEST(VelkMasterTool, TheUsersFilesAtTheProgramsNamesAreKept) {
    struct Case {
        const char* name;
        bool inTheWay;
    };
    const Case cases[] = {
        {".W Master.txt.placed", true},  {".W Master.txt.set", true},       {".W Master.txt.lock", false},
        {".W Master.txt.draft.tmp", false}, {".W Masters draft.tmp", false}, {"..my notes.tmp", false},
        {"..W Master.txt.set.draft.tmp", false}, {".W Master1.txt.notes.tmp", false},
        {".my notes.set", false},        {".W Combined Master.txt.set", false},
    };
    for (const Case& c : cases) {
        WideProject w(50);
        ASSERT_EQ(RunTool(Quoted(w.prm) + " --measures all").status, 0) << c.name;
        const auto earlier = w.Files();
        const std::string mine = w.dir / c.name;
        std::filesystem::remove(mine);
        WriteBytes(mine, "the user's own notes\r\n");
        ASSERT_EQ(::chmod(mine.c_str(), 0640), 0);
        const std::string kept = BytesAndMode(mine);
        w.Widen(30);
        const Result r = RunTool(Quoted(w.prm) + " --measures all");
        EXPECT_EQ(BytesAndMode(mine), kept) << c.name << "\n" << r.output;
        if (c.inTheWay) {
            EXPECT_EQ(WEXITSTATUS(r.status), 1) << c.name << "\n" << r.output;
            EXPECT_NE(r.output.find(mine + " stands where"), std::string::npos) << c.name << "\n" << r.output;
            EXPECT_NE(r.output.find("It is left as it is"), std::string::npos) << c.name << "\n" << r.output;
            EXPECT_EQ(Only(w.Files(), "W "), Only(earlier, "W ")) << c.name << ": the earlier set stays";
        } else {
            EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output;
            EXPECT_EQ(w.Files().count("W Master3.txt"), 0u) << c.name << ": the narrower set is written";
        }
        const test::ProgramRun read = ReadAs(::geteuid(), 022, w, w.dir / "W Master.txt");
        EXPECT_EQ(read.exit, 0) << c.name << "\n" << read.output;
        EXPECT_EQ(BytesAndMode(mine), kept) << c.name;
    }
}

// A set's journal that this user cannot open (another member's killed first combined run under
// umask 077, in a group's folder without the set-group-ID bit, which would give the group the
// journal) stops the runs and reads of other sets of the folder in nothing; the run of its own
// set is refused, without taking another's file for an interrupted write.
TEST(VelkMasterTool, AnotherSetsClosedJournalStopsNothing) {
    if (test::CanActAsColleagues() && !HasLockTable())
        GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here";
    if (const std::string why = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); !why.empty()) GTEST_SKIP() << why;
    WideProject w(50);
    const std::string journal = w.dir / ".W Combined Master.txt.set";
    const uid_t me = test::CanActAsColleagues() ? test::kColleagueB : ::geteuid();
    if (test::CanActAsColleagues()) {
        ASSERT_EQ(::chown(w.dir.Path().c_str(), static_cast<uid_t>(-1), test::kLabGroup), 0);
        ASSERT_EQ(::chmod(w.dir.Path().c_str(), 0775), 0);
        test::ProgramRun r = RunToolAs(test::kColleagueA, 022, w);
        ASSERT_EQ(r.exit, 0) << r.output;
        ChangeModes(w, false, [](mode_t m) { return m | 0660; });
        // The individual set takes six steps (four files, the record, the end); the seventh places
        // the combined master, the eighth its first part.
        r = test::RunProgramAs(test::kColleagueA, test::kLabGroup, 077,
                               {VELK_MASTER_TOOL, w.prm, "--measures", "all", "--combine", "2"},
                               {"HOME=" + w.dir.Path(), "VELK_MASTER_KILL_AFTER_FILE=7"});
        ASSERT_EQ(r.exit, -1) << r.output;
        ASSERT_EQ(ModeOf(journal), 0600u);
    } else {
        // As an ordinary user: a journal no one but root may open stands for another user's.
        ASSERT_EQ(RunTool(Quoted(w.prm) + " --measures all").status, 0);
        WriteBytes(journal, std::string("VELK file set 2\0", 16));
        ASSERT_EQ(::chmod(journal.c_str(), 0), 0);
    }
    const std::string closed = BytesAndMode(journal);
    test::ProgramRun r = RunToolAs(me, 022, w);
    EXPECT_EQ(r.exit, 0) << r.output;
    r = ReadAs(me, 022, w, w.dir / "W Master.txt");
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(BytesAndMode(journal), closed);
    r = test::RunProgramAs(me, test::kLabGroup, 022, {VELK_MASTER_TOOL, w.prm, "--measures", "all", "--combine", "2"},
                           {"HOME=" + w.dir.Path()});
    EXPECT_EQ(r.exit, 1) << r.output;
    if (!test::CanActAsColleagues()) {
        // The user's own journal, made unreadable, is the program's: a step that cannot be finished.
        EXPECT_NE(r.output.find(journal), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("W Combined Master.txt and the files of its set were left half in place"),
                  std::string::npos) << r.output;
    } else {
        EXPECT_EQ(r.output.find("interrupted write"), std::string::npos) << r.output;
        // The step placed the other member's combined master, which this member may not write.
        EXPECT_NE(r.output.find("Cannot write " + (w.dir / "W Combined Master.txt") + ": Permission denied"),
                  std::string::npos) << r.output;
    }
    EXPECT_EQ(BytesAndMode(journal), closed);
}

// A journal at its size limit takes about as much memory as the file has bytes, not many times
// that: one of many valid entries, which the run carries out entry by entry (it never holds
// them as a list), and one of fields that take no bytes, refused for what it is.
TEST(VelkMasterTool, AJournalAtItsLimitTakesMemoryInProportionToItsSize) {
    WideProject w(50);
    // As this test's own user, under its own umask: only the memory is looked at.
    auto run = [&] { return test::RunProgramAs(::geteuid(), ::getegid(), 022, {VELK_MASTER_TOOL, w.prm, "--measures", "all"}); };
    const test::ProgramRun plain = run();
    ASSERT_GT(plain.peakKb, 0) << plain.output;
    const std::string journal = w.dir / ".W Master.txt.set";
    const std::string head("VELK file set 2\0", 16);
    // An interrupted step's entry: a master it replaced, whose earlier file it never kept aside.
    const std::string entry("R\0" "1\0" "W Master.txt\0" ".W Master.txt.0123456789ab.tmp\0"
                            ".W Master.txt.0123456789ab.old\0" "1:2:3:4:5\0", 89);
    std::string entries = head;
    while (entries.size() + entry.size() <= kMaxJournalBytes) entries += entry;
    std::string empty = head;
    empty.resize(kMaxJournalBytes, '\0');
    const struct {
        const char* name;
        const std::string& text;
        bool carriedOut;
    } cases[] = {{"many valid entries", entries, true}, {"fields of no bytes", empty, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(journal, c.text);
        const test::ProgramRun withJournal = run();
        EXPECT_LT(withJournal.peakKb, plain.peakKb + 3 * 16 * 1024) << withJournal.output;  // the file's 16 MiB, read once, and some
        if (c.carriedOut) {
            EXPECT_EQ(withJournal.exit, 0) << withJournal.output;
            EXPECT_FALSE(std::filesystem::exists(journal));
        } else {
            EXPECT_NE(withJournal.output.find(".W Master.txt.set"), std::string::npos) << withJournal.output;
            EXPECT_EQ(ReadBytes(journal), c.text);
        }
    }
}

// A message that is short and shows no control character whatever the file held.
void ExpectSmallAndPlain(const std::string& text, size_t limit, const std::string& why) {
    EXPECT_LE(text.size(), limit) << why << "\n" << text.substr(0, 400);
    for (unsigned char c : text)
        if (c < 0x20 && c != '\n') {
            ADD_FAILURE() << why << ": control character " << int(c) << " in " << text.substr(0, 400);
            break;
        }
}

void MakeSparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

TEST(HostileFiles, EveryReaderAndTheDriverSayWhatIsWrongInAFewWords) {
    enum class Kind { Project, Subject, SerialOrder, Autosave };
    struct Case {
        const char* why;
        Kind kind;
        std::string content;  // the file's bytes; "/" makes it a folder
        off_t sparse;         // > 0: an empty file of this size instead
        std::string says;
    };
    const std::string head = "\"Subject#\",\"101\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n";
    const off_t hundredMB = off_t(100) << 20;
    std::string example;
    {
        SampleCopy sample;
        example = ReadBytes(sample.prm);
    }
    auto replaced = [&](const std::string& what, const std::string& with) {
        std::string text = example;
        const size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    const Case cases[] = {
        {"a 100 MB project file", Kind::Project, "", hundredMB,
         "is too large: it is 104857600 bytes, and a project file may be at most 1048576 bytes (1 MiB)."},
        {"a variable name of 200,000 characters", Kind::Project,
         replaced("\"Experimenter\"", "\"" + std::string(200000, 'x') + ",\""), 0,
         "the variable name \"" + std::string(40, 'x') + "\" (cut: the first 40 of 200001 characters) holds a comma"},
        {"a NUL inside a variable name", Kind::Project,
         replaced("\"Experimenter\"", std::string("\"Exper\0imenter\"", 15)), 0,
         "the variable name \"Exper\\0imenter\" holds"},
        {"a byte order mark inside a number", Kind::Project, replaced(",66,", ",\xEF\xBB\xBF" "66,"), 0,
         "the number of items \"\\uFEFF66\" is not a number"},
        {"a folder given as the project file", Kind::Project, "/", 0, "this is a folder, not a project file"},
        {"a 100 MB subject file", Kind::Subject, "", hundredMB,
         "Example Sub#101.dat is too large: it is 104857600 bytes, and a subject file may be at most 16777216 bytes "
         "(16 MiB)."},
        {"a level of -1", Kind::Subject, head + "\"Experimenter\",-1\r\n", 0,
         "Example Sub#101.dat, line 2: level -1 is outside 1..2"},
        {"a level of 9", Kind::Subject, head + "\"Experimenter\",9\r\n", 0,
         "Example Sub#101.dat, line 2: level 9 is outside 1..2"},
        {"a NUL for a level", Kind::Subject, head + std::string("\"Experimenter\",\0\r\n", 18), 0,
         "Example Sub#101.dat, line 2: level \"\\0\" is not a number"},
        {"an item of 100,000 letters", Kind::Subject,
         head + "\"Experimenter\",1\r\n\"Interval\",1\r\n1," + std::string(100000, 'z') + ",1,0\r\n", 0,
         "line 4: item \"" + std::string(40, 'z') + "\" (cut: the first 40 of 100000 characters) is not a number"},
        {"a 100 MB order file", Kind::SerialOrder, "", hundredMB,
         "Order.dat is too large: it is 104857600 bytes, and an order file may be at most 33554432 bytes (32 MiB)."},
        {"a position of 100,000 letters", Kind::SerialOrder, std::string(100000, 'q') + "\r\n2\r\n", 0,
         "row 1 holds \"" + std::string(40, 'q') + "\" (cut: the first 40 of 100000 characters), which is not a number"},
        {"a folder given as the order file", Kind::SerialOrder, "/", 0, "Order.dat: this is a folder, not an order file"},
        {"a 100 MB autosave file", Kind::Autosave, "", hundredMB,
         "The autosaved protocol is too large: it is 104857600 bytes, and an autosave file may be at most 16777216 "
         "bytes (16 MiB)."},
        {"a project name with a NUL and 100 more letters", Kind::Autosave,
         std::string("\"Exa\0mple", 9) + std::string(100, 'n') + ".prm\"\r\n", 0,
         "\"Exa\\0mple" + std::string(32, 'n') + "\" (cut: the first 40 of 112 characters) is not a project file name"},
    };
    for (const Case& c : cases) {
        SampleCopy sample;
        const std::string path = c.kind == Kind::Project       ? sample.dir / "Hostile.prm"
                                 : c.kind == Kind::Subject     ? sample.data + "/Sdata/Example Sub#101.dat"
                                 : c.kind == Kind::SerialOrder ? sample.dir / "Order.dat"
                                                               : sample.dir / "Temp.txt";
        if (c.content == "/") {
            std::filesystem::create_directory(path);
        } else if (c.sparse > 0) {
            MakeSparse(path, c.sparse);
        } else {
            WriteBytes(path, c.content);
        }

        // The reader itself.
        AppState s;
        ParamGuts(s.params, s.vars, sample.prm);
        ReDimArrays(s);
        try {
            switch (c.kind) {
                case Kind::Project: ParamGuts(s.params, s.vars, path); break;
                case Kind::Subject: OldData(s.params, s.vars, s.subject, path); break;
                case Kind::SerialOrder: ReadSerialOrderFile(path, 66); break;
                case Kind::Autosave:
                    AutosaveProjectFile(path);
                    ReadAutosave(s.params, s.vars, s.subject, path);
                    break;
            }
            ADD_FAILURE() << c.why << ": read";
        } catch (const FileError& e) {
            EXPECT_NE(e.Description().find(c.says), std::string::npos) << c.why << "\n" << e.Description().substr(0, 400);
            ExpectSmallAndPlain(e.Description(), 250, c.why);
        }

        // The driver, where it reads such a file.
        if (c.kind == Kind::Autosave) continue;
        const std::string args = c.kind == Kind::Project       ? Quoted(path)
                                 : c.kind == Kind::Subject     ? Quoted(sample.prm)
                                                               : Quoted(sample.prm) + " --serial-order " + Quoted(path);
        Result r = RunTool(args);
        EXPECT_NE(r.status, 0) << c.why;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.why << "\n" << r.output.substr(0, 400);
        ExpectSmallAndPlain(r.output, 800, c.why);
    }
}

// Waits until the child stops (stopped) or ends, for at most a minute; a child that does
// neither is killed and false returned. SIGCHLD is blocked by the caller before the fork.
bool WaitForChild(pid_t child, int& status, bool stopped) {
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const pid_t r = ::waitpid(child, &status, WNOHANG | (stopped ? WUNTRACED : 0));
        if (r == child) return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (r < 0 || left <= std::chrono::seconds(0)) break;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::sigtimedwait(&chld, nullptr, &wait);  // a SIGCHLD or the deadline
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// velk-master's group order reads the master the run has just written: what stands in the
// master's place by then (a pipe with no writer, a link to /dev/zero, a folder, a sparse file
// of gigabytes) is refused at once, saying what it is. The tool stops itself before that read
// (a test hook), the master is swapped, and the tool goes on.
TEST(HostileFiles, TheGroupOrderRefusesAMasterThatIsNoFileAtOnce) {
    struct Case { std::string why, says; };
    const Case cases[] = {
        {"a pipe with no writer", "Example Master.txt: this is a pipe, not a master"},
        {"a link to /dev/zero", "Example Master.txt: this is a device, not a master"},
        {"a folder", "Example Master.txt: this is a folder, not a master"},
        {"a sparse 3 GB file",
         "Example Master.txt is too large: it is 3221225472 bytes, and a master may be at most 1073741824 bytes (1 GiB)."},
    };
    sigset_t chld, before;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &chld, &before), 0);
    for (const Case& c : cases) {
        SampleCopy sample;
        const std::string output = sample.dir / "output.txt";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::setenv("VELK_MASTER_STOP_BEFORE_GROUPS", "1", 1);
            ::execl(VELK_MASTER_TOOL, VELK_MASTER_TOOL, sample.prm.c_str(), "--combine", "2", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ASSERT_TRUE(WaitForChild(child, status, true)) << c.why;
        ASSERT_TRUE(WIFSTOPPED(status)) << c.why << "\n" << ReadBytes(output);
        const std::string master = sample.data + "/Example Master.txt";
        ASSERT_TRUE(std::filesystem::remove(master)) << c.why;
        if (c.why == cases[0].why) {
            ASSERT_EQ(::mkfifo(master.c_str(), 0644), 0);
        } else if (c.why == cases[1].why) {
            std::filesystem::create_symlink("/dev/zero", master);
        } else if (c.why == cases[2].why) {
            std::filesystem::create_directory(master);
        } else {
            MakeSparse(master, off_t(3) << 30);
        }
        ::kill(child, SIGCONT);
        ASSERT_TRUE(WaitForChild(child, status, false)) << c.why << ": the tool hung\n" << ReadBytes(output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.why << "\n" << ReadBytes(output);
        const std::string said = ReadBytes(output);
        EXPECT_NE(said.find("cannot form the groups: " + c.says), std::string::npos) << c.why << "\n" << said;
        EXPECT_FALSE(std::filesystem::exists(sample.data + "/Example Combined Master.txt")) << c.why;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

TEST(HostileFiles, AByteOrderMarkBeforeAProjectOrAnOrderIsSkipped) {
    SampleCopy sample;
    const std::string plain = ReadBytes(sample.prm);
    AppState want;
    ParamGuts(want.params, want.vars, sample.prm);
    WriteBytes(sample.prm, "\xEF\xBB\xBF" + plain);
    AppState got;
    ParamGuts(got.params, got.vars, sample.prm);
    EXPECT_EQ(got.params.NumTests, want.params.NumTests);
    EXPECT_EQ(got.params.PrmFile, want.params.PrmFile);
    EXPECT_EQ(got.vars.VarName(2), want.vars.VarName(2));

    const std::string order = sample.dir / "Order.dat";
    std::string ascending = "\xEF\xBB\xBF";
    for (int r = 1; r <= 60; ++r) ascending += std::to_string(r) + "\r\n";
    WriteBytes(order, ascending);
    EXPECT_EQ(ReadSerialOrderFile(order, 3), (std::vector<int>{1, 2, 3}));
    Result r = RunTool(Quoted(sample.prm) + " --serial-order " + Quoted(order));
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(HostileFiles, TheSubjectListingSaysWhatStandsInItsWay) {
    SampleCopy sample;
    AppState s;
    ParamGuts(s.params, s.vars, sample.prm);
    const std::string sdata = sample.data + "/Sdata";

    // A file where the Sdata folder should be is not a project without subjects.
    std::filesystem::rename(sdata, sample.dir / "Sdata away");
    WriteBytes(sdata, "");
    const std::string says = "The subject files cannot be listed: " + sdata + " is a file where a folder is needed.";
    try {
        ListSubjectFiles(s.params);
        ADD_FAILURE() << "listed";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Description(), says);
    }
    Result r = RunTool(Quoted(sample.prm));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
    std::filesystem::remove(sdata);
    EXPECT_TRUE(ListSubjectFiles(s.params).empty()) << "no Sdata folder: no subjects";

    // One file more than a master can number: the folder, the count and the limit.
    std::filesystem::create_directory(sdata);
    for (int i = 1; i <= 32768; ++i) {
        const std::string name = sdata + "/Example Sub#" + std::to_string(i) + ".dat";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const std::string tooMany = "The folder " + sdata + " holds 32768 subject files of this project; a master can "
                                "take at most 32767.";
    EXPECT_EQ(TooManySubjectFiles(s.params, ListSubjectFiles(s.params).size()).substr(0, tooMany.size()), tooMany);
    r = RunTool(Quoted(sample.prm));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(tooMany), std::string::npos) << r.output;
    EXPECT_FALSE(FileExists(sample.data + "/Example Master.txt"));
}

}  // namespace velk
