#pragma once
// Text read from files written by older copies elsewhere may be Windows-1252 rather than
// UTF-8. The screens show such text as Windows-1252; these helpers let the core count,
// check and write it the same way.
#include <cstddef>
#include <string>
#include <string_view>

namespace velk {

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Length of the well-formed UTF-8 sequence at text[i], with its code point in cp; 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a cut end).
size_t Utf8SequenceAt(std::string_view text, size_t i, char32_t& cp);

// The text as UTF-8: unchanged when it is UTF-8 already, otherwise read as Windows-1252.
std::string TextAsUtf8(const std::string& text);

// The text read as Windows-1252, whatever it holds.
std::string Windows1252AsUtf8(std::string_view text);

// Characters as the screens show the text: code points of UTF-8, else one per byte.
size_t ShownCharCount(const std::string& text);

// Text fit to be a name: no control character (below blank, DEL, and in Windows-1252 text
// the five codes that encoding leaves unassigned), and UTF-8 or Windows-1252.
bool IsValidNameText(const std::string& text);

// Marks that show nothing or turn the text around them: every format character (direction
// marks, embeddings, overrides and isolates, zero widths, word joiners, the byte order mark,
// tags, the soft hyphen, ...), C1 controls, line and paragraph separators, and the invisible
// characters of other kinds (the grapheme joiner, Hangul fillers, variation selectors).
bool IsInvisibleMark(char32_t cp);
// Whether the text, read as the screens read it (UTF-8, else Windows-1252), holds such a mark.
bool HasInvisibleMark(const std::string& text);

}  // namespace velk
