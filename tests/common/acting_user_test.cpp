#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/FileSet.h"
#include "common/FileToRead.h"
#include "common/Parallel.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"
#include "support/FailingDisk.h"
#include "support/OtherUser.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::TempFolder;

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.Description();
    }
    return "";
}

// The user's own link is written through; where its file's folder refuses, the message says
// that the name is a link and which folder refused, not only why.
TEST(OwnLinks, ALinkIntoAFolderThatCannotBeWrittenIsDescribed) {
    TempFolder dir, far;
    test::WriteBytes(far / "data.txt", "old\n");
    const std::string link = dir / "data.txt";
    ASSERT_EQ(::symlink((far / "data.txt").c_str(), link.c_str()), 0);
    WriteWholeFile(link, "new\n");
    EXPECT_EQ(test::ReadBytes(far / "data.txt"), "new\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    test::ReadOnlyFolder readOnly(far.Path());
    if (!readOnly.Ready()) GTEST_SKIP() << readOnly.Why();
    const std::string m = Message([&] { WriteWholeFile(link, "newer\n"); });
    // Root passes the folder's permissions but not a read-only mount, which refuses the file.
    const bool refusedFolder = m.find("Cannot write " + link + ": it is a link to " + far / "data.txt" +
                                      ", and its folder " + far.Path() + " cannot be written: ") != std::string::npos;
    const bool refusedFile = m.find("(" + link + " is a link to " + far / "data.txt" + ")") != std::string::npos;
    EXPECT_TRUE(refusedFolder || refusedFile) << m;
    EXPECT_EQ(test::ReadBytes(far / "data.txt"), "new\n");
}

// A link of another user's is never written or read through: the message names it and whose
// it is, and the file it leads to keeps its bytes.
TEST(OwnLinks, AnotherUsersLinkIsNotFollowed) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can give a link another owner";
    TempFolder dir, far;
    test::WriteBytes(far / "private.txt", "root's own\n");
    const std::string link = dir / "data.txt";
    ASSERT_EQ(::symlink((far / "private.txt").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), test::kColleagueB, test::kLabGroup), 0);
    const std::string m = Message([&] { WriteWholeFile(link, "planted\n"); });
    EXPECT_NE(m.find(link + " is a link of another user's (uid " + std::to_string(test::kColleagueB) +
                     "); VELK follows only your own links."),
              std::string::npos)
        << m;
    EXPECT_EQ(test::ReadBytes(far / "private.txt"), "root's own\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Nor read through: it could show the reader what its maker may not read.
    const std::string read = Message([&] { FileToRead(link, 1 << 20, "a file").ReadRest(); });
    EXPECT_NE(read.find("Cannot read " + link + ": " + link + " is a link of another user's"), std::string::npos) << read;
}

