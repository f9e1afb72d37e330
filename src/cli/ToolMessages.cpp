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

void Usage(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more.\n", toolName, why.c_str(), toolUsage, toolName);
    std::exit(2);
}

}  // namespace velk
