#pragma once
// Code and programs run as a colleague would run them in a lab's shared folder: as another user
// of the folder's group, under a umask of their own. Only root can become another user; the
// ids need no entry in the system's list of users, so no test depends on the users a machine
// has. As an ordinary user they run as that user, under the umask given.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempFolder.h"
#include "support/TempMounts.h"

namespace velk::test {

// Numbers that no system gives its own users or groups.
inline constexpr uid_t kColleagueA = 47301, kColleagueB = 47302;
inline constexpr gid_t kLabGroup = 47300;

inline bool CanActAsColleagues() { return ::geteuid() == 0; }

// The calling process (a child) becomes uid in groups, the first its primary (when root); false
// when the system refuses.
inline bool BecomeMember(uid_t uid, const std::vector<gid_t>& groups) {
    if (!CanActAsColleagues()) return true;
    const gid_t primary = groups.at(0);
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(primary, primary, primary) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// In a child process: as uid in groups, the first its primary (when root), under mask, runs f,
// whose result is the child's exit status; -1 when the child did not exit by itself.
inline int InChildAs(uid_t uid, const std::vector<gid_t>& groups, mode_t mask, const std::function<int()>& f) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!BecomeMember(uid, groups)) ::_exit(120);
        ::umask(mask);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives folder and everything in it (links themselves, not what they lead to) to uid and gid.
inline bool GiveTo(const std::string& folder, uid_t uid, gid_t gid) {
    namespace fs = std::filesystem;
    bool given = ::lchown(folder.c_str(), uid, gid) == 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        given = ::lchown(it->path().c_str(), uid, gid) == 0 && given;
    return given && !ec;
}

// What in folder (the folder too, links not followed) is not uid's, each with its owner: what a
// run for uid there left of someone else's.
inline std::vector<std::string> NotOwnedBy(const std::string& folder, uid_t uid) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    auto look = [&](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && st.st_uid != uid)
            found.push_back(path + " (uid " + std::to_string(st.st_uid) + ")");
    };
    look(folder);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) look(it->path());
    return found;
}

// The same in the group gid alone.
inline int InChildAs(uid_t uid, gid_t gid, mode_t mask, const std::function<int()>& f) {
    return InChildAs(uid, std::vector<gid_t>{gid}, mask, f);
}

struct ProgramRun {
    int exit = -1;  // -1 when it did not exit by itself
    std::string output;  // standard output and error
    long peakKb = -1;    // the most memory it held at once
};

// Whether a colleague may start the program where it is: no folder above it closed to them, its
// file system not mounted noexec.
inline bool ColleaguesCanStart(const std::string& program) {
    return InChildAs(kColleagueA, kLabGroup, 022, [&] { return ::access(program.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

// The program as another user can start it: where it is, or, where a folder above the build is
// closed to others (a clone in root's home of mode 0700, say), a copy in a temporary folder open
// to all; one copy for the whole test run.
inline std::string RunnableByOthers(const std::string& program) {
    if (!CanActAsColleagues()) return program;
    static std::map<std::string, std::pair<std::unique_ptr<TempFolder>, std::string>> copies;
    auto& [folder, copy] = copies[program];
    if (copy.empty() && ColleaguesCanStart(program)) copy = program;
    if (copy.empty()) {
        namespace fs = std::filesystem;
        folder = std::make_unique<TempFolder>();
        copy = *folder / fs::path(program).filename().string();
        fs::copy_file(program, copy);
        fs::permissions(folder->Path(), fs::perms(0755));
        fs::permissions(copy, fs::perms(0755));
    }
    return copy;
}

// Why no colleague can start the program here, neither where it is nor as a copy; "" when one can.
inline std::string WhyColleaguesCannotStart(const std::string& program) {
    if (!CanActAsColleagues() || ColleaguesCanStart(RunnableByOthers(program))) return "";
    const std::string noexec = WhyNoProgramsInTemp();
    return "another user can start neither " + program + " where it is nor a copy of it in the temporary folder" +
           (noexec.empty() ? "" : ": " + noexec);
}

// Runs the program (argv[0] its path; for another user, what they can start) as InChildAs does,
// in groups (the first the primary), with the environment's variables env ("NAME=value") added.
inline ProgramRun RunProgramAs(uid_t uid, const std::vector<gid_t>& groups, mode_t mask,
                               const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    int out[2];
    ProgramRun r;
    const std::string program = uid == ::geteuid() ? argv.at(0) : RunnableByOthers(argv.at(0));
    if (::pipe(out) != 0) return r;
    const pid_t child = ::fork();
    if (child < 0) return r;
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (!BecomeMember(uid, groups)) ::_exit(120);
        ::umask(mask);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args[0] = const_cast<char*>(program.c_str());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n > 0) r.output.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) return r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    return r;
}

// The same in the group gid alone.
inline ProgramRun RunProgramAs(uid_t uid, gid_t gid, mode_t mask, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env = {}) {
    return RunProgramAs(uid, std::vector<gid_t>{gid}, mask, argv, env);
}

}  // namespace velk::test
