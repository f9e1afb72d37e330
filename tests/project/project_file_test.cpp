#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/Folders.h"
#include "project/ProjectFile.h"
#include "support/Attributes.h"
#include "support/HiddenMarks.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::ReadBytes;
using test::TempFolder;
namespace fs = std::filesystem;

// A small project: 2 tests of 12 items in 3 categories, minutes, ratings to 5.
void SmallProject(ProjectParams& p, VariableTable& v, bool withVars, bool withRatings) {
    // Starting from a default ProjectParams and a cleared table means a reused pair keeps nothing
    // from an earlier call. The fixed numbers give 3 categories of 4 for the 12 items, so the
    // categories divide the items.
    p = ProjectParams{};
    v.Clear();
    p.NumTests = 2;
    p.NumItems = 12;
    p.CatYes = 1;
    p.NumCat = 3;
    p.ItemsPerCat = 4;
    p.MinYes = 1;
    p.NumMinutes = 5;
    // Without ratings, both the flag and the maximum are 0, since a maximum without the flag is
    // damaged (the "maximum rating without ratings" case).
    p.RateYes = withRatings ? 1 : 0;
    p.RateMax = withRatings ? 5 : 0;
    p.Abbr = "REC";
    p.PrimaryPath = "/data/rec";
    p.BackupPath = "(none)";
    p.PrmFile = "Recall Study.prm";
    p.FalseMem = 1;
    p.VersionTag = "VB Version";
    if (withRatings) {
        p.TestRated(1) = "Y";
        p.TestRated(2) = "N";
    }
    if (withVars) {
        p.NumVars = 2;
        v.NumLevels(1) = 2;
        v.NumLevels(2) = 3;
        v.VarName(1) = "Sex";
        v.LevelName(1, 1) = "Female";
        v.LevelName(1, 2) = "Male";
        v.VarName(2) = "Delay";
        v.LevelName(2, 1) = "None";
        v.LevelName(2, 2) = "1 Hour";
        v.LevelName(2, 3) = "1 Day, later";  // a comma inside a quoted text
    }
}

// Compares every field that the file stores. OrigBackupPath is left out because a plain project
// file never writes it. Ratings are compared only when a records them, and variables only up to
// a.NumVars, so stale entries past those counts do not matter.
void ExpectSameProject(const ProjectParams& a, const VariableTable& av, const ProjectParams& b,
                       const VariableTable& bv) {
    EXPECT_EQ(a.NumTests, b.NumTests);
    EXPECT_EQ(a.NumItems, b.NumItems);
    EXPECT_EQ(a.CatYes, b.CatYes);
    EXPECT_EQ(a.NumCat, b.NumCat);
    EXPECT_EQ(a.ItemsPerCat, b.ItemsPerCat);
    EXPECT_EQ(a.MinYes, b.MinYes);
    EXPECT_EQ(a.NumMinutes, b.NumMinutes);
    EXPECT_EQ(a.RateYes, b.RateYes);
    EXPECT_EQ(a.RateMax, b.RateMax);
    EXPECT_EQ(a.NumVars, b.NumVars);
    EXPECT_EQ(a.Abbr, b.Abbr);
    EXPECT_EQ(a.PrimaryPath, b.PrimaryPath);
    EXPECT_EQ(a.BackupPath, b.BackupPath);
    EXPECT_EQ(a.PrmFile, b.PrmFile);
    EXPECT_EQ(a.FalseMem, b.FalseMem);
    EXPECT_EQ(a.VersionTag, b.VersionTag);
    if (a.RateYes == 1)
        for (int t = 1; t <= a.NumTests; ++t) EXPECT_EQ(a.TestRated(t), b.TestRated(t)) << t;
    for (int k = 1; k <= a.NumVars; ++k) {
        EXPECT_EQ(av.VarName(k), bv.VarName(k));
        EXPECT_EQ(av.NumLevels(k), bv.NumLevels(k));
        for (int l = 1; l <= av.NumLevels(k); ++l) EXPECT_EQ(av.LevelName(k, l), bv.LevelName(k, l));
    }
}

// Each of the four mixes of the variables and ratings blocks is written to disk and read back.
TEST(ProjectFile, EveryBlockCombinationReadsBackAsWritten) {
    TempFolder dir;
    for (bool withVars : {false, true}) {
        for (bool withRatings : {false, true}) {
            SCOPED_TRACE(testing::Message() << "vars " << withVars << " ratings " << withRatings);
            ProjectParams p;
            VariableTable v;
            SmallProject(p, v, withVars, withRatings);
            std::string path = dir.Write("Other name.prm", ProjectFileText(p, v));
            ProjectParams q;
            VariableTable qv;
            ParamGuts(q, qv, path);
            // The name comes from field 17, not from the file on disk.
            ExpectSameProject(p, v, q, qv);
            // A plain file leaves field 8 empty, so nothing fills OrigBackupPath on reading.
            EXPECT_EQ(q.OrigBackupPath, "");
        }
    }
}

TEST(ProjectFile, LayoutOfLineOneAndTheBlocks) {
    ProjectParams p;
    VariableTable v;
    SmallProject(p, v, false, false);
    // Field by field: 1 tests, 2 items, 3 categorized flag, 4 categories, 5 items per category, 6
    // minutes flag, 7 minutes, 8 and 9 empty, 10 ratings flag, 11 maximum rating, 12 empty, 13
    // variables, 14 prefix, 15 primary, 16 backup, 17 project name, 18 false memory, 19 empty and
    // 20 layout marker. Texts are quoted, numbers are bare, and the line ends in CRLF.
    const std::string line1 =
        "2,12,1,3,4,1,5,,,0,0,,0,\"REC\",\"/data/rec\",\"(none)\",\"Recall Study.prm\",1,,\"VB Version\"\r\n";
    EXPECT_EQ(ProjectFileText(p, v), line1);

    SmallProject(p, v, false, true);
    EXPECT_EQ(ProjectFileText(p, v),
              "2,12,1,3,4,1,5,,,1,5,,0,\"REC\",\"/data/rec\",\"(none)\",\"Recall Study.prm\",1,,\"VB Version\"\r\n"
              "\"Y\"\r\n\"N\"\r\n");

    SmallProject(p, v, true, false);
    // The variables block lists every level count first (2, then 3), then each variable's name
    // followed by its level names.
    EXPECT_EQ(ProjectFileText(p, v),
              "2,12,1,3,4,1,5,,,0,0,,2,\"REC\",\"/data/rec\",\"(none)\",\"Recall Study.prm\",1,,\"VB Version\"\r\n"
              "2\r\n3\r\n\"Sex\"\r\n\"Female\"\r\n\"Male\"\r\n\"Delay\"\r\n\"None\"\r\n\"1 Hour\"\r\n\"1 Day, later\"\r\n");
}

