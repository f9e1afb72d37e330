// A lab's folder, where one member's run is killed half way or refused: the master's owner, the
// other members and root go on as if that run had done all or nothing, and a read never shows
// half a set. Real velk-master and velk-means processes, as two members (each with a group of
// their own, as Debian gives every user, and the lab's group) and as root.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/OwnFiles.h"
#include "common/Sha256.h"
#include "support/FolderChanges.h"
#include "support/OtherUser.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"
#include "WideProject.h"

namespace velk {
namespace {

using test::Changes;
using test::kColleagueA;
using test::kColleagueB;
using test::kLabGroup;
using test::TempFolder;

// Each member's own group, as Debian gives every user one: numbers no system gives a group.
constexpr gid_t kGroupOfA = 47311, kGroupOfB = 47312;

struct Member {
    const char* name;
    uid_t uid;
    std::vector<gid_t> groups;  // the primary first
};
const Member kA{"A", kColleagueA, {kGroupOfA, kLabGroup}};
const Member kB{"B", kColleagueB, {kGroupOfB, kLabGroup}};
const Member kRoot{"root", 0, {0}};

const std::vector<std::string> kWide{"--measures", "all"}, kNarrow{"--measures", "chkBasic"};

#define NEEDS_ROOT()                                                                                        \
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "two users of one group are needed: only root can act as another user"; \
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "the system's table of locks (/proc/locks) cannot be read here"

// A home for each runner, theirs alone and beyond the lab's folder, so nothing a run keeps
// there shows in the folder.
class Homes {
public:
    std::string Of(const Member& m) {
        const std::string home = base_ / std::to_string(m.uid);
        if (!std::filesystem::exists(home)) {
            EXPECT_EQ(::chmod(base_.Path().c_str(), 0755), 0);  // whatever the test's umask
            std::filesystem::create_directory(home);
            EXPECT_EQ(::chown(home.c_str(), m.uid, m.groups[0]), 0);
            EXPECT_EQ(::chmod(home.c_str(), 0700), 0);
        }
        return home;
    }

private:
    TempFolder base_;
};

test::ProgramRun Master(const Member& m, Homes& homes, const WideProject& w, std::vector<std::string> args,
                        mode_t mask = 022, std::vector<std::string> env = {}) {
    args.insert(args.begin(), {VELK_MASTER_TOOL, w.prm});
    env.push_back("HOME=" + homes.Of(m));
    return test::RunProgramAs(m.uid, m.groups, mask, args, env);
}

test::ProgramRun Means(const Member& m, Homes& homes, const WideProject& w) {
    return test::RunProgramAs(m.uid, m.groups, 022, {VELK_MEANS_TOOL, w.prm, w.dir / "W Master.txt"},
                              {"HOME=" + homes.Of(m)});
}

// The first eight bytes of the SHA-256 digest, in hex: contents told apart without printing them.
std::string Digest(const std::string& bytes) {
    Sha256 sha;
    sha.Add(bytes);
    const auto digest = sha.Finish();
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[static_cast<size_t>(i)]);
    return hex;
}

// The masters and parts in view in a folder (no hidden file, no project), a line each: name,
// size and digest. Two sets compare whole, and a failure names what differs.
std::string InView(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.' || name == "Wide.prm" || !e.is_regular_file()) continue;
        const std::string bytes = ReadBytes(e.path().string());
        files[name] = std::to_string(bytes.size()) + " bytes, " + Digest(bytes);
    }
    std::string listing;
    for (const auto& [name, what] : files) listing += name + ": " + what + "\n";
    return listing;
}

// What one user's run with args leaves in view in a fresh project: a whole set.
std::string SetOf(const std::vector<std::string>& args) {
    WideProject w(50);
    std::string command = Quoted(w.prm);
    for (const std::string& a : args) command += " " + Quoted(a);
    const Result r = RunTool(command);
    EXPECT_EQ(r.status, 0) << r.output;
    return InView(w.dir.Path());
}

