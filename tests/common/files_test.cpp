#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileSet.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/QuotedRecords.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"
#include "common/SetLock.h"
#include "support/Attributes.h"
#include "support/FailingDisk.h"
#include "support/OtherUser.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A set's lock and its record of what it placed: hidden files of the program's own that stay.
bool IsSetBookkeeping(const std::string& name) {
    return name[0] == '.' && (name.ends_with(".lock") || name.ends_with(".placed"));
}

int Components(const std::string& path) {
    int n = 0;
    for (const auto& part : fs::path(path))
        if (!part.empty()) ++n;
    return n;
}

TEST(MakeDirectories, CreatesOnlyWhatIsMissing) {
    TempFolder dir;
    fs::create_directories(dir / "A");
    MakeDirectories(dir / "A/B/C");
    EXPECT_TRUE(FolderExists(dir / "A/B/C"));
    // Everything exists: nothing to do, no failure.
    EXPECT_NO_THROW(MakeDirectories(dir / "A/B/C"));
    EXPECT_NO_THROW(MakeDirectories(dir.Path()));
}

TEST(MakeDirectories, FifteenComponentsAtMost) {
    TempFolder dir;
    std::string path = dir.Path();
    while (Components(path) < 15) path += "/d";
    MakeDirectories(path);  // the root and 14 folders
    EXPECT_TRUE(FolderExists(path));

    std::string deeper = path + "/e";
    try {
        MakeDirectories(deeper);
        ADD_FAILURE() << "accepted 16 components";
    } catch (const FileError&) {
    }
    EXPECT_FALSE(fs::exists(deeper));
}

TEST(MakeDirectories, AFolderThatCannotBeCreatedIsAFailure) {
    TempFolder dir;
    std::string file = dir.Write("plain", "x");
    EXPECT_THROW(MakeDirectories(file + "/sub"), FileError);
}

// "Path not found" (76) is kept for a folder of the path that is missing; anything else that
// stops a file or folder operation is described with the path.
TEST(PathFailures, OnlyAMissingFolderIsPathNotFound) {
    TempFolder dir;
    const std::string file = dir.Write("plain", "x");
    const std::string inTheWay = file + " is a file where a folder is needed.";
    struct Case {
        const char* name;
        std::function<void()> step;
        int number;
        std::string description;  // "" for 76
    };
    const std::vector<Case> cases = {
        {"read: a missing file", [&] { ReadWholeFile(dir / "missing"); }, 0, "The file " + (dir / "missing") + " is missing."},
        {"read: a missing folder", [&] { ReadWholeFile(dir / "gone/x"); }, kErrPathNotFound, ""},
        {"read: a file in the way", [&] { ReadWholeFile(file + "/x"); }, 0, "The file " + file + "/x: " + inTheWay},
        {"write: a missing folder", [&] { WriteWholeFile(dir / "gone/x", "y"); }, kErrPathNotFound, ""},
        {"write: a file in the way", [&] { WriteWholeFile(file + "/a/x", "y"); }, 0, "Cannot write " + file + "/a/x: " + inTheWay},
        {"delete: a missing file", [&] { DeleteFile(dir / "missing"); }, 0, "The file " + (dir / "missing") + " is missing."},
        {"delete: a missing folder", [&] { DeleteFile(dir / "gone/x"); }, kErrPathNotFound, ""},
        {"folder: a missing parent", [&] { MakeFolder(dir / "gone/x"); }, kErrPathNotFound, ""},
        {"folder: a file in its place", [&] { MakeFolder(file); }, 0, "Cannot create the folder " + file + ": " + inTheWay},
        {"folders: a file in the way", [&] { MakeDirectories(file + "/a/b"); }, 0,
         "Cannot create the folder " + file + "/a/b: " + inTheWay},
        {"folders: a file in the last place", [&] { MakeDirectories(file); }, 0,
         "Cannot create the folder " + file + ": " + inTheWay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.step();
            ADD_FAILURE() << "no failure";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), c.number) << e.Description();
            if (c.number == 0) EXPECT_EQ(e.Description(), c.description);
        }
    }
}

// A path in a message is shown whole, with its control characters, its bytes that are not
// UTF-8 and its invisible or direction marks escaped, so that it can neither break the message
// nor turn the text after it around; an ordinary path stands as it is (the cases above).
TEST(PathFailures, PathsInMessagesAreEscapedAndWhole) {
    TempFolder dir;
    struct Folder {
        std::string name, shown;
    };
    const std::vector<Folder> folders = {
        {"c\tl\x01", "c\\tl\\x01"},
        {"line\r\nend", "line\\r\\nend"},
        {"rtl\u202Eabc", "rtl\\u202Eabc"},
        {"zw\u200Bsp\u2066", "zw\\u200Bsp\\u2066"},
        {"lat\xE9", "lat\u00E9"},  // not UTF-8: as the screens show it, Windows-1252
        {std::string(200, 'x'), std::string(200, 'x')},  // never cut
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.shown);
        const std::string raw = dir / f.name, shown = dir.Path() + "/" + f.shown;
        fs::create_directory(raw);
        const std::string file = raw + "/plain";
        std::ofstream(file) << "x";
        struct Case {
            std::function<void()> step;
            int number;
            std::string description;
        };
        const std::vector<Case> cases = {
            {[&] { ReadWholeFile(raw + "/missing"); }, 0, "The file " + shown + "/missing is missing."},
            {[&] { ReadWholeFile(raw + "/gone/x"); }, kErrPathNotFound, "Path not found: " + shown + "/gone/x"},
            {[&] { throw OpenFailure("The subject file", raw + "/s.dat", EACCES); }, 0,
             "The subject file " + shown + "/s.dat cannot be opened: " + std::strerror(EACCES)},
            {[&] { WriteWholeFile(file + "/x", "y"); }, 0,
             "Cannot write " + shown + "/plain/x: " + shown + "/plain is a file where a folder is needed."},
            {[&] { MakeDirectories(file + "/a"); }, 0,
             "Cannot create the folder " + shown + "/plain/a: " + shown + "/plain is a file where a folder is needed."},
            {[&] { DeleteFile(raw + "/missing"); }, 0, "The file " + shown + "/missing is missing."},
        };
        for (const Case& c : cases) {
            try {
                c.step();
                ADD_FAILURE() << "no failure";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Number(), c.number);
                EXPECT_EQ(e.Description(), c.description);
            }
        }
    }
}

