// The command-line tools as a user meets them: their help, their wrong command lines, their
// words, and the example project made for a user whose window never started.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Folders.h"
#include "common/Folders.h"
#include "project/ProjectFile.h"
#include "support/Command.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"
#include "support/TempMounts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

using Result = test::CommandResult;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a tool without a display and without XDG folders, with environment settings in front (NAME=value ...).
Result RunTool(const std::string& tool, const std::string& arguments, const std::string& environment = "") {
    return test::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME " + environment +
                            " " + Quoted(tool) + " " + arguments);
}

const std::string kMaster = VELK_MASTER_TOOL;
const std::string kMeans = VELK_MEANS_TOOL;
const std::string kShipped = std::string(VELK_SOURCE_DIR) + "/data/SampleData";

// The example project over the first `subjects` of the shipped subject files.
struct Project {
    TempFolder dir;
    std::string data = dir / "Sample Data";
    std::string prm = dir / "Example.prm";
    explicit Project(int subjects = 1000) {
        fs::create_directories(data + "/Sdata");
        int copied = 0;
        for (const auto& e : fs::directory_iterator(kShipped + "/Sdata"))
            if (e.path().extension() == ".dat" && copied++ < subjects)
                fs::copy_file(e.path(), data + "/Sdata/" + e.path().filename().string());
        WriteBytes(prm, ExampleProjectText(data));
    }
};

TEST(VelkTools, HelpGoesToStandardOutputAndSucceeds) {
    for (const std::string& tool : {kMaster, kMeans})
        for (const char* option : {"-h", "--help"}) {
            const Result r = RunTool(tool, option);
            EXPECT_EQ(r.exit, 0) << tool << " " << option << "\n" << r.err;
            EXPECT_EQ(r.out.rfind("usage: velk-", 0), 0u) << tool << " " << option << "\n" << r.out;
            EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "") << tool << " " << option;
        }
}

