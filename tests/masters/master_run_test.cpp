#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/Folders.h"
#include "common/ReplacementFile.h"
#include "common/SetLock.h"
#include "entry/SubjectFile.h"
#include "masters/MasterColumns.h"
#include "masters/MasterParts.h"
#include "masters/MasterRun.h"
#include "masters/NominalGroups.h"
#include "masters/SerialMaster.h"
#include "scoring/Scorer.h"
#include "support/TempFolder.h"
#include "TestProjects.h"
#include "support/FailingDisk.h"

namespace velk {
using test::ReadBytes;
using testing::AllBoxes;
using testing::RichProject;
using testing::SplitFields;
using test::TempFolder;
using test::WriteBytes;

namespace {

struct Recall { int item, minute; };
using Test = std::vector<Recall>;

// A subject file of the current layout: header, one record per variable, then every
// position of every test (rating 0: the project keeps none).
std::string SubjectFile(const std::string& id, int level, int items, const std::vector<Test>& tests) {
    std::string s = "\"Subject#\",\"" + id +
                    "\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n";
    s += "\"Group\"," + std::to_string(level) + "\r\n";
    for (const Test& t : tests)
        for (int p = 1; p <= items; ++p) {
            const bool filled = p <= static_cast<int>(t.size());
            s += std::to_string(p) + "," + std::to_string(filled ? t[static_cast<size_t>(p - 1)].item : 0) + "," +
                 std::to_string(filled ? t[static_cast<size_t>(p - 1)].minute : 0) + ",0\r\n";
        }
    return s;
}

// Two tests of eight items, two minutes, one variable of two levels; three subjects whose
// files list in the order 1, 10, 2.
struct SmallProject {
    TempFolder dir;
    AppState s;
    std::string master;