TEST(PathFailures, AFolderThatCannotBeWrittenIsDescribed) {
    TempFolder dir;
    std::string why;
    int number = -1;
    {
        test::ReadOnlyFolder lock(dir.Path());
        if (!lock.Ready()) GTEST_SKIP() << lock.Why();
        try {
            MakeDirectories(dir / "a/b");
        } catch (const FileError& e) {
            number = e.Number();
            why = e.Description();
        }
    }
    EXPECT_EQ(number, 0);
    EXPECT_EQ(why.rfind("Cannot create the folder " + (dir / "a") + ": ", 0), 0u) << why;
}

TEST(CopyFolderOnce, CopiesATreeOnceAndNeverOverAnExistingFolder) {
    TempFolder dir;
    fs::create_directories(dir / "from/Sdata");
    dir.Write("from/Sdata/a.dat", "one");
    fs::permissions(dir / "from/Sdata/a.dat", fs::perms::owner_read);  // installed files may be read-only
    // A copy broken off earlier is replaced, not taken for the whole one.
    fs::create_directories(dir / ".to.part~");
    dir.Write(".to.part~/stale", "x");

    CopyFolderOnce(dir / "from", dir / "to");
    EXPECT_EQ(test::ReadBytes(dir / "to/Sdata/a.dat"), "one");
    EXPECT_FALSE(fs::exists(dir / "to/stale"));
    EXPECT_FALSE(fs::exists(dir / ".to.part~"));
    EXPECT_NE(fs::status(dir / "to/Sdata/a.dat").permissions() & fs::perms::owner_write, fs::perms::none);

    // The user's copy is theirs: a second call leaves it as it is.
    dir.Write("to/Sdata/a.dat", "changed");
    CopyFolderOnce(dir / "from", dir / "to");
    EXPECT_EQ(test::ReadBytes(dir / "to/Sdata/a.dat"), "changed");

    EXPECT_THROW(CopyFolderOnce(dir / "missing", dir / "other"), FileError);
    EXPECT_THROW(CopyFolderOnce(dir / "from", dir / "no/such/place"), FileError);
    EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST(ReadWholeFile, EveryByteOrAFailure) {
    TempFolder dir;
    std::string bytes("a,\r\n\0b\xff", 7);
    bytes += std::string(200000, 'x');  // past any buffer the reading may use
    EXPECT_EQ(ReadWholeFile(dir.Write("bytes", bytes)), bytes);
    EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), "");

    auto errorNumber = [](const std::string& path) {
        try {
            ReadWholeFile(path);
        } catch (const FileError& e) {
            return e.Number();
        }
        return -1;
    };
    EXPECT_EQ(errorNumber(dir / "missing"), 0);  // its folder is there: described, not "path not found"
    EXPECT_EQ(errorNumber(dir / "gone/missing"), kErrPathNotFound);
    EXPECT_NE(errorNumber(dir.Path()), -1);  // a folder is not read as an empty file
}

TEST(QuotedRecordReader, ALineEndAfterACommaEndsAnEmptyField) {
    QuotedRecordReader r("1,\r\n\"a\",  \n3,,\"\"\n\n4,", "f");
    EXPECT_EQ(r.ReadText(), "1");
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadText(), "a");
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadInt16(), 3);
    EXPECT_EQ(r.ReadInt16(), 0);
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadInt16(), 4);  // the empty line between is skipped
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_THROW(r.ReadText(), FileError);
}


// The text of the failure a call throws; "" when it throws none.
template <typename F>
std::string FailureOf(F&& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.Description();
    }
    return "";
}

const std::string kOld = "\"old\",1\r\n";
const std::string kNew(5000, 'n');

TEST(WriteWholeFile, ReplacesTheFileWholeAndLeavesNothingBeside) {
    TempFolder dir;
    const std::string target = dir.Write("P Sub#1.dat", kOld);
    WriteWholeFile(target, kNew);
    EXPECT_EQ(test::ReadBytes(target), kNew);
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"P Sub#1.dat"});
}

TEST(WriteWholeFile, AWriteThatFailsPartWayLeavesTheOldFile) {
    TempFolder dir;
    const std::string target = dir.Write("P Master.txt", kOld);
    std::string why;
    {
        test::FileSizeLimit limit(1000);  // the new text is cut after 1000 of its 5000 bytes
        why = FailureOf([&] { WriteWholeFile(target, kNew); });
    }
    EXPECT_NE(why.find(target), std::string::npos) << why;
    EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
    EXPECT_EQ(test::ReadBytes(target), kOld);
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"P Master.txt"});
}

TEST(WriteWholeFile, AFullDiskLeavesTheOldFile) {
    test::SmallDisk disk(64 * 1024);
    if (!disk.Ready()) GTEST_SKIP() << disk.Why();
    const std::string target = disk / "Study.prm";
    std::ofstream(target, std::ios::binary) << kOld;
    disk.Fill();
    const std::string why = FailureOf([&] { WriteWholeFile(target, kNew); });
    EXPECT_NE(why.find(target), std::string::npos) << why;
    EXPECT_EQ(test::ReadBytes(target), kOld);
    EXPECT_EQ(test::FolderNames(disk.Path()), (std::vector<std::string>{".filler", "Study.prm"}));
}

TEST(WriteWholeFile, AReadOnlyFolderLeavesTheOldFile) {
    TempFolder dir;
    const std::string target = dir.Write("Temp.txt", kOld);
    std::string why;
    {
        test::ReadOnlyFolder lock(dir.Path());
        if (!lock.Ready()) GTEST_SKIP() << lock.Why();
        why = FailureOf([&] { WriteWholeFile(target, kNew); });
    }
    EXPECT_NE(why.find(target), std::string::npos) << why;
    EXPECT_EQ(test::ReadBytes(target), kOld);
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"Temp.txt"});
}

