// The way to the folder where masters go, and whose that folder is: another member of the lab
// swaps a folder on the way for a link while runs go on, a user's link leads into a third
// user's private folder, and root writes private projects into a user's folder. Real
// velk-master and velk-means processes, as two members of one group and as root.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Sha256.h"
#include "support/FolderChanges.h"
#include "support/OtherUser.h"
#include "support/TempFolder.h"
#include "WideProject.h"

namespace velk {
namespace {

using test::Changes;
using test::kColleagueA;
using test::kColleagueB;
using test::kLabGroup;
using test::TempFolder;

constexpr uid_t kRoot = 0;

#define NEEDS_ROOT()                                                                                        \
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "three users are needed: only root can act as another user"; \
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here"

gid_t GroupOf(uid_t uid) { return uid == kRoot ? 0 : kLabGroup; }

void Own(const std::string& path, uid_t uid, mode_t mode, gid_t gid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void Own(const std::string& path, uid_t uid, mode_t mode) { Own(path, uid, mode, GroupOf(uid)); }

// The SHA-256 digest of bytes, the first eight bytes of it in hex: bytes told apart without
// printing them.
std::string Digest(const std::string& bytes) {
    Sha256 sha;
    sha.Add(bytes);
    const auto digest = sha.Finish();
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[static_cast<size_t>(i)]);
    return hex;
}

// Every entry of a folder with what must not change of it: owner, group, mode, and its bytes
// (their size and digest) or where it leads.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        const std::string path = e.path().string();
        if (::lstat(path.c_str(), &st) != 0) continue;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        std::string what = "uid " + std::to_string(st.st_uid) + ", gid " + std::to_string(st.st_gid) + ", mode " + mode + ", ";
        if (S_ISREG(st.st_mode)) {
            const std::string bytes = test::ReadBytes(path);
            what += std::to_string(bytes.size()) + " bytes, sha256 " + Digest(bytes);
        } else if (S_ISLNK(st.st_mode)) {
            what += "-> " + std::filesystem::read_symlink(path).string();
        } else {
            what += "type " + std::to_string(st.st_mode & S_IFMT);
        }
        all[e.path().filename().string()] = what;
    }
    return all;
}

// The wide project as owner keeps it private: folders 0700, files 0600.
void MakePrivate(const WideProject& w, uid_t owner) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(w.dir.Path()))
        Own(e.path().string(), owner, e.is_directory() ? 0700 : 0600);
    Own(w.dir.Path(), owner, 0700);
}

// A home for each runner, theirs alone, so that nothing a run keeps there meets another's.
struct Homes {
    TempFolder base;
    std::string Of(uid_t uid) {
        const std::string home = base / std::to_string(uid);
        if (!std::filesystem::exists(home)) {
            std::filesystem::create_directory(home);
            Own(home, uid, 0700);
        }
        return home;
    }
};

// A run of the tool reading and scoring its subjects on that many threads.
test::ProgramRun Master(uid_t uid, Homes& homes, const WideProject& w, const std::vector<std::string>& args,
                        int workers) {
    std::vector<std::string> argv{VELK_MASTER_TOOL, w.prm};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgramAs(uid, GroupOf(uid), 022, argv,
                              {"HOME=" + homes.Of(uid), "VELK_MASTER_WORKERS=" + std::to_string(workers)});
}

test::ProgramRun Means(uid_t uid, Homes& homes, const WideProject& w, const std::string& master) {
    return test::RunProgramAs(uid, GroupOf(uid), 022, {VELK_MEANS_TOOL, w.prm, master}, {"HOME=" + homes.Of(uid)});
}

std::string Workers(int n) { return std::to_string(n) + (n == 1 ? " worker" : " workers"); }

// B's loop in a child process: exchanges two names of a folder of the lab (a folder of A's and a
// link of B's) as fast as it can until stopped, or for a minute at most so that no failing test
// leaves it behind.
class Racer {
public:
    Racer(const std::string& one, const std::string& other) {
        void* shared = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return;
        shared_ = new (shared) Shared;
        pid_ = ::fork();
        if (pid_ != 0) return;
        const gid_t gid = kLabGroup;
        if (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(kColleagueB, kColleagueB, kColleagueB) != 0)
            ::_exit(120);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!shared_->stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end) {
            if (::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) ++shared_->swaps;
            else shared_->lastError = errno;
        }
        ::_exit(0);
    }
    ~Racer() {
        Stop();
        if (shared_) ::munmap(shared_, sizeof(Shared));
    }
    bool Started() const { return pid_ > 0; }
    // Stops the loop; how many exchanges it made, -1 when it did not end by itself.
    long Stop() {
        if (pid_ <= 0) return -1;
        shared_->stop = true;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? shared_->swaps.load() : -1;
    }
    int LastError() const { return shared_ ? shared_->lastError.load() : 0; }

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::atomic<int> lastError{0};
    };
    Shared* shared_ = nullptr;
    pid_t pid_ = -1;
};