TEST(ProjectFile, ExampleProjectBytes) {
    // The example project is fixed byte for byte: 3 tests of 66 items in 6 categories of 11, 7
    // minutes, ratings to 6, two variables, and only test 3 rated. The folder passed in becomes
    // its primary directory.
    EXPECT_EQ(ExampleProjectText("/opt/velk/Sample Data"),
              "3,66,1,6,11,1,7,,,1,6,,2,\"Example\",\"/opt/velk/Sample Data\",\"(none)\",\"Example.prm\",1,,"
              "\"VB Version\"\r\n"
              "2\r\n3\r\n"
              "\"Experimenter\"\r\n\"Qib\"\r\n\"Vrel\"\r\n"
              "\"Interval\"\r\n\"24 Hours\"\r\n\"1 Week\"\r\n\"2 Weeks\"\r\n"
              "\"N\"\r\n\"N\"\r\n\"Y\"\r\n");
}

TEST(ProjectFile, BackupCopyCarriesTheOriginalBackupDirectory) {
    TempFolder dir;
    ProjectParams p;
    VariableTable v;
    SmallProject(p, v, true, true);
    p.OrigBackupPath = "/old/backup";
    p.BackupPath = "/new/backup";
    std::string text = ProjectBackupFileText(p, v);
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "2,12,1,3,4,1,5,\"/old/backup\",,1,5,,2,\"REC\",\"/data/rec\",\"/new/backup\",\"Recall Study.prm\",1,,"
              "\"VB Backup\"");
    // A plain project file never carries it.
    EXPECT_EQ(ProjectFileText(p, v).substr(0, 16), "2,12,1,3,4,1,5,,");
    ProjectParams q;
    VariableTable qv;
    ParamGuts(q, qv, dir.Write("Recall Study Backup.prm", text));
    // Reading the backup copy keeps its marker and restores both directories, from fields 8 and
    // 16.
    EXPECT_EQ(q.VersionTag, "VB Backup");
    EXPECT_EQ(q.OrigBackupPath, "/old/backup");
    EXPECT_EQ(q.BackupPath, "/new/backup");
}

TEST(ProjectFile, TextsThatCannotBeStoredAreRefused) {
    ProjectParams p;
    VariableTable v;
    SmallProject(p, v, true, false);
    v.LevelName(2, 1) = "say \"hi\"";
    EXPECT_THROW(ProjectFileText(p, v), FileError);
    SmallProject(p, v, false, false);
    p.PrimaryPath = "/data\r\nx";
    EXPECT_THROW(ProjectFileText(p, v), FileError);
}

// ---- Older layouts ----

TEST(ProjectFile, ScLayoutIsConverted) {
    TempFolder dir;
    // The Sc layout keeps 20 fields but gives some of them other meanings. Fields 8 and 9 are the
    // primary and backup flags, 15 holds the backup folder, 16 the primary folder and 17 the
    // backup drive letter, and the rating answers are lowercase.
    std::string path = dir.Write("Renamed.prm",
                                 "2,12,1,3,4,1,5,1,1,1,7,,1,\"OLD\",\"BACK\\ \",\"DATA\\EXP\\\",\"d\",1,,\"Sc Version\"\r\n"
                                 "2\r\n\"Group\"\r\n\"A\"\r\n\"B\"\r\n\"y\"\r\n\"n\"\r\n");
    ProjectParams p;
    VariableTable v;
    ParamGuts(p, v, path);
    EXPECT_EQ(p.NumTests, 2);
    EXPECT_EQ(p.NumItems, 12);
    EXPECT_EQ(p.NumMinutes, 5);
    EXPECT_EQ(p.RateYes, 1);
    EXPECT_EQ(p.RateMax, 7);
    EXPECT_EQ(p.FalseMem, 1);
    EXPECT_EQ(p.Abbr, "OLD");
    // The primary folder goes on drive C:, and the backup goes on the letter from field 17, made
    // uppercase. Each folder first loses its last character and then its trailing blanks and
    // backslashes; the next test traces these steps.
    EXPECT_EQ(p.PrimaryPath, "C:\\DATA\\EXP");
    EXPECT_EQ(p.BackupPath, "D:\\BACK");
    EXPECT_EQ(p.PrmFile, "Renamed.prm");  // the name on disk
    EXPECT_EQ(p.VersionTag, "Sc Version");
    // Lowercase rating answers are stored uppercase.
    EXPECT_EQ(p.TestRated(1), "Y");
    EXPECT_EQ(p.TestRated(2), "N");
    EXPECT_EQ(v.VarName(1), "Group");
    EXPECT_EQ(v.LevelName(1, 2), "B");
}

TEST(ProjectFile, OldestLayoutIsConverted) {
    TempFolder dir;
    // The blocks follow line 1 at once: here the level count even sits on line 1 itself.
    std::string path = dir.Write("Ancient.prm",
                                 "1,20,0,0,0,1,3,1,0,1,\"ANC\",\"\",\"STUDY\\\",\"\",2\r\n"
                                 "\"Group\"\r\n\"A\"\r\n\"B\"\r\n");
    ProjectParams p;
    VariableTable v;
    // Both flags are set beforehand to show that the oldest layout, which has no field for either,
    // forces them to 0.
    p.FalseMem = 1;
    p.RateYes = 1;
    ParamGuts(p, v, path);
    EXPECT_EQ(p.NumTests, 1);
    EXPECT_EQ(p.NumItems, 20);
    EXPECT_EQ(p.NumMinutes, 3);
    EXPECT_EQ(p.NumVars, 1);
    EXPECT_EQ(v.NumLevels(1), 2);
    EXPECT_EQ(v.LevelName(1, 1), "A");
    EXPECT_EQ(p.Abbr, "ANC");
    EXPECT_EQ(p.PrimaryPath, "C:\\STUDY");
    // A backup flag of 0 gives "(none)".
    EXPECT_EQ(p.BackupPath, "(none)");
    EXPECT_EQ(p.PrmFile, "Ancient.prm");
    EXPECT_EQ(p.FalseMem, 0);
    EXPECT_EQ(p.RateYes, 0);
    // The reader supplies this marker itself, since the oldest layout carries none.
    EXPECT_EQ(p.VersionTag, "Old VELK");
}

