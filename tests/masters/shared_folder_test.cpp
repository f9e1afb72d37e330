// Others who share a folder: a lab member (B) plants files or links at a set's names, and the
// runs of another member (A) and of root must do to every file only what its owner could have
// done. Real velk-master and velk-means processes, two uids of one group and root.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "common/OwnFiles.h"
#include "support/OtherUser.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"
#include "support/TempMounts.h"
#include "WideProject.h"

namespace velk {
namespace {

using test::kColleagueA;
using test::kColleagueB;
using test::kLabGroup;
using test::TempFolder;

constexpr uid_t kRoot = 0;

// What must not change of a file: owner, group, mode and bytes (read as root).
std::string Snapshot(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "(gone)";
    // A pipe is not opened: that would wait for a writer.
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + ":" + std::to_string(st.st_mode & 07777) +
           ":" + (S_ISREG(st.st_mode) ? ReadBytes(path) : std::to_string(st.st_mode & S_IFMT));
}

// A private file of owner's (0600) in a folder of the owner's own, beyond the shared folder.
struct Victim {
    TempFolder home;
    std::string path = home / "private.txt";
    Victim(uid_t owner, const std::string& bytes) {
        WriteBytes(path, bytes);
        EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(::chown(path.c_str(), owner, owner == kRoot ? 0 : kLabGroup), 0);
        EXPECT_EQ(::chown(home.Path().c_str(), owner, owner == kRoot ? 0 : kLabGroup), 0);
        EXPECT_EQ(::chmod(home.Path().c_str(), 0711), 0);
    }
};

// Something done as member uid of the lab (a link made, a file written); false when it failed.
bool As(uid_t uid, const std::function<bool()>& f) {
    return test::InChildAs(uid, kLabGroup, 022, [&] { return f() ? 0 : 1; }) == 0;
}

test::ProgramRun Master(uid_t uid, const WideProject& w, std::vector<std::string> args = {"--measures", "all"},
                        mode_t mask = 022, std::vector<std::string> env = {}) {
    args.insert(args.begin(), {VELK_MASTER_TOOL, w.prm});
    env.push_back("HOME=" + w.dir.Path());
    return test::RunProgramAs(uid, uid == kRoot ? 0 : kLabGroup, mask, args, env);
}

test::ProgramRun Means(uid_t uid, const WideProject& w) {
    return test::RunProgramAs(uid, uid == kRoot ? 0 : kLabGroup, 022, {VELK_MEANS_TOOL, w.prm, w.dir / "W Master.txt"},
                              {"HOME=" + w.dir.Path()});
}

// The lab's folder: the group's, with the mode given (02775 setgid, 03775 or 01777 sticky too).
void ShareFolder(const WideProject& w, mode_t mode) {
    ASSERT_EQ(::chown(w.dir.Path().c_str(), kRoot, kLabGroup), 0);
    ASSERT_EQ(::chmod(w.dir.Path().c_str(), mode), 0);
}

std::string Identity(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + ":" + std::to_string(st.st_mtim.tv_nsec);
}

// Every file of the folder, hidden ones too, with owner and mode: what a refused run must leave.
std::map<std::string, std::string> Everything(const WideProject& w) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(w.dir.Path()))
        if (e.path().filename() != "Sdata") all[e.path().filename().string()] = Snapshot(e.path().string());
    return all;
}

struct Folder {
    const char* name;
    mode_t mode;
};
const Folder kFolders[] = {{"a setgid folder", 02775}, {"a setgid folder with the sticky bit", 03775},
                           {"a folder open to all with the sticky bit", 01777}};

#define NEEDS_ROOT()                                                                                        \
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "two users of one group are needed: only root can act as another user"; \
    if (const std::string why = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); !why.empty()) GTEST_SKIP() << why;      \
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here"

