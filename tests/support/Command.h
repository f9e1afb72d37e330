#pragma once
// Runs a shell command line and collects its exit status, standard output and standard error.
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "support/TempFolder.h"

namespace velk::test {

struct CommandResult {
    int exit = -1;  // -1 when it did not exit by itself
    std::string out, err;
};

inline CommandResult RunCommand(const std::string& commandLine) {
    TempFolder errors;
    const std::string errPath = errors / "stderr";
    const std::string command = commandLine + " 2>\"" + errPath + "\"";
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int status = pclose(pipe);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadBytes(errPath);
    return r;
}

}  // namespace velk::test