TEST(ProjectFile, OlderLayoutFoldersLoseTheirLastCharacterThenTrailingBlanksAndBackslashes) {
    struct Case {
        int primaryFlag;
        const char* primary;
        int backupFlag;
        const char* backup;
        const char* drive;
        const char* wantPrimary;
        const char* wantBackup;
    };
    const Case cases[] = {
        {1, "DATA\\EXP\\", 0, "", "", "C:\\DATA\\EXP", "(none)"},
        {1, "", 1, "BACK\\ ", "d", "C:", "D:\\BACK"},
        {1, "DATA", 1, "B\\  ", "e", "C:\\DAT", "E:\\B"},
        {1, "X\\ \\\\", 1, "", "f", "C:\\X", "F:"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
        // Each case runs in both older layouts: the 20-field Sc line, or the 14-field oldest line
        // with no variables.
        for (bool sc : {false, true}) {
            std::string line;
            if (sc) {
                line = "1,10,0,0,0,1,3," + std::to_string(c.primaryFlag) + "," + std::to_string(c.backupFlag) +
                       ",0,0,,0,\"P\",\"" + c.backup + "\",\"" + c.primary + "\",\"" + c.drive + "\",0,,\"Sc\"\r\n";
            } else {
                line = "1,10,0,0,0,1,3," + std::to_string(c.primaryFlag) + "," + std::to_string(c.backupFlag) +
                       ",0,\"P\",\"" + c.backup + "\",\"" + c.primary + "\",\"" + c.drive + "\"\r\n";
            }
            ProjectParams p;
            VariableTable v;
            ParamGuts(p, v, dir.Write("P.prm", line));
            EXPECT_EQ(p.PrimaryPath, c.wantPrimary) << "Sc " << sc;
            EXPECT_EQ(p.BackupPath, c.wantBackup) << "Sc " << sc;
        }
    }
}

// ---- Damaged files ----

struct Damage {
    const char* name;
    std::vector<std::pair<int, std::string>> fields;  // line 1 fields to replace (1-based)
    std::string tail;                                 // what follows line 1
    std::string why;                                  // part of the message
};

// Index 0 of f stays unused so that a Damage's field number indexes f directly. Fields 1 to 20 are
// joined with commas into one CRLF-ended line, and the tail follows it.
std::string BuildFile(const Damage& d) {
    std::vector<std::string> f = {"",     "2",         "12", "1", "3",         "4",
                                  "1",    "5",         "",   "",  "1",         "5",
                                  "",     "1",         "\"REC\"", "\"/data/rec\"", "\"(none)\"", "\"Study.prm\"",
                                  "1",    "",          "\"VB Version\""};
    for (const auto& [i, text] : d.fields) f[static_cast<size_t>(i)] = text;
    std::string line;
    for (size_t i = 1; i <= 20; ++i) line += (i > 1 ? "," : "") + f[i];
    return line + "\r\n" + d.tail;
}

TEST(ProjectFile, ValuesTheWizardWouldRefuseMakeTheFileDamaged) {
    // The base file: 2 tests, 12 items in 3 categories with false memory, minutes, ratings,
    // one variable of two levels; lines 2 to 7 are the blocks.
    const std::string goodTail = "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n";
    const std::string noRatings = "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n";
    const std::string L1 = "Damaged.prm, line 1: ";
    // Worked numbers: "1000 study items" is 2 categories of 501 with false memory, so 1002 items
    // minus one lure per category gives 1000. "categories that do not divide" has 3 categories of
    // 3, 9 items against 12. In "minutes times tests", 15 × 6000 = 90000, which is above 32767.
    // The limits checked are 1..15 tests, 0..10 variables, 1..10 levels, 1..999 study items,
    // 1..6000 minutes, 1..1000 for the maximum rating and a prefix of at most 20 characters.
    const std::vector<Damage> cases = {
        {"prm with a slash", {{17, "\"../evil.prm\""}}, goodTail, L1 + "the project name \"../evil.prm\" is not a title followed by .prm"},
        {"prm in a folder", {{17, "\"sub/x.prm\""}}, goodTail, L1 + "the project name \"sub/x.prm\" is not a title followed by .prm"},
        {"prm dot dot", {{17, "\"..\""}}, goodTail, L1 + "the project name \"..\" is not a title followed by .prm"},
        {"prm of just .prm", {{17, "\".prm\""}}, goodTail, L1 + "the project name \".prm\" is not a title followed by .prm"},
        {"prm empty", {{17, "\"\""}}, goodTail, L1 + "the project name \"\" is not a title followed by .prm"},
        {"prm of another kind", {{17, "\"Study.txt\""}}, goodTail, L1 + "the project name \"Study.txt\" is not a title followed by .prm"},
        {"abbr with a slash", {{14, "\"../x\""}}, goodTail, L1 + "the file prefix \"../x\" cannot name a file"},
        {"abbr empty", {{14, "\"\""}}, goodTail, L1 + "the file prefix \"\" cannot name a file"},
        {"abbr of 21 characters", {{14, "\"ABCDEFGHIJKLMNOPQRSTU\""}}, goodTail,
         L1 + "the file prefix \"ABCDEFGHIJKLMNOPQRSTU\" cannot name a file"},
        {"eleven variables", {{13, "11"}}, goodTail, L1 + "the number of variables 11 is outside 0..10"},
        {"negative variables", {{13, "-1"}}, goodTail, L1 + "the number of variables -1 is outside 0..10"},
        {"sixteen tests", {{1, "16"}}, goodTail, L1 + "the number of tests 16 is outside 1..15"},
        {"no tests", {{1, "0"}}, goodTail, L1 + "the number of tests 0 is outside 1..15"},
        {"eleven levels", {}, "11\r\n\"G\"\r\n", "Damaged.prm, line 2: the number of levels of variable 1, 11, is outside 1..10"},
        {"no levels", {}, "0\r\n\"G\"\r\n\"Y\"\r\n\"N\"\r\n", "Damaged.prm, line 2: the number of levels of variable 1, 0, is outside 1..10"},
        {"a comma in a variable name", {}, "2\r\n\"G,H\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 3: the variable name \"G,H\" holds a comma or a control character"},
        // A quoted text ends on its line: no file of the program holds a line end in one.
        {"a line end in a variable name", {}, "2\r\n\"G\r\nH\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 3: the quote that opens \"\"G\" is not closed on its line"},
        {"a variable without a name", {}, "2\r\n\"  \"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 3: variable 1 has no name"},
        {"a line end in a level name", {}, "2\r\n\"G\"\r\n\"A\nB\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 4: the quote that opens \"\"A\" is not closed on its line"},
        {"a level without a name", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 5: level 2 of \"G\" has no name"},
        {"a rating answer other than Y or N", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"y\"\r\n",
         "Damaged.prm, line 7: the rating answer of test 2 is \"y\", not \"Y\" or \"N\""},
        {"ratings but no rated test", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"N\"\r\n\"N\"\r\n",
         "Damaged.prm, line 7: ratings are recorded but no test is rated"},
        {"no items", {{2, "0"}, {3, "0"}, {4, "0"}, {5, "0"}, {18, "0"}}, goodTail, L1 + "the number of items 0 is outside 1..999"},
        {"32767 items", {{2, "32767"}, {3, "0"}, {4, "0"}, {5, "0"}, {18, "0"}}, goodTail,
         L1 + "the number of items 32767 is outside 1..999"},
        {"1000 study items", {{2, "1002"}, {4, "2"}, {5, "501"}}, goodTail, L1 + "the number of study items 1000 is outside 1..999"},
        {"negative categories", {{4, "-3"}}, goodTail, L1 + "the number of categories -3 is outside 1..5000"},
        {"categories that do not divide the items", {{5, "3"}}, goodTail,
         L1 + "the categories do not divide the items (12 items, 3 categories of 3)"},
        {"categories without a categorized list", {{3, "0"}, {18, "0"}}, goodTail,
         L1 + "the number of categories 3 in a list without categories"},
        {"false memory without categories", {{3, "0"}, {4, "0"}, {5, "0"}}, goodTail, L1 + "a false-memory list must be categorized"},
        {"negative items per category, uncategorized", {{3, "0"}, {4, "0"}, {5, "-4"}, {18, "0"}}, goodTail,
         L1 + "the number of items per category -4 is outside 0..1000"},
        {"categorized flag 2", {{3, "2"}}, goodTail, L1 + "the categorized flag is 2, not 0 or 1"},
        {"minutes flag -1", {{6, "-1"}}, goodTail, L1 + "the minutes flag is -1, not 0 or 1"},
        {"ratings flag 2", {{10, "2"}}, goodTail, L1 + "the ratings flag is 2, not 0 or 1"},
        {"false-memory flag 3", {{18, "3"}}, goodTail, L1 + "the false-memory flag is 3, not 0 or 1"},
        {"no minutes with minutes", {{7, "0"}}, goodTail, L1 + "the number of minutes 0 is outside 1..6000"},
        {"6001 minutes", {{7, "6001"}}, goodTail, L1 + "the number of minutes 6001 is outside 1..6000"},
        {"minutes without the minutes flag", {{6, "0"}}, goodTail, L1 + "the number of minutes 5 is outside 0..0"},
        {"minutes times tests too big", {{1, "15"}, {7, "6000"}, {10, "0"}, {11, "0"}}, noRatings,
         L1 + "minutes times tests exceeds 32767"},
        {"negative maximum rating", {{11, "-5"}}, goodTail, L1 + "the maximum rating -5 is outside 1..1000"},
        {"huge maximum rating", {{11, "30000"}}, goodTail, L1 + "the maximum rating 30000 is outside 1..1000"},
        {"maximum rating without ratings", {{10, "0"}}, noRatings, L1 + "the maximum rating 5 is outside 0..0"},
        {"relative primary directory", {{15, "\"data/rec\""}}, goodTail, L1 + "the primary directory \"data/rec\" is not a full path"},
        // Text after a closing quote is never dropped: the line is damaged.
        {"text after a closing quote", {{15, "\"/data/da\"ta\""}}, goodTail,
         L1 + "the field \"/data/da\" has text after its closing quote: \"ta\"\""},
        {"a second quoted text in a field", {{16, "\"(none)\" \"/bk\""}}, goodTail,
         L1 + "the field \"(none)\" has text after its closing quote: \"\"/bk\"\""},
        {"text after a quoted level name", {}, "2\r\n\"G\"\r\n\"A\"x\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 4: the field \"A\" has text after its closing quote: \"x\""},
        {"a quote not closed at the end", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N",
         "Damaged.prm, line 7: the quote that opens \"\"N\" is not closed on its line"},
        {"relative backup directory", {{16, "\"../bk\""}}, goodTail, L1 + "the backup directory \"../bk\" is not a full path"},
        {"the same directory twice", {{16, "\"/data/rec\""}}, goodTail, L1 + "the primary and backup directories are the same"},
        {"field 8 in a project file", {{8, "\"/old\""}}, goodTail, L1 + "field 8 holds \"/old\""},
        {"unknown layout marker", {{20, "\"VB Versio\""}}, goodTail, L1 + "the layout marker \"VB Versio\" is not known"},
        {"a word in a number field", {{2, "twelve"}}, goodTail, L1 + "the number of items \"twelve\" is not a number"},
        {"a number field too big", {{2, "40000"}}, goodTail, L1 + "the number of items 40000 is out of range"},
        {"a word as a level count", {}, "two\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n",
         "Damaged.prm, line 2: the number of levels of variable 1 \"two\" is not a number"},
        {"ends in the names block", {}, "2\r\n\"G\"\r\n\"A\"\r\n", "Damaged.prm: the file ends before level 2 of \"G\""},
        {"ends before the ratings", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n",
         "Damaged.prm: the file ends before the rating answer of test 2"},
    };
    TempFolder dir;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string path = dir.Write("Damaged.prm", BuildFile(d));
        ProjectParams p;
        VariableTable v;
        // These values are set before the read so the test can show that they are wiped too,
        // including variable 3, which no case's file mentions.
        p.PrmFile = "Previous.prm";
        p.NumTests = 3;
        v.VarName(3) = "Previous";
        try {
            ParamGuts(p, v, path);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            // Every kind of damage uses the one error number, so only the description tells them
            // apart.
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(e.Description(), d.why);
        }
        // Nothing read before the failure stays, nor anything from before the read.
        EXPECT_EQ(p.PrmFile, "");
        EXPECT_EQ(p.Abbr, "");
        EXPECT_EQ(p.NumTests, 0);
        EXPECT_EQ(p.NumVars, 0);
        EXPECT_EQ(p.TestRated(1), "");
        EXPECT_EQ(v.VarName(1), "");
        EXPECT_EQ(v.NumLevels(1), 0);
        EXPECT_EQ(v.LevelName(1, 1), "");
        EXPECT_EQ(v.VarName(3), "");
    }
    // The same file undamaged is read.
    ProjectParams p;
    VariableTable v;
    // The base file passes on its own, so each failure above comes from its one change.
    ParamGuts(p, v, dir.Write("Good.prm", BuildFile({"good", {}, goodTail, ""})));
    EXPECT_EQ(p.PrmFile, "Study.prm");
    // Blanks around a quoted field are no text after it.
    ParamGuts(p, v, dir.Write("Good.prm", BuildFile({"blanks", {{15, "  \"/data/rec\"  "}}, goodTail, ""})));
    EXPECT_EQ(p.PrimaryPath, "/data/rec");
}

