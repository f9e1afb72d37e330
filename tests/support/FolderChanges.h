#pragma once
// What became of a folder's entries between two looks at it, for a test's message.
#include <map>
#include <string>

namespace velk::test {

// What differs between two listings (name to what it is), an entry a line; "" when nothing.
inline std::string Changes(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
    std::string changes;
    for (const auto& [name, was] : before) {
        const auto now = after.find(name);
        if (now == after.end()) changes += "gone: " + name + "\n";
        else if (now->second != was) changes += "changed: " + name + ": " + was + " -> " + now->second + "\n";
    }
    for (const auto& [name, is] : after)
        if (!before.count(name)) changes += "new: " + name + " (" + is + ")\n";
    return changes;
}

}  // namespace velk::test