// The user's own link at the master's name works as ever: the link stays, the file it leads to
// gets the new master, every run again; in a lab's folder too.
TEST(SharedFolder, AUsersOwnLinkAtTheMastersNameStillWorks) {
    const auto reference = [] {
        WideProject w(50);
        EXPECT_EQ(Master(::geteuid(), w).exit, 0);
        return ReadBytes(w.dir / "W Master.txt");
    }();
    for (const mode_t mode : {mode_t(0700), mode_t(02775)}) {
        if (mode != 0700 && !test::CanActAsColleagues()) {
            test::SkipRow("a lab's folder", "only root can give a folder the lab's group");
            continue;
        }
        WideProject w(50);
        if (mode != 0700) ShareFolder(w, mode);
        TempFolder far;
        const std::string link = w.dir / "W Master.txt", target = far / "kept master.txt";
        WriteBytes(target, "an earlier master\n");
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        for (int run = 1; run <= 2; ++run) {
            const test::ProgramRun r = Master(::geteuid(), w);
            EXPECT_EQ(r.exit, 0) << "run " << run << "\n" << r.output;
            EXPECT_TRUE(std::filesystem::is_symlink(link)) << "run " << run;
            EXPECT_EQ(ReadBytes(target), reference) << "run " << run;
        }
    }
}

// B's link at the name of a master (the master, the combined master, the serial-position
// master), leading to a private file of A's or of root's: neither A's run nor root's writes
// or reads through it, in any kind of shared folder; the run names the link and whose it is.
TEST(SharedFolder, AnotherMembersLinkAtAMastersNameIsNotWrittenThrough) {
    NEEDS_ROOT();
    struct Name {
        const char* file;
        std::vector<std::string> args;
    };
    const Name names[] = {{"W Master.txt", {"--measures", "all"}},
                          {"W Combined Master.txt", {"--measures", "all", "--combine", "2"}},
                          {"W Serial Position Master.txt", {"--measures", "chkBasic", "--serial-order", "ascending"}}};
    for (const Folder& folder : kFolders)
        for (const Name& name : names)
            for (uid_t runner : {kColleagueA, kRoot}) {
                const std::string why = std::string(folder.name) + ", " + name.file + ", run by uid " + std::to_string(runner);
                WideProject w(50);
                ShareFolder(w, folder.mode);
                Victim victim(runner, "mine, not a master\n");
                const std::string at = w.dir / name.file, kept = Snapshot(victim.path);
                ASSERT_TRUE(As(kColleagueB, [&] { return ::symlink(victim.path.c_str(), at.c_str()) == 0; })) << why;
                const test::ProgramRun r = Master(runner, w, name.args);
                EXPECT_EQ(r.exit, 1) << why << "\n" << r.output;
                EXPECT_NE(r.output.find(at + " is a link of another user's (uid " + std::to_string(kColleagueB) +
                                        "); VELK follows only your own links."),
                          std::string::npos)
                    << why << "\n" << r.output;
                EXPECT_EQ(Snapshot(victim.path), kept) << why;
                EXPECT_TRUE(std::filesystem::is_symlink(at)) << why << ": the link stays";
                if (std::string(name.file) == "W Master.txt") {
                    // Nor is the master read through it.
                    const test::ProgramRun read = Means(runner, w);
                    EXPECT_EQ(read.exit, 1) << why << "\n" << read.output;
                    EXPECT_NE(read.output.find("VELK follows only your own links"), std::string::npos) << read.output;
                }
            }
}