// Root in a folder of a user's acts as that user while it writes there: the new file is the
// user's, a file the user may not write is refused, and root is itself again afterwards.
TEST(ActAsFolderOwner, RootInAUsersFolderIsThatUser) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    TempFolder users, roots;
    ASSERT_EQ(::chown(users.Path().c_str(), test::kColleagueA, test::kLabGroup), 0);
    test::WriteBytes(users / "roots.txt", "root's\n");
    ASSERT_EQ(::chmod((users / "roots.txt").c_str(), 0600), 0);

    WriteWholeFile(users / "new.txt", "made by root\n");
    struct stat st {};
    ASSERT_EQ(::stat((users / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test::kColleagueA);
    const std::string m = Message([&] { WriteWholeFile(users / "roots.txt", "changed\n"); });
    EXPECT_NE(m.find("Permission denied"), std::string::npos) << m;
    EXPECT_EQ(test::ReadBytes(users / "roots.txt"), "root's\n");
    {
        ActAsFolderOwner as(users.Path());
        EXPECT_EQ(ActingUid(), test::kColleagueA);
        ActAsFolderOwner nested(roots.Path());  // one identity at a time
        EXPECT_EQ(ActingUid(), test::kColleagueA);
    }
    EXPECT_EQ(ActingUid(), 0u);
    WriteWholeFile(roots / "new.txt", "root's again\n");
    ASSERT_EQ(::stat((roots / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// A group's folder (set-group-ID) gives the group what the owner has of every new file,
// whatever the umask; elsewhere the umask holds.
TEST(ShareWithFolderGroup, ASetgidFolderGivesTheGroupItsFiles) {
    for (const mode_t folderMode : {mode_t(02770), mode_t(0770)}) {
        TempFolder dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), folderMode), 0);
        const mode_t old = ::umask(077);
        WriteWholeFile(dir / "new.txt", "x\n");
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "new.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, (folderMode & S_ISGID) ? 0660u : 0600u) << std::oct << folderMode;
    }
}

// The way to a folder counts, not only the folder: a folder of root's reached through a link of
// a user's, or lying in a folder of theirs, is theirs to decide on, so root acts as them there
// and makes nothing the user could not. A way that is root's all along leaves root itself.
TEST(ActAsFolderOwner, AUsersStepOnTheWayMakesRootThatUser) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    struct Row {
        const char* way;
        bool link;        // the user's link to a folder of root's
        bool underUsers;  // a folder of root's in a folder of the user's
        uid_t actsAs;
    };
    const Row rows[] = {{"a link of the user's to root's folder", true, false, test::kColleagueA},
                        {"root's folder in the user's folder", false, true, test::kColleagueA},
                        {"root's folder, root's way", false, false, 0}};
    for (const Row& row : rows) {
        TempFolder users, roots;
        ASSERT_EQ(::chown(users.Path().c_str(), test::kColleagueA, test::kLabGroup), 0);
        ASSERT_EQ(::chmod(roots.Path().c_str(), 0755), 0);
        std::string folder = roots.Path();
        if (row.link) {
            folder = users / "linked";
            ASSERT_EQ(::symlink(roots.Path().c_str(), folder.c_str()), 0);
            ASSERT_EQ(::lchown(folder.c_str(), test::kColleagueA, test::kLabGroup), 0);
        } else if (row.underUsers) {
            folder = users / "root's";
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        }
        {
            ActAsFolderOwner as(folder + "/.");
            EXPECT_EQ(ActingUid(), row.actsAs) << row.way;
        }
        EXPECT_EQ(ActingUid(), 0u) << row.way;
        const std::string m = Message([&] { WriteWholeFile(folder + "/new.txt", "made by root\n"); });
        struct stat st {};
        if (row.actsAs == 0) {
            EXPECT_EQ(m, "") << row.way;
            EXPECT_EQ(::stat((folder + "/new.txt").c_str(), &st), 0) << row.way;
        } else {
            EXPECT_NE(m.find("Permission denied"), std::string::npos) << row.way << ": " << m;
            // Not a bare refusal: root could write there, and the message says whom it acts as.
            EXPECT_NE(m.find("VELK, run by root, acts here as uid " + std::to_string(row.actsAs) +
                             ", whose folder is on the way to "),
                      std::string::npos)
                << row.way << ": " << m;
            EXPECT_NE(::lstat((folder + "/new.txt").c_str(), &st), 0) << row.way;
        }
    }
}

// Whose a new file made by the calling thread is: the identity the kernel checks for it.
uid_t NewFilesOwner(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return static_cast<uid_t>(-1);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    return known ? st.st_uid : static_cast<uid_t>(-1);
}

// A thread the program starts within root's step as a user is root's, as the process is, not
// the step's: a worker reading a private file of root's must not find itself a user who may
// not. The step's own thread stays the user, before and after.
TEST(ActAs, AThreadTheProgramStartsWithinAStepIsTheProcess) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    struct Starter {
        const char* name;
        // Runs f on threads of the program's own starting, other than the caller.
        std::function<void(const std::function<void()>&)> run;
    };
    const Starter starters[] = {
        {"RunInParts", [](const std::function<void()>& f) { RunInParts(2, 2, [&](size_t, size_t) { f(); }); }},
        {"RunInOrder", [](const std::function<void()>& f) {
             RunInOrder(2, 2, 2, [&](size_t, size_t, size_t) { f(); }, [](size_t, size_t) { return true; });
         }}};
    for (const Starter& starter : starters) {
        TempFolder users, open;
        ASSERT_EQ(::chown(users.Path().c_str(), test::kColleagueA, test::kLabGroup), 0);
        ASSERT_EQ(::chmod(open.Path().c_str(), 0777), 0);
        const std::thread::id caller = std::this_thread::get_id();
        std::mutex m;
        std::vector<std::pair<uid_t, uid_t>> threads;  // each new file's owner and ActingUid()
        {
            ActAs as(test::kColleagueA, users.Path());
            ASSERT_EQ(ActingUid(), test::kColleagueA) << starter.name;
            EXPECT_EQ(NewFilesOwner(open / "before"), test::kColleagueA) << starter.name;
            starter.run([&] {
                if (std::this_thread::get_id() == caller) return;
                std::lock_guard<std::mutex> lock(m);
                const std::string name = "thread" + std::to_string(threads.size());
                threads.emplace_back(NewFilesOwner(open / name), ActingUid());
            });
            EXPECT_EQ(ActingUid(), test::kColleagueA) << starter.name;
            EXPECT_EQ(NewFilesOwner(open / "after"), test::kColleagueA) << starter.name;
        }
        ASSERT_FALSE(threads.empty()) << starter.name << " started no thread";
        for (const auto& [owner, acting] : threads) {
            EXPECT_EQ(owner, 0u) << starter.name << ": the thread's new file is not root's";
            EXPECT_EQ(acting, 0u) << starter.name;
        }
        EXPECT_EQ(NewFilesOwner(open / "root's"), 0u) << starter.name;
    }
}

