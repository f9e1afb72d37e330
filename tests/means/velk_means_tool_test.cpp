#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/FileSet.h"
#include "common/FileToRead.h"
#include "common/ReplacementFile.h"
#include "masters/NominalGroups.h"
#include "means/DecimalReference.h"
#include "means/MasterText.h"
#include "project/ProjectFile.h"
#include "support/Command.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::ReadBytes;
using test::TempFolder;

using Result = test::CommandResult;

Result RunMeans(const std::string& arguments) {
    return test::RunCommand("\"" + std::string(VELK_MEANS_TOOL) + "\" " + arguments);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The example project (Experimenter: Qib, Vrel; Interval: 24 Hours, 1 Week, 2 Weeks) and a
// master of seven subjects written by hand, whose means are worked out below.
struct MeansProject {
    TempFolder dir;
    std::string prm = dir / "Example.prm";
    std::string master = dir / "Example Master.txt";
    MeansProject() {
        dir.Write("Example.prm", ExampleProjectText(dir / "Sample Data"));
        dir.Write("Example Master.txt",
                  "Sub ID's, Experimenter, Interval, Net(Test 1), RatingAvg(Test 3), ARC(Test 1)\r\n"
                  "q1,  1,  1,  64,  4.02, -1\r\n"
                  "q2,  1,  1,  64,  4.02,  0\r\n"
                  "q3,  1,  2,  65,  4.02,  0\r\n"
                  "q4,  1,  2,  65,  4.02,  0\r\n"
                  "q5,  1,  3,  65,  4.02,  0\r\n"
                  "v1,  2,  1,  1,  2.01, -1\r\n"
                  "v2,  2,  1,  2,  2.01,  0\r\n");
    }
};

const char* const kHeader = "Sub ID's\tExperimenter\tInterval\tNet(Test 1)\tRatingAvg(Test 3)\tARC(Test 1)\n";

TEST(VelkMeansTool, PrintsThePanesOfEachCalculation) {
    MeansProject p;
    struct Case { std::string by; std::string rows; };
    const Case cases[] = {
        // 64.6, 4.02 and -.2 exactly (a cut of binary values gives 64.599, 4.019, -.201).
        {" --by 10", "All\tQib\tXXXXXXX\t64.6\t4.02\t-.2\n"
                     "All\tVrel\tXXXXXXX\t1.5\t2.01\t-.5\n"},
        // 326/7, 24.12/7 and -2/7 lie truly below 46.572, 3.446 and -.285.
        {" --by 00", "All\tXXXXXXX\tXXXXXXX\t46.571\t3.445\t-.286\n"},
        {"", "All\tQib\t24 Hours\t64\t4.02\t-.5\n"
             "All\tQib\t1 Week\t65\t4.02\t0\n"
             "All\tQib\t2 Weeks\t65\t4.02\t0\n"
             "All\tVrel\t24 Hours\t1.5\t2.01\t-.5\n"
             "All\tVrel\t1 Week\t(None)\t(None)\t(None)\n"
             "All\tVrel\t2 Weeks\t(None)\t(None)\t(None)\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunMeans(Quoted(p.prm) + " " + Quoted(p.master) + c.by);
        EXPECT_EQ(r.exit, 0) << c.by << r.err;
        EXPECT_EQ(r.out, kHeader + c.rows) << c.by;
        EXPECT_EQ(r.err, "") << c.by;
    }
}

// Damaged masters that once gave wrong means with success, and means beyond a float's digits.
TEST(VelkMeansTool, DamagedMastersAreRefusedOrReadAsWritten) {
    MeansProject p;
    const std::string head = "Sub ID's, Experimenter, Interval, Net(Test 1)";
    const std::string rows = "q1,  1,  1,  17\r\nq2,  1,  2,  18\r\nv1,  2,  1,  5\r\n";
    std::string crOnly = head + "\r" + rows;
    for (size_t k; (k = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(k + 1, 1);
    struct Case {
        std::string why, content;
        int exit;
        std::string out;  // the rows after the header, or what standard error says
    };
    const Case cases[] = {
        {"as written", head + "\r\n" + rows, 0, "All\tQib\tXXXXXXX\t17.5\nAll\tVrel\tXXXXXXX\t5\n"},
        {"CR line ends throughout", crOnly, 0, "All\tQib\tXXXXXXX\t17.5\nAll\tVrel\tXXXXXXX\t5\n"},
        {"one row ended by a bare CR", head + "\r\nq1,  1,  1,  17\rq2,  1,  2,  18\r\nv1,  2,  1,  5\r\n", 0,
         "All\tQib\tXXXXXXX\t17.5\nAll\tVrel\tXXXXXXX\t5\n"},
        {"an id with a comma, written before ids were checked", head + "\r\nq1,  1,  1,  17\r\n1,2,  1,  2,  18\r\n", 1,
         "Example Master.txt, line 3: it has more fields than its header"},
        {"an empty first line", "\n" + rows, 1, "Example Master.txt, line 2: it has more fields than its header"},
        {"an empty first line ended by CR LF", "\r\n" + rows, 1,
         "Example Master.txt, line 2: it has more fields than its header"},
        {"a float's mean", head + "\r\nq1,  1,  1,  5e16\r\nv1,  2,  1,  12345678.9\r\nv2,  2,  1,  0\r\n", 0,
         "All\tQib\tXXXXXXX\t50000000000000000\nAll\tVrel\tXXXXXXX\t6172839.45\n"},
    };
    for (const Case& c : cases) {
        p.dir.Write("Example Master.txt", c.content);
        const Result r = RunMeans(Quoted(p.prm) + " " + Quoted(p.master) + " --by 10");
        EXPECT_EQ(r.exit, c.exit) << c.why << "\n" << r.err;
        if (c.exit == 0) {
            EXPECT_EQ(r.out, "Sub ID's\tExperimenter\tInterval\tNet(Test 1)\n" + c.out) << c.why;
        } else {
            EXPECT_NE(r.err.find(c.out), std::string::npos) << c.why << "\n" << r.err;
            EXPECT_EQ(r.out, "") << c.why;
        }
    }
}

// Cells whose exponent is long or whose value hides behind a million zeros: a value beyond
// the bound is refused by its line and column, never summed as a small one.
TEST(VelkMeansTool, ExponentCellsAreReadWhole) {
    MeansProject p;
    const std::string head = "Sub ID's, Experimenter, Interval, Net(Test 1)\r\n";
    const std::string zeros(1000000, '0');
    struct Case {
        std::string why, cell;
        int exit;
        std::string says;  // the Qib row's mean, or what standard error says
    };
    const Case cases[] = {
        {"10^9000000 after a million zeros", "." + zeros + "1e10000001", 1,
         "Line 2, column 4 of this master (Net(Test 1)) holds \".0000000"},
        {"10^309 with an exponent led by zeros", "1e0000000000000000000309", 1,
         "Line 2, column 4 of this master (Net(Test 1)) holds \"1e0000000000000000000309\""},
        {"an exponent of 30 digits", "1e" + std::string(30, '9'), 1, "Line 2, column 4 of this master"},
        {"an exponent led by zeros", "1e0000000000000005", 0, "50000"},
        {"1 after a million zeros", "." + zeros + "1e1000001", 0, ".5"},
        {"a million zeros taken back", "3" + zeros + "e-1000000", 0, "1.5"},
    };
    for (const Case& c : cases) {
        p.dir.Write("Example Master.txt", head + "q1,  1,  1, " + c.cell + "\r\nq2,  1,  1,  0\r\nv1,  2,  1,  5\r\n");
        const Result r = RunMeans(Quoted(p.prm) + " " + Quoted(p.master) + " --by 10");
        EXPECT_EQ(r.exit, c.exit) << c.why << "\n" << r.err;
        if (c.exit == 0) {
            EXPECT_EQ(r.out, "Sub ID's\tExperimenter\tInterval\tNet(Test 1)\nAll\tQib\tXXXXXXX\t" + c.says +
                                 "\nAll\tVrel\tXXXXXXX\t5\n")
                << c.why;
        } else {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << c.why << "\n" << r.err;
            EXPECT_EQ(r.out, "") << c.why;
        }
    }
}

// The mean columns of velk-means' rows after its header.
std::vector<std::vector<std::string>> PrintedMeans(const std::string& out, size_t measures) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        rows.emplace_back(fields.end() - static_cast<std::ptrdiff_t>(std::min(measures, fields.size())), fields.end());
    }
    return rows;
}

// The report's master (a finer cell after a very large one of another level), then random
// masters mixing lengths, signs, exponents and levels: every mean velk-means prints, for
// every ticking, against the digit-text arithmetic.
TEST(VelkMeansTool, MeansAreTheExactDecimalsOfTheCells) {
    using testing::ReferenceMaster;
    MeansProject p;
    ReferenceMaster report("Experimenter", 2, "Interval", 3, 1);
    report.AddRow(1, 1, {"1"});
    report.AddRow(2, 1, {"1000000000000000000000000000000"});
    report.AddRow(1, 1, {".000001"});
    p.dir.Write("Example Master.txt", report.Text());
    const Result r = RunMeans(Quoted(p.prm) + " " + Quoted(p.master) + " --by 10");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "Sub ID's\tExperimenter\tInterval\tM1\n"
                     "All\tQib\tXXXXXXX\t.5\n"
                     "All\tVrel\tXXXXXXX\t1000000000000000000000000000000\n");

    std::mt19937_64 rng(4104);
    for (int k = 0; k < 30; ++k) {
        const int measures = 1 + static_cast<int>(rng() % 5);
        ReferenceMaster ref("Experimenter", 2, "Interval", 3, measures);
        ref.AddRandomRows(rng, 2 + static_cast<int>(rng() % 25));
        p.dir.Write("Example Master.txt", ref.Text());
        for (const char* by : {"11", "10", "01", "00"}) {
            const Result run = RunMeans(Quoted(p.prm) + " " + Quoted(p.master) + " --by " + by);
            ASSERT_EQ(run.exit, 0) << run.err << ref.Text();
            ASSERT_EQ(PrintedMeans(run.out, static_cast<size_t>(measures)), ref.ShownMeans(by[0] == '1', by[1] == '1'))
                << "master " << k << ", --by " << by << ":\n" << ref.Text();
        }
    }
}

TEST(VelkMeansTool, RefusalsGoToStandardErrorWithAFailingExit) {
    MeansProject p;
    p.dir.Write("Example Master2.txt", " Net(Test 3)\r\n  4\r\n");  // a part of a wide master
    p.dir.Write("Example Master7.txt", ReadBytes(p.master));           // the master under a part's name
    std::filesystem::create_directory(p.dir / "Example Master5.txt");  // read as no master at all
    std::filesystem::create_directory(p.dir / "Masters");
    p.dir.Write("Masters/notes.txt", ReadBytes(p.master));
    p.dir.Write("Example Master.csv", ReadBytes(p.master));
    p.dir.Write("Example notes.txt", ReadBytes(p.master));
    p.dir.Write("Other Master.txt", ReadBytes(p.master));
    p.dir.Write("Example Serial Position Master.txt", "Type, SP(Test 1 Pos 1)\r\nActual, .5\r\nSmooth, .5\r\n");
    p.dir.Write("Example Combined Master.txt",
                "Sub ID's, Experimenter, Interval, Net(Test 1)\r\n"
                "q1 & q2,  1,  1,  64\r\n"
                "q3 & v1,  1,  1,  1e400\r\n");
    p.dir.Write("Example Bad Master.txt", "Sub ID's, Experimenter, Interval, Net(Test 1)\r\nq1,  7,  1,  64\r\n");
    struct Case { std::string args; int exit; std::string says; };
    const Case cases[] = {
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Master2.txt"), 1,
         "Example Master2.txt is a part file of a wide master: give the master itself, \"Example Master.txt\""},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Master7.txt"), 1,
         "Example Master7.txt holds a whole master, but under the name of a part file of a wide master (a number "
         "before \".txt\"), and a master is read only under a name that ends in \"Master.txt\": copy or rename it "
         "to such a name, for example \"Example 7 Master.txt\", and give that name"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Master5.txt"), 1, "Example Master5.txt is a part file"},
        // "Master" only in a folder or in another form of name: the name is what is wrong.
        {Quoted(p.prm) + " " + Quoted(p.dir / "Masters/notes.txt"), 1,
         "Masters/notes.txt is not a master: a master's name ends in \"Master.txt\", and this name does not"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Master.csv"), 1,
         "Example Master.csv is not a master: a master's name ends in \"Master.txt\""},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example notes.txt"), 1,
         "Example notes.txt is not a master: a master's name ends in \"Master.txt\""},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Other Master.txt"), 1, "is not a master of this project"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Serial Position Master.txt"), 1, "serial-position master"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Combined Master.txt"), 1,
         "Line 3, column 4 of this master (Net(Test 1)) holds \"1e400\""},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Bad Master.txt"), 1,
         "Line 2 of this master (q1) gives the level \"7\" for the variable Experimenter"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Gone Master.txt"), 1, "Example Gone Master.txt is missing."},
        // A file that is not there is missing before its name is judged.
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Master1.txt"), 1, "Example Master1.txt is missing."},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Gone notes.txt"), 1, "Gone notes.txt is missing."},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Gone/Other Master.txt"), 1, "Path not found"},
        {Quoted(p.dir / "none.prm") + " " + Quoted(p.master), 1, "cannot read the project"},
        {Quoted(p.prm) + " " + Quoted(p.master) + " --by 1", 2, "one 0 or 1 for each of the project's 2 variables"},
        {Quoted(p.prm) + " " + Quoted(p.master) + " --by 12", 2, "one 0 or 1"},
        {Quoted(p.prm), 2, "usage"},
    };
    for (const Case& c : cases) {
        const Result r = RunMeans(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// Masters that are no files: each refused at once, saying what it is. The tool runs under a
// time limit, so a reader that waits on the pipe fails the test instead of stalling it.
TEST(VelkMeansTool, MastersThatAreNoFilesAreRefusedAtOnce) {
    MeansProject p;
    std::filesystem::remove(p.master);
    for (const test::Hostile h : test::kHostileKinds) {
        const std::string why = test::Name(h), says = "Example Master.txt" + test::Says(h, "a master", 1073741824);
        std::filesystem::remove_all(p.master);
        test::Make(h, p.master);
        const Result r = test::RunCommand("timeout -s KILL 60 \"" + std::string(VELK_MEANS_TOOL) + "\" " +
                                          Quoted(p.prm) + " " + Quoted(p.master));
        EXPECT_EQ(r.exit, 1) << why << "\n" << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << why << "\n" << r.err;
        EXPECT_EQ(r.out, "") << why;
    }
}

// A master holding a NUL byte is refused at once by its line: one in a row, and a master of
// nothing but zeros at the size limit (which once took minutes and gigabytes). The tool runs
// under a time limit, so a reader that goes through the gigabyte fails the test.
TEST(VelkMeansTool, AMasterHoldingANulByteIsRefusedAtOnce) {
    MeansProject p;
    p.dir.Write("Example Master.txt", "Sub ID's, Experimenter, Interval, Net(Test 1)\r\nq1,  1,  1,  64\r\nq2,  1,  1," +
                                          std::string(1, '\0') + "64\r\n");
    const std::string zeros = p.dir / "Example Zero Master.txt";
    p.dir.Write("Example Zero Master.txt", "");
    std::filesystem::resize_file(zeros, kMaxMasterFileBytes);
    struct Case { std::string master, says; };
    for (const Case& c : {Case{p.master, "Example Master.txt, line 3: it holds a NUL byte"},
                          Case{zeros, "Example Zero Master.txt, line 1: it holds a NUL byte"}}) {
        const Result r = test::RunCommand("timeout -s KILL 60 \"" + std::string(VELK_MEANS_TOOL) + "\" " +
                                          Quoted(p.prm) + " " + Quoted(c.master));
        EXPECT_EQ(r.exit, 1) << c.master << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The example master as one set with its part files: the earlier, wider set has a second
// part that the new set takes away.
struct MasterSet {
    MeansProject p;
    const std::vector<std::string> names{"Example Master.txt", "Example Master1.txt", "Example Master2.txt"};
    static std::string Master(const std::string& net) {
        return "Sub ID's, Experimenter, Interval, Net(Test 1)\r\nq1,  1,  1,  " + net + "\r\nv1,  2,  1,  5\r\n";
    }
    std::vector<std::string> Earlier() const { return {Master("17"), "earlier part 1", "earlier part 2"}; }
    std::vector<std::string> New() const { return {Master("23"), "new part 1", ""}; }
    void PutEarlier() {
        const auto e = Earlier();
        for (size_t k = 0; k < names.size(); ++k) p.dir.Write(names[k], e[k]);
    }
    std::vector<std::string> OnDisk() const {
        std::vector<std::string> out;
        for (const std::string& n : names)
            out.push_back(std::filesystem::exists(p.dir / n) ? ReadBytes(p.dir / n) : "");
        return out;
    }
    // Puts the new set in place in a child killed before the killAt-th step (0: not killed);
    // true when the child was killed.
    bool CommitKilledAt(int killAt) {
        const pid_t child = ::fork();
        if (child == 0) {
            int call = 0;
            SetFileStepHook([&](FileStep, const std::string&) {
                if (++call == killAt) ::_exit(9);  // no destructor runs, as under kill -9
                return 0;
            });
            const auto n = New();
            std::vector<std::unique_ptr<ReplacementFile>> files;
            FileSet set;
            for (size_t k = 0; k < 2; ++k) {
                files.push_back(std::make_unique<ReplacementFile>(p.dir / names[k]));
                files.back()->Write(n[k]);
                set.Add(*files.back());
            }
            set.Remove(p.dir / names[2]);
            set.Commit();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << killAt;
        return WEXITSTATUS(status) == 9;
    }
};

// A run killed while it puts a master's set in place: whichever reader comes next (Examine
// Means' loader, the group order's reader, velk-means) reads the whole earlier or the whole new
// master, and leaves its parts beside it of the same run.
TEST(VelkMeansTool, AMasterLeftHalfInPlaceIsReadWholeEarlierOrWholeNew) {
    MasterSet s;
    const std::string args = Quoted(s.p.prm) + " " + Quoted(s.p.master) + " --by 10";
    const std::string head = "Sub ID's\tExperimenter\tInterval\tNet(Test 1)\n";
    enum Reader { Loader, Groups, Tool };
    bool sawHalf = false;
    for (int killAt = 1;; ++killAt) {
        ASSERT_LT(killAt, 40) << "the commit never ends";
        bool killed = true;
        for (Reader reader : {Loader, Groups, Tool}) {
            s.PutEarlier();
            killed = s.CommitKilledAt(killAt);
            const auto onDisk = s.OnDisk();
            sawHalf = sawHalf || (onDisk != s.Earlier() && onDisk != s.New());
            std::string net;
            if (reader == Loader) {
                net = testing::LoadMasterFile(s.p.master).MasterTable(2, 4);
            } else if (reader == Groups) {
                std::vector<std::string> ids;
                std::vector<int> levels;
                ReadMasterRowsForGroups(s.p.master, 1, ids, levels);
                EXPECT_EQ(ids, (std::vector<std::string>{"q1", "v1"})) << killAt;
                net = ReadBytes(s.p.master).find(",  23\r\n") != std::string::npos ? "  23" : "  17";
            } else {
                const Result r = RunMeans(args);
                ASSERT_EQ(r.exit, 0) << killAt << "\n" << r.err;
                net = r.out == head + "All\tQib\tXXXXXXX\t23\nAll\tVrel\tXXXXXXX\t5\n" ? "  23" : "  17";
                EXPECT_TRUE(net == "  23" || r.out == head + "All\tQib\tXXXXXXX\t17\nAll\tVrel\tXXXXXXX\t5\n")
                    << killAt << "\n" << r.out;
            }
            const auto after = s.OnDisk();
            EXPECT_TRUE(after == s.Earlier() || after == s.New()) << "killed at step " << killAt << ", reader " << reader;
            EXPECT_EQ(net, after == s.New() ? "  23" : "  17") << "killed at step " << killAt << ", reader " << reader;
        }
        if (!killed) break;
    }
    EXPECT_TRUE(sawHalf) << "no kill left the set half in place";
}

}  // namespace
}  // namespace velk
