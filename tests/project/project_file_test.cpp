#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/Files.h"
#include "project/ProjectFile.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::ReadBytes;
using test::TempFolder;
namespace fs = std::filesystem;

// A small project: 2 tests of 12 items in 3 categories, minutes, ratings to 5.
void SmallProject(ProjectParams& p, VariableTable& v, bool withVars, bool withRatings) {
    p = ProjectParams{};
    v.Clear();
    p.NumTests = 2;
    p.NumItems = 12;
    p.CatYes = 1;
    p.NumCat = 3;
    p.ItemsPerCat = 4;
    p.MinYes = 1;
    p.NumMinutes = 5;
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
        v.VarName(2) = "Delay, long";  // a comma inside a quoted text
        v.LevelName(2, 1) = "None";
        v.LevelName(2, 2) = "1 Hour";
        v.LevelName(2, 3) = "";
    }
}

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
            EXPECT_EQ(q.OrigBackupPath, "");
        }
    }
}

TEST(ProjectFile, LayoutOfLineOneAndTheBlocks) {
    ProjectParams p;
    VariableTable v;
    SmallProject(p, v, false, false);
    const std::string line1 =
        "2,12,1,3,4,1,5,,,0,0,,0,\"REC\",\"/data/rec\",\"(none)\",\"Recall Study.prm\",1,,\"VB Version\"\r\n";
    EXPECT_EQ(ProjectFileText(p, v), line1);

    SmallProject(p, v, false, true);
    EXPECT_EQ(ProjectFileText(p, v),
              "2,12,1,3,4,1,5,,,1,5,,0,\"REC\",\"/data/rec\",\"(none)\",\"Recall Study.prm\",1,,\"VB Version\"\r\n"
              "\"Y\"\r\n\"N\"\r\n");

    SmallProject(p, v, true, false);
    EXPECT_EQ(ProjectFileText(p, v),
              "2,12,1,3,4,1,5,,,0,0,,2,\"REC\",\"/data/rec\",\"(none)\",\"Recall Study.prm\",1,,\"VB Version\"\r\n"
              "2\r\n3\r\n\"Sex\"\r\n\"Female\"\r\n\"Male\"\r\n\"Delay, long\"\r\n\"None\"\r\n\"1 Hour\"\r\n\"\"\r\n");
}