TEST(VelkTools, WrongCommandLinesExitTwoWithTheUsage) {
    Project p;
    const std::string prm = Quoted(p.prm);
    struct Case { std::string tool, args, says; };
    const Case cases[] = {
        {kMaster, prm + " --combine 0", "--combine must be a whole number greater than 1"},
        {kMaster, prm + " --combine 1", "--combine must be a whole number greater than 1"},
        {kMaster, prm + " --combine -2", "--combine must be a whole number greater than 1"},
        {kMaster, prm + " --combine x", "--combine must be a whole number"},
        {kMaster, prm + " --combine 2 --separate -1", "--separate must name a variable"},
        {kMaster, prm + " --combine 2 --separate 3", "--separate must name a variable of the project, 1..2"},
        {kMaster, prm + " --measures chkNothing", "unknown measure box \"chkNothing\""},
        {kMaster, prm + " --bogus", "unknown option \"--bogus\""},
        {kMaster, "", "no project file given"},
        {kMeans, prm + " " + Quoted(p.dir / "Example Master.txt") + " --by 1", "one 0 or 1 for each of the project's 2 variables"},
        {kMeans, prm, "a project file and a master file are needed"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(c.tool, c.args);
        EXPECT_EQ(r.exit, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: velk-"), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    EXPECT_FALSE(FileExists(p.data + "/Example Master.txt"));
}

TEST(VelkTools, AWrongArgumentIsShownCutAndEscaped) {
    Project p;
    const std::string prm = Quoted(p.prm);
    const std::string master = Quoted(p.dir / "Example Master.txt");
    const std::string longOption = "--" + std::string(4998, 'x');
    const std::string cut = "\"--" + std::string(38, 'x') + "\" (cut: the first 40 of 5000 characters)";
    struct Case { std::string tool, args, says; };
    const Case cases[] = {
        {kMaster, prm + " " + longOption, "unknown option " + cut},
        {kMeans, prm + " " + master + " " + longOption, "unknown option " + cut},
        {kMaster, prm + " --measures chkBasic," + std::string(5000, 'y'),
         "unknown measure box \"" + std::string(40, 'y') + "\" (cut: the first 40 of 5000 characters)"},
        {kMaster, prm + " --combine " + std::string(5000, '7'),
         "--combine must be a whole number: \"" + std::string(40, '7') + "\" (cut: the first 40 of 5000 characters)"},
        // Control characters would move the cursor or recolour the terminal.
        {kMaster, prm + " '--bo\x1B[31mg\tus\n'", "unknown option \"--bo\\x1B[31mg\\tus\\n\""},
        {kMeans, prm + " " + master + " '--bo\x1B[31mg\rus'", "unknown option \"--bo\\x1B[31mg\\rus\""},
        {kMaster, prm + " --measures 'chk\x07" "Basic'", "unknown measure box \"chk\\x07Basic\""},
        {kMaster, prm + " --combine '2\x1B'", "--combine must be a whole number: \"2\\x1B\""},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(c.tool, c.args);
        EXPECT_EQ(r.exit, 2) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says + "\nusage: velk-"), std::string::npos) << r.err.substr(0, 400);
        EXPECT_LT(r.err.size(), 600u) << c.says;
        EXPECT_EQ(r.err.find_first_of("\x07\x1B\t\r"), std::string::npos) << r.err;
    }
    // A master's name refused by velk-means is escaped too (shown whole: a path is found by all of it).
    const std::string odd = "Odd\x1B[2J\tMaster";
    for (const char* end : {"2.txt", ".csv"}) WriteBytes(p.dir / (odd + end), "Sub ID's, Net\r\ns1,  1\r\n");
    const Case refusals[] = {
        {kMeans, prm + " " + Quoted(p.dir / (odd + "2.txt")), p.dir / "Odd\\x1B[2J\\tMaster2.txt holds a whole master"},
        {kMeans, prm + " " + Quoted(p.dir / (odd + ".csv")), p.dir / "Odd\\x1B[2J\\tMaster.csv is not a master"},
    };
    for (const Case& c : refusals) {
        const Result r = RunTool(c.tool, c.args);
        EXPECT_EQ(r.exit, 1) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find_first_of("\x1B\t"), std::string::npos) << r.err;
    }
}