// Root that the system does not let change identity (a container without CAP_SETUID and
// CAP_SETGID) goes on as root, as before, and says so once, naming the user it could not be.
TEST(ActAs, RootThatCannotChangeIdentitySaysSoOnce) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    TempFolder users;
    ASSERT_EQ(::chown(users.Path().c_str(), test::kColleagueA, test::kLabGroup), 0);
    const int status = test::InChildAs(0, 0, 022, [&] {
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] {};
        if (::syscall(SYS_capget, &head, data) != 0) return 10;
        const __u32 drop = (1u << CAP_SETUID) | (1u << CAP_SETGID);
        data[0].effective &= ~drop;
        data[0].permitted &= ~drop;
        data[0].inheritable &= ~drop;
        if (::syscall(SYS_capset, &head, data) != 0) return 11;
        try {
            WriteWholeFile(users / "one.txt", "1\n");
            WriteWholeFile(users / "two.txt", "2\n");
        } catch (const FileError&) {
            return 12;
        }
        struct stat st {};
        if (::stat((users / "one.txt").c_str(), &st) != 0 || st.st_uid != 0) return 13;
        const std::vector<std::string> notices = TakeIdentityNotices();
        if (notices.size() != 1) return 14;
        const std::string expected = "VELK, run by root, could not act as uid " + std::to_string(test::kColleagueA) +
                                     ", whose folder is on the way to ";
        if (notices[0].find(expected) != 0) return 15;
        return TakeIdentityNotices().empty() ? 0 : 16;
    });
    // 13: the file is not root's; 14: not said once; 15: not naming the user.
    EXPECT_EQ(status, 0);
}

// The record of a set that a member wrote, beside a master of another's, is believed by another
// member's run where its writer could have placed those files: in the lab's folder (set-group-ID,
// the group's to write), not where its writer may write nothing (A's own folder, the record
// planted there).
TEST(SetRecord, AMembersRecordIsBelievedWhereItsWriterCouldHavePlacedTheFiles) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as two users";
    struct Row {
        const char* folder;
        mode_t mode;
        bool believed;
    };
    for (const Row row : {Row{"the lab's folder", 02775, true}, Row{"A's own folder", 0755, false}}) {
        TempFolder dir;
        ASSERT_EQ(::chown(dir.Path().c_str(), test::kColleagueA, test::kLabGroup), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), row.mode), 0);
        const std::string master = dir / "M Master.txt", part = dir / "M Master1.txt";
        // B's set, written by B where B may, or by root and given to B where B may not.
        const uid_t writer = row.believed ? test::kColleagueB : 0;
        ASSERT_EQ(test::InChildAs(writer, test::kLabGroup, 022, [&] {
                      try {
                          ReplacementFile m(master), p(part);
                          m.Write("Sub ID's\r\n");
                          p.Write("Sub ID's\r\n");
                          FileSet set;
                          set.Add(m);
                          set.Add(p);
                          set.Commit();
                          return 0;
                      } catch (const FileError&) {
                          return 1;
                      }
                  }),
                  0)
            << row.folder;
        if (!row.believed)
            for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                ASSERT_EQ(::lchown(e.path().c_str(), test::kColleagueB, test::kLabGroup), 0);
        // The master is A's (restored, say): only what B could have done speaks for B's record.
        ASSERT_EQ(::chown(master.c_str(), test::kColleagueA, test::kLabGroup), 0);
        const int placed = test::InChildAs(test::kColleagueA, test::kLabGroup, 022,
                                           [&] { return PlacedBySet(master, part) ? 1 : 0; });
        EXPECT_EQ(placed, row.believed ? 1 : 0) << row.folder;
    }
}

}  // namespace
}  // namespace velk