    SmallProject() {
        ProjectParams& p = s.params;
        p.NumTests = 2;
        p.NumItems = 8;
        p.MinYes = 1;
        p.NumMinutes = 2;
        p.NumVars = 1;
        p.Abbr = "E2E";
        p.PrimaryPath = dir.Path();
        p.BackupPath = "(none)";
        p.PrmFile = "E2E.prm";
        p.VersionTag = "VB Version";
        s.vars.VarName(1) = "Group";
        s.vars.NumLevels(1) = 2;
        ReDimArrays(s);
        std::filesystem::create_directory(dir / "Sdata");
        WriteBytes(dir / "Sdata/E2E Sub#1.dat", SubjectFile("1", 1, 8, {{{1, 1}, {2, 1}, {3, 2}}, {{2, 1}, {4, 2}}}));
        WriteBytes(dir / "Sdata/E2E Sub#10.dat", SubjectFile("10", 1, 8, {{{8, 2}}, {}}));
        WriteBytes(dir / "Sdata/E2E Sub#2.dat", SubjectFile("2", 2, 8, {{{5, 1}}, {{5, 1}, {6, 1}, {7, 2}}}));
        s.master.SubjectCount = static_cast<I16>(ListSubjectFiles(p).size());
        MeasureSelection& m = s.selection;
        m.chkBasic = m.chkIP = m.chkMinNet = m.chkMinCum = m.chkMinGains = 1;
        master = MasterFilePath(p, dir.Path());
    }
};

// The lines of a file, without their CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// A set's lock and its record of what it placed: hidden files of the program's own that stay.
bool IsSetBookkeeping(const std::string& name) {
    auto ends = [&](const std::string& tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return !name.empty() && name[0] == '.' && (ends(".lock") || ends(".placed"));
}

// The names in a folder, hidden ones too, but for the sets' bookkeeping.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!IsSetBookkeeping(e.path().filename().string())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char* const kHeader =
    "Sub ID's, Group, Net(Test 1), Net(Test 2), Losses(Test 1 to 2), Gains(Test 1 to 2), "
    "RecallByMin(Test 1 Min 1), RecallByMin(Test 1 Min 2), RecallByMin(Test 2 Min 1), RecallByMin(Test 2 Min 2), "
    "CumulativeRecall(Min 1), CumulativeRecall(Min 2), CumulativeRecall(Min 3), CumulativeRecall(Min 4), "
    "GainsByMin(Test 2 Min 1), GainsByMin(Test 2 Min 2), ItemsWithPattern(NN), ItemsWithPattern(NC), "
    "ItemsWithPattern(CN), ItemsWithPattern(CC)";

// Three tests of six items in two categories with lures, minutes and ratings; 60 subjects
// with random protocols, some too short for an ARC score or a bi-directional ITR; every
// measure and the serial-position tally chosen.
struct ManySubjects {
    TempFolder dir;
    AppState s;
    std::string master;
    std::vector<std::string> files;

    ManySubjects() {
        RichProject(s, 3);
        s.params.PrimaryPath = dir.Path();
        AllBoxes(s.selection);
        PrepSerialTables(s.params, s.serial);
        std::vector<int> order;
        for (int r = s.serial.PositionCount; r >= 1; --r) order.push_back(r);
        SetItemOrder(s.params, s.serial, order);
        s.selection.chkItemAnalysis = 1;
        std::filesystem::create_directory(dir / "Sdata");
        std::mt19937 random(7);
        SubjectData sd = s.subject;
        for (int n = 1; n <= 60; ++n) {
            sd.SubjectId = std::to_string(n);
            sd.SubjectLevel(1) = static_cast<I16>(1 + n % 2);
            for (int t = 1; t <= 3; ++t) {
                std::vector<int> items{1, 2, 3, 4, 5, 6};
                std::shuffle(items.begin(), items.end(), random);
                const int recalled = static_cast<int>(random() % 7);
                for (int q = 1; q <= 6; ++q) {
                    const bool filled = q <= recalled;
                    sd.RecallItem(t, q) = static_cast<I16>(filled ? items[static_cast<size_t>(q - 1)] : 0);
                    sd.RecallMinute(t, q) = static_cast<I16>(filled ? 1 : 0);
                    sd.RecallRating(t, q) = static_cast<I16>(filled ? 1 + random() % 5 : 0);
                }
            }
            files.push_back(dir / ("Sdata/" + SubjectFileName(s.params, sd.SubjectId)));
            WriteBytes(files.back(), SubjectFileText(s.params, s.vars, sd));
        }
        std::sort(files.begin(), files.end());
        s.master.SubjectCount = static_cast<I16>(files.size());
        master = MasterFilePath(s.params, dir.Path());
    }

    // What a run leaves behind that the rest of the program reads.
    struct Outcome {
        std::string master, arc, itr, workPath, id;
        std::vector<float> sums;
        std::vector<int> progress;
        bool operator==(const Outcome&) const = default;
    };
    Outcome Run(int workers, MasterRunHooks hooks = {}) {
        Outcome o;
        auto progress = hooks.progress;
        hooks.progress = [&](bool combined, int done, int total) {
            o.progress.push_back(done);
            if (progress) progress(combined, done, total);
        };
        MasterRun run(s, hooks);
        run.SetWorkers(workers);
        EXPECT_TRUE(run.CreateMaster(master));
        o.master = ReadBytes(master);
        o.arc = s.master.ArcProblems;
        o.itr = s.master.ItrProblems;
        o.workPath = s.shell.WorkPath;
        o.id = s.subject.SubjectId;
        for (int t = 0; t <= s.serial.SerialPositionSums.Hi1(); ++t)
            for (int q = 0; q <= s.serial.SerialPositionSums.Hi2(); ++q) {
                o.sums.push_back(s.serial.SerialPositionSums(t, q));
                s.serial.SerialPositionSums(t, q) = 0;
            }
        return o;
    }

    // The same, one subject after the other straight through the state, as the run was first written.
    Outcome Reference() {
        AppState r = s;
        Outcome o;
        Labeler(r);
        o.master = r.master.HeaderLine + "\r\n";
        Scorer scorer(r);
        r.master.ArcProblems.clear();
        r.master.ItrProblems.clear();
        scorer.InitializeMeasures();
        for (size_t i = 0; i < files.size(); ++i) {
            OldData(r.params, r.vars, r.subject, files[i]);
            r.subject.SubjectId = GetSnmbr(r.params, files[i]);
            scorer.Calculate();
            MasterOutput(r);
            o.master += r.master.RowLine + "\r\n";
            EraseSubData(r.params, r.subject);
            scorer.InitializeMeasures();
            o.progress.push_back(static_cast<int>(i + 1));
        }
        o.arc = r.master.ArcProblems;
        o.itr = r.master.ItrProblems;
        o.workPath = files.back();
        o.id = r.subject.SubjectId;
        for (int t = 0; t <= r.serial.SerialPositionSums.Hi1(); ++t)
            for (int q = 0; q <= r.serial.SerialPositionSums.Hi2(); ++q)
                o.sums.push_back(r.serial.SerialPositionSums(t, q));
        return o;
    }
};

}  // namespace

TEST(MasterRun, SeveralThreadsWriteWhatOneWrites) {
    ManySubjects t;
    const ManySubjects::Outcome reference = t.Reference();
    ASSERT_NE(reference.arc, "");  // the protocols do make both lists
    ASSERT_NE(reference.itr, "");
    for (int workers : {1, 2, 3, 8}) EXPECT_TRUE(t.Run(workers) == reference) << workers << " workers";
}

// The 41st file of the listing fails while later ones are being read ahead: the trap sees
// it after the 40 rows before it, and with the file's own path; nothing after it counts.
TEST(MasterRun, ASubjectThatFailsIsReportedInItsTurn) {
    for (int workers : {1, 4}) {
        ManySubjects t;
        const ManySubjects::Outcome whole = t.Run(1);
        const std::string failing = t.files[40];
        const std::string text = ReadBytes(failing);

        // Taken away after the listing; put back before the second Retry.
        int traps = 0, done = 0;
        MasterRunHooks hooks;
        hooks.started = [&](bool) { std::filesystem::remove(failing); };
        hooks.progress = [&](bool, int i, int) { done = i; };
        hooks.trap = [&](const FileError& e) {
            ++traps;
            EXPECT_EQ(e.Number(), 0);  // its folder is there: not "Path not found"
            EXPECT_EQ(e.Description(), "The subject file " + failing + " is missing.");
            EXPECT_EQ(t.s.shell.WorkPath, failing);
            EXPECT_EQ(done, 40);
            if (traps == 2) WriteBytes(failing, text);
            return true;
        };
        EXPECT_TRUE(t.Run(workers, hooks) == whole) << workers;
        EXPECT_EQ(traps, 2);

        // Damaged: the message after the 40 rows before it, then the run ends.
        WriteBytes(failing, text.substr(0, text.size() / 2));
        traps = 0;
        hooks.started = nullptr;
        hooks.trap = [&](const FileError& e) {
            ++traps;
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(t.s.shell.WorkPath, failing);
            return true;
        };
        MasterRun run(t.s, hooks);
        run.SetWorkers(workers);
        EXPECT_FALSE(run.CreateMaster(t.master));
        EXPECT_EQ(traps, 1);
        EXPECT_EQ(done, 40);
        EXPECT_EQ(t.s.shell.Proceed, 0);
    }
}

TEST(MasterRun, IndividualMasterOfASmallProject) {
    SmallProject t;
    std::vector<std::pair<int, int>> progress;
    int started = 0, finished = 0;
    MasterRunHooks hooks;
    hooks.started = [&](bool combined) { started += !combined; };
    hooks.progress = [&](bool, int done, int total) { progress.emplace_back(done, total); };
    hooks.finished = [&](bool) { ++finished; };
    MasterRun run(t.s, hooks);
    ASSERT_TRUE(run.CreateMaster(t.master));
    // Rows by hand from the protocols (subject 1: test 1 = 1, 2 in minute 1 and 3 in minute 2;
    // test 2 = 2 in minute 1 and 4 in minute 2: item 4 gained in minute 2, items 1 and 3 lost).
    EXPECT_EQ(ReadBytes(t.master), std::string(kHeader) +
                                       "\r\n"
                                       "1,  1,  3,  2,  2,  1,  2,  1,  1,  1,  2,  3,  3,  4,  0,  1,  4,  1,  2,  1\r\n"
                                       "10,  1,  1,  0,  1,  0,  0,  1,  0,  0,  0,  1,  1,  1,  0,  0,  7,  0,  1,  0\r\n"
                                       "2,  2,  1,  3,  0,  2,  1,  0,  2,  1,  1,  1,  2,  3,  1,  1,  5,  2,  0,  1\r\n");
    EXPECT_EQ(t.s.master.ColumnCount, 20);
    EXPECT_EQ(t.s.master.CombinedMode, 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(t.s.subject.RecallCount(1), 0);
    EXPECT_EQ(t.s.subject.RecallItem(2, 1), 0);
    EXPECT_FALSE(FileExists(t.dir / "E2E Master1.txt"));
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(29, 100), 29);
    EXPECT_EQ(ProgressText(false, 33), "The master is 33% Complete.");
    EXPECT_EQ(ProgressText(true, 100), "The combined master is 100% Complete.");
}

TEST(MasterRun, CombinedMasterPoolsGroupsInMasterOrder) {
    for (int separate = 0; separate <= 1; ++separate) {
        SmallProject t;
        MasterRun run(t.s, {});
        ASSERT_TRUE(run.CreateMaster(t.master));
        std::vector<std::string> ids;
        std::vector<int> levels;
        t.s.groups.SubjectsPerGroup = 2;
        t.s.groups.SeparatingVariable = static_cast<I16>(separate);
        ReadMasterRowsForGroups(t.master, separate, ids, levels);
        AsIsGroupSlots(ids, levels, t.s.vars, t.s.groups);
        ASSERT_TRUE(run.Combine(t.master));
        EXPECT_EQ(t.s.master.CombiningGroups, 0);
        EXPECT_EQ(t.s.master.CombinedMode, 1);
        // Group 1 & 10 pools test 1 = 1, 2, 8 (minute 2), 3; test 2 = 2, 4. Subject 2 has no partner.
        EXPECT_EQ(ReadBytes(t.dir / "E2E Combined Master.txt"),
                  std::string(kHeader) + "\r\n" + (separate ? "1 & 10,  1" : "1 & 10, XXXXXXX") +
                      ",  4,  2,  3,  1,  2,  2,  1,  1,  2,  4,  4,  5,  0,  1,  3,  1,  3,  1\r\n");
    }
}

TEST(MasterRun, SerialPositionMasterUnderAnEditedOrder) {
    SmallProject t;
    PrepSerialTables(t.s.params, t.s.serial);
    WriteBytes(t.dir / "order.dat", "8\r\n7\r\n6\r\n5\r\n4\r\n3\r\n2\r\n1\r\n");  // item i at position 9 - i
    SetItemOrder(t.s.params, t.s.serial, ReadSerialOrderFile(t.dir / "order.dat", t.s.serial.PositionCount));
    t.s.selection.chkItemAnalysis = 1;
    MasterRun run(t.s, {});
    ASSERT_TRUE(run.CreateMaster(t.master));
    ASSERT_TRUE(run.SerialCalc(t.master));
    EXPECT_EQ(t.s.shell.WorkFile, t.dir / "E2E Serial Position Master.txt");
    std::string header = "Type";
    for (int test = 1; test <= 2; ++test)
        for (int pos = 1; pos <= 8; ++pos)
            header += ", SP(Test " + std::to_string(test) + " Pos " + std::to_string(pos) + ")";
    // Test 1 recalls 1, 2, 3, 5, 8 (positions 8, 7, 6, 4, 1); test 2 recalls 2, 4, 5, 6, 7
    // (positions 7, 5, 4, 3, 2); three subjects.
    EXPECT_EQ(ReadBytes(t.s.shell.WorkFile),
              header +
                  "\r\n"
                  "Actual, .333, 0, 0, .333, 0, .333, .333, .333, 0, .333, .333, .333, .333, 0, .333, 0\r\n"
                  "Smooth, .333, .111, .111, .111, .222, .222, .333, .333, 0, .222, .333, .333, .222, .222, .111, 0\r\n");
}

TEST(MasterRun, WideMastersAreAlsoCutIntoParts) {
    SmallProject t;
    t.s.params.NumMinutes = 100;  // 200 minute columns and 200 cumulative ones
    ReDimArrays(t.s);
    MasterRun run(t.s, {});
    ASSERT_TRUE(run.CreateMaster(t.master));
    ASSERT_EQ(t.s.master.ColumnCount, 2 + 2 + 2 + 200 + 200 + 100 + 4);
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t a = 0, b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2)
            out.push_back(text.substr(a, b - a));
        return out;
    };
    const auto whole = lines(ReadBytes(t.master));
    ASSERT_EQ(whole.size(), 4u);
    std::vector<std::vector<std::string>> parts;
    for (int k = 1; k <= 2; ++k) parts.push_back(lines(ReadBytes(PartFilePath(t.master, k))));
    EXPECT_FALSE(FileExists(PartFilePath(t.master, 3)));
    for (size_t r = 0; r < whole.size(); ++r) {
        ASSERT_EQ(parts[0].size(), whole.size());
        ASSERT_EQ(parts[1].size(), whole.size());
        EXPECT_EQ(parts[0][r] + "," + parts[1][r], whole[r]) << r;
    }
    EXPECT_EQ(SplitFields(parts[0][1]).size(), 256u);
}