// A journal that B wrote at the master's name, whose entry names a file B could not remove
// (through B's link, or A's own file in a sticky folder): no run or read of A's or root's
// carries it out. A run and a read are refused, naming the journal and whose it is (a read
// never presents a set with a step left half done as whole); the file stays. Where B owns the
// master too, the same.
TEST(SharedFolder, AnotherMembersJournalIsNotCarriedOut) {
    NEEDS_ROOT();
    for (const Folder& folder : kFolders)
        for (bool bOwnsTheMaster : {false, true})
            for (uid_t runner : {kColleagueA, kRoot}) {
                const std::string why = std::string(folder.name) + (bOwnsTheMaster ? ", B's master" : ", A's master") +
                                        ", run by uid " + std::to_string(runner);
                WideProject w(30);
                ShareFolder(w, folder.mode);
                const uid_t owner = bOwnsTheMaster ? kColleagueB : kColleagueA;
                ASSERT_EQ(Master(owner, w).exit, 0) << why;
                ASSERT_EQ(::chmod((w.dir / "W Master.txt").c_str(), 0666), 0);
                // Through a link of B's to a private file; in a sticky folder also a file of the
                // runner's own in the folder, which B may not remove.
                Victim far(runner, "far away\n");
                const std::string near = w.dir / "notes.txt";
                WriteBytes(near, "the runner's notes\n");
                ASSERT_EQ(::chown(near.c_str(), runner, kLabGroup), 0);
                const bool sticky = folder.mode & S_ISVTX;
                const std::string journal = w.dir / ".W Master.txt.set";
                ASSERT_TRUE(As(kColleagueB, [&] {
                    if (::symlink(far.path.c_str(), (w.dir / "gone.txt").c_str()) != 0) return false;
                    std::string text("VELK file set 2\0", 16);
                    auto entry = [&](const std::string& name, const std::string& id) {
                        for (const std::string& f : {std::string("R"), std::string("0"), name,
                                                     "." + name + ".0123456789ab.tmp", "." + name + ".0123456789ab.old", id})
                            text += f + '\0';
                    };
                    entry("gone.txt", Identity(far.path));
                    if (sticky) entry("notes.txt", Identity(near));
                    WriteBytes(journal, text);
                    return true;
                })) << why;
                const std::string keptFar = Snapshot(far.path), keptNear = Snapshot(near), keptJournal = Snapshot(journal);
                const std::string named = journal + " is the journal of a write of another user's (uid " +
                                          std::to_string(kColleagueB) + ")";
                const test::ProgramRun read = Means(runner, w);
                EXPECT_EQ(read.exit, 1) << why << "\n" << read.output;
                EXPECT_NE(read.output.find(named), std::string::npos) << why << "\n" << read.output;
                const test::ProgramRun run = Master(runner, w);
                EXPECT_EQ(run.exit, 1) << why << "\n" << run.output;
                EXPECT_NE(run.output.find(named), std::string::npos) << why << "\n" << run.output;
                EXPECT_EQ(Snapshot(far.path), keptFar) << why;
                EXPECT_EQ(Snapshot(near), keptNear) << why;
                EXPECT_EQ(Snapshot(journal), keptJournal) << why;
            }
}

// B owns the master (0666), puts a link at part 1's name to a private file and writes the set's
// record claiming it as a part the last run placed: root's and A's wide runs are refused, and
// the file keeps its bytes, mode and owner.
TEST(SharedFolder, AnotherMembersRecordIsNotBelievedThroughALink) {
    NEEDS_ROOT();
    for (const Folder& folder : kFolders)
        for (uid_t runner : {kColleagueA, kRoot}) {
            const std::string why = std::string(folder.name) + ", run by uid " + std::to_string(runner);
            WideProject w(50);
            ShareFolder(w, folder.mode);
            ASSERT_EQ(Master(kColleagueB, w, {"--measures", "chkBasic"}).exit, 0) << why;
            ASSERT_EQ(::chmod((w.dir / "W Master.txt").c_str(), 0666), 0);
            Victim victim(runner, "private\n");
            const std::string part = w.dir / "W Master1.txt", record = w.dir / ".W Master.txt.placed";
            ASSERT_TRUE(As(kColleagueB, [&] {
                if (::symlink(victim.path.c_str(), part.c_str()) != 0) return false;
                std::string text("VELK placed files 1\0", 20);
                text += std::string("W Master1.txt") + '\0' + Identity(victim.path) + '\0';
                ::unlink(record.c_str());
                WriteBytes(record, text);
                return true;
            })) << why;
            const std::string kept = Snapshot(victim.path);
            const test::ProgramRun r = Master(runner, w);
            EXPECT_EQ(r.exit, 1) << why << "\n" << r.output;
            // In a sticky folder A may not replace B's master, which stops A's run first.
            const bool sticky = folder.mode & S_ISVTX;
            EXPECT_NE(r.output.find(sticky && runner != kRoot ? "sticky bit lets only its owner replace it"
                                                              : "VELK follows only your own links"),
                      std::string::npos)
                << why << "\n" << r.output;
            EXPECT_EQ(Snapshot(victim.path), kept) << why;
        }
}

