#include "common/Text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velk {

namespace {

// Windows-1252 at 0x80..0x9F; the other bytes are Latin-1. 0 marks the unassigned codes.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

size_t Utf8SequenceAt(std::string_view text, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    char32_t min;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, min = 0x10000;
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsValidUtf8(std::string_view text) {
    char32_t cp;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string TextAsUtf8(const std::string& text) {
    return IsValidUtf8(text) ? text : Windows1252AsUtf8(text);
}

std::string Windows1252AsUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const char32_t high = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : 0;
        // An unassigned code keeps the control character of its number, as the screens show it.
        AppendUtf8(out, high != 0 ? high : static_cast<char32_t>(c));
    }
    return out;
}

size_t ShownCharCount(const std::string& text) {
    if (!IsValidUtf8(text)) return text.size();
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool IsValidNameText(const std::string& text) {
    const bool utf8 = IsValidUtf8(text);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
        if (!utf8 && c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0) return false;
    }
    return true;
}

namespace {

// Every format character (general category Cf, Unicode 15.1), the C1 controls and the line
// and paragraph separators, and the characters of other categories that show nothing: the
// grapheme joiner, the Hangul fillers, the variation selectors and the Khmer inherent vowels.
// In order, none overlapping.
constexpr std::pair<char32_t, char32_t> kInvisibleRanges[] = {
    {0x0080, 0x009F},    // C1 controls
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x0600, 0x0605},    // Arabic number signs
    {0x061C, 0x061C},    // Arabic letter mark
    {0x06DD, 0x06DD},    // Arabic end of ayah
    {0x070F, 0x070F},    // Syriac abbreviation mark
    {0x0890, 0x0891},    // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},    // Arabic disputed end of ayah
    {0x115F, 0x1160},    // Hangul choseong and jungseong fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},    // zero widths, joiners, direction marks
    {0x2028, 0x202E},    // line and paragraph separators, embeddings, overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, isolates, deprecated format characters
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // byte order mark
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0000, 0xE007F},  // tags
    {0xE0100, 0xE01EF},  // variation selectors supplement
};

}  // namespace

bool IsInvisibleMark(char32_t cp) {
    // The first range that ends at or after cp holds it, or none does.
    const auto* r = std::lower_bound(std::begin(kInvisibleRanges), std::end(kInvisibleRanges), cp,
                                     [](const std::pair<char32_t, char32_t>& range, char32_t c) { return range.second < c; });
    return r != std::end(kInvisibleRanges) && r->first <= cp;
}

bool HasInvisibleMark(const std::string& text) {
    const std::string shown = TextAsUtf8(text);
    for (size_t i = 0; i < shown.size();) {
        char32_t cp = 0;
        const size_t n = Utf8SequenceAt(shown, i, cp);
        if (n != 0 && IsInvisibleMark(cp)) return true;
        i += n != 0 ? n : 1;
    }
    return false;
}

}  // namespace velk
