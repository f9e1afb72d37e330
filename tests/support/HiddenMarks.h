#pragma once
// Characters that show nothing or turn the text around them, as UTF-8, with the escape a
// message shows them by; and visible neighbours of them that names may hold. The rule of ids
// and names refuses the first and takes the second, typed or read from a file.
#include <string>
#include <vector>

namespace velk::test {

struct HiddenMark {
    const char* name;
    std::string text;   // UTF-8
    std::string shown;  // as a message escapes it
};

inline const std::vector<HiddenMark>& HiddenMarks() {
    static const std::vector<HiddenMark> marks = {
        {"right-to-left override", "\u202E", "\\u202E"},
        {"left-to-right embedding", "\u202A", "\\u202A"},
        {"right-to-left mark", "\u200F", "\\u200F"},
        {"zero width space", "\u200B", "\\u200B"},
        {"left-to-right isolate", "\u2066", "\\u2066"},
        {"byte order mark", "\uFEFF", "\\uFEFF"},
        {"soft hyphen", "\u00AD", "\\u00AD"},
        {"control of the upper half", "\u0085", "\\u0085"},
        {"Arabic letter mark", "\u061C", "\\u061C"},
        {"Arabic number sign", "\u0600", "\\u0600"},
        {"Mongolian vowel separator", "\u180E", "\\u180E"},
        {"inhibit symmetric swapping", "\u206A", "\\u206A"},
        {"nominal digit shapes", "\u206F", "\\u206F"},
        {"combining grapheme joiner", "\u034F", "\\u034F"},
        {"Hangul filler", "\u3164", "\\u3164"},
        {"Hangul choseong filler", "\u115F", "\\u115F"},
        {"Hangul jungseong filler", "\u1160", "\\u1160"},
        {"halfwidth Hangul filler", "\uFFA0", "\\uFFA0"},
        {"variation selector 16", "\uFE0F", "\\uFE0F"},
        {"interlinear annotation anchor", "\uFFF9", "\\uFFF9"},
        {"interlinear annotation terminator", "\uFFFB", "\\uFFFB"},
        {"Egyptian hieroglyph joiner", "\U00013430", "\\U00013430"},
        {"language tag", "\U000E0001", "\\U000E0001"},
        {"tag letter A", "\U000E0041", "\\U000E0041"},
        {"cancel tag", "\U000E007F", "\\U000E007F"},
        {"variation selector 17", "\U000E0100", "\\U000E0100"},
    };
    return marks;
}

// Beside the ranges above, and shown: a hyphen, a superscript zero, an Arabic semicolon, a
// Hangul letter, a fullwidth letter, an emoji.
inline const std::vector<std::string>& VisibleNeighbours() {
    static const std::vector<std::string> texts = {"\u2010\u2070\u00AE\u00E9", "\u061B\u3163\uFF21", "\U0001F600"};
    return texts;
}

}  // namespace velk::test