TEST(ProjectFile, ExampleProjectBytes) {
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
    EXPECT_EQ(p.PrimaryPath, "C:\\DATA\\EXP");
    EXPECT_EQ(p.BackupPath, "D:\\BACK");
    EXPECT_EQ(p.PrmFile, "Renamed.prm");  // the name on disk
    EXPECT_EQ(p.VersionTag, "Sc Version");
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
    EXPECT_EQ(p.BackupPath, "(none)");
    EXPECT_EQ(p.PrmFile, "Ancient.prm");
    EXPECT_EQ(p.FalseMem, 0);
    EXPECT_EQ(p.RateYes, 0);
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
        {0, "DATA\\", 2, "BACK\\", "d", "(none)", "(none)"},
        {1, "X\\ \\\\", 1, "", "f", "C:\\X", "F:"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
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

TEST(ProjectFile, DamagedFilesAreRefusedAndLeaveNoProjectOpen) {
    const std::string goodTail = "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n";
    const std::vector<Damage> cases = {
        {"prm with a slash", {{17, "\"../evil.prm\""}}, goodTail, "project name"},
        {"prm in a folder", {{17, "\"sub/x.prm\""}}, goodTail, "project name"},
        {"prm dot dot", {{17, "\"..\""}}, goodTail, "project name"},
        {"prm dot", {{17, "\".\""}}, goodTail, "project name"},
        {"prm empty", {{17, "\"\""}}, goodTail, "project name"},
        {"abbr with a slash", {{14, "\"../x\""}}, goodTail, "file prefix"},
        {"abbr empty", {{14, "\"\""}}, goodTail, "file prefix"},
        {"eleven variables", {{13, "11"}}, goodTail, "variables"},
        {"negative variables", {{13, "-1"}}, goodTail, "variables"},
        {"twelve levels", {}, "12\r\n\"G\"\r\n", "levels"},
        {"negative levels", {}, "-1\r\n\"G\"\r\n\"Y\"\r\n\"N\"\r\n", "levels"},
        {"sixteen rated tests", {{1, "16"}}, goodTail, "tests"},
        {"no tests", {{1, "0"}}, goodTail, "tests"},
        {"negative items", {{2, "-12"}, {3, "0"}, {4, "0"}, {5, "0"}, {18, "0"}}, goodTail, "items is negative"},
        {"negative categories", {{4, "-3"}}, goodTail, "categories is negative"},
        {"negative items per category", {{5, "-4"}}, goodTail, "per category is negative"},
        {"negative minutes", {{7, "-5"}}, goodTail, "minutes is negative"},
        {"minutes times tests too big", {{7, "16384"}}, goodTail, "minutes times tests"},
        {"categories that do not divide the items", {{5, "3"}}, goodTail, "divide"},
        {"false memory without categories", {{3, "0"}, {4, "0"}, {5, "0"}}, goodTail, "divide"},
        {"a word in a number field", {{2, "twelve"}}, goodTail, "not a number"},
        {"a number field too big", {{2, "40000"}}, goodTail, "out of range"},
        {"a word as a level count", {}, "two\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n\"N\"\r\n", "not a number"},
        {"ends in the names block", {}, "2\r\n\"G\"\r\n\"A\"\r\n", "ends too early"},
        {"ends before the ratings", {}, "2\r\n\"G\"\r\n\"A\"\r\n\"B\"\r\n\"Y\"\r\n", "ends too early"},
    };
    TempFolder dir;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string path = dir.Write("Damaged.prm", BuildFile(d));
        ProjectParams p;
        VariableTable v;
        p.PrmFile = "Previous.prm";
        v.VarName(3) = "Previous";
        try {
            ParamGuts(p, v, path);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_NE(e.Description().find(d.why), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find(path), std::string::npos) << e.Description();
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
    ParamGuts(p, v, dir.Write("Good.prm", BuildFile({"good", {}, goodTail, ""})));
    EXPECT_EQ(p.PrmFile, "Study.prm");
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
    EXPECT_THROW(ParamGuts(p, v, dir.Write("Old.prm", "1,20,0,0,0,1,3,1,0,2,\"ANC\",\"\",\"S\\\",\"\"\r\n2\r\n")),
                 FileError);
    EXPECT_EQ(p.PrmFile, "");
    try {
        ParamGuts(p, v, dir / "Missing.prm");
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

    SaveFixture() {
        fs::create_directories(dir / "Param");
        fs::create_directories(dir / "Primary");
        fs::create_directories(dir / "Backup");
        SmallProject(s.params, s.vars, true, true);
        s.shell.ParamPath = dir / "Param";
        s.params.PrimaryPath = dir / "Primary";
        s.params.VersionTag = "";
    }
    RetryTrap Trap(std::vector<bool> answers) {
        return [this, answers](const FileError& e) mutable {
            trapped.push_back(e.Number());
            if (answers.empty()) return false;
            bool again = answers.front();
            answers.erase(answers.begin());
            return again;
        };
    }
};

TEST(SaveParam, NoBackupDirectoryGivesTwoCopies) {
    SaveFixture f;
    ASSERT_TRUE(SaveParam(f.s, f.Trap({})));
    std::string want = ProjectFileText(f.s.params, f.s.vars);
    EXPECT_EQ(ReadBytes(f.dir / "Param/Recall Study.prm"), want);
    EXPECT_EQ(ReadBytes(f.dir / "Primary/Recall Study.prm"), want);
    EXPECT_TRUE(FolderExists(f.dir / "Primary/Sdata"));
    EXPECT_FALSE(fs::exists("(none)"));
    EXPECT_FALSE(fs::exists(f.dir / "Backup/Recall Study.prm"));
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
        EXPECT_TRUE(fs::exists(f.dir / "Param/Recall Study.prm"));
        EXPECT_FALSE(fs::exists(f.dir / "Backup/Recall Study.prm"));
        EXPECT_EQ(f.s.params.VersionTag, "");
    }
    {
        SaveFixture f;
        f.s.params.PrmFile = "../Escape.prm";
        EXPECT_FALSE(SaveParam(f.s, f.Trap({})));
        EXPECT_FALSE(fs::exists(f.dir / "Escape.prm"));
    }
}

}  // namespace
}  // namespace velk