TEST(ProjectFile, AFolderEndingInASeparatorIsStillAFullPath) {
    const std::string goodTail = "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n";
    struct Case {
        std::string primary, backup;        // as the file holds them
        std::string wantPrimary, wantBackup;  // as the project keeps them: no trailing separator
    } cases[] = {
        {"/data/rec/", "(none)", "/data/rec", "(none)"},
        {"/data/rec//", "/bk/", "/data/rec", "/bk"},
        {"/data/rec", "/bk///", "/data/rec", "/bk"},
        {"/", "/bk/", "/", "/bk"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary + " " + c.backup);
        ProjectParams p;
        VariableTable v;
        // Only fields 15 and 16 change. Trailing separators are stripped on reading, except that
        // "/" alone stays as the root.
        ParamGuts(p, v,
                  dir.Write("P.prm", BuildFile({"", {{15, "\"" + c.primary + "\""}, {16, "\"" + c.backup + "\""}},
                                                goodTail, ""})));
        EXPECT_EQ(p.PrimaryPath, c.wantPrimary);
        EXPECT_EQ(p.BackupPath, c.wantBackup);
    }
    // The same folder under two spellings is still one.
    ProjectParams p;
    VariableTable v;
    try {
        // The backup "/data/rec/" strips to the primary "/data/rec", so the two count as one
        // folder.
        ParamGuts(p, v, dir.Write("P.prm", BuildFile({"", {{16, "\"/data/rec/\""}}, goodTail, ""})));
        ADD_FAILURE() << "accepted";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Description(), "P.prm, line 1: the primary and backup directories are the same");
    }
}

