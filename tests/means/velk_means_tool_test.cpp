#include <gtest/gtest.h>

#include <string>

#include "project/ProjectFile.h"
#include "support/Command.h"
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

TEST(VelkMeansTool, RefusalsGoToStandardErrorWithAFailingExit) {
    MeansProject p;
    p.dir.Write("Example Master2.txt", ReadBytes(p.master));
    p.dir.Write("Other Master.txt", ReadBytes(p.master));
    p.dir.Write("Example Serial Position Master.txt", "Type, SP(Test 1 Pos 1)\r\nActual, .5\r\nSmooth, .5\r\n");
    p.dir.Write("Example Combined Master.txt",
                "Sub ID's, Experimenter, Interval, Net(Test 1)\r\n"
                "q1 & q2,  1,  1,  64\r\n"
                "q3 & v1,  1,  1,  1e400\r\n");
    p.dir.Write("Example Bad Master.txt", "Sub ID's, Experimenter, Interval, Net(Test 1)\r\nq1,  7,  1,  64\r\n");
    struct Case { std::string args; int exit; std::string says; };
    const Case cases[] = {
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Master2.txt"), 1, "is a part file of a wide master"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Other Master.txt"), 1, "is not a master of this project"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Serial Position Master.txt"), 1, "serial-position master"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Combined Master.txt"), 1,
         "Line 3, column 4 of this master (Net(Test 1)) holds \"1e400\""},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Bad Master.txt"), 1,
         "Line 2 of this master (q1) gives the level \"7\" for the variable Experimenter"},
        {Quoted(p.prm) + " " + Quoted(p.dir / "Example Gone Master.txt"), 1, "Example Gone Master.txt is missing."},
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

}  // namespace
}  // namespace velk