// B's racer: in the lab's folder (setgid, no sticky bit, so B may rename A's entries there), B
// keeps exchanging A's folder sub, where the masters go, with B's link to a decoy folder that B
// cannot write, holding private files of root's and of A's at the names of a set. Meanwhile A
// and root write wide masters with their parts, combined and serial-position masters into sub,
// with one worker and with many, and read the master now and then. No run reaches the decoy:
// nothing there changes and nothing appears; every run ends written or refused with a message.
TEST(FolderWay, AMembersRacingLinkNeverLeadsARunIntoTheDecoy) {
    NEEDS_ROOT();
    struct Row {
        const char* why;
        uid_t labOwner, decoyOwner;
    };
    // A decoy of A's is one that root acting as A, and A itself, could write: only the program
    // stands between B's link and it. One of root's stops A but not root as itself.
    const Row rows[] = {{"root's lab, A's decoy", kRoot, kColleagueA}, {"A's lab, root's decoy", kColleagueA, kRoot}};
    const std::vector<std::string> kinds[] = {
        {"--measures", "all"},
        {"--measures", "all", "--combine", "2"},
        {"--measures", "chkBasic", "--serial-order", "ascending"},
        {"--measures", "all", "--combine", "2", "--serial-order", "ascending"}};
    // One worker, and eight.
    WideProject few(50, 16), many(50, 64);
    for (const WideProject* w : {&few, &many}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(w->dir.Path()))
            Own(e.path().string(), kColleagueA, e.is_directory() ? 0755 : 0644);
        Own(w->dir.Path(), kColleagueA, 0755);
    }
    const int workers[] = {1, 8};
    Homes homes;
    for (const Row& row : rows) {
        TempFolder lab, away;
        Own(lab.Path(), row.labOwner, 02775, kLabGroup);
        const std::string sub = lab / "sub", link = lab / "elsewhere", decoy = away / "decoy";
        ASSERT_EQ(::chmod(away.Path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(decoy.c_str(), 0755), 0);
        Own(decoy, row.decoyOwner, 0755);
        struct Planted {
            const char* name;
            uid_t owner;
            mode_t mode;
        };
        const Planted planted[] = {{"W Master.txt", kColleagueA, 0600},
                                   {"W Master1.txt", kRoot, 0600},
                                   {"W Master2.txt", kRoot, 0600},
                                   {"W Master3.txt", kRoot, 0600},
                                   {"W Combined Master.txt", kRoot, 0600},
                                   {"W Combined Master1.txt", kRoot, 0600},
                                   {"W Serial Position Master.txt", kColleagueA, 0644},
                                   {".W Master.txt.lock", kRoot, 0600},
                                   {".W Master.txt.placed", kRoot, 0600}};
        for (const Planted& p : planted) {
            test::WriteBytes(decoy + "/" + p.name, std::string("not a master: ") + p.name + "\n");
            Own(decoy + "/" + p.name, p.owner, p.mode);
        }
        ASSERT_EQ(test::InChildAs(kColleagueA, kLabGroup, 022, [&] { return ::mkdir(sub.c_str(), 0755); }), 0) << row.why;
        ASSERT_EQ(test::InChildAs(kColleagueB, kLabGroup, 022, [&] { return ::symlink(decoy.c_str(), link.c_str()); }), 0)
            << row.why;
        const auto before = Snapshot(decoy);

        std::vector<std::string> runs;  // what each run was and how it ended, for a failure's message
        std::string firstChange;        // the run after which the decoy was first found changed, and what it said
        auto check = [&](const std::string& run, const test::ProgramRun& r, const char* tool) {
            const std::string ended = r.exit < 0 ? "ended by a signal" : "exit " + std::to_string(r.exit);
            runs.push_back(run + ": " + ended);
            EXPECT_TRUE(r.exit == 0 || (r.exit == 1 && r.output.find(std::string(tool) + ": ") != std::string::npos))
                << row.why << ", " << run << "\n" << r.output;
            if (firstChange.empty() && !Changes(before, Snapshot(decoy)).empty())
                firstChange = run + ", " + ended + ":\n" + r.output;
        };
        {
            Racer racer(sub, link);
            ASSERT_TRUE(racer.Started()) << row.why;
            for (int i = 0; i < 64; ++i) {
                const uid_t runner = i % 2 ? kRoot : kColleagueA;
                const WideProject& w = (i / 2) % 2 ? many : few;
                std::vector<std::string> args = kinds[(i / 4) % 4];
                args.insert(args.end(), {"--dest", sub});
                const std::string run = "run " + std::to_string(i) + " by uid " + std::to_string(runner) + ", " +
                                        Workers(workers[&w == &many]) + ", " + testing::Join(args);
                check(run, Master(runner, homes, w, args, workers[&w == &many]), "velk-master");
                if (i % 5 == 4) check("  and its master read", Means(runner, homes, w, sub + "/W Master.txt"), "velk-means");
            }
            const int lastError = racer.LastError();
            const long swaps = racer.Stop();
            EXPECT_GT(swaps, 64) << row.why << ": B's loop hardly raced the runs (last error " << lastError << ")";
        }
        std::string all;
        for (const std::string& r : runs) all += r + "\n";
        EXPECT_EQ(Changes(before, Snapshot(decoy)), "")
            << row.why << ": the decoy changed, first after " << firstChange << "\nThe runs:\n" << all;
    }
}