// A hard link at the set's lock to a file that is not B's (the kernel lets B link a file B may
// read and write, or any file where hard links are not protected; made here by root): the run
// of root over B's master, or of A over A's own, locks it as it is and changes neither its
// owner nor its mode.
TEST(SharedFolder, AHardLinkAtTheLockChangesNothing) {
    NEEDS_ROOT();
    for (const Folder& folder : kFolders)
        for (uid_t runner : {kColleagueA, kRoot})
            for (const char* bytes : {"", kLockHead}) {
                const std::string why = std::string(folder.name) + ", run by uid " + std::to_string(runner) +
                                        (*bytes ? ", with the lock's head" : ", empty");
                WideProject w(30);
                ShareFolder(w, folder.mode);
                ASSERT_EQ(Master(runner == kRoot ? kColleagueB : kColleagueA, w).exit, 0) << why;
                ASSERT_EQ(::chmod((w.dir / "W Master.txt").c_str(), 0666), 0);
                const std::string lock = w.dir / ".W Master.txt.lock";
                // In a folder of the same file system as the lock.
                const std::string victim = w.dir.Path() + ".victim";
                WriteBytes(victim, bytes);
                ASSERT_EQ(::chown(victim.c_str(), runner, runner == kRoot ? 0 : kLabGroup), 0);
                ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
                ::unlink(lock.c_str());
                ASSERT_EQ(::link(victim.c_str(), lock.c_str()), 0) << why;
                const std::string kept = Snapshot(victim);
                const test::ProgramRun r = Master(runner, w);
                EXPECT_EQ(r.exit, 0) << why << "\n" << r.output;
                EXPECT_EQ(Snapshot(victim), kept) << why;
                ::unlink(victim.c_str());
            }
}

// Two members of a setgid folder, one under umask 077 and one under 022, take turns with wide
// and narrow masters: the group gets every file of the set from its making, so each run writes
// the whole set and leaves no part of another run beside its master.
TEST(SharedFolder, MembersUnderStrictAndLooseUmasksTakeTurns) {
    NEEDS_ROOT();
    const std::vector<std::string> wide{"--measures", "all"}, narrow{"--measures", "chkBasic"};
    struct Turn {
        uid_t uid;
        mode_t mask;
        const std::vector<std::string>* args;
    };
    const Turn turns[] = {{kColleagueB, 077, &wide}, {kColleagueA, 022, &narrow}, {kColleagueB, 077, &wide},
                          {kColleagueA, 022, &wide}, {kColleagueB, 077, &narrow}, {kColleagueA, 022, &wide}};
    WideProject w(50);
    ShareFolder(w, 02775);
    for (const Turn& t : turns) {
        const std::string why = "uid " + std::to_string(t.uid) + (t.args == &wide ? ", wide" : ", narrow");
        const test::ProgramRun r = Master(t.uid, w, *t.args, t.mask);
        ASSERT_EQ(r.exit, 0) << why << "\n" << r.output;
        EXPECT_EQ(std::filesystem::exists(w.dir / "W Master1.txt"), t.args == &wide) << why;
        for (const auto& e : std::filesystem::directory_iterator(w.dir.Path())) {
            struct stat st {};
            ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
            if (S_ISREG(st.st_mode) && e.path().filename() != "Wide.prm")
                EXPECT_EQ(st.st_mode & 0060, 0060u) << why << ": " << e.path().filename();
        }
    }
}