TEST(ReplacementFile, ItsTemporaryFileIsTakenForNoProgramFile) {
    TempFolder dir;
    const std::string longName = std::string(240, 'L') + ".dat";
    for (const std::string& name : {std::string("P Sub#1.dat"), std::string("P Master.txt"), std::string("Temp.txt"),
                                    std::string("Study.prm"), std::string("Order.ord"), longName}) {
        ReplacementFile f(dir / name);
        f.WriteLine("x");
        const std::string temp = fs::path(f.TemporaryPath()).filename().string();
        EXPECT_TRUE(fs::exists(f.TemporaryPath())) << name;
        EXPECT_EQ(fs::path(f.TemporaryPath()).parent_path(), fs::path(dir.Path()));
        EXPECT_TRUE(IsTemporaryName(temp)) << temp;
        EXPECT_EQ(temp[0], '.') << temp;  // hidden from file dialogs
        EXPECT_NE(temp, name);
        // The listings of subject, master, project and order files.
        for (const char* suffix : {".dat", ".txt", ".prm", ".ord"})
            for (const char* prefix : {"", "P", "L", "."})
                EXPECT_TRUE(ListByPrefix(dir.Path(), prefix, suffix).empty()) << prefix << "*" << suffix;
        EXPECT_FALSE(fs::exists(dir / name));  // nothing stands at the target before Commit
    }
    // Each was dropped unfinished: nothing is left.
    EXPECT_TRUE(test::FolderNames(dir.Path()).empty());
}

TEST(ReplacementFile, TwoWritersOfOneFileDoNotShareATemporaryFile) {
    TempFolder dir;
    ReplacementFile a(dir / "Temp.txt");
    ReplacementFile b(dir / "Temp.txt");
    EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
    a.Write("first");
    b.Write("second");
    a.Commit();
    EXPECT_EQ(test::ReadBytes(dir / "Temp.txt"), "first");
    b.Commit();
    EXPECT_EQ(test::ReadBytes(dir / "Temp.txt"), "second");
}

TEST(ReplacementFile, ALineThatFailsPartWayIsTakenBackAndCanBeWrittenAgain) {
    TempFolder dir;
    const std::string target = dir.Write("P Master.txt", kOld);
    const std::string row(1000, 'r');
    ReplacementFile f(target);
    {
        test::FileSizeLimit limit(2500);  // room for two rows and half of the third
        f.AppendLine(row);
        f.AppendLine(row);
        EXPECT_NE(FailureOf([&] { f.AppendLine(row); }).find(target), std::string::npos);
        EXPECT_EQ(fs::file_size(f.TemporaryPath()), 2004u);
        EXPECT_FALSE(FailureOf([&] { f.AppendLine(row); }).empty());  // retried before the user made room
    }
    EXPECT_EQ(test::ReadBytes(target), kOld);
    f.AppendLine(row);
    f.AppendLine("");
    f.Commit();
    EXPECT_EQ(test::ReadBytes(target), row + "\r\n" + row + "\r\n" + row + "\r\n\r\n");
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"P Master.txt"});
}

TEST(ReplacementFile, AFailedRenameCanBeTriedAgain) {
    TempFolder dir;
    const std::string target = dir / "P Master.txt";
    fs::create_directory(target);  // a folder stands where the master goes
    ReplacementFile f(target);
    f.WriteLine("header");
    EXPECT_NE(FailureOf([&] { f.Commit(); }).find(target), std::string::npos);
    fs::remove(target);
    f.Commit();
    EXPECT_EQ(test::ReadBytes(target), "header\r\n");
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"P Master.txt"});
}

// The file is in place when the folder's flush fails: the message says it was written.
TEST(ReplacementFile, AFolderFlushThatFailsAfterPlacingSaysTheFileWasWritten) {
    TempFolder dir;
    const std::string target = dir.Write("P.prm", "old");
    SetFileStepHook([](FileStep step, const std::string&) { return step == FileStep::FolderFlush ? EIO : 0; });
    const std::string why = FailureOf([&] { WriteWholeFile(target, "new"); });
    SetFileStepHook(nullptr);
    EXPECT_EQ(why, target + " was written, but the folder " + dir.Path() +
                       " could not be flushed to disk: " + std::strerror(EIO));
    EXPECT_EQ(test::ReadBytes(target), "new");
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"P.prm"});
}

TEST(ReplacementFile, AMissingFolderIsPathNotFound) {
    TempFolder dir;
    try {
        ReplacementFile f(dir / "gone/Study.prm");
        ADD_FAILURE() << "a file was started in a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
}

// ---- Sets of files ----

// A set of three files (two replace earlier ones, one is new) and a stale file of the earlier set.
struct SetFolder {
    TempFolder dir;
    const std::vector<std::string> names{"S.txt", "S1.txt", "S2.txt"};
    SetFolder() {
        dir.Write("S.txt", "old S");
        dir.Write("S1.txt", "old S1");
        dir.Write("S3.txt", "old S3");  // the earlier set was wider
        dir.Write("other.txt", "not of the set");
    }
    // Writes the new set and commits it.
    void Commit(std::function<void(FileSet&)> commit = [](FileSet& set) { set.Commit(); }) {
        std::vector<std::unique_ptr<ReplacementFile>> files;
        FileSet set;
        for (const std::string& n : names) {
            files.push_back(std::make_unique<ReplacementFile>(dir / n));
            files.back()->Write("new " + n.substr(0, n.size() - 4));
            set.Add(*files.back());
        }
        set.Remove(dir / "S3.txt");
        commit(set);
    }
    std::vector<std::string> Earlier() const { return {"old S", "old S1", "", "old S3"}; }
    std::vector<std::string> New() const { return {"new S", "new S1", "new S2", ""}; }
    std::vector<std::string> OnDisk() const {
        std::vector<std::string> out;
        for (const char* n : {"S.txt", "S1.txt", "S2.txt", "S3.txt"})
            out.push_back(fs::exists(dir / n) ? test::ReadBytes(dir / n) : "");
        return out;
    }
    // Nothing hidden is left but the set's lock and its record of what it placed, nothing
    // else is touched.
    void ExpectClean(const std::string& when) const {
        for (const std::string& n : test::FolderNames(dir.Path()))
            if (n != ".S.txt.lock" && n != ".S.txt.placed") EXPECT_NE(n[0], '.') << n << " " << when;
        EXPECT_EQ(test::ReadBytes(dir / "other.txt"), "not of the set") << when;
    }
};

// A child process that runs f and is killed (as by kill -9) at the killAt-th step of a
// commit; the test waits for it.
void KilledAt(int killAt, const std::function<void()>& f) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int call = 0;
        SetFileStepHook([&](FileStep, const std::string&) {
            if (++call == killAt) ::_exit(9);  // no destructor runs, as under kill -9
            return 0;
        });
        f();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << killAt;
}

TEST(FileSet, PutsTheNewSetInPlaceAndTheStaleFileGoes) {
    SetFolder f;
    f.Commit();
    EXPECT_EQ(f.OnDisk(), f.New());
    f.ExpectClean("after the commit");
}