// The hidden files a step leaves only while it is under way: its journal, the names that keep
// what it replaced, its temporary files.
std::string StepLeftovers(const std::string& folder) {
    std::string left;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.' && (name.ends_with(".set") || name.ends_with(".old") || name.ends_with(".tmp")))
            left += name + "\n";
    }
    return left;
}

// Every entry of a folder, hidden ones too, with what must not change of it: its inode,
// owner, group, mode and contents.
std::map<std::string, std::string> Everything(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        all[e.path().filename().string()] =
            "inode " + std::to_string(st.st_ino) + ", uid " + std::to_string(st.st_uid) + ", gid " +
            std::to_string(st.st_gid) + ", mode " + mode +
            (S_ISREG(st.st_mode) ? ", " + Digest(ReadBytes(e.path().string())) : std::string());
    }
    return all;
}

// A system tool run as the test's own user: its exit status (127 when it is not installed)
// and what it printed.
int RunSystemTool(const std::vector<std::string>& argv, std::string& output) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buf[1024];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A's own folder (A's group, 0755) that A shares with B by an ACL, for the files made in it
// too; "" when done, else why it cannot be here.
std::string ShareByAcl(const std::string& folder) {
    EXPECT_EQ(::chown(folder.c_str(), kA.uid, kGroupOfA), 0);
    EXPECT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string a = std::to_string(kA.uid), b = std::to_string(kB.uid);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"setfacl", "-m", "u:" + b + ":rwx", folder},
          std::vector<std::string>{"setfacl", "-d", "-m", "u:" + a + ":rwx,u:" + b + ":rwx", folder}}) {
        std::string output;
        const int status = RunSystemTool(command, output);
        if (status == 127) return "setfacl is not installed (the Debian package acl; tools/deps.sh --test installs it)";
        if (status != 0) return "setfacl cannot give " + folder + " an ACL: " + output;
    }
    return "";
}

