#pragma once
// Text read from files written by older copies elsewhere may be Windows-1252 rather than
// UTF-8. The screens show such text as Windows-1252; these helpers let the core count,
// check and write it the same way.
#include <cstddef>
#include <string>

namespace velk {

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// above U+10FFFF.
bool IsValidUtf8(const std::string& text);

// The text as UTF-8: unchanged when it is UTF-8 already, otherwise read as Windows-1252.
std::string TextAsUtf8(const std::string& text);

// Characters as the screens show the text: code points of UTF-8, else one per byte.
size_t ShownCharCount(const std::string& text);

// Text fit to be a name: no control character (below blank, DEL, and in Windows-1252 text
// the five codes that encoding leaves unassigned), and UTF-8 or Windows-1252.
bool IsValidNameText(const std::string& text);

}  // namespace velk
