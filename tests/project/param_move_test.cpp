// Moving the Param folder's files: a copy killed at any moment of a move leaves a journal
// that the next start finishes or undoes, byte for byte, hidden files included.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/ReplacementFile.h"
#include "entry/AutosaveLock.h"
#include "project/ParamMove.h"
#include "support/Attributes.h"
#include "support/OtherUser.h"
#include "support/SkippedRow.h"
#include "support/TempFolder.h"

using namespace velk;
namespace fs = std::filesystem;

namespace {

using Folder = std::map<std::string, std::string>;

// Every entry of a folder with its bytes (hidden files too); a missing folder is empty, and a
// folder inside is marked as one.
Folder Contents(const std::string& folder) {
    Folder m;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        m[it->path().filename().string()] = it->is_directory() ? "<folder>" : ReadWholeFile(it->path().string());
    return m;
}

std::vector<std::string> MoveFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".param-move.", 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

struct Scenario {
    const char* name;
    bool targetExists;        // a folder with files of its own
    bool registeredIsTarget;  // the move takes a found folder back to its registered place
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// One move as the Param folder dialog runs it: the autosave locks of both folders held, the
// settings store a plain file here.
struct Move {
    test::TempFolder root;
    std::string source = root / "Param", target = root / "New/Param", journals = root / "UserData",
                settings = root / "settings";
    std::vector<std::string> names{".hidden notes", "Alpha.prm", "Beta.prm", "Temp.txt"};
    Folder sourceBefore, targetBefore;
    std::string registered;
    std::vector<std::string> failures;  // what the steps that failed said

    explicit Move(const Scenario& s) {
        fs::create_directories(source);
        fs::create_directories(root / "New");
        root.Write("Param/.hidden notes", "our notes");
        root.Write("Param/Alpha.prm", "our Alpha");
        root.Write("Param/Beta.prm", std::string(5000, 'b'));
        root.Write("Param/Temp.txt", "our autosave");
        if (s.targetExists) {
            fs::create_directories(target);
            root.Write("New/Param/Alpha.prm", "their Alpha");
            root.Write("New/Param/.hidden notes", "their notes");
            root.Write("New/Param/Other.prm", "theirs alone");
        }
        registered = s.registeredIsTarget ? target : source;
        root.Write("settings", registered);
        sourceBefore = Contents(source);
        targetBefore = Contents(target);
    }

    // The target once moved: what it held, with the source's files over it.
    Folder Moved() const {
        Folder m = targetBefore;
        for (const auto& [name, bytes] : sourceBefore) m[name] = bytes;
        return m;
    }