TEST(ProjectFile, NamesThatAreNotTextOrTooLongAndABackupThatIsThePrimary) {
    TempFolder dir;
    fs::create_directories(dir / "data/rec");
    // alias is a link to data/rec, so the backup can name the primary through a link.
    fs::create_directory_symlink(dir / "data/rec", dir / "alias");
    // The primary is a full path that exists on disk, which the case that reaches it through alias
    // needs.
    const std::string primary = "\"" + (dir / "data/rec") + "\"";
    const std::string goodTail = "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n";
    struct Case {
        Damage d;
        const char* says;  // "" when the file is read
    };
    // Twenty 0xE9 bytes count as twenty characters, the most a prefix may hold. A title of 252
    // letters plus ".prm" makes a 256-byte name and is refused. A 0x81 byte in a level name is
    // reported as a control character. A folder beside the primary is a different folder and
    // passes.
    const std::vector<Case> cases = {
        // Continuation bytes alone are Windows-1252 characters: 302 of them, not 2.
        {{"abbr of Ex and 300 continuation bytes", {{14, "\"Ex" + std::string(300, '\x80') + "\""}}, goodTail, ""},
         "cannot name a file"},
        {{"abbr of 20 Windows-1252 characters", {{14, "\"" + std::string(20, '\xE9') + "\""}}, goodTail, ""}, ""},
        {{"title too long for its file", {{17, "\"" + std::string(252, 'a') + ".prm\""}}, goodTail, ""},
         "is not a title followed by .prm"},
        {{"level name that is no text", {}, "2\r\n\"G\"\r\n\"A\x81\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n", ""},
         "control character"},
        {{"Windows-1252 variable name", {}, "2\r\n\"Exp\xE9rimenter\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n", ""}, ""},
        // The backup directory is the primary under another spelling or through a link.
        {{"backup with a dot", {{15, primary}, {16, "\"" + (dir / "data/./rec") + "\""}}, goodTail, ""},
         "the primary and backup directories are the same"},
        {{"backup with a doubled slash", {{15, primary}, {16, "\"/" + (dir / "data//rec") + "\""}}, goodTail, ""},
         "the primary and backup directories are the same"},
        {{"backup through a link", {{15, primary}, {16, "\"" + (dir / "alias") + "\""}}, goodTail, ""},
         "the primary and backup directories are the same"},
        {{"backup folder beside", {{15, primary}, {16, "\"" + (dir / "data") + "\""}}, goodTail, ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.name);
        ProjectParams p;
        VariableTable v;
        const std::string path = dir.Write("Names.prm", BuildFile(c.d));
        // An empty says marks a file that must be read without error.
        if (*c.says == '\0') {
            EXPECT_NO_THROW(ParamGuts(p, v, path));
            continue;
        }
        try {
            ParamGuts(p, v, path);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            // Only the part of the message that names the fault is checked.
            EXPECT_NE(e.Description().find(c.says), std::string::npos) << e.Description();
        }
    }
}

// A name edited by hand to hold a mark that shows nothing or turns the text after it around is
// refused as the wizard refuses it typed, naming the line and showing the name escaped.
TEST(ProjectFile, NamesWithAHiddenMarkAreDamagedNamingTheirLine) {
    struct Mark {
        std::string text, shown;  // shown: "" when the name is read
    };
    std::vector<Mark> marks = {
        {"\xAD", "\\u00AD"},  // a soft hyphen as Windows-1252 text shows it
    };
    // HiddenMarks supplies more marks with their escaped forms. Every entry from VisibleNeighbours
    // must be read as written.
    for (const test::HiddenMark& m : test::HiddenMarks()) marks.push_back({m.text, m.shown});
    for (const std::string& visible : test::VisibleNeighbours()) marks.push_back({visible, ""});
    struct Kind {
        const char* name;
        std::function<Damage(const std::string&)> file;
        std::function<std::string(const std::string&)> says;
    };
    const std::string tail = "\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n";
    const std::vector<Kind> kinds = {
        {"title", [&](const std::string& n) { return Damage{"", {{17, "\"" + n + ".prm\""}}, "2\r\n\"G\"\r\n" + tail, ""}; },
         [](const std::string& q) { return "line 1: the project name \"" + q + ".prm\""; }},
        {"prefix", [&](const std::string& n) { return Damage{"", {{14, "\"" + n + "\""}}, "2\r\n\"G\"\r\n" + tail, ""}; },
         [](const std::string& q) { return "line 1: the file prefix \"" + q + "\""; }},
        {"variable", [&](const std::string& n) { return Damage{"", {}, "2\r\n\"" + n + "\"\r\n" + tail, ""}; },
         [](const std::string& q) { return "line 3: the variable name \"" + q + "\""; }},
        {"level", [&](const std::string& n) {
             return Damage{"", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"" + n + "\"\r\n\"Y\"\r\n\"N\"\r\n", ""};
         },
         [](const std::string& q) { return "line 5: the level name \"" + q + "\""; }},
    };
    TempFolder dir;
    for (const Kind& k : kinds) {
        for (const Mark& m : marks) {
            SCOPED_TRACE(std::string(k.name) + " with " + m.text);
            // The mark sits between visible letters, so it lies inside the name rather than at
            // either end.
            const std::string name = "Ab" + m.text + "cd";
            const std::string path = dir.Write("Damaged.prm", BuildFile(k.file(name)));
            ProjectParams p;
            VariableTable v;
            if (m.shown.empty()) {
                ParamGuts(p, v, path);
                // Only the field that the kind wrote can hold the name, so a match in any of the
                // four means it was read as written.
                const bool read = p.PrmFile == name + ".prm" || p.Abbr == name || v.VarName(1) == name ||
                                  v.LevelName(1, 2) == name;
                EXPECT_TRUE(read);
                continue;
            }
            try {
                ParamGuts(p, v, path);
                ADD_FAILURE() << "accepted";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Number(), kErrReadPastEnd);
                EXPECT_EQ(e.Description(),
                          "Damaged.prm, " + k.says("Ab" + m.shown + "cd") + " holds an invisible or direction mark");
            }
            // A refused name leaves the project cleared, as every other kind of damage does.
            EXPECT_EQ(p.PrmFile, "");
        }
    }
}