TEST(MasterRun, RetryRepeatsTheFailingStep) {
    SmallProject t;
    const std::string elsewhere = t.dir / "out";
    std::vector<int> numbers;
    MasterRunHooks hooks;
    hooks.trap = [&](const FileError& e) {
        numbers.push_back(e.Number());
        std::filesystem::create_directory(elsewhere);  // the user puts the folder back
        return true;
    };
    MasterRun run(t.s, hooks);
    const std::string path = MasterFilePath(t.s.params, elsewhere);
    ASSERT_TRUE(run.CreateMaster(path));
    EXPECT_EQ(numbers, std::vector<int>{kErrPathNotFound});
    EXPECT_EQ(t.s.shell.ErrorNumber, kErrPathNotFound);
    const std::string written = ReadBytes(path);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4);
}

TEST(MasterRun, ShortSubjectFileEndsTheRunAndKeepsTheEarlierMaster) {
    SmallProject t;
    WriteBytes(t.master, "earlier master\r\n");
    // The second file of the listing ends in the middle of test 2.
    const std::string damaged = t.dir / "Sdata/E2E Sub#10.dat";
    std::string text = ReadBytes(damaged);
    WriteBytes(damaged, text.substr(0, text.size() - 30));
    int traps = 0, finished = 0;
    MasterRunHooks hooks;
    hooks.trap = [&](const FileError& e) {
        ++traps;
        EXPECT_EQ(e.Number(), kErrReadPastEnd);
        EXPECT_EQ(e.Description(), "E2E Sub#10.dat: the file ends before test 2, position 6");
        return true;  // the message has only OK: no retry follows
    };
    hooks.finished = [&](bool) { ++finished; };
    MasterRun run(t.s, hooks);
    EXPECT_FALSE(run.CreateMaster(t.master));
    EXPECT_EQ(traps, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(t.s.shell.Proceed, 0);
    EXPECT_EQ(ReadBytes(t.master), "earlier master\r\n");
    EXPECT_EQ(FilesIn(t.dir.Path()), (std::vector<std::string>{"E2E Master.txt", "Sdata"}));
}

TEST(MasterRun, AWriteThatFailsPartWayKeepsTheEarlierFilesUntilTheRunIsWhole) {
    // Wide enough for part files, so that they are kept too.
    SmallProject t;
    t.s.params.NumMinutes = 100;
    ReDimArrays(t.s);
    const std::vector<std::string> files = {t.master, PartFilePath(t.master, 1),
                                            PartFilePath(t.master, 2)};
    std::vector<std::string> whole, earlier;
    {
        MasterRun clean(t.s, {});
        ASSERT_TRUE(clean.CreateMaster(t.master));
        for (const std::string& f : files) whole.push_back(ReadBytes(f));
        // The earlier set: the same width without the item patterns.
        t.s.selection.chkIP = 0;
        ASSERT_TRUE(clean.CreateMaster(t.master));
        t.s.selection.chkIP = 1;
        for (const std::string& f : files) earlier.push_back(ReadBytes(f));
        ASSERT_NE(earlier, whole);
    }
    const size_t room = whole[0].size() - 100;  // the disk fills up within the last row

    for (const bool retry : {false, true}) {
        std::optional<velk::test::FileSizeLimit> full(std::in_place, room);
        int traps = 0;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            ++traps;
            EXPECT_NE(e.Description().find(t.master), std::string::npos) << e.Description();
            for (size_t k = 0; k < files.size(); ++k) EXPECT_EQ(ReadBytes(files[k]), earlier[k]);
            if (retry) full.reset();  // the user made room
            return retry;
        };
        MasterRun run(t.s, hooks);
        EXPECT_EQ(run.CreateMaster(t.master), retry);
        EXPECT_EQ(traps, 1);
        for (size_t k = 0; k < files.size(); ++k)
            EXPECT_EQ(ReadBytes(files[k]), retry ? whole[k] : earlier[k]) << files[k];
        EXPECT_EQ(FilesIn(t.dir.Path()),
                  (std::vector<std::string>{"E2E Master.txt", "E2E Master1.txt", "E2E Master2.txt", "Sdata"}))
            << "no temporary file is left behind";
    }
}

