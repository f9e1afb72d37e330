#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "entry/Autosave.h"
#include "entry/AutosaveLock.h"
#include "entry/ProjectTables.h"
#include "support/FailingDisk.h"
#include "support/OtherUser.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using Outcome = AutosaveLock::Outcome;
using test::TempFolder;

TEST(AutosaveLock, OneCopyAtATime) {
    TempFolder param;
    AutosaveLock first, second;
    EXPECT_EQ(first.Take(param.Path()), Outcome::Ours);
    EXPECT_EQ(first.Take(param.Path()), Outcome::Ours);  // taking it again changes nothing
    EXPECT_TRUE(first.Holds(param.Path()));
    EXPECT_EQ(second.Take(param.Path()), Outcome::OtherCopy);
    EXPECT_FALSE(second.Holds(param.Path()));

    first.Release();
    EXPECT_FALSE(std::filesystem::exists(param / kAutosaveLockName));
    EXPECT_EQ(second.Take(param.Path()), Outcome::Ours);

    // A lock on another folder is given up when this copy's Param folder changes.
    TempFolder moved;
    EXPECT_EQ(second.Take(moved.Path()), Outcome::Ours);
    EXPECT_EQ(first.Take(param.Path()), Outcome::Ours);
}

TEST(AutosaveLock, AKilledCopyLeavesNoOwner) {
    TempFolder param;
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AutosaveLock lock;
        const char c = lock.Take(param.Path()) == Outcome::Ours ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        char x;
        (void)!::read(hold[0], &x, 1);  // until killed
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    AutosaveLock mine;
    EXPECT_EQ(mine.Take(param.Path()), Outcome::OtherCopy);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Its lock file is still there, but nobody holds it.
    EXPECT_TRUE(std::filesystem::exists(param / kAutosaveLockName));
    EXPECT_EQ(mine.Take(param.Path()), Outcome::Ours);
    for (int fd : {ready[0], ready[1], hold[0], hold[1]}) ::close(fd);
}

// In a Param folder that several users share, a lock file that another user made (which this
// one may read but not write) still tells who owns the autosave.
TEST(AutosaveLock, ALockFileTheUserMayNotWriteStillTellsTheOwner) {
    TempFolder param;
    ASSERT_EQ(::chmod(param.Path().c_str(), 0777), 0);
    AutosaveLock holder;
    ASSERT_EQ(holder.Take(param.Path()), Outcome::Ours);
    ASSERT_EQ(::chmod((param / kAutosaveLockName).c_str(), 0444), 0);
    auto takeAsAnother = [&] {
        return test::InChildAs(test::kColleagueA, test::kLabGroup, 022,
                               [&] { return static_cast<int>(AutosaveLock().Take(param.Path())); });
    };
    EXPECT_EQ(takeAsAnother(), static_cast<int>(Outcome::OtherCopy));
    holder.Release();
    EXPECT_EQ(takeAsAnother(), static_cast<int>(Outcome::Ours));
}

// The lock works on a file of the user's at its name as on its own, and leaves it as it was,
// mode included; its own file (and an empty one, as earlier versions left it) goes with it.
TEST(AutosaveLock, AUsersFileAtItsNameIsLockedAsItIsAndKept) {
    struct Case {
        const char* why;
        std::string bytes;  // of the file there before; none when empty of a name
        bool kept;
    };
    const Case cases[] = {
        {"the user's notes", "the user's own notes\r\n", true},
        {"an earlier version's empty lock file", "", false},
    };
    for (const Case& c : cases) {
        TempFolder param;
        const std::string path = param / kAutosaveLockName;
        test::WriteBytes(path, c.bytes);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        AutosaveLock first, second;
        EXPECT_EQ(first.Take(param.Path()), Outcome::Ours) << c.why;
        EXPECT_EQ(second.Take(param.Path()), Outcome::OtherCopy) << c.why;
        first.Release();
        EXPECT_EQ(std::filesystem::exists(path), c.kept) << c.why;
        if (c.kept) {
            EXPECT_EQ(test::ReadBytes(path), c.bytes) << c.why;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << c.why;
        }
        EXPECT_EQ(second.Take(param.Path()), Outcome::Ours) << c.why;
        second.Release();
        EXPECT_EQ(std::filesystem::exists(path), c.kept) << c.why;
    }
}

