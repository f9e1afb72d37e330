#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "entry/AutosaveLock.h"
#include "support/FailingDisk.h"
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

}  // namespace
}  // namespace velk