TEST(MasterRun, ACancelledCombinedMasterKeepsTheEarlierOne) {
    SmallProject t;
    MasterRun clean(t.s, {});
    ASSERT_TRUE(clean.CreateMaster(t.master));
    std::vector<std::string> ids;
    std::vector<int> levels;
    t.s.groups.SubjectsPerGroup = 2;
    ReadMasterRowsForGroups(t.master, 0, ids, levels);
    AsIsGroupSlots(ids, levels, t.s.vars, t.s.groups);
    const std::string combined = t.dir / "E2E Combined Master.txt";
    WriteBytes(combined, "earlier combined master\r\n");
    std::filesystem::remove(t.dir / "Sdata/E2E Sub#10.dat");  // a member of the first group
    std::string message;
    MasterRunHooks hooks;
    hooks.trap = [&](const FileError& e) {
        message = e.Description();
        return false;  // Cancel
    };
    MasterRun run(t.s, hooks);
    EXPECT_FALSE(run.Combine(t.master));
    EXPECT_NE(message.find("E2E Sub#10.dat"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(combined), "earlier combined master\r\n");
    EXPECT_EQ(FilesIn(t.dir.Path()),
              (std::vector<std::string>{"E2E Combined Master.txt", "E2E Master.txt", "Sdata"}));
}

TEST(MasterRun, FilesThatVanishedOrCannotNameASubjectAreReported) {
    {
        SmallProject t;
        t.s.master.SubjectCount = 4;  // counted when one more file was there
        std::string message;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            message = e.Description();
            return false;
        };
        MasterRun run(t.s, hooks);
        EXPECT_FALSE(run.CreateMaster(t.master));
        EXPECT_NE(message.find("missing"), std::string::npos);
        EXPECT_EQ(t.s.shell.Proceed, 0);
    }
    {
        SmallProject t;
        std::filesystem::rename(t.dir / "Sdata/E2E Sub#2.dat", t.dir / "Sdata/E2E.dat");  // too short for an id
        MasterRun run(t.s, {});
        EXPECT_FALSE(run.CreateMaster(t.master));
    }
    {
        SmallProject t;  // an item the project does not have
        WriteBytes(t.dir / "Sdata/E2E Sub#2.dat", SubjectFile("2", 2, 8, {{{9, 1}}, {}}));
        int number = 0;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            number = e.Number();
            return true;
        };
        MasterRun run(t.s, hooks);
        EXPECT_FALSE(run.CreateMaster(t.master));
        EXPECT_EQ(number, kErrReadPastEnd);
    }
}