TEST(VelkTools, CountsSubjectsInWords) {
    struct Case { int subjects; const char* says; };
    for (const Case& c : {Case{1, "(1 subject, "}, Case{2, "(2 subjects, "}}) {
        Project p(c.subjects);
        const Result r = RunTool(kMaster, Quoted(p.prm));
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST(VelkTools, MeansRefuseAFileNameInTheToolsOwnTerms) {
    Project p(3);
    ASSERT_EQ(RunTool(kMaster, Quoted(p.prm)).exit, 0);
    const std::string master = ReadBytes(p.data + "/Example Master.txt");
    struct Case { std::string name, says; };
    const Case cases[] = {
        {"Example Means.txt", "is not a master: a master's name ends in \"Master.txt\""},
        {"Example Master2.txt", "holds a whole master, but under the name of a part file of a wide master"},
        {"Other Master.txt", "is not a master of this project: its name does not begin with the project's file prefix \"Example\""},
    };
    for (const Case& c : cases) {
        WriteBytes(p.dir / c.name, master);
        const Result r = RunTool(kMeans, Quoted(p.prm) + " " + Quoted(p.dir / c.name));
        EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
        // The window's words (cancel this, select that) do not fit a command line.
        EXPECT_EQ(r.err.find("Examine Means"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("select"), std::string::npos) << r.err;
    }
}

// A home where the window has never started: no Param folder, no copy of the example's data.
struct FreshHome {
    TempFolder home;
    std::string data = home / ".local/share/velk";
    std::string example = data + "/Param/Example.prm";
    std::string env = "HOME=" + Quoted(home.Path());
};

TEST(VelkTools, MakeTheExampleProjectWhenAskedForItBeforeTheWindowMadeIt) {
    FreshHome h;
    Result r = RunTool(kMaster, Quoted(h.example) + " --measures all", h.env);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("made the example project " + h.example + " and its data in " + h.data + "/Sample Data"),
              std::string::npos) << r.err;
    // What the first start writes: the project in the Param folder and in the user's copy of
    // the data, whose primary directory is that copy.
    const std::string sample = h.data + "/Sample Data";
    EXPECT_EQ(ReadBytes(h.example), ExampleProjectText(sample));
    EXPECT_EQ(ReadBytes(sample + "/Example.prm"), ExampleProjectText(sample));
    int subjects = 0;
    for (const auto& e : fs::directory_iterator(kShipped + "/Sdata")) {
        ++subjects;
        EXPECT_EQ(ReadBytes(sample + "/Sdata/" + e.path().filename().string()), ReadBytes(e.path().string()));
    }
    EXPECT_NE(r.out.find("(" + std::to_string(subjects) + " subjects, "), std::string::npos) << r.out;
    EXPECT_TRUE(FileExists(sample + "/Example Master.txt"));

    // Made once: a subject the user changed stays as it is, and nothing more is said.
    const std::string mine = sample + "/Sdata/Example Sub#101.dat";
    WriteBytes(mine, ReadBytes(mine) + "\r\n");
    const std::string changed = ReadBytes(mine);
    r = RunTool(kMeans, Quoted(h.example) + " " + Quoted(sample + "/Example Master.txt") + " --by 10", h.env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(mine), changed);

    // Asked again once the Param folder's project is gone: that one is made again, and the
    // user's copy of the data keeps its edited project file and its subjects; the note says
    // that only the project was made.
    const std::string edited = ReadBytes(sample + "/Example.prm") + "\"edited\"\r\n";
    WriteBytes(sample + "/Example.prm", edited);
    fs::remove(h.example);
    r = RunTool(kMaster, Quoted(h.example) + " --measures all", h.env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("made the example project " + h.example + ", as the window's first start does; its data "
                         "folder " + sample + " was there already; its files are kept as they are"),
              std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("and its data in"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("was added"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(h.example), ExampleProjectText(sample));
    EXPECT_EQ(ReadBytes(sample + "/Example.prm"), edited);
    EXPECT_EQ(ReadBytes(mine), changed);

    // A data folder of the user's without the project's copy: that copy is added, and said.
    fs::remove(sample + "/Example.prm");
    fs::remove(h.example);
    r = RunTool(kMeans, Quoted(h.example) + " " + Quoted(sample + "/Example Master.txt") + " --by 10", h.env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find(" was there already; its files are kept as they are, and the project's own copy " + sample +
                         "/Example.prm was added to it"),
              std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(sample + "/Example.prm"), ExampleProjectText(sample));
    EXPECT_EQ(ReadBytes(mine), changed);
}

TEST(VelkTools, MakeNothingForAnyOtherProject) {
    FreshHome h;
    const std::string other = h.data + "/Param/Other.prm";
    const std::string elsewhere = h.home / "Example.prm";
    for (const std::string& prm : {other, elsewhere}) {
        const Result r = RunTool(kMaster, Quoted(prm), h.env);
        EXPECT_EQ(r.exit, 1) << prm;
        EXPECT_NE(r.err.find("cannot read the project"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(h.data));
    // XDG_DATA_HOME moves the user's data folder, and the example with it.
    const std::string moved = h.home / "data";
    const Result r = RunTool(kMaster, Quoted(moved + "/velk/Param/Example.prm"), h.env + " XDG_DATA_HOME=" + Quoted(moved));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(FileExists(moved + "/velk/Sample Data/Example Master.txt"));
    EXPECT_FALSE(fs::exists(h.data));
}

// The tools' folder without /proc: the path they were started by, as the shell found it.
TEST(VelkTools, FindTheirFolderWithoutProc) {
    TempFolder dir;
    fs::create_directories(dir / "prefix/bin");
    fs::create_directories(dir / "elsewhere");
    const std::string tool = dir / "prefix/bin/velk-master";
    fs::copy_file(kMaster, tool);
    WriteBytes(dir / "elsewhere/velk-master", "not a program");
    fs::create_symlink(tool, dir / "elsewhere/linked");
    const std::string missing = dir / "no proc/self/exe", bin = dir / "prefix/bin";
    fs::create_symlink(tool, dir / "proc-exe");
    const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", ((dir / "elsewhere") + ":" + bin + ":" + path).c_str(), 1);
    const struct {
        const char* name;
        std::string procSelfExe, startedAs, folder;
    } cases[] = {
        {"/proc names it", dir / "proc-exe", "anything", bin},
        {"a full path", missing, tool, bin},
        {"a path from the working folder", missing, fs::relative(tool).string(), bin},
        {"a name found on PATH, past a file of that name that is no program", missing, "velk-master", bin},
        {"a link on PATH: the folder of the program it leads to", missing, "linked", bin},
        {"a name on no folder of PATH", missing, "velk-nothing", ""},
        {"no name", missing, "", ""},
    };
    // Without /proc, only a file that can be started is taken for the tool: none can in a
    // temporary folder mounted noexec.
    const std::string noexec = test::WhyNoProgramsInTemp();
    for (const auto& c : cases) {
        if (c.procSelfExe == missing && !c.folder.empty() && !noexec.empty()) {
            test::SkipRow(c.name, noexec);
            continue;
        }
        EXPECT_EQ(ExecutableFolderOf(c.procSelfExe, c.startedAs), c.folder) << c.name;
    }
    ::setenv("PATH", path.c_str(), 1);
}

// The example named where /proc is not mounted: made whole when the tool was started by a path
// that leads to it; otherwise nothing is made and the message says what to do, and a later run
// that finds the tool's folder makes the example whole.
TEST(VelkTools, MakeTheExampleWithoutProcOrNothing) {
    const std::string testBuild = VELK_MASTER_TESTHOOKS_TOOL;
    auto started = [&](const FreshHome& h, const std::string& as, const std::string& path) {
        return test::RunCommand("env -u XDG_DATA_HOME " + h.env + " VELK_MASTER_NO_PROC=1 PATH=" + Quoted(path) +
                                " /bin/bash -c 'exec -a \"$0\" \"$1\" \"$2\"' " + Quoted(as) + " " +
                                Quoted(testBuild) + " " + Quoted(h.example));
    };
    const std::string bin = fs::path(testBuild).parent_path().string(), system = "/usr/bin:/bin";
    auto whole = [](const FreshHome& h) {
        int subjects = 0;
        for (const auto& e : fs::directory_iterator(kShipped + "/Sdata"))
            subjects += ReadBytes(h.data + "/Sample Data/Sdata/" + e.path().filename().string()) == ReadBytes(e.path().string());
        return subjects > 0 && FileExists(h.example) && FileExists(h.data + "/Sample Data/Example Master.txt");
    };
    for (const std::string& as : {testBuild, std::string("velk-master-testhooks")}) {
        FreshHome h;
        const Result r = started(h, as, bin + ":" + system);
        EXPECT_EQ(r.exit, 0) << as << "\n" << r.err;
        EXPECT_TRUE(whole(h)) << as;
    }
    FreshHome h;
    Result r = started(h, "velk-master", system);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find("cannot make the example project " + h.example + ": the tool cannot tell which folder it "
                         "was started from"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was made. Start the tool by its full path"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(h.data + "/Param/Example.prm"));
    EXPECT_FALSE(fs::exists(h.data + "/Sample Data"));
    r = RunTool(testBuild, Quoted(h.example), h.env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(whole(h));
}

}  // namespace
}  // namespace velk
