// Text that may be UTF-8 or, from older files, Windows-1252.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Text.h"

namespace velk {
namespace {

// Each case checks five functions against one text: whether it is valid UTF-8, its UTF-8 form,
// that this form validates, how many characters it shows, and the name rule.
TEST(Text, Utf8OrWindows1252AsTheScreensShowIt) {
    struct Case {
        std::string text;
        bool utf8;
        std::string asUtf8;
        size_t chars;
        bool name;  // IsValidNameText
        const char* why;
    };
    // Continuation bytes with no lead byte cannot be UTF-8, so each of the 300 is taken as one
    // Windows-1252 character, giving 2 + 300 = 302.
    const std::string ex300 = "Ex" + std::string(300, '\x80');
    std::string ex300Utf8 = "Ex";
    for (int i = 0; i < 300; ++i) ex300Utf8 += "\xE2\x82\xAC";  // each byte is a euro sign
    const std::vector<Case> cases = {
        {"Experimenter", true, "Experimenter", 12, true, "plain ASCII"},
        {"Exp\xC3\xA9rimenter", true, "Exp\xC3\xA9rimenter", 12, true, "UTF-8 e acute, two bytes"},
        {"Exp\xE9rimenter", false, "Exp\xC3\xA9rimenter", 12, true, "Windows-1252 e acute"},
        {"\x93Q\x94", false, "\xE2\x80\x9CQ\xE2\x80\x9D", 3, true, "curly quotes of 0x80..0x9F"},
        {ex300, false, ex300Utf8, 302, true, "continuation bytes alone are 302 characters, not 2"},
        {"a\x81" "b", false, "a\xC2\x81" "b", 3, false, "a code Windows-1252 leaves unassigned"},
        {"\xC0\xAF", false, "\xC3\x80\xC2\xAF", 2, true, "overlong slash"},
        {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC", 3, true, "surrogate"},
        {"\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC", 4, false, "above U+10FFFF"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", 1, true, "four-byte character"},
        {"\xE2\x82", false, "\xC3\xA2\xE2\x80\x9A", 2, true, "cut sequence"},
        {"a\tb", true, "a\tb", 3, false, "tab"},
        {std::string("a\0b", 3), true, std::string("a\0b", 3), 3, false, "NUL"},
        {"a\x7F", true, "a\x7F", 2, false, "DEL"},
        {"", true, "", 0, true, "empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.utf8) << c.why;
        // Valid UTF-8 comes back unchanged; an invalid text is converted byte by byte, so a cut or
        // overlong sequence turns into one character per byte.
        EXPECT_EQ(TextAsUtf8(c.text), c.asUtf8) << c.why;
        // Holds for every case, the malformed ones included: whatever the input, the converted
        // text must itself be valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(TextAsUtf8(c.text))) << c.why;
        EXPECT_EQ(ShownCharCount(c.text), c.chars) << c.why;
        // Here the name rule refuses the tab, NUL and DEL cases, the unassigned code and the case
        // above U+10FFFF, while accepting an empty text.
        EXPECT_EQ(IsValidNameText(c.text), c.name) << c.why;
    }
}

}  // namespace
}  // namespace velk