TEST(MasterRun, IdsAndNamesThatWouldSplitARowAreRefusedBeforeAnyFileIsWritten) {
    struct Case { std::string file; std::string variable; std::string says; };
    const Case cases[] = {
        {"E2E Sub#1,2.dat", "Group", "\"1,2\" holds a comma"},
        {"E2E Sub#1\"2.dat", "Group", "holds a double quote"},
        {"E2E Sub#1\n2.dat", "Group", "holds a line end"},
        {"", "Group, Age", "the variable name \"Group, Age\" holds a comma"},
    };
    for (const Case& c : cases) {
        SmallProject t;
        if (!c.file.empty()) {
            std::filesystem::copy_file(t.dir / "Sdata/E2E Sub#2.dat", t.dir / ("Sdata/" + c.file));
            t.s.master.SubjectCount = 4;
        }
        t.s.vars.VarName(1) = c.variable;
        WriteBytes(t.master, "earlier master\r\n");
        std::vector<std::string> messages;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            messages.push_back(e.Description());
            return true;
        };
        MasterRun run(t.s, hooks);
        EXPECT_FALSE(run.CreateMaster(t.master)) << c.says;
        ASSERT_EQ(messages.size(), 1u) << c.says;
        EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find(EscapeForMessage(c.file.empty() ? t.s.params.PrmFile : c.file)), 0u)
            << messages[0];
        EXPECT_EQ(ReadBytes(t.master), "earlier master\r\n");
        EXPECT_EQ(FilesIn(t.dir.Path()), (std::vector<std::string>{"E2E Master.txt", "Sdata"}));
    }
}

