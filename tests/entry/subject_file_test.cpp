/*
 * Tests the subject data file end to end: the text that SubjectFileText builds, the names that
 * SubjectFileName and SubjectIdFromFileName derive, how OldData reads a file back into
 * SubjectData, what EraseSubData clears, and how SaveSubject places copies in the primary and
 * backup Sdata folders. Each test first builds a small project with TinyProject, which sizes the
 * subject arrays. WorkedSubject then fills those arrays. Save tests go through SaveFixture, which
 * makes the folders and records each FileError passed to the retry trap. The trap's answers decide
 * whether a failing step is retried or cancelled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/OwnFiles.h"
#include "entry/ProjectTables.h"
#include "entry/SubjectFile.h"
#include "support/Attributes.h"
#include "support/FailingDisk.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::ReadBytes;
using test::TempFolder;
namespace fs = std::filesystem;

// Two tests of three items, one variable of three levels, 4 minutes, ratings.
void TinyProject(AppState& s) {
    ProjectParams& p = s.params;
    // Resetting the whole struct first keeps values from an earlier use of the same AppState out
    // of the project.
    p = ProjectParams{};
    s.vars.Clear();
    p.NumTests = 2;
    p.NumItems = 3;
    p.MinYes = 1;
    p.NumMinutes = 4;
    p.RateYes = 1;
    p.RateMax = 5;
    p.NumVars = 1;
    // The prefix of every subject file name, as in "REC Sub#S1.dat" and "REC12.dat".
    p.Abbr = "REC";
    // Tests that write files replace this with a folder of their own.
    p.PrimaryPath = "/nowhere";
    p.BackupPath = "(none)";
    p.PrmFile = "Tiny.prm";
    // With this tag, files are named "<Abbr> Sub#<id>.dat". Because RateYes is 1, each record
    // carries four values.
    p.VersionTag = "VB Version";
    s.vars.VarName(1) = "Group";
    s.vars.NumLevels(1) = 3;
    // Sizes the subject arrays from the counts above, so it must come after them; writing a test
    // or position beyond NumTests or NumItems is only possible on arrays sized here.
    ReDimArrays(s);
}

// The worked example: level 2; test 1 item 3 (minute 1, rating 4) then item 1 (2, 5);
// test 2 item 1 (1, 2).
void WorkedSubject(AppState& s) {
    SubjectData& sd = s.subject;
    sd.SubjectId = "S1";
    sd.SubjectLevel(1) = 2;
    // The comma operator puts three assignments in one statement; positions count from 1 in recall
    // order.
    sd.RecallItem(1, 1) = 3, sd.RecallMinute(1, 1) = 1, sd.RecallRating(1, 1) = 4;
    sd.RecallItem(1, 2) = 1, sd.RecallMinute(1, 2) = 2, sd.RecallRating(1, 2) = 5;
    sd.RecallItem(2, 1) = 1, sd.RecallMinute(2, 1) = 1, sd.RecallRating(2, 1) = 2;
}

// The first line of every file these tests write or read: the subject id, a column legend and a
// CRLF ending.
const char* const kHeader =
    "\"Subject#\",\"S1\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n";

TEST(SubjectFile, WorkedExampleBytes) {
    AppState s;
    TinyProject(s);
    WorkedSubject(s);
    // After the header comes the level of "Group" and then NumItems records per test, each
    // "position,item,minute,rating". Test 1 has its two recalls at positions 1 and 2 and zeros at
    // position 3. Test 2 has one recall and zeros at positions 2 and 3, so every test fills all
    // three positions.
    EXPECT_EQ(SubjectFileText(s.params, s.vars, s.subject),
              std::string(kHeader) +
                  "\"Group\",2\r\n1,3,1,4\r\n2,1,2,5\r\n3,0,0,0\r\n1,1,1,2\r\n2,0,0,0\r\n3,0,0,0\r\n");
}

TEST(SubjectFile, OldestLayoutWritesAndReadsThreeValues) {
    AppState s;
    TinyProject(s);
    // With this tag and RateYes 0, the rating column is left out and each record holds three
    // values.
    s.params.VersionTag = "Old VELK";
    s.params.RateYes = 0;
    WorkedSubject(s);
    std::string text = SubjectFileText(s.params, s.vars, s.subject);
    EXPECT_EQ(text, std::string(kHeader) + "\"Group\",2\r\n1,3,1\r\n2,1,2\r\n3,0,0\r\n1,1,1\r\n2,0,0\r\n3,0,0\r\n");
    // This tag gives the name without " Sub#".
    EXPECT_EQ(SubjectFileName(s.params, "S1"), "RECS1.dat");

    TempFolder dir;
    std::string path = dir.Write("RECS1.dat", text);
    AppState r;
    TinyProject(r);
    r.params.VersionTag = "OLD velk";  // compared in upper case
    // A preset that must survive the read, since three-value records carry no rating.
    r.subject.RecallRating(1, 1) = 9;  // the three-value form leaves ratings alone
    OldData(r.params, r.vars, r.subject, path);
    EXPECT_EQ(r.subject.RecallItem(1, 2), 1);
    EXPECT_EQ(r.subject.RecallMinute(1, 2), 2);
    EXPECT_EQ(r.subject.RecallRating(1, 1), 9);
    // The count is 2 because two positions of test 1 hold a nonzero item.
    EXPECT_EQ(r.subject.RecallCount(1), 2);
}

TEST(SubjectFile, NamesAndIds) {
    struct Case {
        const char* tag;
        const char* name;     // SubjectFileName for id "12"
        const char* idFrom;   // file name given to SubjectIdFromFileName
        const char* id;
    };
    // Each row gives a tag, the name it gives id "12", and a name to take an id from. Folders are
    // stripped before the id is cut out, as the first row shows. With "VB Backup" the name still
    // has " Sub#", but the id keeps it. The lower-case tag gets the plain name, and "REC.dat"
    // yields an empty id.
    const Case cases[] = {
        {"VB Version", "REC Sub#12.dat", "/data/Sdata/REC Sub#12.dat", "12"},
        {"VB Backup", "REC Sub#12.dat", "REC Sub#12.dat", " Sub#12"},  // the id rule wants "VB Version" exactly
        {"Sc Version", "REC12.dat", "REC12.dat", "12"},
        {"Old VELK", "REC12.dat", "/x/RECabc.dat", "abc"},
        {"vb version", "REC12.dat", "REC.dat", ""},
    };
    ProjectParams p;
    p.Abbr = "REC";
    for (const Case& c : cases) {
        p.VersionTag = c.tag;
        EXPECT_EQ(SubjectFileName(p, "12"), c.name) << c.tag;
        EXPECT_EQ(SubjectIdFromFileName(p, c.idFrom), c.id) << c.tag;
    }
    p.VersionTag = "VB Version";
    try {
        // Under "VB Version" a name without the " Sub#" part is refused, with the same error
        // number that damaged files get.
        SubjectIdFromFileName(p, "/data/Sdata/REC.dat");
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrReadPastEnd);
    }
}

TEST(SubjectFile, OldDataReadsByOrderAndAddsToTheCounts) {
    AppState s;
    TinyProject(s);
    TempFolder dir;
    // Positions stored out of order are ignored; only positions with items count.
    std::string path = dir.Write("REC Sub#S1.dat", std::string(kHeader) +
                                                       "\"Group\",3\r\n"
                                                       "3,2,1,1\r\n1,0,0,0\r\n2,3,\"4\",5\r\n"
                                                       "9,1,1,0\n1,2,2,0\n1, 3 ,3,0\n");
    // Preset so that the test can show OldData adds its count (3 items in test 2) to what was
    // there.
    s.subject.RecallCount(2) = 1;
    // The id in the file header is not read into the subject.
    s.subject.SubjectId = "kept";
    OldData(s.params, s.vars, s.subject, path);
    const SubjectData& sd = s.subject;
    EXPECT_EQ(sd.SubjectId, "kept");
    EXPECT_EQ(sd.SubjectLevel(1), 3);
    EXPECT_EQ(sd.RecallItem(1, 1), 2);
    EXPECT_EQ(sd.RecallItem(1, 2), 0);
    EXPECT_EQ(sd.RecallItem(1, 3), 3);
    EXPECT_EQ(sd.RecallMinute(1, 3), 4);
    EXPECT_EQ(sd.RecallRating(1, 3), 5);
    EXPECT_EQ(sd.RecallItem(2, 3), 3);
    EXPECT_EQ(sd.RecallCount(1), 2);
    EXPECT_EQ(sd.RecallCount(2), 4);  // added to the 1 it held
}

TEST(SubjectFile, OldDataTakesLeadingNumbersHalfToEven) {
    AppState s;
    TinyProject(s);
    TempFolder dir;
    // The level 2.5 becomes 2, item 2.5 becomes 2 and minute 3.5 becomes 4, rounding half to even.
    // The rating "4abc" gives its leading 4. The empty fields of the next record read as 0, so
    // that slot has no item.
    std::string path = dir.Write("x.dat", std::string(kHeader) + "\"Group\",2.5\r\n1,2.5,3.5,4abc\r\n2,,,\r\n3,0,0,0\r\n" +
                                              "1,0,0,0\r\n2,0,0,0\r\n3,0,0,0\r\n");
    OldData(s.params, s.vars, s.subject, path);
    EXPECT_EQ(s.subject.SubjectLevel(1), 2);
    EXPECT_EQ(s.subject.RecallItem(1, 1), 2);
    EXPECT_EQ(s.subject.RecallMinute(1, 1), 4);
    EXPECT_EQ(s.subject.RecallRating(1, 1), 4);
    EXPECT_EQ(s.subject.RecallItem(1, 2), 0);
}

// Records of plain digits are read at once, every other spelling field by field: all of
// these are item 2 in minute 3 rated 4, and the records after them read on as usual.
TEST(SubjectFile, OldDataReadsEverySpellingOfARecordAlike) {
    // Every spelling must read as the same record. This covers the three line endings, leading
    // zeros, blanks around a field and trailing text or a fraction (4.4 gives 4, 3.5 gives 4). It
    // also covers quoted fields, a blank line before the record, and a first field that is large
    // or not a number.
    const char* const records[] = {
        "1,2,3,4\r\n", "1,2,3,4\n", "1,2,3,4\r", "01,002,3,0004\r\n", "1,2,3,4 \r\n", "1, 2,3,4\r\n",
        "1,2 ,3,4\r\n", "1,2,3,4x\r\n", "1,2,3,4.4\r\n", "1,2,3,3.5\r\n", "1,2,\"3\",4\r\n", "\"1\",2,3,4\r\n",
        "\r\n1,2,3,4\r\n", "999999,2,3,4\r\n", "p,2,3,4\r\n",
    };
    TempFolder dir;
    for (const char* record : records) {
        SCOPED_TRACE(record);
        AppState s;
        TinyProject(s);
        // The last record has no line ending and must still be read.
        std::string path = dir.Write("x.dat", std::string(kHeader) + "\"Group\",1\r\n" + record +
                                                  "2,1,4,5\r\n3,0,0,0\r\n1,3,1,1\r\n2,0,0,0\r\n3,0,0,0");
        OldData(s.params, s.vars, s.subject, path);
        const SubjectData& sd = s.subject;
        EXPECT_EQ(sd.RecallItem(1, 1), 2);
        EXPECT_EQ(sd.RecallMinute(1, 1), 3);
        EXPECT_EQ(sd.RecallRating(1, 1), 4);
        EXPECT_EQ(sd.RecallItem(1, 2), 1);
        EXPECT_EQ(sd.RecallRating(1, 2), 5);
        EXPECT_EQ(sd.RecallItem(2, 1), 3);
        EXPECT_EQ(sd.RecallCount(1), 2);
        EXPECT_EQ(sd.RecallCount(2), 1);
    }
}

TEST(SubjectFile, OldDataRefusesDamagedFilesAndLeavesTheSubjectAlone) {
    struct Case {
        const char* name;
        std::string level;
        std::string firstRecord;
        std::string rest;
        std::string why;
    };
    // Fills positions 2 and 3 of test 1 and all of test 2, so only the first record or the level
    // is damaged.
    const std::string rest = "2,0,0,0\r\n3,0,0,0\r\n1,0,0,0\r\n2,0,0,0\r\n3,0,0,0\r\n";
    const std::string L3 = "bad.dat, line 3: ";
    const Case cases[] = {
        {"item above the list", "1", "1,4,1,1", rest, L3 + "item 4 is outside 1..3"},
        {"negative item", "1", "1,-1,1,1", rest, L3 + "item -1 is outside 1..3"},
        {"minute above the test", "1", "1,1,5,1", rest, L3 + "minute 5 is outside 1..4"},
        {"negative minute", "1", "1,1,-1,1", rest, L3 + "minute -1 is outside 1..4"},
        {"negative rating", "1", "1,1,1,-2", rest, L3 + "rating -2 is outside 1..5"},
        {"rating above the scale", "1", "1,1,1,6", rest, L3 + "rating 6 is outside 1..5"},
        {"rating beyond 16 bits", "1", "1,1,1,40000", rest, L3 + "rating 40000 is outside 1..5"},
        {"rating on a later line", "1", "1,1,1,1", "2,0,0,0\r\n3,0,0,0\r\n1,0,0,0\r\n2,0,0,100\r\n3,0,0,0\r\n",
         "bad.dat, line 7: rating 100 is outside 1..5"},
        {"level above the variable", "4", "1,1,1,1", rest, "bad.dat, line 2: level 4 is outside 1..3"},
        {"negative level", "-1", "1,1,1,1", rest, "bad.dat, line 2: level -1 is outside 1..3"},
        {"word as an item", "1", "1,two,1,1", rest, L3 + "item \"two\" is not a number"},
        {"word as a level", "high", "1,1,1,1", rest, "bad.dat, line 2: level \"high\" is not a number"},
        // Text after a closing quote is never dropped.
        {"text after a quoted level", "\"1\"2", "1,1,1,1", rest,
         "bad.dat, line 2: the field \"1\" has text after its closing quote: \"2\""},
        {"text after a quoted item", "1", "1,\"2\"x ,1,1", rest,
         L3 + "the field \"2\" has text after its closing quote: \"x\""},
        {"a quote not closed on its line", "1", "1,\"2,1,1", rest, L3 + "the quote that opens \"\"2,1,1\" is not closed on its line"},
        {"one record short", "1", "1,1,1,1", "2,0,0,0\r\n3,0,0,0\r\n1,0,0,0\r\n2,0,0,0\r\n",
         "bad.dat: the file ends before test 2, position 3"},
        {"last value missing", "1", "1,1,1,1", "2,0,0,0\r\n3,0,0,0\r\n1,0,0,0\r\n2,0,0,0\r\n3,0,0",
         "bad.dat: the file ends before test 2, position 3"},
        {"nothing after the header", "", "", "", "bad.dat: the file ends before the level of \"Group\""},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        TinyProject(s);
        std::string body = std::string(kHeader);
        // An empty level means only the header is written, so the file ends where the level should
        // be.
        if (!c.level.empty()) body += "\"Group\"," + c.level + "\r\n" + c.firstRecord + "\r\n" + c.rest;
        std::string path = dir.Write("bad.dat", body);
        // Presets that every refusal must leave as they were, so a damaged file changes nothing in
        // the subject.
        s.subject.SubjectLevel(1) = 1;
        s.subject.RecallItem(1, 1) = 2;
        try {
            OldData(s.params, s.vars, s.subject, path);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(e.Description(), c.why);
        }
        EXPECT_EQ(s.subject.SubjectLevel(1), 1);
        EXPECT_EQ(s.subject.RecallItem(1, 1), 2);
        EXPECT_EQ(s.subject.RecallCount(1), 0);
    }
    AppState s;
    TinyProject(s);
    // "Path not found" only when a folder is missing; a missing file in its folder, or a file
    // where a folder should be, says so with the path.
    struct Missing { std::string path; int number; std::string says; };
    // A file absent from a folder that exists.
    const std::string plain = dir / "missing.dat";
    // A plain file, so "plain/missing.dat" asks for a folder where a file stands.
    std::ofstream(dir / "plain", std::ios::binary) << "x";
    for (const Missing& m : {Missing{plain, 0, plain + " is missing"},
                             Missing{dir / "gone/missing.dat", kErrPathNotFound, ""},
                             Missing{dir / "plain/missing.dat", 0, "plain is a file where a folder is needed"}}) {
        try {
            OldData(s.params, s.vars, s.subject, m.path);
            ADD_FAILURE() << m.path;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), m.number) << m.path;
            EXPECT_NE(e.Description().find(m.says), std::string::npos) << e.Description();
            // Every description must name the path it failed on.
            EXPECT_NE(e.Description().find(m.path), std::string::npos) << e.Description();
        }
    }
}

TEST(SubjectFile, EraseClearsTheProtocolOnly) {
    AppState s;
    TinyProject(s);
    WorkedSubject(s);
    s.subject.RecallCount(1) = 2;
    // Zeroes every item, minute and rating slot, but keeps the id, the level and the counts.
    EraseSubData(s.params, s.subject);
    for (int t = 1; t <= 2; ++t)
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(s.subject.RecallItem(t, i) | s.subject.RecallMinute(t, i) | s.subject.RecallRating(t, i), 0);
    EXPECT_EQ(s.subject.SubjectId, "S1");
    EXPECT_EQ(s.subject.SubjectLevel(1), 2);
    EXPECT_EQ(s.subject.RecallCount(1), 2);
}

// ---- Saving and unfinished subjects ----

struct SaveFixture {
    // Owns the folders the fixture creates.
    TempFolder dir;
    AppState s;
    // The description of each FileError handed to the trap, in call order.
    std::vector<std::string> trapped;

    // Without a backup, BackupPath keeps TinyProject's "(none)". The Sdata folders are made up
    // front, because a save into a missing Sdata goes to the trap.
    explicit SaveFixture(bool withBackup) {
        TinyProject(s);
        s.params.PrimaryPath = dir / "Primary";
        fs::create_directories(dir / "Primary/Sdata");
        if (withBackup) {
            s.params.BackupPath = dir / "Backup";
            fs::create_directories(dir / "Backup/Sdata");
        }
        WorkedSubject(s);
    }
    // Answers are used front first: true asks SaveSubject to retry the failing step, false cancels
    // it. Once the list is empty every call answers false. The lambda is mutable so that its own
    // copy of the list shrinks call by call.
    RetryTrap Trap(std::vector<bool> answers = {}) {
        return [this, answers](const FileError& e) mutable {
            trapped.push_back(e.Description());
            if (answers.empty()) return false;
            bool again = answers.front();
            answers.erase(answers.begin());
            return again;
        };
    }
    // A nonempty note saves the subject as unfinished, under Sdata/Unfinished. An empty note saves
    // it as completed, directly in Sdata.
    SaveSubjectResult Save(const std::string& id, const std::string& note, RetryTrap trap) {
        s.subject.SubjectId = id;
        return SaveSubject(s.params, s.vars, s.subject, note, trap);
    }
    // The path is relative to the fixture's folder.
    bool Has(const std::string& rel) const { return fs::exists(dir / rel); }
};

TEST(SaveSubject, CompletedSubjectGoesToBothSdataFolders) {
    SaveFixture f(true);
    SaveSubjectResult r = f.Save("S1", "", f.Trap());
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.disableUnfinishedMenu);
    std::string want = SubjectFileText(f.s.params, f.s.vars, f.s.subject);
    // Both copies hold exactly the text SubjectFileText builds.
    EXPECT_EQ(ReadBytes(f.dir / "Primary/Sdata/REC Sub#S1.dat"), want);
    EXPECT_EQ(ReadBytes(f.dir / "Backup/Sdata/REC Sub#S1.dat"), want);
    // A completed save makes no Unfinished folder.
    EXPECT_FALSE(f.Has("Primary/Sdata/Unfinished"));
    EXPECT_TRUE(f.trapped.empty());
}

TEST(SaveSubject, UnfinishedFoldersComeAndGo) {
    SaveFixture f(true);
    ASSERT_TRUE(f.Save("S1", "note", f.Trap()).saved);
    ASSERT_TRUE(f.Save("S2", "note", f.Trap()).saved);
    EXPECT_TRUE(f.Has("Primary/Sdata/Unfinished/REC Sub#S1.dat"));
    EXPECT_TRUE(f.Has("Backup/Sdata/Unfinished/REC Sub#S2.dat"));
    EXPECT_FALSE(f.Has("Primary/Sdata/REC Sub#S1.dat"));

    // Completing one of two keeps the folders and the menu entry.
    SaveSubjectResult r = f.Save("S1", "", f.Trap());
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.disableUnfinishedMenu);
    EXPECT_FALSE(f.Has("Primary/Sdata/Unfinished/REC Sub#S1.dat"));
    EXPECT_FALSE(f.Has("Backup/Sdata/Unfinished/REC Sub#S1.dat"));
    EXPECT_TRUE(f.Has("Primary/Sdata/Unfinished/REC Sub#S2.dat"));
    EXPECT_TRUE(f.Has("Primary/Sdata/REC Sub#S1.dat"));

    // Completing the last one removes both folders and disables the entry.
    r = f.Save("S2", "", f.Trap());
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.disableUnfinishedMenu);
    EXPECT_FALSE(f.Has("Primary/Sdata/Unfinished"));
    EXPECT_FALSE(f.Has("Backup/Sdata/Unfinished"));
    EXPECT_TRUE(f.Has("Backup/Sdata/REC Sub#S2.dat"));
    EXPECT_TRUE(f.trapped.empty());
}

TEST(SaveSubject, OnlyTheExactNameIsRemoved) {
    SaveFixture f(false);
    // Makes the primary Unfinished folder with S1's copy in it.
    ASSERT_TRUE(f.Save("S1", "note", f.Trap()).saved);
    // A longer prefix of another project matches the listing but is not this subject.
    std::ofstream(f.dir / "Primary/Sdata/Unfinished/RECX Sub#S1.dat") << "x";
    SaveSubjectResult r = f.Save("S1", "", f.Trap());
    EXPECT_TRUE(r.saved);
    // The RECX file keeps the folder, so the entry stays enabled.
    EXPECT_FALSE(r.disableUnfinishedMenu);
    EXPECT_TRUE(f.Has("Primary/Sdata/Unfinished/RECX Sub#S1.dat"));
    EXPECT_FALSE(f.Has("Primary/Sdata/Unfinished/REC Sub#S1.dat"));
}

TEST(SaveSubject, MissingBackupCopyOfAnUnfinishedSubject) {
    SaveFixture f(true);
    ASSERT_TRUE(f.Save("S1", "note", f.Trap()).saved);
    fs::remove(f.dir / "Backup/Sdata/Unfinished/REC Sub#S1.dat");
    // Retry fails again, Cancel lets the save go on; the caller then stops.
    SaveSubjectResult r = f.Save("S1", "", f.Trap({true, false}));
    EXPECT_EQ(f.trapped.size(), 2u);
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.disableUnfinishedMenu);
    EXPECT_TRUE(f.Has("Primary/Sdata/REC Sub#S1.dat"));
    EXPECT_TRUE(f.Has("Backup/Sdata/REC Sub#S1.dat"));
}

TEST(SaveSubject, ACompletedSaveThatFailsKeepsTheUnfinishedCopies) {
    // Where the completed copy cannot be written: the earlier files stay as they were.
    enum class Failure { FileSizeLimit, ReadOnlyPrimary, ReadOnlyBackup, FullDisk };
    // Cases that cannot be set up here are skipped one by one and reported together at the end.
    std::vector<std::string> notRun;  // cases this machine cannot stage, and why
    for (Failure how : {Failure::FileSizeLimit, Failure::ReadOnlyPrimary, Failure::ReadOnlyBackup, Failure::FullDisk}) {
        SCOPED_TRACE(static_cast<int>(how));
        SaveFixture f(true);
        std::unique_ptr<test::SmallDisk> disk;
        if (how == Failure::FullDisk) {
            disk = std::make_unique<test::SmallDisk>(64 * 1024);
            if (!disk->Ready()) {
                notRun.push_back("a full disk: " + disk->Why());
                // Skips this case only; the other failures still run.
                continue;
            }
            // The primary copies go on the small disk, which is filled only just before the
            // completed save.
            f.s.params.PrimaryPath = disk->Path();
            fs::create_directories(*disk / "Sdata");
        }
        ASSERT_TRUE(f.Save("S1", "note", f.Trap()).saved);
        const std::string unfinished = ReadBytes(f.s.params.PrimaryPath + "/Sdata/Unfinished/REC Sub#S1.dat");
        const std::string backupUnfinished = ReadBytes(f.dir / "Backup/Sdata/Unfinished/REC Sub#S1.dat");
        // Changes the subject, so any file written by the next save would differ from the saved
        // bytes.
        f.s.subject.RecallItem(2, 2) = 3;  // more typed since

        SaveSubjectResult r;
        {
            // These guards live in this block and are released before the files are read back
            // below.
            std::unique_ptr<test::FileSizeLimit> limit;
            std::unique_ptr<test::ReadOnlyFolder> lock;
            if (how == Failure::FileSizeLimit) limit = std::make_unique<test::FileSizeLimit>(20);
            if (how == Failure::ReadOnlyPrimary) lock = std::make_unique<test::ReadOnlyFolder>(f.dir / "Primary/Sdata");
            if (how == Failure::ReadOnlyBackup) lock = std::make_unique<test::ReadOnlyFolder>(f.dir / "Backup/Sdata");
            if (lock && !lock->Ready()) {
                notRun.push_back((how == Failure::ReadOnlyPrimary ? "a read-only primary folder: "
                                                                  : "a read-only backup folder: ") +
                                 lock->Why());
                continue;
            }
            if (how == Failure::FullDisk) disk->Fill();
            r = f.Save("S1", "", f.Trap());
        }
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.cancelled);
        ASSERT_EQ(f.trapped.size(), 1u);
        // The one trap message names the file that could not be written.
        EXPECT_NE(f.trapped[0].find("REC Sub#S1.dat"), std::string::npos) << f.trapped[0];
        EXPECT_EQ(ReadBytes(f.s.params.PrimaryPath + "/Sdata/Unfinished/REC Sub#S1.dat"), unfinished);
        EXPECT_EQ(ReadBytes(f.dir / "Backup/Sdata/Unfinished/REC Sub#S1.dat"), backupUnfinished);
        EXPECT_FALSE(f.Has("Backup/Sdata/REC Sub#S1.dat"));
        // A failed write must not leave a temporary file in either Sdata folder.
        for (const std::string& folder : {f.s.params.PrimaryPath + "/Sdata", f.dir / "Backup/Sdata"})
            for (const std::string& name : test::FolderNames(folder))
                EXPECT_FALSE(IsTemporaryName(name)) << folder << "/" << name;
    }
    if (!notRun.empty()) {
        std::string why = "not run here: " + notRun[0];
        for (size_t i = 1; i < notRun.size(); ++i) why += "; " + notRun[i];
        // Reports every case that could not be set up, after the others have run.
        GTEST_SKIP() << why;
    }
}

// Saved again, the primary copy keeps its ACL and attributes; a backup copy that the user
// made read-only is refused by name and keeps the earlier protocol.
TEST(SaveSubject, ACopySavedAgainKeepsWhatItHasAndAReadOnlyCopyIsRefused) {
    SaveFixture f(true);
    ASSERT_TRUE(f.Save("S1", "", f.Trap()).saved);
    const std::string primary = f.dir / "Primary/Sdata/REC Sub#S1.dat", backup = f.dir / "Backup/Sdata/REC Sub#S1.dat";
    const std::string earlier = ReadBytes(backup);
    std::string why;
    const bool attributes = test::GiveAclAndAttribute(primary, why);
    const auto kept = test::AttributesOf(primary);
    ::chmod(backup.c_str(), 0444);
    f.s.subject.RecallItem(2, 2) = 3;  // more typed since
    const SaveSubjectResult r = f.Save("S1", "", f.Trap());
    EXPECT_FALSE(r.saved);
    // Exactly one trap call, naming the backup path and the read-only error.
    EXPECT_EQ(f.trapped, std::vector<std::string>{"Cannot write " + backup + ": " + std::strerror(EACCES)});
    // The primary copy is written before the backup, so it already holds the new text.
    EXPECT_EQ(ReadBytes(primary), SubjectFileText(f.s.params, f.s.vars, f.s.subject));
    EXPECT_EQ(ReadBytes(backup), earlier);
    if (attributes)
        EXPECT_EQ(test::AttributesOf(primary), kept);
    else
        test::SkipRow("the attributes of a subject file", why);
}

TEST(SaveSubject, FailuresGoToTheTrap) {
    {
        // A missing Sdata: cancelled, nothing written, the subject stays for the caller.
        SaveFixture f(true);
        fs::remove_all(f.dir / "Backup/Sdata");
        SaveSubjectResult r = f.Save("S1", "", f.Trap());
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.cancelled);
        ASSERT_EQ(f.trapped.size(), 1u);
        // The primary copy was written before the backup's missing Sdata failed, and it stays.
        EXPECT_TRUE(f.Has("Primary/Sdata/REC Sub#S1.dat"));  // the primary copy came first
    }
    {
        // Retry after the folder is back repeats only the failing step.
        SaveFixture f(false);
        fs::remove_all(f.dir / "Primary/Sdata");
        // Recreates the missing folder and answers retry, so the second attempt of the same step
        // succeeds.
        RetryTrap trap = [&](const FileError& e) {
            f.trapped.push_back(e.Description());
            fs::create_directories(f.dir / "Primary/Sdata");
            return true;
        };
        EXPECT_TRUE(f.Save("S1", "note", trap).saved);
        // A single trap call shows that the retry repeated only the failing step.
        EXPECT_EQ(f.trapped.size(), 1u);
        EXPECT_TRUE(f.Has("Primary/Sdata/Unfinished/REC Sub#S1.dat"));
    }
    // Every id is held to the id rules before a file is written, however it reached the subject
    // (a recovered autosave, an older file's name), not only when it is typed.
    for (const std::string id : {"../S1", "a/b", "..", "", "say \"x\"", "1,2", "123456789012345678901", "S\t1"}) {
        SCOPED_TRACE(id);
        SaveFixture f(false);
        SaveSubjectResult r = f.Save(id, "", f.Trap());
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(f.trapped.size(), 1u);
        // Nothing may be written to Sdata before the id is refused.
        EXPECT_TRUE(fs::is_empty(f.dir / "Primary/Sdata"));
        // These checks find no file that an id such as "../S1" could have placed outside Sdata.
        EXPECT_FALSE(f.Has("S1.dat"));
        EXPECT_FALSE(f.Has("Primary/REC Sub#S1.dat"));
    }
}

}  // namespace
}  // namespace velk
