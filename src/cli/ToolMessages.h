#pragma once
// The failure and usage messages of the command-line tools, in one form for both.
#include <string>

#include "common/FileError.h"

namespace velk {

// The tool's name and its usage lines, for the messages below; set first thing in main.
void SetTool(const char* name, const char* usage);

// "<tool>: message" on standard error; exit status 1.
[[noreturn]] void Refuse(const std::string& message);

// "<tool>: why", the usage lines and where to find more, on standard error; exit status 2.
// An argument named in why is shown as QuoteField shows file text (cut and escaped).
[[noreturn]] void Usage(const std::string& why);

// A failed file step as the tools report it: its description, led by the kind of failure where
// the number names one ("This is not a valid file format.", "Path not found."); a bare number
// would tell the user nothing.
std::string FailureText(const FileError& e);

}  // namespace velk