TEST(MasterRun, SubjectFilesTheEntryCouldNeverHaveSavedEndTheRun) {
    struct Case {
        const char* name;
        std::vector<std::vector<Recall>> tests;  // the protocol of E2E Sub#10.dat
        std::string says;         // "" when the file is scored
    };
    const std::string tail = ", which a completed subject cannot hold";
    const std::vector<Case> cases = {
        {"item twice in one test", {{{8, 2}, {3, 2}, {8, 2}}, {}},
         "E2E Sub#10.dat: test 1, positions 1 and 3: item 8 is recalled twice" + tail},
        {"blank before a later recall", {{{8, 2}}, {{0, 0}, {4, 1}}},
         "E2E Sub#10.dat: test 2, position 1 is blank before the recall in position 2" + tail},
        {"the same item on two tests", {{{8, 2}}, {{8, 1}}}, ""},
        // Minutes depend on settings that may have changed since the subject was saved.
        {"blank and falling minutes", {{{8, 0}, {3, 2}, {4, 1}}, {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallProject t;
        WriteBytes(t.dir / "Sdata/E2E Sub#10.dat", SubjectFile("10", 0, 8, c.tests));
        WriteBytes(t.master, "earlier master\r\n");
        std::vector<std::string> messages;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            messages.push_back(e.Description());
            return true;  // OK only: no retry follows
        };
        MasterRun run(t.s, hooks);
        run.SetWorkers(2);
        const bool written = run.CreateMaster(t.master);
        if (c.says.empty()) {
            EXPECT_TRUE(written);
            EXPECT_TRUE(messages.empty());
            // A level 0 is "not entered" and stays so.
            EXPECT_EQ(SplitFields(SplitLines(ReadBytes(t.master))[2])[1], " 0");
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(messages, std::vector<std::string>{c.says});
        EXPECT_EQ(t.s.shell.Proceed, 0);
        EXPECT_EQ(ReadBytes(t.master), "earlier master\r\n");
        EXPECT_EQ(FilesIn(t.dir.Path()), (std::vector<std::string>{"E2E Master.txt", "Sdata"}));
    }
}

TEST(MasterRun, TheNominalGroupRunRefusesSuchAMemberToo) {
    SmallProject t;
    MasterRun run(t.s, {});
    ASSERT_TRUE(run.CreateMaster(t.master));
    std::vector<std::string> ids;
    std::vector<int> levels;
    t.s.groups.SubjectsPerGroup = 3;
    ReadMasterRowsForGroups(t.master, 0, ids, levels);
    AsIsGroupSlots(ids, levels, t.s.vars, t.s.groups);
    WriteBytes(t.dir / "Sdata/E2E Sub#2.dat", SubjectFile("2", 2, 8, {{{5, 1}, {5, 1}}, {}}));
    const std::string combined = t.dir / "E2E Combined Master.txt";
    WriteBytes(combined, "earlier combined master\r\n");
    std::vector<std::string> messages;
    MasterRunHooks hooks;
    hooks.trap = [&](const FileError& e) {
        messages.push_back(e.Description());
        return true;
    };
    MasterRun again(t.s, hooks);
    EXPECT_FALSE(again.Combine(t.master));
    EXPECT_EQ(messages, std::vector<std::string>{"E2E Sub#2.dat: test 1, positions 1 and 2: item 5 is recalled twice, "
                                                 "which a completed subject cannot hold"});
    EXPECT_EQ(ReadBytes(combined), "earlier combined master\r\n");
}

TEST(MasterRun, AnIdInAWindows1252FileNameIsWrittenAsUtf8AndPooledByIt) {
    SmallProject t;
    std::filesystem::rename(t.dir / "Sdata/E2E Sub#1.dat", t.dir / "Sdata/E2E Sub#\xC9.dat");  // É
    MasterRun run(t.s, {});
    ASSERT_TRUE(run.CreateMaster(t.master));
    const std::vector<std::string> lines = SplitLines(ReadBytes(t.master));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(SplitFields(lines[3])[0], "\xC3\x89");
    // The group order takes the id from the master; the member's file is still found.
    std::vector<std::string> ids;
    std::vector<int> levels;
    t.s.groups.SubjectsPerGroup = 3;
    ReadMasterRowsForGroups(t.master, 0, ids, levels);
    AsIsGroupSlots(ids, levels, t.s.vars, t.s.groups);
    ASSERT_TRUE(run.Combine(t.master));
    const std::vector<std::string> combined = SplitLines(ReadBytes(t.dir / "E2E Combined Master.txt"));
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_EQ(SplitFields(combined[1])[0], "10 & 2 & \xC3\x89");
}

TEST(MasterRun, RetryAfterAMissingSubjectFileReadsTheFolderAgain) {
    SmallProject t;
    MasterRun clean(t.s, {});
    ASSERT_TRUE(clean.CreateMaster(t.master));
    const std::string whole = ReadBytes(t.master);
    std::filesystem::remove(t.master);

    // Subject 2 (last in the listing) is gone before the run, so the listing runs short.
    const std::string two = t.dir / "Sdata/E2E Sub#2.dat";
    const std::string twoText = ReadBytes(two);
    std::filesystem::remove(two);
    std::vector<std::string> messages;
    MasterRunHooks hooks;
    hooks.trap = [&](const FileError& e) {
        messages.push_back(std::to_string(e.Number()) + " " + e.Description());
        if (messages.size() == 2) WriteBytes(two, twoText);  // the user puts it back, then Retry
        return true;
    };
    MasterRun run(t.s, hooks);
    ASSERT_TRUE(run.CreateMaster(t.master));
    const std::string runsShort =
        "0 Subject file 3 of 3 is missing: " + t.dir / "Sdata" + " now holds 2 subject files.";
    EXPECT_EQ(messages, (std::vector<std::string>{runsShort, runsShort}));
    EXPECT_EQ(ReadBytes(t.master), whole);
}

TEST(MasterRun, GroupOrdersThatCannotBePooledAreRefusedBeforeTheCombinedMasterIsTouched) {
    struct Case { int k; std::vector<std::string> slots; std::string says; };
    const Case cases[] = {
        {4, {"1", "10", "2"}, "No group of 4 subjects could be formed: there are fewer than 4 subjects."},
        {2, {"1", "1", "2"}, "subject \"1\" is named twice"},
        {2, {"1", "10,2", "2"}, "the subject id \"10,2\" holds a comma"},
    };
    for (const Case& c : cases) {
        SmallProject t;
        GroupOrder& go = t.s.groups;
        go.SubjectsPerGroup = static_cast<I16>(c.k);
        go.ResizeSlots(1, 3);
        go.SlotsPerLevel = 3;
        for (int s = 1; s <= 3; ++s) go.GroupSlots(1, s, 1) = c.slots[static_cast<size_t>(s - 1)];
        const std::string combined = t.dir / "E2E Combined Master.txt";
        WriteBytes(combined, "earlier combined master\r\n");
        std::string message;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            message = e.Description();
            return false;
        };
        MasterRun run(t.s, hooks);
        EXPECT_FALSE(run.Combine(t.master));
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(combined), "earlier combined master\r\n");
        EXPECT_EQ(FilesIn(t.dir.Path()), (std::vector<std::string>{"E2E Combined Master.txt", "Sdata"}));
    }
}

TEST(MasterRun, SubjectIdsAndProblemLists) {
    ProjectParams p;
    p.Abbr = "REC";
    p.VersionTag = "VB Version";
    EXPECT_EQ(GetSnmbr(p, "/x/Sdata/REC Sub#12.dat"), "12");
    EXPECT_EQ(GetSnmbr(p, "/x/Sdata/RECORD Sub#3.dat"), "ub#3");  // another project's file, cut by this prefix
    EXPECT_THROW(GetSnmbr(p, "/x/Sdata/REC.dat"), FileError);
    p.VersionTag = "Old VELK";
    EXPECT_EQ(GetSnmbr(p, "/x/Sdata/REC12.dat"), "12");

    MasterBuild mb;
    EXPECT_TRUE(SpitOutProblems(mb).empty());
    mb.ItrProblems = "For at least 1 test, Bi-Directional ITR was unable to be calculated for subject(s): 4";
    auto shown = SpitOutProblems(mb);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], mb.ItrProblems);
    EXPECT_EQ(mb.ItrProblems,
              "For at least 1 test, Bi-Directional ITR was unable to be calculated for subject(s): 4.  You should "
              "delete these subjects before analysis.");
}

namespace {
// The files beside the masters (not Sdata), hidden ones too, but for the sets' bookkeeping.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file() && !IsSetBookkeeping(e.path().filename().string()))
            files[e.path().filename().string()] = ReadBytes(e.path().string());
    return files;
}
void PutBack(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : FolderFiles(folder)) std::filesystem::remove(folder + "/" + name);
    for (const auto& [name, bytes] : files) WriteBytes(folder + "/" + name, bytes);
}
}  // namespace