// In a sticky folder, B may not replace A's master, though A made it writable: B's run is
// refused before it makes anything, so it leaves nothing B could not remove. Names that kept an
// earlier file and stayed (a refused run of an earlier version) go with A's next run.
TEST(SharedFolder, ARefusedRunInAStickyFolderLeavesNothing) {
    NEEDS_ROOT();
    for (const Folder& folder : kFolders) {
        if (!(folder.mode & S_ISVTX)) continue;
        WideProject w(50);
        ShareFolder(w, folder.mode);
        ASSERT_EQ(Master(kColleagueA, w).exit, 0) << folder.name;
        for (const auto& e : std::filesystem::directory_iterator(w.dir.Path()))
            if (e.is_regular_file()) ASSERT_EQ(::chmod(e.path().c_str(), 0666), 0);
        const auto before = Everything(w);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const test::ProgramRun r = Master(kColleagueB, w);
            EXPECT_EQ(r.exit, 1) << folder.name << "\n" << r.output;
            EXPECT_NE(r.output.find("sticky bit lets only its owner replace it"), std::string::npos) << r.output;
            EXPECT_EQ(Everything(w), before) << folder.name;
        }
        const std::string stale = w.dir / ".W Master.txt.0123456789ab.old";
        ASSERT_EQ(::link((w.dir / "W Master.txt").c_str(), stale.c_str()), 0);
        const test::ProgramRun r = Master(kColleagueA, w);
        EXPECT_EQ(r.exit, 0) << folder.name << "\n" << r.output;
        EXPECT_FALSE(std::filesystem::exists(stale)) << folder.name;
    }
}

// Root's first run in a user's folder (no earlier master) makes every file of every set the
// owner's, so the owner's next run writes them all again.
TEST(SharedFolder, RootsFirstRunInAUsersFolderMakesTheOwnersFiles) {
    NEEDS_ROOT();
    const std::vector<std::string> all{"--measures", "all", "--combine", "2", "--serial-order", "ascending"};
    WideProject w(50);
    ASSERT_EQ(::chown(w.dir.Path().c_str(), kColleagueA, kLabGroup), 0);
    ASSERT_EQ(::chmod(w.dir.Path().c_str(), 0755), 0);
    test::ProgramRun r = Master(kRoot, w, all, 077);
    ASSERT_EQ(r.exit, 0) << r.output;
    for (const auto& e : std::filesystem::directory_iterator(w.dir.Path())) {
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        if (e.path().filename() != "Wide.prm" && e.path().filename() != "Sdata")
            EXPECT_EQ(st.st_uid, kColleagueA) << e.path().filename();
    }
    r = Master(kColleagueA, w, all);
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(r.output.find("Permission denied"), std::string::npos) << r.output;
}

// A's run is killed half way in a sticky folder: B may not take back A's files there, so B's run
// and B's read leave the step whole for A, each saying whose it is, and A's next run finishes it.
TEST(SharedFolder, AnInterruptedStepInAStickyFolderIsLeftWholeForItsWriter) {
    NEEDS_ROOT();
    for (const Folder& folder : kFolders) {
        if (!(folder.mode & S_ISVTX)) continue;
        for (int killedAfter : {0, 2}) {
            const std::string why = std::string(folder.name) + ", killed after " + std::to_string(killedAfter) + " files";
            WideProject w(50);
            ShareFolder(w, folder.mode);
            ASSERT_EQ(Master(kColleagueA, w, {"--measures", "chkBasic"}).exit, 0) << why;
            ASSERT_EQ(::chmod((w.dir / "W Master.txt").c_str(), 0666), 0);
            const test::ProgramRun killed =
                Master(kColleagueA, w, {"--measures", "all"}, 022, {"VELK_MASTER_KILL_AFTER_FILE=" + std::to_string(killedAfter)});
            ASSERT_EQ(killed.exit, -1) << why << "\n" << killed.output;
            ASSERT_TRUE(std::filesystem::exists(w.dir / ".W Master.txt.set")) << why;
            const auto left = Everything(w);
            const std::string theirs = "that write was another user's (uid " + std::to_string(kColleagueA) +
                                       "), and the folder's sticky bit lets only them finish it";
            for (const test::ProgramRun& r : {Master(kColleagueB, w), Means(kColleagueB, w)}) {
                EXPECT_EQ(r.exit, 1) << why << "\n" << r.output;
                EXPECT_NE(r.output.find(theirs), std::string::npos) << why << "\n" << r.output;
                EXPECT_EQ(Everything(w), left) << why;
            }
            const test::ProgramRun r = Master(kColleagueA, w);
            EXPECT_EQ(r.exit, 0) << why << "\n" << r.output;
            EXPECT_FALSE(std::filesystem::exists(w.dir / ".W Master.txt.set")) << why;
        }
    }
}