// Boundary projects that the rules accept must survive a write and a read unchanged.
TEST(ProjectFile, EveryProjectTheWizardCanWriteReadsBack) {
    struct Case {
        const char* name;
        std::function<void(ProjectParams&, VariableTable&)> change;
    };
    const std::vector<Case> cases = {
        {"smallest", [](ProjectParams& p, VariableTable&) {
             p.NumTests = 1;
             p.NumItems = 1;
             p.CatYes = p.NumCat = p.ItemsPerCat = p.FalseMem = 0;
             p.MinYes = p.NumMinutes = 0;
             p.RateYes = p.RateMax = 0;
             p.Abbr = "A";
             p.PrmFile = "T.prm";
             // "/" is the shortest full path.
             p.PrimaryPath = "/";
         }},
        {"largest", [](ProjectParams& p, VariableTable& v) {
             p.NumTests = 15;
             p.NumItems = 1000;  // 999 study items in one category, and its lure
             p.NumCat = 1;
             p.ItemsPerCat = 1000;
             p.NumMinutes = 2184;  // 2184 x 15 = 32760
             p.RateMax = 1000;
             // Only the last test is rated, so the ratings block still has at least one Y.
             for (int t = 1; t <= 15; ++t) p.TestRated(t) = t == 15 ? "Y" : "N";
             p.Abbr = "ABCDEFGHIJKLMNOPQRST";
             p.BackupPath = "/backup/rec";
             p.NumVars = 10;
             for (int k = 1; k <= 10; ++k) {
                 v.VarName(k) = "Var " + std::to_string(k);
                 v.NumLevels(k) = 10;
                 for (int l = 1; l <= 10; ++l) v.LevelName(k, l) = "Level, " + std::to_string(l);
             }
         }},
        {"999 categories with lures", [](ProjectParams& p, VariableTable&) {
             // 999 categories of 2, each one study item and one lure, give 999 study items, the
             // upper limit.
             p.NumItems = 1998;
             p.NumCat = 999;
             p.ItemsPerCat = 2;
         }},
        {"uncategorized with a count left from an earlier answer", [](ProjectParams& p, VariableTable&) {
             p.CatYes = p.NumCat = p.FalseMem = 0;
             // With no categories, the per-category count only has to lie within 0..1000, so a
             // leftover 4 is kept.
             p.ItemsPerCat = 4;
         }},
        {"6000 minutes on 5 tests", [](ProjectParams& p, VariableTable&) {
             p.NumTests = 5;
             // 6000 × 5 = 30000 stays under 32767. Ratings are off, so RateMax has to be 0 as
             // well.
             p.NumMinutes = 6000;
             p.RateYes = p.RateMax = 0;
         }},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectParams p;
        VariableTable v;
        SmallProject(p, v, true, true);
        c.change(p, v);
        ProjectParams q;
        VariableTable qv;
        ParamGuts(q, qv, dir.Write("Wizard.prm", ProjectFileText(p, v)));
        ExpectSameProject(p, v, q, qv);
    }
}