// The lab's folder: root's, the lab's group, with the set-group-ID bit.
void ShareByGroup(const std::string& folder) {
    ASSERT_EQ(::chown(folder.c_str(), 0, kLabGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
}

// B's run over A's set is killed while B's step puts its set in place: before its first file
// (the master) or after it, and with B's set narrower than A's (A's parts then kept aside under
// hidden names) or wider (new parts). Whoever comes next, A's read, A's wide or narrow run or
// root's run, and each one after, ends 0: the read finds the step finished or undone and a whole
// set in view, and each run writes its own set. In the lab's folder with the set-group-ID bit
// and in A's folder shared with B by an ACL. B has no entry in the system's list of users, as
// one who has left the lab.
TEST(LabFolder, AMembersKilledStepStopsNoOne) {
    NEEDS_ROOT();
    struct Next {
        const char* what;
        const Member* who;
        const std::vector<std::string>* args;  // none: a read
    };
    const Next nexts[] = {{"A's read", &kA, nullptr}, {"A's wide run", &kA, &kWide},
                          {"A's narrow run", &kA, &kNarrow}, {"root's run", &kRoot, &kWide}};
    enum { kRead, kAWide, kANarrow, kRootWide };
    struct Row {
        bool acl;
        bool bWider;
        int killedAfter;
        int first;  // of nexts; the others follow in turn
    };
    // Each of the next ones comes first after some kill in each folder; the read wherever B's
    // narrower step has A's parts kept aside.
    const Row rows[] = {{false, false, 0, kRead},  {false, false, 1, kRootWide}, {false, true, 0, kAWide},
                        {false, true, 1, kANarrow}, {true, false, 0, kRead},     {true, false, 1, kANarrow},
                        {true, true, 0, kRootWide}, {true, true, 1, kAWide}};
    const std::string wideSet = SetOf(kWide), narrowSet = SetOf(kNarrow);
    for (const Row& row : rows) {
        const std::string why = std::string(row.acl ? "A's folder shared with B by an ACL" : "the lab's folder (2775)") +
                                ", B's " + (row.bWider ? "wide" : "narrow") + " run killed after " +
                                (row.killedAfter == 1 ? "1 file" : std::to_string(row.killedAfter) + " files");
        WideProject w(50);
        Homes homes;
        if (row.acl) {
            if (const std::string cannot = ShareByAcl(w.dir.Path()); !cannot.empty()) {
                test::SkipRow(why, cannot);
                continue;
            }
        } else {
            ShareByGroup(w.dir.Path());
        }
        ASSERT_EQ(Master(kA, homes, w, row.bWider ? kNarrow : kWide).exit, 0) << why;
        const test::ProgramRun killed = Master(kB, homes, w, row.bWider ? kWide : kNarrow, 022,
                                               {"VELK_MASTER_KILL_AFTER_FILE=" + std::to_string(row.killedAfter)});
        ASSERT_EQ(killed.exit, -1) << why << "\n" << killed.output;
        const std::string journal = w.dir / ".W Master.txt.set";
        ASSERT_TRUE(std::filesystem::exists(journal)) << why << ": B's step left no journal";
        bool allEnded = true;
        for (size_t k = 0; k < std::size(nexts) && allEnded; ++k) {
            const Next& next = nexts[(static_cast<size_t>(row.first) + k) % std::size(nexts)];
            const std::string step = why + "; then " + next.what;
            if (!next.args) {
                const test::ProgramRun r = Means(*next.who, homes, w);
                const std::string seen = InView(w.dir.Path());
                // The means fill many lines: only a refusal is worth showing.
                EXPECT_EQ(r.exit, 0) << step << "\n" << r.output;
                EXPECT_TRUE(seen == wideSet || seen == narrowSet)
                    << step << ": not a whole set in view:\n" << seen << "A whole wide set:\n" << wideSet
                    << "A whole narrow set:\n" << narrowSet;
                EXPECT_FALSE(std::filesystem::exists(journal)) << step << ": the step is neither finished nor undone";
                allEnded = r.exit == 0 && (seen == wideSet || seen == narrowSet) && !std::filesystem::exists(journal);
            } else {
                const test::ProgramRun r = Master(*next.who, homes, w, *next.args);
                const std::string seen = InView(w.dir.Path());
                EXPECT_EQ(r.exit, 0) << step << "\n" << r.output;
                EXPECT_EQ(seen, next.args == &kWide ? wideSet : narrowSet) << step;
                allEnded = r.exit == 0 && seen == (next.args == &kWide ? wideSet : narrowSet);
            }
        }
        // What B's step kept aside goes too, once the step is finished or undone.
        if (allEnded) EXPECT_EQ(StepLeftovers(w.dir.Path()), "") << why;
    }
}

// B's step is killed in the lab's folder and A moves its journal aside by hand, as an earlier
// version's refusal told A to: what the step kept under hidden names (A's parts, or A's earlier
// master) then goes with A's next run, which writes its set.
TEST(LabFolder, NamesKeptByAStepWhoseJournalWasMovedAsideGoWithTheNextRun) {
    NEEDS_ROOT();
    const std::string wideSet = SetOf(kWide);
    struct Row {
        bool bWider;
        int killedAfter;
    };
    for (const Row row : {Row{false, 0}, Row{true, 1}}) {
        const std::string why = std::string("B's ") + (row.bWider ? "wide" : "narrow") + " run killed after " +
                                std::to_string(row.killedAfter) + (row.killedAfter == 1 ? " file" : " files");
        WideProject w(50);
        Homes homes;
        ShareByGroup(w.dir.Path());
        ASSERT_EQ(Master(kA, homes, w, row.bWider ? kNarrow : kWide).exit, 0) << why;
        const test::ProgramRun killed = Master(kB, homes, w, row.bWider ? kWide : kNarrow, 022,
                                               {"VELK_MASTER_KILL_AFTER_FILE=" + std::to_string(row.killedAfter)});
        ASSERT_EQ(killed.exit, -1) << why << "\n" << killed.output;
        const std::string journal = w.dir / ".W Master.txt.set", aside = homes.Of(kA) + "/moved aside.set";
        ASSERT_EQ(test::InChildAs(kA.uid, kA.groups, 022, [&] { return ::rename(journal.c_str(), aside.c_str()); }), 0)
            << why;
        ASSERT_NE(StepLeftovers(w.dir.Path()).find(".old\n"), std::string::npos) << why << ": the step kept nothing aside";
        const test::ProgramRun r = Master(kA, homes, w, kWide);
        EXPECT_EQ(r.exit, 0) << why << "\n" << r.output;
        EXPECT_EQ(InView(w.dir.Path()), wideSet) << why;
        EXPECT_EQ(StepLeftovers(w.dir.Path()), "") << why;
    }
}

// The lab's folder without the set-group-ID bit, both members under umask 077: A's files take
// A's own group, so A's chmod g+w gives the master to that group, not to B. B's run, wide or
// narrow, is refused and changes nothing of the folder: not A's lock (which B cannot read), its
// record or any of A's files, not their owners. A's next run writes the set.
TEST(LabFolder, AMembersRefusedRunLeavesTheOwnersSetAsItWas) {
    NEEDS_ROOT();
    const std::string wideSet = SetOf(kWide);
    for (const auto* bArgs : {&kWide, &kNarrow}) {
        const std::string why = std::string("B's ") + (bArgs == &kWide ? "wide" : "narrow") + " run";
        WideProject w(50);
        Homes homes;
        ASSERT_EQ(::chown(w.dir.Path().c_str(), 0, kLabGroup), 0);
        ASSERT_EQ(::chmod(w.dir.Path().c_str(), 0775), 0);
        const std::string master = w.dir / "W Master.txt";
        ASSERT_EQ(Master(kA, homes, w, kWide, 077).exit, 0) << why;
        ASSERT_EQ(test::InChildAs(kA.uid, kA.groups, 077, [&] {
                      struct stat st {};
                      return ::stat(master.c_str(), &st) == 0 && ::chmod(master.c_str(), (st.st_mode & 07777) | S_IWGRP) == 0 ? 0 : 1;
                  }),
                  0)
            << why << ": A's chmod g+w";
        const auto before = Everything(w.dir.Path());
        const test::ProgramRun refused = Master(kB, homes, w, *bArgs, 077);
        EXPECT_EQ(refused.exit, 1) << why << "\n" << refused.output;
        EXPECT_NE(refused.output.find(master), std::string::npos) << why << ": the master is not named\n" << refused.output;
        EXPECT_EQ(Changes(before, Everything(w.dir.Path())), "") << why << "\n" << refused.output;
        const test::ProgramRun next = Master(kA, homes, w, kWide, 077);
        EXPECT_EQ(next.exit, 0) << why << ", then A's run\n" << next.output;
        EXPECT_EQ(InView(w.dir.Path()), wideSet) << why << ", then A's run";
    }
}

// A lock file of B's at A's set's lock (B's run of an earlier version replaced A's, which B could
// not read, under umask 077): A's run takes it back, as A may remove it, and writes the set; the
// lock is then A's. With the folder's set-group-ID bit and without it.
TEST(LabFolder, TheOwnersRunTakesBackAnotherMembersLockFile) {
    NEEDS_ROOT();
    const std::string wideSet = SetOf(kWide);
    for (const mode_t mode : {mode_t(0775), mode_t(02775)}) {
        const std::string why = mode == 0775 ? "a folder without the set-group-ID bit" : "a folder with it";
        WideProject w(50);
        Homes homes;
        ASSERT_EQ(::chown(w.dir.Path().c_str(), 0, kLabGroup), 0);
        ASSERT_EQ(::chmod(w.dir.Path().c_str(), mode), 0);
        ASSERT_EQ(Master(kA, homes, w, kWide, 077).exit, 0) << why;
        const std::string lock = w.dir / ".W Master.txt.lock", made = w.dir / ".W Master.txt.lock.by-B";
        ASSERT_EQ(test::InChildAs(kB.uid, kB.groups, 077, [&] {
                      const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                      if (fd < 0) return 1;
                      const bool written = ::write(fd, kLockHead, std::strlen(kLockHead)) > 0;
                      ::close(fd);
                      return written && ::rename(made.c_str(), lock.c_str()) == 0 ? 0 : 1;
                  }),
                  0)
            << why;
        const test::ProgramRun r = Master(kA, homes, w, kWide, 077);
        EXPECT_EQ(r.exit, 0) << why << "\n" << r.output;
        EXPECT_EQ(InView(w.dir.Path()), wideSet) << why;
        struct stat st {};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0) << why;
        EXPECT_EQ(st.st_uid, kA.uid) << why << ": the lock is not A's again";
    }
}

// The lab's steps as README.md gives them, followed by two members each with a group of their
// own (the lab's their second), one under umask 022 and one under 077: A makes the folder and
// runs the README's line in it, naming the lab's group by its number (it has no name here). Then
// each writes the set in turn, wide and narrow, and every run ends 0 with the group given every
// file as its owner has it.
TEST(LabFolder, TheReadmesLabStepsLetEachMemberWriteTheSetInTurn) {
    NEEDS_ROOT();
    const std::string readme = ReadBytes(std::string(VELK_SOURCE_DIR) + "/README.md");
    const size_t at = readme.find("**A folder shared with others.**");
    ASSERT_NE(at, std::string::npos) << "README.md has no paragraph on a folder shared with others";
    const std::string section = readme.substr(at, readme.find("\n## ", at) - at);
    const std::string line = "chgrp lab data && chmod 2775 data";
    ASSERT_NE(section.find("\n    " + line + "\n"), std::string::npos) << "README.md's lab steps are not these:\n" << section;
    std::string steps = line;
    steps.replace(steps.find(" lab "), 5, " " + std::to_string(kLabGroup) + " ");

    const std::string wideSet = SetOf(kWide), narrowSet = SetOf(kNarrow);
    TempFolder home;
    ASSERT_EQ(::chown(home.Path().c_str(), kA.uid, kGroupOfA), 0);
    ASSERT_EQ(::chmod(home.Path().c_str(), 0755), 0);
    const std::string data = home / "data";
    ASSERT_EQ(test::InChildAs(kA.uid, kA.groups, 022, [&] {
                  if (::chdir(home.Path().c_str()) != 0 || ::mkdir("data", 0777) != 0) return 1;
                  ::execl("/bin/sh", "sh", "-c", steps.c_str(), static_cast<char*>(nullptr));
                  return 127;
              }),
              0)
        << steps;
    WideProject w(50);
    Homes homes;
    struct Turn {
        const Member* who;
        mode_t mask;
        const std::vector<std::string>* args;
    };
    const Turn turns[] = {{&kA, 022, &kWide}, {&kB, 077, &kWide}, {&kA, 022, &kNarrow},
                          {&kB, 077, &kWide}, {&kB, 077, &kNarrow}, {&kA, 022, &kWide}};
    for (const Turn& t : turns) {
        const std::string why = std::string(t.who->name) + "'s " + (t.args == &kWide ? "wide" : "narrow") + " run";
        std::vector<std::string> args = *t.args;
        args.insert(args.end(), {"--dest", data});
        const test::ProgramRun r = Master(*t.who, homes, w, args, t.mask);
        EXPECT_EQ(r.exit, 0) << why << "\n" << r.output;
        EXPECT_EQ(InView(data), t.args == &kWide ? wideSet : narrowSet) << why;
        for (const auto& e : std::filesystem::directory_iterator(data)) {
            struct stat st {};
            ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_gid, kLabGroup) << why << ": " << e.path().filename();
            EXPECT_EQ((st.st_mode >> 3) & 06, (st.st_mode >> 6) & 06) << why << ": " << e.path().filename();
        }
    }
}

}  // namespace
}  // namespace velk