// A failure at each step of putting a wide master's set in place (a flush, keeping a file it
// replaces, removing a stale part, a rename), individual and combined: Cancel leaves the
// earlier set whole, stale part included; Retry puts the new set in place whole (after a
// failed flush of a master or part the file is given up, so the run ends with the earlier
// set). A failed flush of
// the folder once the new set is wholly in place is no failure of the run: the set is
// written, and a notice says that the flush failed.
TEST(MasterRun, AFailureWhileTheSetIsPutInPlaceLeavesOneWholeSet) {
    for (const bool combined : {false, true}) {
        SmallProject t;
        auto run = [&](MasterRunHooks hooks) {
            MasterRun r(t.s, std::move(hooks));
            if (!combined) return r.CreateMaster(t.master);
            return r.Combine(t.master);
        };
        auto wide = [&](int minutes) {
            t.s.params.NumMinutes = static_cast<I16>(minutes);
            ReDimArrays(t.s);
            ASSERT_TRUE(MasterRun(t.s, {}).CreateMaster(t.master));
            if (!combined) return;
            std::vector<std::string> ids;
            std::vector<int> levels;
            t.s.groups.SubjectsPerGroup = 2;
            ReadMasterRowsForGroups(t.master, 0, ids, levels);
            AsIsGroupSlots(ids, levels, t.s.vars, t.s.groups);
            ASSERT_TRUE(MasterRun(t.s, {}).Combine(t.master));
        };
        wide(150);  // three parts
        auto earlier = FolderFiles(t.dir.Path());
        wide(100);  // two parts: the third goes
        const auto fresh = FolderFiles(t.dir.Path());
        if (combined) {
            // Only the combined master is written again: the individual one is the new one.
            for (auto it = earlier.begin(); it != earlier.end();)
                it = it->first.rfind("E2E Master", 0) == 0 ? earlier.erase(it) : ++it;
            for (const auto& [name, bytes] : fresh)
                if (name.rfind("E2E Master", 0) == 0) earlier[name] = bytes;
        }
        const std::string third = combined ? "E2E Combined Master3.txt" : "E2E Master3.txt";
        ASSERT_EQ(earlier.count(third), 1u);
        ASSERT_EQ(fresh.count(third), 0u);

        std::vector<FileStep> steps;
        std::vector<std::string> paths;
        SetFileStepHook([&](FileStep step, const std::string& path) {
            steps.push_back(step);
            paths.push_back(path);
            return 0;
        });
        PutBack(t.dir.Path(), earlier);
        ASSERT_TRUE(run({}));
        SetFileStepHook(nullptr);
        // Flush, keep and place the master, two parts and the record; remove the third part; finish.
        ASSERT_EQ(steps.size(), 4u + 4u + 1u + 4u + 1u) << combined;

        for (size_t failing = 0; failing < steps.size(); ++failing) {
            const bool last = steps[failing] == FileStep::Finish;
            // A failed flush gives its file up; the record of the set is written anew on Retry.
            const bool givenUp = steps[failing] == FileStep::Flush && !paths[failing].ends_with(".placed");
            for (const bool retry : {false, true}) {
                PutBack(t.dir.Path(), earlier);
                size_t call = 0;
                SetFileStepHook([&](FileStep, const std::string&) { return call++ == failing ? EIO : 0; });
                int traps = 0;
                std::vector<std::string> notices;
                MasterRunHooks hooks;
                hooks.notice = [&](const std::string& text) { notices.push_back(text); };
                hooks.trap = [&](const FileError& e) {
                    EXPECT_NE(e.Description().find(t.dir.Path()), std::string::npos) << e.Description();
                    std::map<std::string, std::string> now = FolderFiles(t.dir.Path());
                    for (auto it = now.begin(); it != now.end();) it = it->first[0] == '.' ? now.erase(it) : ++it;
                    EXPECT_EQ(now, earlier) << "when the failure is shown, step " << failing;
                    return ++traps == 1 && retry;
                };
                const bool done = run(hooks);
                SetFileStepHook(nullptr);
                const bool renewed = last || (retry && !givenUp);
                EXPECT_EQ(done, renewed) << combined << " step " << failing;
                EXPECT_EQ(traps, last ? 0 : retry && givenUp ? 2 : 1) << combined << " step " << failing;
                ASSERT_EQ(notices.size(), last ? 1u : 0u) << combined << " step " << failing;
                if (last) {
                    EXPECT_NE(notices[0].find("were written, but the folder"), std::string::npos) << notices[0];
                    EXPECT_NE(notices[0].find(std::strerror(EIO)), std::string::npos) << notices[0];
                }
                EXPECT_TRUE(FolderFiles(t.dir.Path()) == (renewed ? fresh : earlier))
                    << (combined ? "combined" : "individual") << ", step " << failing << (retry ? ", Retry" : ", Cancel");
            }
        }
    }
}

}  // namespace velk

