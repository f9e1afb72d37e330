#pragma once
#include <string>

namespace velk {

// The example project is made by the window's first start. Asked for at the place that start
// gives it (Example.prm in the default Param folder) before it exists, a tool makes it there
// the same way, with the user's copy of its data, so that the example runs without a display.
// Returns what was made, for a note; "" when nothing was. Throws FileError.
std::string MakeExampleWhenAsked(const std::string& projectPath);

// The example project's path, for the usage texts.
std::string ExampleProjectPath();

}  // namespace velk
