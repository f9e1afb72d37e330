#pragma once
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// A table of text cells, rows 0..Hi1 and columns 0..Hi2, every cell empty until set.
// The texts live in one buffer and the cells point into it, so a master of thousands
// of rows and hundreds of columns is held without one allocation per cell.
class TextTable {
public:
    TextTable() = default;
    TextTable(int hi1, int hi2) { Resize(hi1, hi2); }

    // Every cell empty.
    void Resize(int hi1, int hi2) {
        assert(hi1 >= -1 && hi2 >= -1);
        hi1_ = hi1;
        hi2_ = hi2;
        buf_.clear();
        spans_.assign(static_cast<size_t>(hi1 + 1) * static_cast<size_t>(hi2 + 1), Span{});
    }
    int Hi1() const { return hi1_; }
    int Hi2() const { return hi2_; }
    bool InRange(int r, int c) const { return r >= 0 && r <= hi1_ && c >= 0 && c <= hi2_; }

    // The cell's text; valid until the table changes.
    std::string_view View(int r, int c) const {
        assert(InRange(r, c));
        const Span& s = spans_[Index(r, c)];
        return std::string_view(buf_.data() + s.offset, s.length);
    }
    std::string operator()(int r, int c) const { return std::string(View(r, c)); }

    void Set(int r, int c, std::string_view text) {
        assert(InRange(r, c));
        if (buf_.size() + text.size() > UINT32_MAX) throw std::length_error("text table too large");
        Span s{static_cast<uint32_t>(buf_.size()), static_cast<uint32_t>(text.size())};
        buf_.append(text);
        spans_[Index(r, c)] = s;
    }

    // For readers that split a whole file in place: the buffer becomes the table's
    // text and cells are then pointed into it with SetSpan. Sizes are checked by the caller.
    void Adopt(std::string buffer) {
        if (buffer.size() > UINT32_MAX) throw std::length_error("text table too large");
        buf_ = std::move(buffer);
    }
    const std::string& Buffer() const { return buf_; }
    void SetSpan(int r, int c, size_t offset, size_t length) {
        assert(InRange(r, c) && offset + length <= buf_.size());
        spans_[Index(r, c)] = Span{static_cast<uint32_t>(offset), static_cast<uint32_t>(length)};
    }

private:
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    size_t Index(int r, int c) const { return static_cast<size_t>(r) * static_cast<size_t>(hi2_ + 1) + static_cast<size_t>(c); }

    std::string buf_;
    std::vector<Span> spans_;
    int hi1_ = -1, hi2_ = -1;
};

}  // namespace velk