// Every step of the commit fails once in turn: the earlier set is back, whole, and a second
// Commit puts the new one in place (a failed flush gives its file up: the set stays earlier;
// the set's record of what it placed is written anew).
// A failure once the set is wholly in place (the last flush of the folder) says so: the new
// set stays and is reported written.
TEST(FileSet, AFailureAtAnyStepPutsTheEarlierSetBack) {
    std::vector<FileStep> steps;
    std::vector<std::string> paths;
    {
        SetFolder clean;
        SetFileStepHook([&](FileStep step, const std::string& path) {
            steps.push_back(step);
            paths.push_back(path);
            return 0;
        });
        clean.Commit();
        SetFileStepHook(nullptr);
    }
    // Flush 3 and the record, keep 2, remove 1, place 3 and the record, finish.
    ASSERT_EQ(steps.size(), 4u + 2u + 1u + 4u + 1u);
    ASSERT_EQ(steps.back(), FileStep::Finish);
    for (size_t failing = 0; failing < steps.size(); ++failing) {
        SetFolder f;
        size_t call = 0;
        SetFileStepHook([&](FileStep, const std::string&) { return call++ == failing ? EIO : 0; });
        std::string first, second;
        bool unflushed = false;
        f.Commit([&](FileSet& set) {
            try {
                set.Commit();
            } catch (const SetNotFlushed& e) {
                unflushed = true;
                first = e.Description();
            } catch (const FileError& e) {
                first = e.Description();
            }
            EXPECT_EQ(f.OnDisk(), unflushed ? f.New() : f.Earlier()) << "step " << failing;
            second = FailureOf([&] { set.Commit(); });
        });
        SetFileStepHook(nullptr);
        EXPECT_NE(first.find(std::strerror(EIO)), std::string::npos) << first;
        EXPECT_NE(first.find(f.dir.Path()), std::string::npos) << first;
        EXPECT_EQ(unflushed, steps[failing] == FileStep::Finish) << "step " << failing;
        if (unflushed) {
            EXPECT_NE(first.find("were written, but the folder"), std::string::npos) << first;
            EXPECT_EQ(second, "");
            EXPECT_EQ(f.OnDisk(), f.New());
        } else if (steps[failing] == FileStep::Flush && !paths[failing].ends_with(".placed")) {
            EXPECT_FALSE(second.empty());
            EXPECT_EQ(f.OnDisk(), f.Earlier()) << "step " << failing;
        } else {
            EXPECT_EQ(second, "") << "step " << failing;
            EXPECT_EQ(f.OnDisk(), f.New()) << "step " << failing;
        }
        f.ExpectClean("step " + std::to_string(failing));
    }
}

// A copy killed at any step of the commit: the next recovery of the set leaves the
// earlier set or, once every new file was in place and the journal says so, the new one.
TEST(FileSet, AKillAtAnyStepIsFinishedOrUndoneByTheNextRun) {
    // Flush 1-4, keep 5-6, remove 7, place 8-11 (the record last), finish 12.
    for (int killAt = 1; killAt <= 12; ++killAt) {
        SetFolder f;
        KilledAt(killAt, [&] { f.Commit(); });
        if (killAt >= 8 && killAt <= 10) EXPECT_NE(f.OnDisk(), f.Earlier()) << "killed half way: " << killAt;
        EXPECT_TRUE(RecoverFileSetsOf(f.dir / "S.txt").empty()) << killAt;
        EXPECT_EQ(f.OnDisk(), killAt == 12 ? f.New() : f.Earlier()) << "killed at step " << killAt;
        // The next writing of the set takes away what the killed copy left.
        f.Commit();
        EXPECT_EQ(f.OnDisk(), f.New()) << "killed at step " << killAt;
        f.ExpectClean("killed at step " + std::to_string(killAt));
    }
}

// After a kill, the user puts a file of their own at a name of the set (a copy from a
// backup). The recovery removes or puts back only a file that is still the one the killed
// step left there; the user's file stays, and a note names it (and where the earlier file
// the step kept aside is).
TEST(FileSet, TheRecoveryTouchesOnlyFilesTheKilledStepLeft) {
    struct Case {
        const char* why;
        int killAt;
        const char* name;  // the file the user writes after the kill ("" none)
        std::vector<std::string> after;  // S, S1, S2, S3
        bool keptAside;
    };
    const Case cases[] = {
        {"nothing placed yet; a new file's name taken", 5, "S2.txt", {"old S", "old S1", "user", "old S3"}, false},
        {"a stale file moved aside; its name taken", 8, "S3.txt", {"old S", "old S1", "", "user"}, true},
        {"a replaced file placed, then written over", 9, "S.txt", {"user", "old S1", "", "old S3"}, true},
        {"a new file placed, then written over", 11, "S2.txt", {"old S", "old S1", "user", "old S3"}, false},
        {"nobody touched anything", 10, "", {"old S", "old S1", "", "old S3"}, false},
    };
    for (const Case& c : cases) {
        SetFolder f;
        KilledAt(c.killAt, [&] { f.Commit(); });
        if (*c.name) {
            fs::remove(f.dir / c.name);
            f.dir.Write(c.name, "user");
        }
        const std::vector<std::string> notes = RecoverFileSetsOf(f.dir / "S.txt");
        EXPECT_EQ(f.OnDisk(), c.after) << c.why;
        ASSERT_EQ(notes.size(), *c.name ? 1u : 0u) << c.why;
        if (notes.empty()) continue;
        EXPECT_NE(notes[0].find(f.dir / c.name), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find("left as it is"), std::string::npos) << notes[0];
        EXPECT_EQ(notes[0].find("kept as") != std::string::npos, c.keptAside) << notes[0];
        EXPECT_EQ(test::ReadBytes(f.dir / "other.txt"), "not of the set") << c.why;
    }
}