// What is not a plain file at the lock's name (a pipe the user may read but not write, a link,
// a folder) is no lock: the lock is not taken, nothing waits on it, and it stays as it is.
TEST(AutosaveLock, APipeALinkOrAFolderAtItsNameStopsAndWaitsOnNothing) {
    struct Case {
        const char* why;
        std::function<int(const std::string&)> make;
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0444); }},
        {"a link to a file", [](const std::string& p) { return ::symlink("/dev/null", p.c_str()); }},
        {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755); }},
    };
    for (const Case& c : cases) {
        TempFolder param;
        const std::string path = param / kAutosaveLockName;
        ASSERT_EQ(c.make(path), 0) << c.why;
        struct stat before {}, after {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        // In a child that the alarm ends, should the lock wait on a pipe for a writer.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);
            AutosaveLock lock;
            ::_exit(lock.Take(param.Path()) == Outcome::NoLock ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.why << ": status " << status;
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << c.why;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.why;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.why;
    }
}

TEST(AutosaveLock, AFolderThatCannotBeWrittenHasNoLock) {
    TempFolder param;
    AutosaveLock lock;
    {
        test::ReadOnlyFolder readOnly(param.Path());
        if (!readOnly.Ready()) GTEST_SKIP() << readOnly.Why();
        EXPECT_EQ(lock.Take(param.Path()), Outcome::NoLock);
    }
    EXPECT_FALSE(lock.Holds(param.Path()));
    EXPECT_EQ(lock.Take(param / "gone"), Outcome::NoLock);
}

// Root's window in a user's Param folder works there as the user: the lock file and the autosave
// it makes are the user's, and a root window killed there leaves a lock that the user's own next
// window takes and removes as it always did.
TEST(AutosaveLock, RootsWindowInAUsersFolderLeavesOnlyTheUsersFiles) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    TempFolder param;
    ASSERT_EQ(::chmod(param.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(param.Path().c_str(), test::kColleagueA, test::kLabGroup), 0);
    const std::string lock = param / kAutosaveLockName;
    const std::vector<std::string> none;
    {
        AutosaveLock roots;
        ASSERT_EQ(roots.Take(param.Path()), Outcome::Ours);
        AppState s;
        s.params.NumTests = 1;
        s.params.NumItems = 2;
        s.params.PrmFile = "Study.prm";
        ReDimArrays(s);
        WriteAutosave(param.Path(), s.params, s.vars, s.subject);
        EXPECT_TRUE(std::filesystem::exists(param / kAutosaveFileName));
        EXPECT_EQ(test::NotOwnedBy(param.Path(), test::kColleagueA), none);
        roots.Release();
        EXPECT_FALSE(std::filesystem::exists(lock));
    }

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AutosaveLock killed;
        const char c = killed.Take(param.Path()) == Outcome::Ours ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(c, 'y');
    ASSERT_TRUE(std::filesystem::exists(lock));
    EXPECT_EQ(test::NotOwnedBy(param.Path(), test::kColleagueA), none);

    const int users = test::InChildAs(test::kColleagueA, test::kLabGroup, 022, [&] {
        AutosaveLock mine;
        if (mine.Take(param.Path()) != Outcome::Ours) return 1;
        mine.Release();
        return std::filesystem::exists(lock) ? 2 : 0;
    });
    EXPECT_EQ(users, 0) << "1: the user's window could not take the lock; 2: it left root's window's lock file";
}

}  // namespace
}  // namespace velk