TEST(ProjectFile, OlderLayoutsWithValuesTheirWizardWouldRefuseAreDamaged) {
    struct Case {
        const char* name;
        std::string line;  // with "Sc" marker when it has twenty fields
        std::string why;
    };
    // The older layouts keep the same rules and add their own: the primary flag must be 1, the
    // backup flag 0 or 1, and the drive a letter. The Sc rating "x" is reported as "X", its value
    // after uppercasing.
    const std::vector<Case> cases = {
        {"no primary directory", "1,10,0,0,0,1,3,0,0,0,\"P\",\"\",\"DATA\\\",\"\"\r\n",
         "P.prm, line 1: the primary-directory flag is 0, not 1"},
        {"backup flag 2", "1,10,0,0,0,1,3,1,2,0,0,,0,\"P\",\"B\\\",\"DATA\\\",\"d\",0,,\"Sc\"\r\n",
         "P.prm, line 1: the backup-directory flag is 2, not 0 or 1"},
        {"a backup drive that is no letter", "1,10,0,0,0,1,3,1,1,0,\"P\",\"B\\\",\"DATA\\\",\"../\"\r\n",
         "P.prm, line 1: the backup drive \"../\" is not a drive letter"},
        {"oldest layout with 0 items", "1,0,0,0,0,1,3,1,0,0,\"P\",\"\",\"DATA\\\",\"\"\r\n",
         "P.prm, line 1: the number of items 0 is outside 1..999"},
        {"Sc layout with a rating answer of X", "1,10,0,0,0,1,3,1,0,1,7,,0,\"P\",\"\",\"DATA\\\",\"\",0,,\"Sc\"\r\n\"x\"\r\n",
         "P.prm, line 2: the rating answer of test 1 is \"X\", not \"Y\" or \"N\""},
        {"oldest layout with a comma in a variable name", "1,10,0,0,0,1,3,1,0,1,\"P\",\"\",\"DATA\\\",\"\",1\r\n\"A,B\"\r\n\"L\"\r\n",
         "P.prm, line 2: the variable name \"A,B\" holds a comma or a control character"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectParams p;
        VariableTable v;
        try {
            ParamGuts(p, v, dir.Write("P.prm", c.line));
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(e.Description(), c.why);
        }
        // A failed read of an older layout clears the project as well.
        EXPECT_EQ(p.PrmFile, "");
    }
}

TEST(ProjectFile, TruncatedAndMissingFiles) {
    TempFolder dir;
    const char* shortFiles[] = {"", "2,12,1,3,4", "2,12,1,3,4,1,5,,,1,5,,0,\"REC\""};
    for (const char* text : shortFiles) {
        ProjectParams p;
        VariableTable v;
        try {
            ParamGuts(p, v, dir.Write("Short.prm", text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd) << text;
        }
    }
    // Oldest layout whose variable blocks are cut short.
    ProjectParams p;
    VariableTable v;
    // NumVars is 2, but only one level count follows, so the second count is missing.
    EXPECT_THROW(ParamGuts(p, v, dir.Write("Old.prm", "1,20,0,0,0,1,3,1,0,2,\"ANC\",\"\",\"S\\\",\"\"\r\n2\r\n")),
                 FileError);
    EXPECT_EQ(p.PrmFile, "");
    // A missing file in an existing folder gives error number 0 and a sentence with the full path.
    // A missing folder gives kErrPathNotFound instead.
    try {
        ParamGuts(p, v, dir / "Missing.prm");
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), 0);
        EXPECT_EQ(e.Description(), "The file " + (dir / "Missing.prm") + " is missing.");
    }
    try {
        ParamGuts(p, v, dir / "Gone/Missing.prm");
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
}

// ---- SaveParam ----

struct SaveFixture {
    TempFolder dir;
    AppState s;
    std::vector<int> trapped;
    std::vector<std::string> messages;

    SaveFixture() {
        fs::create_directories(dir / "Param");
        fs::create_directories(dir / "Primary");
        fs::create_directories(dir / "Backup");
        // The project has both variables and ratings. VersionTag is blanked so the tests can see
        // whether SaveParam sets it.
        SmallProject(s.params, s.vars, true, true);
        // The Param folder receives the first copy and the primary directory the second.
        s.shell.ParamPath = dir / "Param";
        s.params.PrimaryPath = dir / "Primary";
        s.params.VersionTag = "";
    }
    // Builds a RetryTrap that logs each error's number and text, then answers from the queue. True
    // repeats the failing step and false cancels; an empty queue cancels.
    RetryTrap Trap(std::vector<bool> answers) {
        // mutable lets the lambda pop its own copy of answers, so each trap starts from the queue
        // it was built with.
        return [this, answers](const FileError& e) mutable {
            trapped.push_back(e.Number());
            messages.push_back(e.Description());
            if (answers.empty()) return false;
            bool again = answers.front();
            answers.erase(answers.begin());
            return again;
        };
    }
};

TEST(SaveParam, NoBackupDirectoryGivesTwoCopies) {
    SaveFixture f;
    // Trap({}) would cancel at the first error, so this success also means no error reached it.
    ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
    std::string want = ProjectFileText(f.s.params, f.s.vars);
    EXPECT_EQ(ReadBytes(f.dir / "Param/Recall Study.prm"), want);
    EXPECT_EQ(ReadBytes(f.dir / "Primary/Recall Study.prm"), want);
    EXPECT_TRUE(FolderExists(f.dir / "Primary/Sdata"));
    // "(none)" must not be taken as a folder name relative to the working directory.
    EXPECT_FALSE(fs::exists("(none)"));
    EXPECT_FALSE(fs::exists(f.dir / "Backup/Recall Study.prm"));
    // A successful save sets VersionTag to "VB Version".
    EXPECT_EQ(f.s.params.VersionTag, "VB Version");
    EXPECT_TRUE(f.trapped.empty());
}

TEST(SaveParam, BackupDirectoryGetsTheThirdCopyAndItsSdata) {
    SaveFixture f;
    f.s.params.BackupPath = f.dir / "Backup";
    ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
    EXPECT_EQ(ReadBytes(f.dir / "Backup/Recall Study.prm"), ReadBytes(f.dir / "Param/Recall Study.prm"));
    EXPECT_TRUE(FolderExists(f.dir / "Backup/Sdata"));
}

TEST(SaveParam, RestoringSkipsTheBackupCopyAndLeavesTheMarker) {
    SaveFixture f;
    f.s.params.BackupPath = f.dir / "Backup";
    f.s.params.VersionTag = "VB Backup";
    // While restoring, the backup directory gets neither the file nor Sdata, and the "VB Backup"
    // marker is not overwritten.
    f.s.shell.Restoring = true;
    ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
    EXPECT_TRUE(fs::exists(f.dir / "Param/Recall Study.prm"));
    EXPECT_TRUE(fs::exists(f.dir / "Primary/Recall Study.prm"));
    EXPECT_FALSE(fs::exists(f.dir / "Backup/Recall Study.prm"));
    EXPECT_FALSE(fs::exists(f.dir / "Backup/Sdata"));
    EXPECT_EQ(f.s.params.VersionTag, "VB Backup");
}

TEST(SaveParam, RetryRepeatsTheFailingStepAndCancelEndsAtOnce) {
    {
        SaveFixture f;
        // The primary folder is missing, and the trap creates it at the first error and answers
        // retry. So exactly one kErrPathNotFound is seen, and the repeated step writes both the
        // file and Sdata.
        f.s.params.PrimaryPath = f.dir / "Gone";
        bool created = false;
        RetryTrap trap = [&](const FileError& e) {
            f.trapped.push_back(e.Number());
            if (!created) fs::create_directories(f.dir / "Gone");
            created = true;
            return true;
        };
        ASSERT_TRUE(SaveParam(f.s, trap));
        EXPECT_EQ(f.trapped, std::vector<int>{kErrPathNotFound});
        EXPECT_TRUE(fs::exists(f.dir / "Gone/Recall Study.prm"));
        EXPECT_TRUE(FolderExists(f.dir / "Gone/Sdata"));
    }
    {
        SaveFixture f;
        f.s.params.PrimaryPath = f.dir / "Gone";
        f.s.params.BackupPath = f.dir / "Backup";
        EXPECT_FALSE(SaveParam(f.s, f.Trap({true, false})));  // Retry fails again, then Cancel
        EXPECT_EQ(f.trapped.size(), 2u);
        // The Param copy was written before the failing step and stays. The backup step after it
        // never runs, and VersionTag is not set.
        EXPECT_TRUE(fs::exists(f.dir / "Param/Recall Study.prm"));
        EXPECT_FALSE(fs::exists(f.dir / "Backup/Recall Study.prm"));
        EXPECT_EQ(f.s.params.VersionTag, "");
    }
    {
        SaveFixture f;
        // A project name with a folder part is refused, and nothing lands in the parent of the
        // Param folder.
        f.s.params.PrmFile = "../Escape.prm";
        EXPECT_FALSE(SaveParam(f.s, f.Trap({})));
        EXPECT_FALSE(fs::exists(f.dir / "Escape.prm"));
    }
}

// A project file kept private stays private, and one that is a link to a file elsewhere stays
// a link, the file it names saved.
TEST(SaveParam, KeepsTheModeOfTheFileAndWritesThroughALink) {
    SaveFixture f;
    ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
    const std::string param = f.dir / "Param/Recall Study.prm", primary = f.dir / "Primary/Recall Study.prm";
    ::chmod(param.c_str(), 0600);
    fs::create_directories(f.dir / "Shared");
    // The primary copy becomes a relative link into Shared, so the next save has to write through
    // the link rather than replace it.
    fs::rename(primary, f.dir / "Shared/Recall Study.prm");
    fs::create_symlink("../Shared/Recall Study.prm", primary);
    f.s.params.NumTests = 2;  // a change to save
    ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
    struct stat st {};
    ASSERT_EQ(::stat(param.c_str(), &st), 0);
    // Only the permission bits are compared, and 0600 survives the rewrite.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(fs::is_symlink(primary));
    EXPECT_EQ(ReadBytes(f.dir / "Shared/Recall Study.prm"), ProjectFileText(f.s.params, f.s.vars));
    EXPECT_EQ(ReadBytes(param), ProjectFileText(f.s.params, f.s.vars));
}

// A save of the project goes through the rule of every replaced file: the project file in the
// primary directory keeps its ACL and attributes, and one that must not be replaced is
// refused by name, the save ending there with the earlier file whole.
TEST(SaveParam, EachCopyKeepsWhatItHasOrIsRefusedByName) {
    struct Case {
        const char* name;
        // Prepares the primary copy; returns why the case cannot run here, or "".
        std::function<std::string(SaveFixture&, const std::string& primary)> setup;
        std::function<std::string(SaveFixture&, const std::string& primary)> refusal;  // "" when saved
    };
    const std::vector<Case> cases = {
        {"ACL and attributes",
         [](SaveFixture&, const std::string& primary) {
             std::string why;
             return test::GiveAclAndAttribute(primary, why) ? std::string() : why;
         },
         [](SaveFixture&, const std::string&) { return std::string(); }},
        {"a second name",
         [](SaveFixture& f, const std::string& primary) {
             // Old Study.prm becomes a second name of the same file.
             fs::create_hard_link(primary, f.dir / "Primary/Old Study.prm");
             return std::string();
         },
         [](SaveFixture&, const std::string& primary) {
             return "Cannot write " + primary + ": the file has other names (hard links), which would keep the old contents.";
         }},
        {"read-only",
         [](SaveFixture&, const std::string& primary) {
             ::chmod(primary.c_str(), 0444);
             return std::string();
         },
         [](SaveFixture&, const std::string& primary) { return "Cannot write " + primary + ": " + std::strerror(EACCES); }},
        {"a link into a missing folder",
         [](SaveFixture&, const std::string& primary) {
             fs::remove(primary);
             // Neither Shared/Study nor Shared exists, and the expected message names Shared as
             // the missing folder.
             fs::create_symlink("../Shared/Study/Recall Study.prm", primary);
             return std::string();
         },
         [](SaveFixture& f, const std::string& primary) {
             return "Cannot write " + primary + ": it is a link to " + (f.dir / "Shared/Study/Recall Study.prm") +
                    ", and the folder " + (f.dir / "Shared") + " is missing.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture f;
        // A first save creates the copies that each case then alters.
        ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
        const std::string primary = f.dir / "Primary/Recall Study.prm";
        const std::string earlier = ReadBytes(primary);
        const std::string skip = c.setup(f, primary);
        if (!skip.empty()) {
            test::SkipRow(c.name, skip);
            continue;
        }
        const auto attributes = test::AttributesOf(primary);
        f.s.params.NumTests = 3;  // a change to save
        // The expected refusal is built from the state that the setup left.
        const std::string want = ProjectFileText(f.s.params, f.s.vars), refusal = c.refusal(f, primary);
        const bool saved = SaveParam(f.s, f.Trap({}));
        EXPECT_EQ(ReadBytes(f.dir / "Param/Recall Study.prm"), want);  // the first place comes before
        if (refusal.empty()) {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(f.messages.empty());
            EXPECT_EQ(ReadBytes(primary), want);
            EXPECT_EQ(test::AttributesOf(primary), attributes);
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(f.messages, std::vector<std::string>{refusal});
            // Through a link the earlier bytes live elsewhere, so only a plain file is checked to
            // be whole.
            if (!fs::is_symlink(primary)) EXPECT_EQ(ReadBytes(primary), earlier);
        }
        // No dot-named file may remain in Primary, whether the save passed or was refused.
        for (const auto& e : fs::directory_iterator(f.dir / "Primary"))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

}  // namespace
}  // namespace velk
