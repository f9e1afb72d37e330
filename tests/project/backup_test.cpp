/*
 * Tests backing up and restoring a project. Restore copies subject files from the primary Sdata
 * folder into the backup directory's Sdata, creating that folder as needed, and
 * RestoreSubjectFiles copies them back. The project-file helpers copy, write or rebuild the .prm
 * files that go with that data. BackupFixture builds one project under a temporary folder, and its
 * giveUp trap records each FileError and refuses to retry, so the size of failures counts the
 * steps that failed. CheckChosenFolder and IsFullPath are the path checks behind the chosen backup
 * folder, and later tests chain their result into Restore and WriteProjectBackupFile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/Folders.h"
#include "project/Backup.h"
#include "project/ProjectFile.h"
#include "project/WizardChecks.h"
#include "support/OtherUser.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::ReadBytes;
using test::TempFolder;
namespace fs = std::filesystem;

// A project "Recall Study" with a variable and ratings, its folders under one temporary folder:
// Param, Primary (with Sdata) and the backup directory Backup1.
struct BackupFixture {
    TempFolder root;
    AppState s;
    // Every FileError passed to giveUp, in order; tests compare its size with the number of steps
    // they expect to fail.
    std::vector<FileError> failures;
    // Returning false declines the retry; the test with a retrying trap shows that returning true
    // repeats the failed step.
    RetryTrap giveUp = [this](const FileError& e) {
        failures.push_back(e);
        return false;
    };

    // Abbreviation "RS" is what gives the subject files used below their "RS Sub#n.dat" names.
    // Backup1 is not created here, so tests can see Restore create it.
    BackupFixture() {
        ProjectParams& p = s.params;
        p.NumTests = 2;
        p.NumItems = 10;
        p.MinYes = 1;
        p.NumMinutes = 4;
        p.RateYes = 1;
        p.RateMax = 7;
        p.TestRated(1) = "Y";
        p.TestRated(2) = "N";
        p.NumVars = 1;
        s.vars.VarName(1) = "Delay";
        s.vars.NumLevels(1) = 2;
        s.vars.LevelName(1, 1) = "Short";
        s.vars.LevelName(1, 2) = "Long";
        p.Abbr = "RS";
        p.PrmFile = "Recall Study.prm";
        p.VersionTag = kVersionCurrent;
        p.PrimaryPath = root / "Primary";
        p.BackupPath = root / "Backup1";
        s.shell.ParamPath = root / "Param";
        fs::create_directories(root / "Param");
        fs::create_directories(root / "Primary/Sdata/Unfinished");
    }

    // Creates any missing parent folders first, so nested paths such as Primary/Sdata/... can be
    // written in one call, then returns whatever root.Write returns.
    std::string Write(const std::string& relative, const std::string& bytes) {
        fs::create_directories(fs::path(root / relative).parent_path());
        return root.Write(relative, bytes);
    }
};

// Sorting makes the comparisons independent of directory iteration order, which is unspecified.
// Folders are listed too, which is why "Unfinished" appears in some expectations.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only RS Sub#1 and RS Sub#2 are expected in the backup: notes.txt does not match the subject
// name, and the file in Unfinished is not copied.
TEST(Backup, RestoreCreatesTheBackupAndCopiesFinishedSubjectFiles) {
    BackupFixture f;
    f.s.params.BackupPath = f.root / "New/Deep/Backup";
    f.Write("Primary/Sdata/RS Sub#1.dat", "one");
    f.Write("Primary/Sdata/RS Sub#2.dat", "two");
    f.Write("Primary/Sdata/notes.txt", "not a subject");
    f.Write("Primary/Sdata/Unfinished/RS Sub#3.dat", "unfinished");

    ASSERT_TRUE(Restore(f.s, f.giveUp));
    EXPECT_EQ(f.s.shell.BackupMessage, kBackupCreated);
    const std::string backup = f.root / "New/Deep/Backup/Sdata";
    EXPECT_EQ(f.s.shell.WorkPath, backup);
    EXPECT_EQ(FilesIn(backup), (std::vector<std::string>{"RS Sub#1.dat", "RS Sub#2.dat"}));
    EXPECT_EQ(ReadBytes(backup + "/RS Sub#2.dat"), "two");

    // Again: the folder is there, older copies are replaced.
    f.Write("Primary/Sdata/RS Sub#2.dat", "two, corrected");
    // The second run finds the backup folder already there, so the message changes from
    // kBackupCreated to kBackupUpdated and the corrected file overwrites the old copy.
    ASSERT_TRUE(Restore(f.s, f.giveUp));
    EXPECT_EQ(f.s.shell.BackupMessage, kBackupUpdated);
    EXPECT_EQ(ReadBytes(backup + "/RS Sub#2.dat"), "two, corrected");
    EXPECT_TRUE(f.failures.empty());
}

TEST(Backup, RestoreWithoutPrimarySdataCreatesOnlyTheBackupFolder) {
    BackupFixture f;
    fs::remove_all(f.root / "Primary");
    // With no primary Sdata, Restore still succeeds and leaves an empty Backup1/Sdata.
    ASSERT_TRUE(Restore(f.s, f.giveUp));
    EXPECT_TRUE(FolderExists(f.root / "Backup1/Sdata"));
    EXPECT_TRUE(FilesIn(f.root / "Backup1/Sdata").empty());
}

TEST(Backup, BackupDirectoryThatIsNoFullPathIsPathNotFound) {
    // None of these is an absolute POSIX path, so each must fail with exactly one
    // kErrPathNotFound.
    for (const char* backup : {"(none)", "", "D:\\Backup", "relative/folder"}) {
        BackupFixture f;
        f.s.params.BackupPath = backup;
        EXPECT_FALSE(Restore(f.s, f.giveUp)) << backup;
        ASSERT_EQ(f.failures.size(), 1u) << backup;
        EXPECT_EQ(f.failures[0].Number(), kErrPathNotFound) << backup;
        // Relative to the process's working directory: this checks that no folder was made from
        // the invalid path.
        EXPECT_FALSE(fs::exists("(none)/Sdata"));
    }
}

TEST(Backup, FailingCopyIsRetriedOrEndsTheBackup) {
    BackupFixture f;
    f.Write("Primary/Sdata/RS Sub#1.dat", "one");
    f.Write("Primary/Sdata/RS Sub#2.dat", "two");
    // A folder in the way of the first copy.
    const std::string blocker = f.root / "Backup1/Sdata/RS Sub#1.dat";
    // A folder with the target's name makes the first copy fail.
    fs::create_directories(blocker);

    // Retry after the user cleared the way: the step is repeated and the backup completes.
    int calls = 0;
    ASSERT_TRUE(Restore(f.s, [&](const FileError&) {
        ++calls;
        fs::remove(blocker);
        return true;
    }));
    // One call means a single retry, made once the way was clear, was enough, and both files then
    // arrived intact.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadBytes(f.root / "Backup1/Sdata/RS Sub#1.dat"), "one");
    EXPECT_EQ(ReadBytes(f.root / "Backup1/Sdata/RS Sub#2.dat"), "two");

    // Cancel: the backup ends at once; later files are not copied.
    fs::remove_all(f.root / "Backup1");
    fs::create_directories(blocker);
    EXPECT_FALSE(Restore(f.s, f.giveUp));
    EXPECT_EQ(f.failures.size(), 1u);
    EXPECT_FALSE(FileExists(f.root / "Backup1/Sdata/RS Sub#2.dat"));
}

// Copies go in blocks: a subject file larger than a block arrives byte for byte; a stray file
// far larger than any subject file is refused by its size, named, before a byte is copied,
// both ways; what is no file (a pipe, a link to a device, a folder) is passed over at once.
TEST(Backup, CopiesGoInBlocksAndAStrayGiantIsRefusedAtOnce) {
    BackupFixture f;
    ::alarm(60);  // a copy that hangs or reads gigabytes ends the test instead of stalling it
    std::string big;
    // Lines are appended until the text reaches 5 << 19 = 2,621,440 bytes; each line is at least 9
    // bytes ("1,0,0,0\r\n").
    for (int i = 0; big.size() < (size_t(5) << 19); ++i) big += "1," + std::to_string(i % 97) + ",0,0\r\n";
    f.Write("Primary/Sdata/RS Sub#1.dat", big);
    // A FIFO with no writer would block a reader, and a link to /dev/zero never reaches end of
    // file; together with the folder, none of these may be copied or reported as a failure.
    ASSERT_EQ(::mkfifo((f.root / "Primary/Sdata/RS Sub#2.dat").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", f.root / "Primary/Sdata/RS Sub#3.dat");
    fs::create_directory(f.root / "Primary/Sdata/RS Sub#4.dat");
    ASSERT_TRUE(Restore(f.s, f.giveUp));
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(FilesIn(f.root / "Backup1/Sdata"), (std::vector<std::string>{"RS Sub#1.dat"}));
    EXPECT_EQ(ReadBytes(f.root / "Backup1/Sdata/RS Sub#1.dat"), big);

    // The same giant is checked both ways: in the primary folder through Restore and in the backup
    // folder through RestoreSubjectFiles.
    for (const char* from : {"Primary/Sdata", "Backup1/Sdata"}) {
        f.failures.clear();
        const std::string giant = f.root / (std::string(from) + "/RS Sub#9.dat");
        const int fd = ::open(giant.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate sets the size to 3 << 30 = 3,221,225,472 bytes without writing any data. That
        // is the number in the expected message, set against the limit 16,777,216 = 1 << 24 = 16
        // MiB.
        ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
        ::close(fd);
        const auto start = std::chrono::steady_clock::now();
        const bool backup = std::string(from) == "Primary/Sdata";
        EXPECT_FALSE(backup ? Restore(f.s, f.giveUp) : RestoreSubjectFiles(f.s, f.giveUp)) << from;
        // Finishing in under ten seconds shows the size was refused before any bytes were read.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << from;
        ASSERT_EQ(f.failures.size(), 1u) << from;
        EXPECT_EQ(f.failures[0].Description(),
                  "RS Sub#9.dat is too large: it is 3221225472 bytes, and a subject file may be at most 16777216 bytes "
                  "(16 MiB).");
        ::unlink(giant.c_str());
    }
    ::alarm(0);
}

TEST(Backup, ProjectFileIsCopiedIntoTheBackupDirectoryWhenItExists) {
    BackupFixture f;
    fs::create_directories(f.root / "Backup1");
    // With no project file in Param the call still succeeds and creates nothing in the backup
    // directory.
    ASSERT_TRUE(CopyProjectFileToBackup(f.s, f.giveUp));  // none in the Param folder: nothing
    EXPECT_FALSE(FileExists(f.root / "Backup1/Recall Study.prm"));
    f.Write("Param/Recall Study.prm", "project");
    ASSERT_TRUE(CopyProjectFileToBackup(f.s, f.giveUp));
    EXPECT_EQ(ReadBytes(f.root / "Backup1/Recall Study.prm"), "project");
}

TEST(Backup, BackupCopyRecordsTheFormerBackupDirectoryAndReadsBack) {
    BackupFixture f;
    const ProjectParams before = f.s.params;
    // The chooser accepted Backup2.
    f.s.params.OrigBackupPath = f.s.params.BackupPath;
    f.s.params.BackupPath = f.root / "Backup2";
    fs::create_directories(f.root / "Backup2");
    // The backup copy is named after the project with " Backup" before ".prm", goes into the new
    // backup directory, and its path is left in WorkPath.
    ASSERT_TRUE(WriteProjectBackupFile(f.s, f.giveUp));

    const std::string copy = f.root / "Backup2/Recall Study Backup.prm";
    EXPECT_EQ(f.s.shell.WorkPath, copy);
    const std::string text = ReadBytes(copy);
    // The first line runs up to the first CRLF; the test expects both the former backup directory
    // (Backup1) and the new one (Backup2) in it.
    const std::string line1 = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(line1, "2,10,0,0,0,1,4,\"" + (f.root / "Backup1") + "\",,1,7,,1,\"RS\",\"" + (f.root / "Primary") +
                         "\",\"" + (f.root / "Backup2") + "\",\"Recall Study.prm\",0,,\"VB Backup\"");
    // After the first line come the number of variables, each variable's name and level names,
    // then each test's rated flag; strings are quoted and every line ends in CRLF.
    EXPECT_EQ(text.substr(line1.size()), "\r\n2\r\n\"Delay\"\r\n\"Short\"\r\n\"Long\"\r\n\"Y\"\r\n\"N\"\r\n");

    ProjectParams p;
    VariableTable v;
    // Reading the copy back gives the backup version tag and keeps the former backup directory in
    // OrigBackupPath.
    ParamGuts(p, v, copy);
    EXPECT_EQ(p.VersionTag, kVersionBackup);
    EXPECT_EQ(p.OrigBackupPath, before.BackupPath);
    EXPECT_EQ(p.BackupPath, f.root / "Backup2");
    EXPECT_EQ(p.PrmFile, "Recall Study.prm");
    EXPECT_EQ(v.LevelName(1, 2), "Long");
}

TEST(Backup, ProjectNameThatWouldLeaveItsFolderIsRefused) {
    BackupFixture f;
    // "../" would put the file outside its folder, so each of the three calls below must fail,
    // adding one failure each (three in total).
    f.s.params.PrmFile = "../Escape.prm";
    fs::create_directories(f.root / "Backup1");
    EXPECT_FALSE(WriteProjectBackupFile(f.s, f.giveUp));
    EXPECT_FALSE(CopyProjectFileToBackup(f.s, f.giveUp));
    EXPECT_FALSE(RestoreProjectFile(f.s, f.giveUp));
    EXPECT_EQ(f.failures.size(), 3u);
    EXPECT_FALSE(fs::exists(f.root / "Escape Backup.prm"));
    EXPECT_FALSE(fs::exists(f.root / "Escape.prm"));
}

// Trailing separators, and trailing segments that are only a space, are dropped from the kept
// path. An existing folder is Exists, a missing one is CreateAsk, and anything not absolute is
// Invalid with the text kept unchanged.
TEST(Backup, ChosenFolderText) {
    TempFolder root;
    fs::create_directories(root / "There");
    struct Case {
        std::string box;
        ChosenFolder::Kind kind;
        std::string path;
    } cases[] = {
        {root / "There", ChosenFolder::Kind::Exists, root / "There"},
        {root / "There/", ChosenFolder::Kind::Exists, root / "There"},
        // A path that ends in separators is still a full path, kept without them.
        {root / "There//", ChosenFolder::Kind::Exists, root / "There"},
        {root / "There///", ChosenFolder::Kind::Exists, root / "There"},
        {root / "There/ ", ChosenFolder::Kind::Exists, root / "There"},
        {root / "New/Folder//", ChosenFolder::Kind::CreateAsk, root / "New/Folder"},
        {"/", ChosenFolder::Kind::Exists, "/"},
        {"//", ChosenFolder::Kind::Exists, "/"},
        {"/ ", ChosenFolder::Kind::Exists, "/"},
        {root / "New/Folder", ChosenFolder::Kind::CreateAsk, root / "New/Folder"},
        {root / "New/Folder/ /", ChosenFolder::Kind::CreateAsk, root / "New/Folder"},
        {"Backup", ChosenFolder::Kind::Invalid, "Backup"},
        {"D:\\Backup", ChosenFolder::Kind::Invalid, "D:\\Backup"},
        {"(none)", ChosenFolder::Kind::Invalid, "(none)"},
        {"", ChosenFolder::Kind::Invalid, ""},
    };
    for (const Case& c : cases) {
        ChosenFolder got = CheckChosenFolder(c.box);
        EXPECT_EQ(got.kind, c.kind) << c.box;
        EXPECT_EQ(got.path, c.path) << c.box;
    }
}

// Every check of a typed or stored folder uses one rule: absolute, trailing separators or not.
TEST(Backup, OneFullPathRule) {
    // A leading slash decides: a leading space, "~", "./" or a drive letter is not a full path.
    struct Case {
        const char* path;
        bool full;
    } cases[] = {
        {"/", true},          {"/data", true},      {"/data/", true}, {"/data//", true}, {"//data", true},
        {"/data/ bk /", true}, {"data", false},      {"data/", false}, {"./data", false}, {"~/data", false},
        {" /data", false},    {"C:\\Data", false}, {"(none)", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
}

// A backup folder typed with a closing separator gives a backup copy that Restore From Backup reads.
TEST(Backup, AFolderTypedWithATrailingSeparatorMakesABackupCopyThatReadsBack) {
    for (const char* typed : {"/", "//", "/ "}) {
        BackupFixture f;
        fs::create_directories(f.root / "Chosen");
        // The primary path is passed here, so the chosen folder is also checked against it.
        const ChosenFolder c = CheckChosenFolder((f.root / "Chosen") + typed, f.s.params.PrimaryPath);
        ASSERT_EQ(c.kind, ChosenFolder::Kind::Exists) << typed;
        f.s.params.OrigBackupPath = f.s.params.BackupPath;
        f.s.params.BackupPath = c.path;
        ASSERT_TRUE(Restore(f.s, f.giveUp));
        ASSERT_TRUE(WriteProjectBackupFile(f.s, f.giveUp));
        ProjectParams p;
        VariableTable v;
        ParamGuts(p, v, f.root / "Chosen/Recall Study Backup.prm");
        // The path stored in the backup copy has no trailing separator, whichever suffix was
        // typed.
        EXPECT_EQ(p.BackupPath, f.root / "Chosen") << typed;
        EXPECT_EQ(p.OrigBackupPath, f.root / "Backup1") << typed;
        EXPECT_TRUE(f.failures.empty());
    }
}

TEST(Backup, ChosenFolderThatIsThePrimaryUnderAnotherName) {
    // Every subject would be written twice into one file, and the backup would be none.
    TempFolder root;
    fs::create_directories(root / "Data");
    fs::create_directories(root / "There");
    // The symlink makes Alias a second name for Data, so the check must compare the folder itself
    // and not only its spelling.
    fs::create_directory_symlink(root / "Data", root / "Alias");
    const std::string primary = root / "Data";
    struct Case {
        std::string box;
        ChosenFolder::Kind kind;
    } cases[] = {
        {primary, ChosenFolder::Kind::Primary},
        {root / "./Data/", ChosenFolder::Kind::Primary},
        {"/" + primary, ChosenFolder::Kind::Primary},
        {root / "Alias", ChosenFolder::Kind::Primary},
        {root / "There", ChosenFolder::Kind::Exists},
        {root / "Data/Backup", ChosenFolder::Kind::CreateAsk},
        {"Data", ChosenFolder::Kind::Invalid},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckChosenFolder(c.box, primary).kind, c.kind) << c.box;
}

TEST(Backup, RestoreFromBackupCopyBringsBackDataAndTheProjectFile) {
    BackupFixture f;
    f.Write("Primary/Sdata/RS Sub#1.dat", "one");
    f.Write("Primary/Sdata/RS Sub#2.dat", "two");
    fs::create_directories(f.root / "Backup1");
    ASSERT_TRUE(SaveParam(f.s, f.giveUp));  // project file in Param, Primary and Backup1
    const std::string backup1File = ReadBytes(f.root / "Backup1/Recall Study.prm");

    // A new backup in Backup2 with its backup copy.
    f.s.params.OrigBackupPath = f.s.params.BackupPath;
    f.s.params.BackupPath = f.root / "Backup2";
    ASSERT_TRUE(Restore(f.s, f.giveUp));
    ASSERT_TRUE(WriteProjectBackupFile(f.s, f.giveUp));
    // This file has another abbreviation, so the expectation below shows it is not restored.
    f.Write("Backup2/Sdata/Other Sub#9.dat", "another project");

    // The primary data and the project file are lost.
    fs::remove_all(f.root / "Primary");
    fs::remove(f.root / "Param/Recall Study.prm");

    // A fresh state with Restoring set and parameters read only from the backup copy, standing in
    // for a session whose project file is gone.
    AppState r;
    r.shell.ParamPath = f.s.shell.ParamPath;
    r.shell.Restoring = true;
    ParamGuts(r.params, r.vars, f.root / "Backup2/Recall Study Backup.prm");
    // Primary/Sdata was deleted above, so this also shows the restore recreates it.
    ASSERT_TRUE(RestoreSubjectFiles(r, f.giveUp));
    EXPECT_EQ(FilesIn(f.root / "Primary/Sdata"), (std::vector<std::string>{"RS Sub#1.dat", "RS Sub#2.dat"}));
    EXPECT_EQ(ReadBytes(f.root / "Primary/Sdata/RS Sub#1.dat"), "one");

    // The rebuilt file is current-version, points back at Backup1 through the recorded
    // OrigBackupPath, and clears OrigBackupPath; the same bytes go to Param and Primary.
    ASSERT_TRUE(RebuildProjectFile(r, f.giveUp));
    EXPECT_EQ(r.shell.WorkFile, f.root / "Param/Recall Study.prm");
    ProjectParams p;
    VariableTable v;
    ParamGuts(p, v, r.shell.WorkFile);
    EXPECT_EQ(p.VersionTag, kVersionCurrent);
    EXPECT_EQ(p.BackupPath, f.root / "Backup1");
    EXPECT_EQ(p.OrigBackupPath, "");
    EXPECT_EQ(ReadBytes(f.root / "Primary/Recall Study.prm"), ReadBytes(r.shell.WorkFile));
    // The restore does not write into the backup directory.
    EXPECT_EQ(ReadBytes(f.root / "Backup1/Recall Study.prm"), backup1File);
    EXPECT_FALSE(FileExists(f.root / "Backup2/Recall Study.prm"));
    EXPECT_TRUE(f.failures.empty());
}

TEST(Backup, RestoreFromProjectFileCopiesItsBackupProjectFileIntoParam) {
    BackupFixture f;
    f.Write("Backup1/Recall Study.prm", "backup's project file");
    f.Write("Backup1/Sdata/RS Sub#4.dat", "four");
    ASSERT_TRUE(RestoreSubjectFiles(f.s, f.giveUp));
    // The backup's project file is copied into Param byte for byte; it is not rewritten.
    ASSERT_TRUE(RestoreProjectFile(f.s, f.giveUp));
    EXPECT_EQ(ReadBytes(f.root / "Primary/Sdata/RS Sub#4.dat"), "four");
    EXPECT_EQ(ReadBytes(f.root / "Param/Recall Study.prm"), "backup's project file");
}

TEST(Backup, OlderProjectsRestoreTheirOlderSubjectFileNames) {
    BackupFixture f;
    // The oldest version also accepts the older "RS17.dat" form alongside "RS Sub#18.dat"; XY1.dat
    // has another abbreviation and is skipped.
    f.s.params.VersionTag = kVersionOldest;
    f.Write("Backup1/Sdata/RS17.dat", "old name");
    f.Write("Backup1/Sdata/RS Sub#18.dat", "new name");
    f.Write("Backup1/Sdata/XY1.dat", "other");
    ASSERT_TRUE(RestoreSubjectFiles(f.s, f.giveUp));
    EXPECT_EQ(FilesIn(f.root / "Primary/Sdata"),
              (std::vector<std::string>{"RS Sub#18.dat", "RS17.dat", "Unfinished"}));

    BackupFixture g;
    g.Write("Backup1/Sdata/RS17.dat", "old name");
    g.Write("Backup1/Sdata/RS Sub#18.dat", "new name");
    // At the current version only the "Sub#" form is restored.
    ASSERT_TRUE(RestoreSubjectFiles(g.s, g.giveUp));
    EXPECT_EQ(FilesIn(g.root / "Primary/Sdata"), (std::vector<std::string>{"RS Sub#18.dat", "Unfinished"}));
}

TEST(Backup, RestoreNeedsFullPrimaryAndBackupPaths) {
    for (int which = 0; which < 2; ++which) {
        BackupFixture f;
        (which == 0 ? f.s.params.PrimaryPath : f.s.params.BackupPath) = "(none)";
        EXPECT_FALSE(RestoreSubjectFiles(f.s, f.giveUp));
        ASSERT_EQ(f.failures.size(), 1u);
        EXPECT_EQ(f.failures[0].Number(), kErrPathNotFound);
        EXPECT_FALSE(fs::exists("(none)/Sdata"));
    }
}

TEST(Backup, BackupInThePrimaryDirectoryCopiesNothingOntoItself) {
    BackupFixture f;
    // Source and destination are the same folder: both directions must succeed and leave the
    // file's contents as they were.
    f.s.params.BackupPath = f.s.params.PrimaryPath;
    f.Write("Primary/Sdata/RS Sub#1.dat", "one");
    ASSERT_TRUE(Restore(f.s, f.giveUp));
    ASSERT_TRUE(RestoreSubjectFiles(f.s, f.giveUp));
    EXPECT_EQ(ReadBytes(f.root / "Primary/Sdata/RS Sub#1.dat"), "one");
    EXPECT_TRUE(f.failures.empty());
}

// Root's window backing up and restoring a user's project works as the user: every folder and
// file it makes in the user's folders (a new backup directory, the copies, the backup copy of the
// project, the restored files) is the user's.
TEST(Backup, RootBackingUpAUsersProjectLeavesOnlyTheUsersFiles) {
    // Skipped unless the process can act as another user, which only root can.
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    BackupFixture f;
    f.s.params.BackupPath = f.root / "Backup1/New/Deep";
    f.Write("Primary/Sdata/RS Sub#1.dat", "one");
    f.Write("Primary/Sdata/RS Sub#2.dat", "two");
    f.Write("Param/Recall Study.prm", "project");
    fs::create_directories(f.root / "Backup1");
    // 0755 on the temporary root lets the other user reach the folders handed over below.
    ASSERT_EQ(::chmod(f.root.Path().c_str(), 0755), 0);
    const std::vector<std::string> users{f.root / "Param", f.root / "Primary", f.root / "Backup1"};
    for (const std::string& folder : users) ASSERT_TRUE(test::GiveTo(folder, test::kColleagueA, test::kLabGroup));

    ASSERT_TRUE(Restore(f.s, f.giveUp));
    ASSERT_TRUE(CopyProjectFileToBackup(f.s, f.giveUp));
    ASSERT_TRUE(WriteProjectBackupFile(f.s, f.giveUp));
    fs::remove(f.root / "Primary/Sdata/RS Sub#2.dat");
    fs::remove(f.root / "Param/Recall Study.prm");
    ASSERT_TRUE(RestoreSubjectFiles(f.s, f.giveUp));
    ASSERT_TRUE(RestoreProjectFile(f.s, f.giveUp));

    EXPECT_EQ(FilesIn(f.root / "Backup1/New/Deep"),
              (std::vector<std::string>{"Recall Study Backup.prm", "Recall Study.prm", "Sdata"}));
    EXPECT_EQ(ReadBytes(f.root / "Primary/Sdata/RS Sub#2.dat"), "two");
    EXPECT_EQ(ReadBytes(f.root / "Param/Recall Study.prm"), "project");
    for (const std::string& folder : users)
        EXPECT_EQ(test::NotOwnedBy(folder, test::kColleagueA), std::vector<std::string>{}) << folder;
    // gtest streams this message only when the expectation fails, so front() is evaluated only
    // when failures is not empty.
    EXPECT_TRUE(f.failures.empty()) << f.failures.front().Description();
}

}  // namespace
}  // namespace velk