// A read of any file of a set that a killed step left half in place finishes or undoes that
// set first (the serial-position master is a file of its master's set). Nothing else in the
// folder stops it: a file of the user's at a journal's name, another set's journal that cannot
// be read, another set's damaged journal; each stays as it is.
TEST(FileSet, AReadIsStoppedOnlyByTheSetOfTheFileItReads) {
    const std::string nul(1, '\0');
    SetFolder f;
    KilledAt(9, [&] { f.Commit(); });  // half in place
    ASSERT_NE(f.OnDisk(), f.Earlier());
    const std::map<std::string, std::string> others = {
        {".my notes.set", "the user's notes"},
        {".Other.txt.set", "VELK file set 2" + nul + "R" + nul},  // damaged
        {".Closed.txt.set", "VELK file set 2" + nul},
    };
    for (const auto& [name, bytes] : others) f.dir.Write(name, bytes);
    if (::geteuid() != 0) ASSERT_EQ(::chmod((f.dir / ".Closed.txt.set").c_str(), 0), 0);  // as another user's
    EXPECT_TRUE(RecoverFileSetsOf(f.dir / "S1.txt").empty());
    EXPECT_EQ(f.OnDisk(), f.Earlier());
    EXPECT_FALSE(fs::exists(f.dir / ".S.txt.set"));
    for (const auto& [name, bytes] : others) {
        ::chmod((f.dir / name).c_str(), 0644);
        EXPECT_EQ(test::ReadBytes(f.dir / name), bytes) << name;
    }
    EXPECT_TRUE(RecoverFileSetsOf(f.dir / "other.txt").empty());
}

// A finished step whose journal and leftovers cannot be removed (a read-only folder: an
// archive, a colleague's share) leaves its set readable as it is.
TEST(FileSet, AFinishedStepInAReadOnlyFolderIsReadAsItIs) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    SetFolder f;
    KilledAt(12, [&] { f.Commit(); });
    ASSERT_EQ(::chmod(f.dir.Path().c_str(), 0555), 0);
    std::vector<std::string> notes;
    const std::string failure = FailureOf([&] { notes = RecoverFileSetsOf(f.dir / "S.txt"); });
    ::chmod(f.dir.Path().c_str(), 0755);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(f.OnDisk(), f.New());
}

// A second running copy cannot take a set's lock while the first holds it; it can once the
// first is gone.
TEST(SetLock, OneRunningCopyAtATime) {
    TempFolder dir;
    const std::string first = dir / "S.txt";
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(in[1]);
        SetLock lock(first);
        lock.Take();
        char c = 'x';
        (void)!::write(out[1], &c, 1);
        (void)!::read(in[0], &c, 1);  // held until the test lets go
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(out[0], &c, 1), 1);
    SetLock second(first);
    EXPECT_FALSE(second.TryTake());
    ::close(in[1]);
    second.Take();  // returns once the child has ended
    EXPECT_TRUE(second.Held());
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(fs::exists(dir / ".S.txt.lock"));
    for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

// A lock file that the user cannot open (another user's, made under a strict umask; as an
// ordinary user, one's own with no permission at all) is the program's own: while a running
// copy holds it, it is left alone and the set is busy; once none does, it is replaced by one
// that the user holds, with the master's permissions.
TEST(SetLock, ALockFileThatCannotBeOpenedIsReplacedOnlyOnceNobodyHoldsIt) {
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here";
    TempFolder dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);  // the other user writes here too
    const std::string first = dir / "S.txt", lock = dir / ".S.txt.lock";
    dir.Write("S.txt", "master");
    ASSERT_EQ(::chmod(first.c_str(), 0666), 0);
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(in[1]);
        SetLock held(first);
        held.Take();
        ::chmod(lock.c_str(), test::CanActAsColleagues() ? 0600 : 0);
        char c = 'x';
        (void)!::write(out[1], &c, 1);
        (void)!::read(in[0], &c, 1);  // held until the test lets go
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(out[0], &c, 1), 1);
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    const ino_t old = st.st_ino;
    // 1: taken, 0: busy, 2: a failure.
    auto takeAsAnother = [&] {
        return test::InChildAs(test::kColleagueA, test::kLabGroup, 022, [&] {
            try {
                SetLock other(first);
                return other.TryTake() ? 1 : 0;
            } catch (const FileError& e) {
                std::cerr << e.Description() << "\n";
                return 2;
            }
        });
    };
    EXPECT_EQ(takeAsAnother(), 0) << "a running copy holds it";
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, old) << "the held file stays";
    ::close(in[1]);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(takeAsAnother(), 1);
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, old) << "replaced";
    EXPECT_EQ(st.st_mode & 07777, 0666u) << "the master's permissions";
    for (const std::string& n : test::FolderNames(dir.Path())) EXPECT_TRUE(n == "S.txt" || n == ".S.txt.lock") << n;
    for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

// In a folder that takes no new file the lock cannot be made, and the message says why (not
// the "No such file" of the look for an existing one), as another user and as oneself.
// A set's lock: a new lock file carries the program's head; one the program made (an empty one
// of an earlier version too) takes the master's permissions; a file of the user's at its name
// serves as the lock as it is, bytes and mode kept.
TEST(SetLock, AFileOfTheUsersAtItsNameServesAsItIs) {
    struct Case {
        const char* why;
        const char* bytes;  // nullptr: no file there before
        bool users;
    };
    const Case cases[] = {
        {"none there", nullptr, false}, {"an earlier version's empty one", "", false}, {"the user's notes", "notes\n", true}};
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string master = dir.Write("S.txt", "master"), lock = dir / ".S.txt.lock";
        ASSERT_EQ(::chmod(master.c_str(), 0664), 0);
        if (c.bytes) {
            dir.Write(".S.txt.lock", c.bytes);
            ASSERT_EQ(::chmod(lock.c_str(), 0640), 0);
        }
        {
            SetLock first(master), second(master);
            ASSERT_TRUE(first.TryTake()) << c.why;
            EXPECT_FALSE(second.TryTake()) << c.why;
        }
        struct stat st {};
        ASSERT_EQ(::stat(lock.c_str(), &st), 0) << c.why;
        EXPECT_EQ(st.st_mode & 07777, c.users ? 0640u : 0664u) << c.why;
        EXPECT_EQ(test::ReadBytes(lock), c.users ? std::string(c.bytes) : c.bytes ? "" : kLockHead) << c.why;
    }
}