// A pipe, a folder or a device at the set's lock's name stops the run at once (nothing waits on
// it), is named with what it is and whose, and stays as it was.
TEST(SharedFolder, NoFileAtTheLocksNameIsNamedWithWhoseItIs) {
    struct Row {
        const char* what;
        mode_t type;
        bool another;
    };
    const Row rows[] = {{"a pipe", S_IFIFO, false}, {"a folder", S_IFDIR, false}, {"a pipe", S_IFIFO, true},
                        {"a folder", S_IFDIR, true}, {"a device", S_IFCHR, true}};
    for (const Row& row : rows) {
        const std::string why = std::string(row.what) + (row.another ? " of another member's" : " of the runner's own");
        if (row.another && !test::CanActAsColleagues()) {
            test::SkipRow(why, "only root can act as another member of a group");
            continue;
        }
        if (const std::string cannot = test::WhyColleaguesCannotStart(VELK_MASTER_TOOL); row.another && !cannot.empty()) {
            test::SkipRow(why, cannot);
            continue;
        }
        // Where devices cannot be opened, the tool is refused the open and says so instead.
        if (const std::string nodev = test::WhyNoDevicesInTemp(); row.type == S_IFCHR && !nodev.empty()) {
            test::SkipRow(why, nodev);
            continue;
        }
        WideProject w(30);
        const uid_t runner = row.another ? kColleagueA : ::geteuid();
        if (row.another) ShareFolder(w, 02775);
        const std::string lock = w.dir / ".W Master.txt.lock";
        auto plant = [&] {
            return row.type == S_IFDIR ? ::mkdir(lock.c_str(), 0755) == 0
                                       : ::mknod(lock.c_str(), row.type | 0644, row.type == S_IFCHR ? ::makedev(1, 3) : 0) == 0;
        };
        if (row.type == S_IFCHR) {
            ASSERT_TRUE(plant()) << why;
            ASSERT_EQ(::lchown(lock.c_str(), kColleagueB, kLabGroup), 0) << why;
        } else {
            ASSERT_TRUE(row.another ? As(kColleagueB, plant) : plant()) << why;
        }
        const std::string kept = Snapshot(lock);
        const test::ProgramRun r = Master(runner, w);
        EXPECT_EQ(r.exit, 1) << why << "\n" << r.output;
        EXPECT_NE(r.output.find(lock + " stands where its lock file should be: this is " + row.what +
                                ", not a lock file" +
                                (row.another ? " (another user's, uid " + std::to_string(kColleagueB) + ")" : ".")),
                  std::string::npos)
            << why << "\n" << r.output;
        EXPECT_EQ(Snapshot(lock), kept) << why;
        EXPECT_FALSE(std::filesystem::exists(w.dir / "W Master.txt")) << why;
    }
}

// B's link to a folder of root's, where root's run is to write its masters: root's run acts as
// B beyond it and makes nothing in root's folder, in any kind of shared folder.
TEST(SharedFolder, RootWritesNothingThroughAMembersLinkToAFolder) {
    NEEDS_ROOT();
    for (const Folder& folder : kFolders) {
        WideProject w(50);
        ShareFolder(w, folder.mode);
        TempFolder roots;
        ASSERT_EQ(::chmod(roots.Path().c_str(), 0755), 0);
        const std::string link = w.dir / "out";
        ASSERT_TRUE(As(kColleagueB, [&] { return ::symlink(roots.Path().c_str(), link.c_str()) == 0; })) << folder.name;
        const test::ProgramRun r = Master(kRoot, w, {"--measures", "all", "--dest", link});
        EXPECT_EQ(r.exit, 1) << folder.name << "\n" << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(roots.Path())) << folder.name << "\n" << r.output;
    }
}

}  // namespace
}  // namespace velk
