#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "common/Files.h"
#include "entry/ProjectTables.h"
#include "masters/MasterRun.h"
#include "masters/MeasurePresets.h"
#include "project/ProjectFile.h"
#include "support/TempFolder.h"
#include "TestProjects.h"

namespace velk {
using test::ReadBytes;
using testing::SplitFields;
using test::TempFolder;
using test::WriteBytes;

namespace {

struct Result {
    int status;
    std::string output;
};

Result RunTool(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + (environment.empty() ? "" : " ") + "\"" + VELK_MASTER_TOOL + "\" " +
                          arguments + " 2>&1";
    Result r{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
    r.status = pclose(pipe);
    return r;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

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
    {
        SampleCopy sample;
        std::filesystem::copy_file(sample.data + "/Sdata/Example Sub#101.dat", sample.data + "/Sdata/Example Sub#1,2.dat");
        Result r = RunTool(Quoted(sample.prm));
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Example Sub#1,2.dat"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("holds a comma"), std::string::npos) << r.output;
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
        if (name == "Sdata" || name == "Example Master.txt") continue;
        ++leftovers;
        EXPECT_TRUE(IsTemporaryName(name)) << name;
        EXPECT_EQ(name.substr(0, 20), ".Example Master.txt.") << name;
    }
    EXPECT_EQ(leftovers, 1) << "the run was killed part way";
    EXPECT_EQ(ListByPrefix(sample.data + "/Sdata", "Example", ".dat").size(), 24u);
}

}  // namespace velk