TEST(SetLock, AFolderThatTakesNoNewFileIsNamedAsTheReason) {
    TempFolder dir;
    const std::string first = dir / "S.txt";
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    if (!test::CanActAsColleagues() && ::access(dir.Path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into a folder of mode 0555";
    const int got = test::InChildAs(test::kColleagueA, test::kLabGroup, 022, [&] {
        try {
            SetLock(first).TryTake();
            return 1;
        } catch (const FileError& e) {
            const std::string want = "Cannot write " + first + ": its lock " + (dir / ".S.txt.lock") +
                                     " cannot be made: " + std::strerror(EACCES);
            if (e.Description() == want) return 0;
            std::cerr << e.Description() << "\n";
            return 2;
        }
    });
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(got, 0);
}

TEST(FileSet, AJournalThatNamesFilesOutsideItsSetIsRefused) {
    const std::string nul(1, '\0');
    struct Case { const char* why; std::string entry; };
    const Case cases[] = {
        {"a path for a name", "D" + nul + "../victim.txt" + nul + ".x.old" + nul},
        {"a new file outside", "R" + nul + "0" + nul + "../victim.txt" + nul + ".x.tmp" + nul + ".x.old" + nul},
        {"a keeper in another folder", "D" + nul + "S.txt" + nul + "/tmp/.x.old" + nul},
        {"a keeper that is a plain file", "D" + nul + "S.txt" + nul + "victim.txt" + nul},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string victim = dir.Write("victim.txt", "keep me");
        fs::create_directory(dir / "sets");
        dir.Write("sets/S.txt", "keep me too");
        dir.Write("sets/.S.txt.set", "VELK file set 1" + nul + c.entry);
        EXPECT_THROW(RecoverFileSetsOf(dir / "sets/S.txt"), FileError) << c.why;
        EXPECT_EQ(test::ReadBytes(victim), "keep me") << c.why;
        EXPECT_EQ(test::ReadBytes(dir / "sets/S.txt"), "keep me too") << c.why;
    }
}

// ---- Temporary files of killed writers ----

TEST(ReplacementFile, LeftoversOfKilledWritersGoWhenTheTargetIsWrittenAgain) {
    TempFolder dir;
    const std::string target = dir.Write("Study.prm", "old");
    // A writer killed half way through its save.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacementFile f(target);
        f.Write("half");
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    std::vector<std::string> left = test::FolderNames(dir.Path());
    ASSERT_EQ(left.size(), 2u);
    const std::string killed = left[0];
    ASSERT_TRUE(IsTemporaryName(killed)) << killed;
    // A writer still at work (its lock held through another open file description), and a
    // leftover of another target.
    ReplacementFile alive(target);
    const std::string held = dir.Write(".Study.prm.0123456789ab.tmp", "held");
    const int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const std::string other = dir.Write(".Other.prm.0123456789ab.tmp", "other");

    WriteWholeFile(target, "new");
    ::close(fd);
    EXPECT_EQ(test::ReadBytes(target), "new");
    EXPECT_FALSE(fs::exists(dir / killed));
    EXPECT_TRUE(fs::exists(alive.TemporaryPath()));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(other));
    WriteWholeFile(target, "newer");  // the lock is given up now
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::exists(alive.TemporaryPath()));
}

// The clean-ups take only the names the program makes exactly ("." & the target's name & "." &
// 12 hex digits & the suffix); a file or folder of the user's that is only like one stays as
// it is.
TEST(OwnFiles, TheCleanUpsTakeOnlyTheNamesTheProgramMakes) {
    struct Case {
        const char* name;
        bool ours;
    };
    const Case temporaries[] = {
        {".Study.prm.0123456789ab.tmp", true}, {".Study.prm.draft.tmp", false},
        {".Study.prms draft.tmp", false},      {".Study.prm.0123456789AB.tmp", false},
        {".Study.prm.123456789ab.tmp", false}, {".Study.prm0123456789ab.tmp", false},
        {"..my notes.tmp", false},             {".0123456789ab.tmp", false},
    };
    TempFolder dir;
    const std::string target = dir.Write("Study.prm", "old");
    for (const Case& c : temporaries) dir.Write(c.name, "the user's");
    WriteWholeFile(target, "new");
    for (const Case& c : temporaries) {
        EXPECT_EQ(fs::exists(dir / c.name), !c.ours) << c.name;
        EXPECT_EQ(IsTemporaryName(c.name), c.ours) << c.name;
        if (!c.ours) EXPECT_EQ(test::ReadBytes(dir / c.name), "the user's") << c.name;
    }
    // The private copies of a folder being copied in place.
    const Case copies[] = {
        {".to.0123456789ab.part~", true}, {".to.part~", true},  // an earlier version's name
        {".to.notes.part~", false},       {".to.0123456789ab.part~ old", false},
    };
    for (const Case& c : copies) {
        fs::create_directories(dir / c.name);
        dir.Write(std::string(c.name) + "/mine", "the user's");
    }
    fs::create_directories(dir / "from");
    CopyFolderOnce(dir / "from", dir / "to");
    for (const Case& c : copies) EXPECT_EQ(fs::exists(dir / c.name), !c.ours) << c.name;
}

// ---- What a replaced file keeps ----

