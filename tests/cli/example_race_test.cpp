// Two first starts at once (two windows, or a window and velk-master asked for the example):
// two real processes released together, many times over. Each finds the example's data whole,
// and what is left is one whole copy of it, nothing half made and nothing private.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Folders.h"
#include "cli/Example.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "masters/MasterRun.h"
#include "model/AppState.h"
#include "project/ProjectFile.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

const std::string kShipped = std::string(VELK_SOURCE_DIR) + "/data/SampleData";

// What one copy does on its first start, then the subject files it finds for the example.
// 'm': velk-master asked for the example at its default place; 'w': the window's Param folder
// dialog creating the default Param folder.
size_t FirstStart(char who) {
    const std::string param = DefaultParamFolder();
    if (who == 'm') {
        MakeExampleWhenAsked(ExampleProjectPath());
    } else {
        MakeDirectories(param);
        CopyExampleToSampleData();
        WriteExampleProject(param);
    }
    AppState s;
    ParamGuts(s.params, s.vars, JoinPath(param, "Example.prm"));
    return ListSubjectFiles(s.params).size();
}

// Starts a child that waits until the pipe's writing end is closed, then makes its first start;
// it exits 0 when it found every subject file.
pid_t Child(char who, int release[2], size_t subjects) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(release[1]);
    char c;
    while (::read(release[0], &c, 1) > 0) {
    }
    int code = 0;
    try {
        const size_t found = FirstStart(who);
        if (found != subjects) {
            std::fprintf(stderr, "%c found %zu subject files\n", who, found);
            code = 1;
        }
    } catch (const FileError& e) {
        std::fprintf(stderr, "%c: %s\n", who, e.Description().c_str());
        code = 2;
    }
    ::_exit(code);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExampleRace, TwoFirstStartsReleasedTogetherLeaveOneWholeCopy) {
    TempFolder root;
    const std::string program = root / "program";
    fs::create_directories(program);
    fs::copy(kShipped, program + "/Sample Data", fs::copy_options::recursive);
    SetProgramFolder(QString::fromStdString(program));
    const std::vector<std::string> shipped = Names(kShipped + "/Sdata");
    ASSERT_EQ(shipped.size(), 24u);

    const char* pairs[] = {"mm", "mw", "ww"};
    for (int round = 0; round < 60; ++round) {
        const std::string pair = pairs[round % 3];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + pair);
        const std::string user = root / ("user" + std::to_string(round));
        SetUserDataFolder(QString::fromStdString(user));

        int release[2];
        ASSERT_EQ(::pipe(release), 0);
        const pid_t a = Child(pair[0], release, shipped.size());
        const pid_t b = Child(pair[1], release, shipped.size());
        ::close(release[0]);
        ::close(release[1]);  // both go at once
        for (pid_t pid : {a, b}) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }

        // One whole copy, nothing private or half made beside it.
        const std::string sample = user + "/Sample Data";
        EXPECT_EQ(Names(user), (std::vector<std::string>{"Param", "Sample Data"}));
        EXPECT_EQ(Names(sample), (std::vector<std::string>{"Example.prm", "Sdata"}));
        EXPECT_EQ(Names(user + "/Param"), std::vector<std::string>{"Example.prm"});
        ASSERT_EQ(Names(sample + "/Sdata"), shipped);
        for (const std::string& name : shipped)
            EXPECT_EQ(ReadBytes(sample + "/Sdata/" + name), ReadBytes(kShipped + "/Sdata/" + name)) << name;
        EXPECT_EQ(ReadBytes(sample + "/Example.prm"), ExampleProjectText(sample));
        EXPECT_EQ(ReadBytes(user + "/Param/Example.prm"), ExampleProjectText(sample));
        if (HasFailure()) break;
    }
}

// The user's own copy of the data is never written over: not its project file, not a subject.
TEST(ExampleRace, MakingTheExampleAgainKeepsTheUsersCopy) {
    TempFolder root;
    const std::string program = root / "program";
    fs::create_directories(program);
    fs::copy(kShipped, program + "/Sample Data", fs::copy_options::recursive);
    SetProgramFolder(QString::fromStdString(program));
    SetUserDataFolder(QString::fromStdString(root / "user"));
    const std::string sample = root / "user/Sample Data", example = ExampleProjectPath();

    ASSERT_NE(MakeExampleWhenAsked(example), "");
    const std::string edited = ReadBytes(sample + "/Example.prm") + "\"edited\"\r\n";
    WriteBytes(sample + "/Example.prm", edited);
    const std::string subject = sample + "/Sdata/Example Sub#101.dat";
    const std::string mine = ReadBytes(subject) + "\r\n";
    WriteBytes(subject, mine);
    fs::remove(example);

    EXPECT_NE(MakeExampleWhenAsked(example), "");
    EXPECT_EQ(ReadBytes(example), ExampleProjectText(sample));
    EXPECT_EQ(ReadBytes(sample + "/Example.prm"), edited);
    EXPECT_EQ(ReadBytes(subject), mine);
    // The window's first start into that Param folder keeps them too, and its own project file.
    const std::string ours = ReadBytes(example) + "\"ours\"\r\n";
    WriteBytes(example, ours);
    CopyExampleToSampleData();
    EXPECT_FALSE(WriteExampleProject(DefaultParamFolder()));
    EXPECT_EQ(ReadBytes(example), ours);
    EXPECT_EQ(ReadBytes(sample + "/Example.prm"), edited);
    EXPECT_EQ(ReadBytes(subject), mine);

    // A data folder without its project file gets one; nothing else changes.
    fs::remove(sample + "/Example.prm");
    CopyExampleToSampleData();
    EXPECT_EQ(ReadBytes(sample + "/Example.prm"), ExampleProjectText(sample));
    EXPECT_EQ(ReadBytes(subject), mine);
    EXPECT_EQ(Names(root / "user"), (std::vector<std::string>{"Param", "Sample Data"}));
}

// A private copy that a killed copy left is removed by the next copy; one that a running copy
// holds is left to it.
TEST(ExampleRace, PrivateCopyOfAKilledCopyIsRemoved) {
    TempFolder root;
    const std::string to = root / "Sample Data", killed = root / ".Sample Data.0123456789ab.part~",
                      running = root / ".Sample Data.ba9876543210.part~";
    for (const std::string& part : {killed, running}) {
        fs::create_directories(part + "/Sdata");
        WriteBytes(part + "/Sdata/half.dat", "half");
    }
    const int held = ::open(running.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    CopyFolderOnce(kShipped, to);
    ::close(held);
    EXPECT_EQ(Names(root.Path()), (std::vector<std::string>{".Sample Data.ba9876543210.part~", "Sample Data"}));
    EXPECT_EQ(Names(to + "/Sdata").size(), 24u);
}

}  // namespace
}  // namespace velk
