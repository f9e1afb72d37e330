/*
 * Holds the running tool's name and usage text, as SetTool sets them, and prints failures to
 * stderr after that name. Refuse exits with status 1. Usage exits with status 2, after the usage
 * text and a hint to run --help.
 */
#include "cli/ToolMessages.h"

#include <cstdio>
#include <cstdlib>

namespace velk {

namespace {
const char* toolName = "velk";
const char* toolUsage = "";
}  // namespace

void SetTool(const char* name, const char* usage) {
    toolName = name;
    toolUsage = usage;
}

void Refuse(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", toolName, message.c_str());
    std::exit(1);
}

// Two error numbers get a fixed sentence in front of the description in parentheses; any other
// gives the description alone.
std::string FailureText(const FileError& e) {
    if (e.Number() == kErrReadPastEnd) return "This is not a valid file format.  (" + e.Description() + ")";
    if (e.Number() == kErrPathNotFound) return "Path not found.  (" + e.Description() + ")";
    return e.Description();
}

void Usage(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more.\n", toolName, why.c_str(), toolUsage, toolName);
    std::exit(2);
}

}  // namespace velk