TEST(WriteWholeFile, KeepsTheModeAndWritesThroughASymbolicLink) {
    struct Case { const char* why; mode_t mode; const char* link; const char* linkTarget; };
    const Case cases[] = {
        {"private file", 0600, nullptr, nullptr},
        {"group-readable file", 0640, nullptr, nullptr},
        {"relative link", 0644, "Study.prm", "real/Study.prm"},
        {"link to a link", 0600, "Study.prm", "Middle.prm"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        fs::create_directory(dir / "real");
        const std::string real = dir.Write("real/Study.prm", "old");
        ::chmod(real.c_str(), c.mode);
        std::string path = real;
        if (c.link) {
            path = dir / c.link;
            if (std::string(c.linkTarget) == "Middle.prm") {
                fs::create_symlink("real/Study.prm", dir / "Middle.prm");
            }
            fs::create_symlink(c.linkTarget, path);
        }
        WriteWholeFile(path, "new");
        EXPECT_EQ(test::ReadBytes(real), "new") << c.why;
        if (c.link) EXPECT_TRUE(fs::is_symlink(path)) << c.why;
        struct stat st {};
        ::stat(real.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.why;
        for (const std::string& n : test::FolderNames(dir / "real")) EXPECT_EQ(n, "Study.prm") << c.why;
    }
}

// Every way a file is replaced (whole, as a file of a set, line by line) keeps what the file
// has besides its bytes, and refuses a file that must not be replaced, naming it.
TEST(ReplacedFile, KeepsAttributesAndRefusesWhatMustNotBeReplaced) {
    struct Writer {
        const char* name;
        std::function<void(const std::string&)> write;
        std::string bytes;  // what the file holds afterwards
    };
    const std::vector<Writer> writers = {
        {"whole", [](const std::string& t) { WriteWholeFile(t, "new"); }, "new"},
        {"set",
         [](const std::string& t) {
             ReplacementFile f(t);
             f.Write("new");
             FileSet set;
             set.Add(f);
             set.Commit();
         },
         "new"},
        {"lines",
         [](const std::string& t) {
             ReplacementFile f(t);
             f.AppendLine("new");
             f.Commit();
         },
         "new\r\n"},
    };
    struct Case {
        const char* name;
        // Prepares the target in dir; returns why the case cannot run here, or "".
        std::function<std::string(TempFolder&, std::string& target)> setup;
        // The refusal expected (its path parts filled in from dir); "" when the file is written.
        std::function<std::string(TempFolder&, const std::string& target)> refusal;
        // Further checks once written or refused.
        std::function<void(TempFolder&, const std::string& target)> check;
    };
    std::map<std::string, std::string> attributesBefore;
    struct stat before {};
    auto statOf = [](const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st;
    };
    auto written = [](TempFolder&, const std::string&) { return std::string(); };
    const std::vector<Case> cases = {
        {"ACL and attributes",
         [&](TempFolder& dir, std::string& t) {
             t = dir.Write("Study.prm", "old");
             std::string why;
             if (!test::GiveAclAndAttribute(t, why)) return why;
             attributesBefore = test::AttributesOf(t);
             before = statOf(t);
             return std::string();
         },
         written,
         [&](TempFolder&, const std::string& t) {
             EXPECT_EQ(test::AttributesOf(t), attributesBefore);
             EXPECT_EQ(attributesBefore.count("system.posix_acl_access"), 1u);
             EXPECT_EQ(statOf(t).st_mode & 07777, before.st_mode & 07777);
         }},
        {"no ACL, in a folder whose new files get one",
         [&](TempFolder& dir, std::string& t) {
             t = dir.Write("Study.prm", "old");
             ::chmod(t.c_str(), 0640);
             if (!test::GiveDefaultAcl(dir.Path())) return std::string("the file system keeps no ACLs");
             return std::string();
         },
         written,
         [&](TempFolder&, const std::string& t) {
             EXPECT_TRUE(test::AttributesOf(t).empty());
             EXPECT_EQ(statOf(t).st_mode & 07777, 0640u);
         }},
        {"owner and group (root gives them back)",
         [&](TempFolder& dir, std::string& t) {
             t = dir.Write("Study.prm", "old");
             if (::geteuid() != 0) return std::string("only root can give a file another owner");
             ::chown(t.c_str(), 54321, 54322);
             ::chmod(t.c_str(), 0664);
             return std::string();
         },
         written,
         [&](TempFolder&, const std::string& t) {
             const struct stat st = statOf(t);
             EXPECT_EQ(st.st_uid, 54321u);
             EXPECT_EQ(st.st_gid, 54322u);
             EXPECT_EQ(st.st_mode & 07777, 0664u);
         }},
        {"a second name (hard link)",
         [&](TempFolder& dir, std::string& t) {
             t = dir.Write("Study.prm", "old");
             fs::create_hard_link(t, dir / "Copy of Study.prm");
             return std::string();
         },
         [](TempFolder&, const std::string& t) {
             return "Cannot write " + t + ": the file has other names (hard links), which would keep the old contents.";
         },
         [](TempFolder& dir, const std::string&) {
             EXPECT_EQ(test::ReadBytes(dir / "Copy of Study.prm"), "old");
             EXPECT_TRUE(fs::equivalent(dir / "Copy of Study.prm", dir / "Study.prm"));
         }},
        {"read-only (also for root)",
         [&](TempFolder& dir, std::string& t) {
             t = dir.Write("Study.prm", "old");
             ::chmod(t.c_str(), 0444);
             return std::string();
         },
         [](TempFolder&, const std::string& t) { return "Cannot write " + t + ": " + std::strerror(EACCES); },
         [&](TempFolder&, const std::string& t) { EXPECT_EQ(statOf(t).st_mode & 07777, 0444u); }},
        {"a link into a missing folder",
         [&](TempFolder& dir, std::string& t) {
             t = dir / "Study.prm";
             fs::create_symlink("gone/deeper/Study.prm", t);
             return std::string();
         },
         [](TempFolder& dir, const std::string& t) {
             return "Cannot write " + t + ": it is a link to " + (dir / "gone/deeper/Study.prm") + ", and the folder " +
                    (dir / "gone") + " is missing.";
         },
         [](TempFolder& dir, const std::string& t) {
             EXPECT_TRUE(fs::is_symlink(t));
             EXPECT_FALSE(fs::exists(dir / "gone"));
         }},
        {"a link through a file",
         [&](TempFolder& dir, std::string& t) {
             dir.Write("plain", "x");
             t = dir / "Study.prm";
             fs::create_symlink("plain/Study.prm", t);
             return std::string();
         },
         [](TempFolder& dir, const std::string& t) {
             return "Cannot write " + t + ": it is a link to " + (dir / "plain/Study.prm") + ", and " + (dir / "plain") +
                    " is a file where a folder is needed.";
         },
         [](TempFolder& dir, const std::string&) { EXPECT_EQ(test::ReadBytes(dir / "plain"), "x"); }},
    };
    for (const Case& c : cases) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(c.name) + ", " + w.name);
            TempFolder dir;
            std::string target;
            const std::string skip = c.setup(dir, target);
            if (!skip.empty()) {
                test::SkipRow(c.name, skip);
                continue;
            }
            const std::string refusal = c.refusal(dir, target);
            const bool existed = fs::exists(target);
            int number = -1;
            std::string why;
            try {
                w.write(target);
            } catch (const FileError& e) {
                number = e.Number();
                why = e.Description();
            }
            if (refusal.empty()) {
                EXPECT_EQ(why, "");
                EXPECT_EQ(test::ReadBytes(target), w.bytes);
            } else {
                EXPECT_EQ(number, 0);
                EXPECT_EQ(why, refusal);
                if (existed) EXPECT_EQ(test::ReadBytes(target), "old");
            }
            c.check(dir, target);
            for (const std::string& n : test::FolderNames(dir.Path()))
                if (!IsSetBookkeeping(n)) EXPECT_NE(n[0], '.') << n;
        }
    }
}

