/*
 * Checks how BuildMeanPanes turns a loaded master and a project's variables into the contents and
 * widths of the panes. Each test builds a Project of n variables, loads a master from text with
 * LoadMasterText, then checks the pane counts and widths, the level names shown for each subject,
 * the handling of a "Type" master, or the FileError raised for a master that cannot be shown.
 */
#include <gtest/gtest.h>

#include "common/FileError.h"
#include "means/MasterText.h"
#include "means/MeanPanes.h"

namespace velk {
namespace {

using testing::LoadMasterText;

// A project of n variables V1..Vn, each with levels L<v>1..L<v>3.
struct Project {
    // NumVars sets how many leading master columns after the id are read as variables.
    ProjectParams params;
    VariableTable vars;
    explicit Project(int n) {
        params.NumVars = static_cast<I16>(n);
        params.Abbr = "P";
        params.PrmFile = "P.prm";
        for (int v = 1; v <= n; ++v) {
            vars.VarName(v) = "V" + std::to_string(v);
            vars.NumLevels(v) = 3;
            // The name joins the variable and level numbers, so level 3 of variable 2 is "L23".
            for (int l = 1; l <= 3; ++l) vars.LevelName(v, l) = "L" + std::to_string(v) + std::to_string(l);
        }
    }
    // A master with a row at level 1 of every variable and one measure.
    std::string Master() const {
        std::string header = "Sub ID's", row = "s1";
        for (int v = 1; v <= params.NumVars; ++v) {
            header += ", V" + std::to_string(v);
            row += ",  1";
        }
        // One measure column follows the variables, so every Project master has nD of 1.
        return header + ", Net(Test 1)\r\n" + row + ",  5\r\n";
    }
};

TEST(MeanPanes, WidthsFollowTheNumberOfVariables) {
    struct Case {
        int vars, ivWidth, dvLeft, dvWidth;
    };
    // Up to two variables, each one moves ivWidth right by 615 and takes 615 from dvWidth. From
    // three variables on, the widths no longer change. In every case dvLeft + dvWidth is 6600,
    // e.g. 2625 + 3975 for two variables.
    for (Case c : {Case{0, 975, 1395, 5205}, Case{1, 1590, 2010, 4590}, Case{2, 2205, 2625, 3975},
                   Case{3, 3135, 3720, 2880}, Case{5, 3135, 3720, 2880}}) {
        Project p(c.vars);
        MeanPanes panes = BuildMeanPanes(LoadMasterText(p.Master()), p.params, p.vars);
        EXPECT_EQ(panes.nV, c.vars);
        EXPECT_EQ(panes.nD, 1);
        EXPECT_EQ(panes.ivWidth, c.ivWidth) << c.vars;
        EXPECT_EQ(panes.dvLeft, c.dvLeft) << c.vars;
        EXPECT_EQ(panes.dvWidth, c.dvWidth) << c.vars;
    }
}

TEST(MeanPanes, LevelsShownByName) {
    Project p(2);
    LoadedMaster m = LoadMasterText(
        "Sub ID's, V1, V2, Net(Test 1)\r\n"
        "s1,  1,  3,  5\r\n"
        "s2,  0,  2.5,  6\r\n"
        "S7 & S9, XXXXXXX,  2,  7\r\n");
    MeanPanes panes = BuildMeanPanes(m, p.params, p.vars);
    // Row 0 holds the header and rows 1 to 3 hold the subjects. Column 0 holds the id and columns
    // 1 and 2 hold the variables.
    ASSERT_EQ(panes.ivText.Hi1(), 3);
    ASSERT_EQ(panes.ivText.Hi2(), 2);
    EXPECT_EQ(panes.ivText(0, 0), "Sub ID's");
    EXPECT_EQ(panes.ivText(0, 1), " V1");  // header cells as they stand
    EXPECT_EQ(panes.ivText(1, 0), "s1");
    EXPECT_EQ(panes.ivText(1, 1), "L11");
    EXPECT_EQ(panes.ivText(1, 2), "L23");
    EXPECT_EQ(panes.ivText(2, 1), "");     // level 0
    EXPECT_EQ(panes.ivText(2, 2), "L22");  // 2.5 to even
    EXPECT_EQ(panes.ivText(3, 0), "S7 & S9");
    // A non-numeric level cell that is not refused here is shown as it stands, not as a name.
    EXPECT_EQ(panes.ivText(3, 1), "XXXXXXX");
}

TEST(MeanPanes, SerialPositionMasterHasNoVariableColumns) {
    Project p(2);
    LoadedMaster m = LoadMasterText(
        "Type, SP(Test 1 Pos 1), SP(Test 1 Pos 2)\r\n"
        "Actual, 1, .5\r\n"
        "Smooth, 1, .5\r\n");
    // The "Type" header marks a master with no variable columns, even though the project has two
    // variables.
    MeanPanes panes = BuildMeanPanes(m, p.params, p.vars);
    EXPECT_TRUE(panes.typeMaster);
    EXPECT_EQ(panes.nV, 0);
    EXPECT_EQ(panes.nD, 2);
    // With no variable columns, ivWidth matches the zero-variable case above.
    EXPECT_EQ(panes.ivWidth, 975);
    EXPECT_EQ(panes.ivText(2, 0), "Smooth");
    // Building the panes leaves the project's own variable count as it was.
    EXPECT_EQ(p.params.NumVars, 2);
}

TEST(MeanPanes, RefusesMastersItCannotShow) {
    Project p(2);
    const char* bad[] = {
        "Sub ID's, V1\r\ns1,  1\r\n",                          // too few columns for two variables
        "Sub ID's, Age, V2, Net\r\ns1,  1,  1,  4\r\n",        // another project's variable
        "Sub ID's, V1, V2, Net\r\ns1,  12,  1,  4\r\n",        // a level that cannot be named
        "Sub ID's, V1, V2, Net\r\ns1,  -1,  1,  4\r\n",
        "Sub ID's, V1, V2, Net\r\ns1,  1,  two,  4\r\n",
        "Sub ID's, V1, V2, Net\r\ns1,  1,  ,  4\r\n",
        "Sub ID's, V1, V2, Net\r\ns1,  99999,  1,  4\r\n",
    };
    for (const char* text : bad) {
        LoadedMaster m = LoadMasterText(text);
        try {
            BuildMeanPanes(m, p.params, p.vars);
            ADD_FAILURE() << text;
        } catch (const FileError& e) {
            // These refusals carry number 0, unlike the loader's failures, and always come with a
            // message.
            EXPECT_EQ(e.Number(), 0) << text;
            EXPECT_FALSE(e.Description().empty());
        }
    }
    // Levels up to 11 are shown, by an empty name where the variable has none.
    LoadedMaster m = LoadMasterText("Sub ID's, V1, V2, Net\r\ns1,  11,  1,  4\r\n");
    EXPECT_EQ(BuildMeanPanes(m, p.params, p.vars).ivText(1, 1), "");
}

TEST(MeanPanes, ALevelThatCannotBeNamedIsShownEscapedWithItsLine) {
    Project p(2);
    struct Case { std::string master; std::string says; };
    const std::string head = "Sub ID's, V1, V2, Net\r\ns1,  1,  1,  4\r\n";
    const Case cases[] = {
        {head + "s2,  -1,  1,  4\r\n", "The level \"-1\" of the variable V1 on line 3 of this master cannot be shown by name."},
        {head + "s2,  1,  1,  4\r\ns3,  1,  x\x01y" + std::string(50, 'z') + ",  4\r\n",
         "The level \"x\\x01y" + std::string(37, 'z') + "\" (cut: the first 40 of 53 characters) of the variable V2 on line 4 "
         "of this master cannot be shown by name."},
    };
    for (const Case& c : cases) {
        LoadedMaster m = LoadMasterText(c.master);
        try {
            BuildMeanPanes(m, p.params, p.vars);
            ADD_FAILURE() << c.says;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Description(), c.says);
        }
    }
}

}  // namespace
}  // namespace velk