// A's folder holds reports, A's link to B's private folder (0700), where B keeps a file at the
// master's name: root's run to A's reports is refused, and B's folder stays as it was, byte for
// byte, with nothing new in it.
TEST(FolderWay, RootGoesNotThroughAUsersLinkIntoAnotherUsersPrivateFolder) {
    NEEDS_ROOT();
    const std::vector<std::string> kinds[] = {{"--measures", "all"},
                                              {"--measures", "all", "--combine", "2", "--serial-order", "ascending"}};
    Homes homes;
    for (const auto& kind : kinds) {
        const std::string why = testing::Join(kind);
        WideProject w(50);
        TempFolder as, bs;
        Own(as.Path(), kColleagueA, 0755);
        Own(bs.Path(), kColleagueB, 0700);
        test::WriteBytes(bs / "W Master.txt", "B's own, not a master\n");
        Own(bs / "W Master.txt", kColleagueB, 0600);
        const std::string reports = as / "reports";
        ASSERT_EQ(::symlink(bs.Path().c_str(), reports.c_str()), 0);
        ASSERT_EQ(::lchown(reports.c_str(), kColleagueA, kLabGroup), 0);
        const auto before = Snapshot(bs.Path());
        std::vector<std::string> args = kind;
        args.insert(args.end(), {"--dest", reports});
        const test::ProgramRun r = Master(kRoot, homes, w, args, 1);
        EXPECT_EQ(r.exit, 1) << why << "\n" << r.output;
        EXPECT_NE(r.output.find("velk-master: "), std::string::npos) << why << "\n" << r.output;
        EXPECT_EQ(Changes(before, Snapshot(bs.Path())), "") << why << "\n" << r.output;
    }
}

// Private projects (files 0600 in folders 0700 of their owner's) written into a folder of B's:
// root's own project and A's, by root, and A's by A. B's folder is the lab's (setgid, the
// group's to write) because A, a member, writes there too. Every run ends written; root's
// masters are B's, as root acts as the folder's owner there, and A's run makes A's, as no one
// but root can give a file away. Neither the subjects' count nor the workers' changes that.
TEST(FolderWay, PrivateProjectsAreWrittenIntoAnotherUsersFolder) {
    NEEDS_ROOT();
    struct Row {
        const char* why;
        uid_t projectOwner, runner;
    };
    const Row rows[] = {{"root's project run by root", kRoot, kRoot},
                        {"A's project run by root", kColleagueA, kRoot},
                        {"A's project run by A", kColleagueA, kColleagueA}};
    const std::vector<std::string> args{"--measures", "all", "--combine", "2", "--serial-order", "ascending"};
    Homes homes;
    for (const Row& row : rows)
        for (const auto& [subjects, workers] : {std::pair{15, 1}, {16, 1}, {15, 8}, {16, 8}}) {
            const std::string why = std::string(row.why) + ", " + std::to_string(subjects) + " subjects (" +
                                    Workers(workers) + ")";
            WideProject w(50, subjects);
            MakePrivate(w, row.projectOwner);
            TempFolder bs;
            Own(bs.Path(), kColleagueB, 02775, kLabGroup);
            std::vector<std::string> to = args;
            to.insert(to.end(), {"--dest", bs.Path()});
            const test::ProgramRun r = Master(row.runner, homes, w, to, workers);
            EXPECT_EQ(r.exit, 0) << why << "\n" << r.output;
            const uid_t expected = row.runner == kRoot ? kColleagueB : row.runner;
            if (!std::filesystem::exists(bs / "W Master.txt")) {
                ADD_FAILURE() << why << ": no master\n" << r.output;
                continue;
            }
            for (const auto& e : std::filesystem::directory_iterator(bs.Path())) {
                struct stat st {};
                ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, expected) << why << ": " << e.path().filename();
            }
        }
}

}  // namespace
}  // namespace velk