namespace velk {
namespace {

// The groups of the master just written, as the group order editor forms them unchanged.
void GroupsAsIs(SmallProject& t) {
    std::vector<std::string> ids;
    std::vector<int> levels;
    t.s.groups.SubjectsPerGroup = 2;
    ReadMasterRowsForGroups(t.master, 0, ids, levels);
    AsIsGroupSlots(ids, levels, t.s.vars, t.s.groups);
}

void Widen(SmallProject& t, int minutes) {
    t.s.params.NumMinutes = static_cast<I16>(minutes);
    ReDimArrays(t.s);
}

}  // namespace

// Files of the user's own at names that look like part files (a year, a "second try", a
// combined part far above any run's, and one the user wrote over a part the program had
// placed) are never removed. A run removes only the part files it placed for that master (by
// its record, or provably by content for a set written before there was a record); a file of
// another kind where a part of this run goes ends the run, naming it, and the earlier set
// stays as it was.
TEST(MasterRun, FilesTheProgramNeverWroteAreNeverRemoved) {
    const std::map<std::string, std::string> mine = {
        {"E2E Master2023.txt", "my 2023 data\r\n"},
        {"E2E Master2.txt", "second try\r\n"},
        {"E2E Combined Master7.txt", "my groups\r\n"},
        {"E2E Combined Master2.txt", "my other groups\r\n"},
    };
    struct Case {
        const char* why;
        int earlier;  // minutes of the earlier set, 0 for none: 100 gives two parts, 150 three
        int minutes;  // of this run; 2 gives no parts
        bool combined;
        bool noRecord;  // the earlier set was written before the program kept a record
        const char* inTheWay;
    };
    const Case cases[] = {
        {"narrow, no earlier set", 0, 2, false, false, ""},
        {"narrow after a wide set", 150, 2, false, false, ""},
        {"narrow after a wide set without a record", 150, 2, false, true, ""},
        {"wide, no earlier set", 0, 100, false, false, "E2E Master2.txt"},
        {"wide after a wide set", 150, 150, false, false, "E2E Master2.txt"},
        {"combined narrow after a combined wide set", 150, 2, true, false, ""},
        {"combined wide", 0, 100, true, false, "E2E Combined Master2.txt"},
    };
    for (const Case& c : cases) {
        SmallProject t;
        if (c.earlier) {
            Widen(t, c.earlier);
            ASSERT_TRUE(MasterRun(t.s, {}).CreateMaster(t.master)) << c.why;
            if (c.combined) {
                GroupsAsIs(t);
                ASSERT_TRUE(MasterRun(t.s, {}).Combine(t.master)) << c.why;
            }
            ASSERT_TRUE(FileExists(t.dir / (c.combined ? "E2E Combined Master3.txt" : "E2E Master3.txt")));
            if (c.noRecord) std::filesystem::remove(t.dir / ".E2E Master.txt.placed");
        }
        Widen(t, c.minutes);
        if (c.combined) {
            ASSERT_TRUE(MasterRun(t.s, {}).CreateMaster(t.master)) << c.why;
            GroupsAsIs(t);
        }
        for (const auto& [name, bytes] : mine) WriteBytes(t.dir / name, bytes);
        const auto before = FolderFiles(t.dir.Path());

        std::vector<std::string> failures;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            failures.push_back(e.Description());
            return false;
        };
        MasterRun run(t.s, hooks);
        const bool done = c.combined ? run.Combine(t.master) : run.CreateMaster(t.master);
        const auto after = FolderFiles(t.dir.Path());
        for (const auto& [name, bytes] : mine) EXPECT_EQ(after.count(name) ? after.at(name) : "", bytes) << c.why;
        if (*c.inTheWay) {
            EXPECT_FALSE(done) << c.why;
            ASSERT_EQ(failures.size(), 1u) << c.why;
            EXPECT_NE(failures[0].find(t.dir / c.inTheWay), std::string::npos) << failures[0];
            EXPECT_NE(failures[0].find("not a part file VELK wrote"), std::string::npos) << failures[0];
            // The master that is not written is named: a combined run follows a master written.
            const std::string kept = std::string(c.combined ? "E2E Combined Master.txt" : "E2E Master.txt") +
                                     " is not written" + (c.earlier ? ": the earlier one stays as it was." : ".");
            EXPECT_NE(failures[0].find(kept), std::string::npos) << failures[0];
            EXPECT_EQ(after, before) << c.why << ": the earlier set stays";
            continue;
        }
        EXPECT_TRUE(done) << c.why;
        EXPECT_TRUE(failures.empty()) << c.why << ": " << (failures.empty() ? "" : failures[0]);
        // The earlier set's own parts are gone (but for the one the user wrote over).
        const std::string stem = c.combined ? "E2E Combined Master" : "E2E Master";
        for (int k = 1; k <= 3; ++k) {
            const std::string name = stem + std::to_string(k) + ".txt";
            EXPECT_EQ(after.count(name), mine.count(name)) << c.why << ": " << name;
        }
    }
}

// While another running copy writes a master, a run that cannot wait is refused before it has
// looked at any file: Cancel leaves everything as it was; Retry once the other copy has ended
// writes the master.
TEST(MasterRun, ASecondCopyOfOneMasterIsRefusedUntilTheFirstHasEnded) {
    SmallProject t;
    WriteBytes(t.master, "earlier\r\n");
    int hold[2], ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(hold[1]);
        SetLock lock(t.master);
        lock.Take();
        char c = 'x';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(hold[0], &c, 1);
        ::_exit(0);
    }
    ::close(hold[0]);
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    for (const bool retry : {false, true}) {
        std::vector<std::string> failures;
        MasterRunHooks hooks;
        hooks.trap = [&](const FileError& e) {
            failures.push_back(e.Description());
            EXPECT_EQ(ReadBytes(t.master), "earlier\r\n");
            if (retry) {
                ::close(hold[1]);  // the other copy ends
                ::waitpid(other, nullptr, 0);
            }
            return retry;
        };
        MasterRun run(t.s, hooks);
        EXPECT_EQ(run.CreateMaster(t.master), retry);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("Another running copy of VELK"), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find(t.master), std::string::npos) << failures[0];
        if (!retry) {
            EXPECT_EQ(ReadBytes(t.master), "earlier\r\n");
            EXPECT_EQ(FilesIn(t.dir.Path()), (std::vector<std::string>{"E2E Master.txt", "Sdata"}));
            // The serial-position master, written on its own, is a file of the same set.
            MasterRun alone(t.s, hooks);
            EXPECT_FALSE(alone.SerialCalc(t.master));
            ASSERT_EQ(failures.size(), 2u);
            EXPECT_NE(failures[1].find("Another running copy of VELK"), std::string::npos) << failures[1];
            EXPECT_EQ(FilesIn(t.dir.Path()), (std::vector<std::string>{"E2E Master.txt", "Sdata"}));
        }
    }
    EXPECT_EQ(ReadBytes(t.master).substr(0, 8), "Sub ID's");
    ::close(ready[0]);
}

}  // namespace velk