    // Runs the move; the hook is called after every step that changes a file, and once
    // the new folder is registered ("registered").
    bool Run(const std::function<void(const std::string&)>& hook) {
        SetParamMoveHook([&](const std::string& step, size_t) { hook(step); });
        AutosaveLock sourceLock, targetLock;
        sourceLock.Take(source);
        if (FolderExists(target)) targetLock.Take(target);
        ParamMove move(source, target, names, registered, journals, &sourceLock, &targetLock);
        auto attempt = [this](const std::function<void()>& step) {
            try {
                step();
                return true;
            } catch (const FileError& e) {
                failures.push_back(e.Description());
                return false;
            }
        };
        const bool moved = move.Run(
            attempt,
            [&] {
                WriteWholeFile(settings, target);
                hook("registered");
                return true;
            },
            [&] {
                WriteWholeFile(settings, registered);
                return true;
            });
        if (moved) move.RemoveSource();
        SetParamMoveHook({});
        return moved;
    }
};

// A second process that runs the move and is killed after its n-th step.
void RunKilled(Move& m, int n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int steps = 0;
        m.Run([&](const std::string&) {
            if (++steps == n) ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the move ended before step " << n;
}

class ParamMoveKill : public testing::TestWithParam<Scenario> {};

TEST_P(ParamMoveKill, EveryStepIsFinishedOrUndone) {
    // The steps of a whole move, in order.
    std::vector<std::string> steps;
    {
        Move dry(GetParam());
        ASSERT_TRUE(dry.Run([&](const std::string& step) { steps.push_back(step); }));
        EXPECT_EQ(Contents(dry.target), dry.Moved());
        EXPECT_FALSE(fs::exists(dry.source));
        EXPECT_TRUE(MoveFiles(dry.journals).empty());
    }
    // From here on a restart keeps the new folder: once it is registered, or, when the
    // registration was the same already, once the journal marks it.
    const std::string holdsFrom = GetParam().registeredIsTarget ? "moved" : "registered";
    const auto holds = std::find(steps.begin(), steps.end(), holdsFrom) - steps.begin();
    ASSERT_LT(holds, static_cast<long>(steps.size()));

    for (int n = 1; n <= static_cast<int>(steps.size()); ++n) {
        SCOPED_TRACE("killed after step " + std::to_string(n) + ", " + steps[n - 1]);
        Move m(GetParam());
        RunKilled(m, n);
        const std::string registeredNow = ReadWholeFile(m.settings);
        const auto recovered = RecoverParamMoves(m.journals, registeredNow);
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_TRUE(recovered[0].problems.empty()) << recovered[0].problems.front();
        EXPECT_EQ(recovered[0].source, m.source);
        EXPECT_EQ(recovered[0].target, m.target);
        const bool finished = n - 1 >= holds;
        EXPECT_EQ(recovered[0].finished, finished);
        if (finished) {
            EXPECT_EQ(Contents(m.target), m.Moved());
            EXPECT_FALSE(fs::exists(m.source));
            EXPECT_EQ(registeredNow, m.target);
        } else {
            EXPECT_EQ(Contents(m.source), m.sourceBefore);
            EXPECT_EQ(Contents(m.target), m.targetBefore);
            EXPECT_EQ(fs::exists(m.target), GetParam().targetExists);
        }
        EXPECT_TRUE(MoveFiles(m.journals).empty());
        // Nothing is left to do at the start after.
        EXPECT_TRUE(RecoverParamMoves(m.journals, registeredNow).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, ParamMoveKill,
                         testing::Values(Scenario{"IntoFolderWithSameNamedFiles", true, false},
                                         Scenario{"IntoNewFolder", false, false},
                                         Scenario{"BackToRegisteredPlace", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParamMove, MoveOfARunningCopyIsLeftAlone) {
    Move m(Scenario{"", true, false});
    int ready[2], resume[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Stops once the first copy replaced its file, until told to go on.
        m.Run([&](const std::string& step) {
            if (step != "place") return;
            char c = 'y';
            if (::write(ready[1], &c, 1) != 1 || ::read(resume[0], &c, 1) < 0) ::_exit(1);
            ::pause();
        });
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const Folder midway = Contents(m.target);
    ASSERT_NE(midway, m.targetBefore);

    EXPECT_TRUE(RecoverParamMoves(m.journals, m.registered).empty());
    EXPECT_EQ(Contents(m.target), midway);
    EXPECT_EQ(MoveFiles(m.journals).size(), 1u);

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto recovered = RecoverParamMoves(m.journals, m.registered);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_FALSE(recovered[0].finished);
    EXPECT_EQ(Contents(m.target), m.targetBefore);
    EXPECT_EQ(Contents(m.source), m.sourceBefore);
}

TEST(ParamMove, JournalThatCannotBeTrustedIsNotActedOn) {
    // Acted on, either would delete or replace a file: New/Outside.prm is the same as the
    // file beside the Param folder, and a kept-aside Alpha.prm waits in the target.
    const struct {
        const char* what;
        const char* entries;
    } cases[] = {
        {"a name that leaves its folder", "1\nA ../Outside.prm\nend\n"},
        {"cut short", "1\nR Alpha.prm\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Move m(Scenario{"", true, false});
        fs::create_directories(m.journals);
        m.root.Write("Outside.prm", "the same");
        m.root.Write("New/Outside.prm", "the same");
        m.root.Write("New/Param/.Alpha.prm.7.kept", "kept");
        const Folder before = Contents(m.root / "New"), target = Contents(m.target);
        m.root.Write("UserData/.param-move.7.journal", "P\nVELK Param folder move 1\n7\n" + m.source + "\n" +
                                                           m.source + "\n" + m.target + "\n0\n" + c.entries);

        const auto recovered = RecoverParamMoves(m.journals, m.registered);
        ASSERT_EQ(recovered.size(), 1u);
        ASSERT_EQ(recovered[0].problems.size(), 1u);
        EXPECT_NE(recovered[0].problems[0].find("cannot be read"), std::string::npos);
        EXPECT_EQ(Contents(m.root / "New"), before);
        EXPECT_EQ(Contents(m.target), target);
        EXPECT_EQ(MoveFiles(m.journals).size(), 1u);  // left for a look, and told again at the next start
    }
}

// A move replaces files of the target folder by the rule of every replaced file: one that
// cannot be written or has other names stops the move, which is then undone; a moved file
// keeps its ACL and attributes.
TEST(ParamMove, ReplacesOnlyWhatMayBeReplacedAndKeepsWhatTheMovedFileHas) {
    {
        Move m(Scenario{"", true, false});
        std::string why;
        if (test::GiveAclAndAttribute(m.source + "/Alpha.prm", why)) {
            const auto attributes = test::AttributesOf(m.source + "/Alpha.prm");
            EXPECT_TRUE(m.Run([](const std::string&) {}));
            EXPECT_EQ(Contents(m.target), m.Moved());
            EXPECT_EQ(test::AttributesOf(m.target + "/Alpha.prm"), attributes);
        } else {
            test::SkipRow("the attributes of a moved file", why);
        }
    }
    const struct {
        const char* what;
        std::function<void(Move&)> setup;
        std::string why;
    } cases[] = {
        {"read-only", [](Move& m) { ::chmod((m.target + "/Alpha.prm").c_str(), 0444); }, std::strerror(EACCES)},
        {"a second name",
         [](Move& m) { fs::create_hard_link(m.target + "/Alpha.prm", m.root / "New/Alpha elsewhere.prm"); },
         "the file has other names (hard links), which would keep the old contents."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Move m(Scenario{"", true, false});
        c.setup(m);
        EXPECT_FALSE(m.Run([](const std::string&) {}));
        EXPECT_EQ(m.failures.empty() ? "" : m.failures[0], "Cannot write " + m.target + "/Alpha.prm: " + c.why);
        EXPECT_EQ(Contents(m.target), m.targetBefore);
        EXPECT_EQ(Contents(m.source), m.sourceBefore);
    }
}

// The peak of this process's memory (kB) since the last reset; -1 when it cannot be read.
long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool ResetPeakMemory() {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    return static_cast<bool>(reset);
}

// Links put at the names the move gives its copies in the target folder (names another user
// of a shared folder can foresee) are not written through: the files they lead to stay as
// they were, and the move is whole.
TEST(ParamMove, ALinkAtTheNameOfACopyIsNotWrittenThrough) {
    Move m(Scenario{"", true, false});
    test::TempFolder far;
    const std::string victim = far / "victim.txt";
    test::WriteBytes(victim, "not the project's\n");
    for (const std::string& name : m.names) {
        const std::string at = m.target + "/." + name + "." + std::to_string(::getpid()) + ".moving";
        ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0) << at;
    }
    EXPECT_TRUE(m.Run([](const std::string&) {}));
    EXPECT_EQ(test::ReadBytes(victim), "not the project's\n");
    EXPECT_EQ(test::ReadBytes(m.target + "/Alpha.prm"), "our Alpha");
    EXPECT_EQ(test::ReadBytes(m.target + "/Temp.txt"), "our autosave");
}

// A moved file goes through memory a block at a time: the move's peak memory stays far below
// the file's size, and the copy is the file, byte for byte, across the blocks' edges.
TEST(ParamMove, AFileMovesThroughMemoryABlockAtATime) {
    if (!ResetPeakMemory() || PeakMemoryKb() < 0)
        GTEST_SKIP() << "the peak memory of a process cannot be reset or read here (/proc/self)";
    Move m(Scenario{"", true, false});
    const std::string big = m.source + "/Big.dat";
    const off_t size = off_t(48) << 20, block = off_t(1) << 20;
    const std::vector<std::pair<off_t, char>> marks{{0, 'a'}, {block - 1, 'b'}, {block, 'c'}, {size / 2 + 7, 'd'}, {size - 1, 'e'}};
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        for (const auto& [at, c] : marks) ASSERT_EQ(::pwrite(fd, &c, 1, at), 1);
        ::close(fd);
    }
    m.names.push_back("Big.dat");
    ASSERT_TRUE(ResetPeakMemory());
    const long before = PeakMemoryKb();
    EXPECT_TRUE(m.Run([](const std::string&) {}));
    const long grown = PeakMemoryKb() - before;
    EXPECT_LT(grown, 16 * 1024) << "kB more at the peak of moving a file of " << (size >> 20) << " MiB";
    const std::string moved = m.target + "/Big.dat";
    ASSERT_EQ(fs::file_size(moved), static_cast<uintmax_t>(size));
    EXPECT_FALSE(fs::exists(big));
    const int fd = ::open(moved.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string bytes(static_cast<size_t>(block), '\0');
    size_t next = 0;
    for (off_t at = 0; at < size; at += block) {
        ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), at), block);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool marked = next < marks.size() && marks[next].first == at + static_cast<off_t>(i);
            ASSERT_EQ(bytes[i], marked ? marks[next].second : '\0') << "byte " << at + static_cast<off_t>(i);
            next += marked;
        }
    }
    ::close(fd);
    EXPECT_EQ(next, marks.size());
}

// A move that ended (finished, or undone after a failure) and was told, whose journal then could
// not be removed: the next start neither says it was stopped nor acts on it again.
TEST(ParamMove, JournalLeftByAMoveThatEndedIsOnlyRemoved) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "undone" : "finished");
        Move m(Scenario{"", true, false});
        SetParamMoveJournalRemovalFailure([] { return EACCES; });
        const bool moved = m.Run([&](const std::string& step) {
            if (fails && step == "place") throw FileError(0, "injected");
        });
        SetParamMoveJournalRemovalFailure({});
        EXPECT_EQ(moved, !fails);
        ASSERT_EQ(MoveFiles(m.journals).size(), 1u);
        const Folder source = Contents(m.source), target = Contents(m.target);
        EXPECT_EQ(target, fails ? m.targetBefore : m.Moved());
        // What undoing it again would remove: a file of the target as the source has it.
        m.root.Write("New/Param/Beta.prm", std::string(5000, 'b'));

        EXPECT_TRUE(RecoverParamMoves(m.journals, ReadWholeFile(m.settings)).empty());
        EXPECT_TRUE(MoveFiles(m.journals).empty());
        EXPECT_EQ(Contents(m.source), source);
        Folder expected = target;
        expected["Beta.prm"] = std::string(5000, 'b');
        EXPECT_EQ(Contents(m.target), expected);
    }
}

// A move that a kill broke off is told once: when the recovery cannot remove its journal either,
// the start after says nothing more.
TEST(ParamMove, BrokenOffMoveIsToldOnce) {
    for (const int n : {2, 12}) {  // before and after the new folder is registered
        SCOPED_TRACE("killed after step " + std::to_string(n));
        Move m(Scenario{"", true, false});
        RunKilled(m, n);
        const std::string registeredNow = ReadWholeFile(m.settings);
        SetParamMoveJournalRemovalFailure([] { return EIO; });
        const auto recovered = RecoverParamMoves(m.journals, registeredNow);
        SetParamMoveJournalRemovalFailure({});
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_TRUE(recovered[0].problems.empty());
        EXPECT_EQ(recovered[0].finished, n == 12);
        const Folder source = Contents(m.source), target = Contents(m.target);
        EXPECT_EQ(target, n == 12 ? m.Moved() : m.targetBefore);
        EXPECT_EQ(MoveFiles(m.journals).size(), 1u);

        EXPECT_TRUE(RecoverParamMoves(m.journals, registeredNow).empty());
        EXPECT_TRUE(MoveFiles(m.journals).empty());
        EXPECT_EQ(Contents(m.source), source);
        EXPECT_EQ(Contents(m.target), target);
    }
}

// Root's window moving a user's Param folder works as the user in both folders: after every step
// of the move (and of its undoing) the files there are the user's, the locks and the copies too,
// and an autosave root left there earlier comes out the user's. A target the user may not write
// (which root could) refuses the move, saying whom root acted as, and both folders stay as they
// were.
TEST(ParamMove, RootMovingAUsersFolderLeavesOnlyTheUsersFiles) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    const struct {
        Scenario scenario;
        const char* failsAt;  // the step after which the move fails and is undone; "" none
        mode_t targetMode;
    } cases[] = {
        {{"into a folder with same-named files", true, false}, "", 0755},
        {{"into a new folder", false, false}, "", 0755},
        {{"into a folder with same-named files, undone", true, false}, "place", 0755},
        {{"into a folder the user may not write", true, false}, "", 0555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario.name);
        Move m(c.scenario);
        ASSERT_EQ(::chmod(m.root.Path().c_str(), 0755), 0);
        ASSERT_TRUE(test::GiveTo(m.source, test::kColleagueA, test::kLabGroup));
        ASSERT_TRUE(test::GiveTo(m.root / "New", test::kColleagueA, test::kLabGroup));
        ASSERT_EQ(::chown((m.source + "/Temp.txt").c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod((m.source + "/Temp.txt").c_str(), 0644), 0);
        if (c.scenario.targetExists) ASSERT_EQ(::chmod(m.target.c_str(), c.targetMode), 0);
        const bool refused = c.targetMode != 0755;

        // Root's autosave is the one file of root's there before the move: it may stay where it was.
        const std::string rootsAutosave = m.source + "/Temp.txt (uid 0)";
        std::vector<std::string> foreign;
        auto look = [&](const std::string& step) {
            for (const std::string& folder : {m.source, m.root / "New"})
                for (const std::string& f : test::NotOwnedBy(folder, test::kColleagueA))
                    if (f != rootsAutosave) foreign.push_back(step + ": " + f);
        };
        const bool moved = m.Run([&](const std::string& step) {
            look(step);
            if (step == c.failsAt) throw FileError(0, "injected");
        });
        look("the end");
        EXPECT_EQ(foreign, std::vector<std::string>{}) << c.scenario.name;
        const bool undone = refused || *c.failsAt;
        EXPECT_EQ(moved, !undone);
        EXPECT_EQ(Contents(m.target), undone ? m.targetBefore : m.Moved());
        EXPECT_EQ(Contents(m.source), undone ? m.sourceBefore : Folder{});
        if (refused) {
            const std::string m0 = m.failures.empty() ? "" : m.failures[0];
            EXPECT_NE(m0.find("Cannot write " + m.target + "/.hidden notes: " + std::strerror(EACCES) +
                              ".  VELK, run by root, acts here as uid " + std::to_string(test::kColleagueA)),
                      std::string::npos)
                << m0;
        }
        ::chmod(m.target.c_str(), 0755);
    }
}

}  // namespace