// A save never puts a file in the place of something that is not one: a pipe, a socket, a
// device reached through a link (which root could otherwise replace).
TEST(ReplacedFile, WhatIsNoFileIsNeverReplaced) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* what;
        std::function<bool(const std::string&)> still;
    } cases[] = {
        {"a pipe", [](const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0644), 0); }, "a pipe",
         [](const std::string& t) { return fs::is_fifo(t); }},
        {"a link to a device", [](const std::string& t) { fs::create_symlink("/dev/null", t); }, "a device",
         [](const std::string& t) { return fs::is_symlink(t) && fs::is_character_file("/dev/null"); }},
    };
    for (const auto& c : cases) {
        for (const bool asSet : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (asSet ? ", set" : ", whole"));
            TempFolder dir;
            const std::string target = dir / "Study Master.txt";
            c.make(target);
            std::string why = "written";
            try {
                if (asSet) {
                    ReplacementFile f(target);
                    f.Write("new");
                    FileSet set;
                    set.Add(f);
                    set.Commit();
                } else {
                    WriteWholeFile(target, "new");
                }
            } catch (const FileError& e) {
                why = e.Description();
            }
            EXPECT_EQ(why, "Cannot write " + target + ": this is " + c.what + ", not a file");
            EXPECT_TRUE(c.still(target));
            for (const std::string& n : test::FolderNames(dir.Path())) EXPECT_EQ(n, "Study Master.txt");
        }
    }
}

// The file was made read-only after its new version was begun: the refusal comes at the last
// moment, and the new version stays for another try once the file may be written again.
TEST(ReplacedFile, ARefusalAtTheLastMomentKeepsTheNewFileForAnotherTry) {
    TempFolder dir;
    const std::string target = dir.Write("P Master.txt", kOld);
    ReplacementFile alone(target);
    alone.Write("alone");
    ReplacementFile inSet(target);
    inSet.Write("in a set");
    FileSet set;
    set.Add(inSet);
    ::chmod(target.c_str(), 0444);
    EXPECT_EQ(FailureOf([&] { alone.Commit(); }), "Cannot write " + target + ": " + std::strerror(EACCES));
    EXPECT_EQ(FailureOf([&] { set.Commit(); }), "Cannot write " + target + ": " + std::strerror(EACCES));
    EXPECT_EQ(test::ReadBytes(target), kOld);
    ::chmod(target.c_str(), 0644);
    alone.Commit();
    EXPECT_EQ(test::ReadBytes(target), "alone");
    set.Commit();
    EXPECT_EQ(test::ReadBytes(target), "in a set");
    EXPECT_EQ(test::FolderNames(dir.Path()),
              (std::vector<std::string>{".P Master.txt.lock", ".P Master.txt.placed", "P Master.txt"}));
}

// The name a set's step gives the earlier file for a moment is the program's own, not a
// second name of the user's: another copy saving meanwhile is not refused.
TEST(ReplacedFile, TheNameThatKeepsTheEarlierFileOfASetIsNoHardLink) {
    TempFolder dir;
    const std::string target = dir.Write("P Master.txt", kOld);
    fs::create_hard_link(target, dir / ".P Master.txt.0123456789ab.old");
    WriteWholeFile(target, kNew);
    EXPECT_EQ(test::ReadBytes(target), kNew);
    EXPECT_EQ(test::ReadBytes(dir / ".P Master.txt.0123456789ab.old"), kOld);
}

// A file of a master's set beside the master (a part file) takes the master's attributes, as
// the new master takes the earlier one's, whatever the writer's umask; a read-only one that the
// set's record says it placed is replaced; a read-only file the set did not place is refused.
// With no master there yet, it is any replaced file.
TEST(ReplacedFile, AFileOfAMastersSetTakesTheMastersAttributes) {
    struct Case {
        const char* name;
        // Prepares the master M.txt (or none) and the part M1.txt in dir; "" or why it cannot run.
        std::function<std::string(TempFolder&)> setup;
        bool written;
        mode_t partMode;  // the part's mode afterwards; 0: the master's
    };
    // The set written once, as a run would, so that its record names the part.
    auto placed = [](TempFolder& dir) {
        ReplacementFile master(dir / "M.txt"), part(dir / "M1.txt", dir / "M.txt");
        master.Write("m");
        part.Write("p");
        FileSet set;
        set.Add(master);
        set.Add(part);
        set.Commit();
    };
    const Case cases[] = {
        {"a new part beside a master with an ACL and an attribute",
         [](TempFolder& dir) {
             const std::string m = dir.Write("M.txt", kOld);
             ::chmod(m.c_str(), 0640);
             std::string why;
             return test::GiveAclAndAttribute(m, why) ? std::string() : why;
         },
         true, 0},
        {"a read-only part the set placed, beside a master that may be written",
         [&](TempFolder& dir) {
             placed(dir);
             ::chmod((dir / "M1.txt").c_str(), 0444);
             ::chmod((dir / "M.txt").c_str(), 0600);
             return std::string();
         },
         true, 0},
        {"a read-only file at the part's name that the set did not place",
         [](TempFolder& dir) {
             dir.Write("M.txt", kOld);
             ::chmod(dir.Write("M1.txt", kOld).c_str(), 0444);
             return std::string();
         },
         false, 0444},
        {"no master yet: the part keeps its own mode",
         [](TempFolder& dir) {
             ::chmod(dir.Write("M1.txt", kOld).c_str(), 0604);
             return std::string();
         },
         true, 0604},
    };
    struct Umask {
        mode_t was = ::umask(022);
        ~Umask() { ::umask(was); }
    } umask022;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string skip = c.setup(dir);
        if (!skip.empty()) {
            test::SkipRow(c.name, skip);
            continue;
        }
        const std::string master = dir / "M.txt", part = dir / "M1.txt";
        const std::string failure = FailureOf([&] {
            ReplacementFile m(master), p(part, master);
            m.Write(kNew);
            p.Write(kNew);
            FileSet set;
            set.Add(m);
            set.Add(p);
            set.Commit();
        });
        struct stat st {};
        ASSERT_EQ(::stat(part.c_str(), &st), 0);
        struct stat m {};
        ASSERT_EQ(::stat(master.c_str(), &m), 0);
        EXPECT_EQ(st.st_mode & 07777, c.partMode ? c.partMode : m.st_mode & 07777);
        if (c.written) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(test::ReadBytes(part), kNew);
        } else {
            EXPECT_EQ(failure, "Cannot write " + part + ": " + std::strerror(EACCES));
            EXPECT_EQ(test::ReadBytes(part), kOld);
        }
        if (!c.partMode) EXPECT_EQ(test::AttributesOf(part), test::AttributesOf(master));
    }
}

}  // namespace
}  // namespace velk
