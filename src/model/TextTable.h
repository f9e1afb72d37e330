#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk {

// An allocator whose value-less construction leaves the element uninitialised, so that a
// table about to be filled whole is not cleared first.
template <class T>
struct FillLaterAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <class U>
    struct rebind {
        using other = FillLaterAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A table of text cells, rows 0..Hi1 and columns 0..Hi2, every cell empty until set.
// The texts live in one buffer, the cells of a row one after another with one separator
// character between them, and the table keeps where each cell begins; so a master of
// thousands of rows and hundreds of columns is held in little more than its file's size.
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
        starts_.assign(static_cast<size_t>(hi1 + 1) * Stride(), 0);
    }
    // Sized for a reader that fills every row from 1 with SetRowCells before any cell is
    // read; row 0 is empty. Rows not yet filled hold no valid cells.
    void ResizeToFill(int hi1, int hi2) {
        assert(hi1 >= 0 && hi2 >= 0);
        hi1_ = hi1;
        hi2_ = hi2;
        buf_.clear();
        starts_.clear();
        starts_.resize(static_cast<size_t>(hi1 + 1) * Stride());
        std::fill(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(Stride()), 0u);
    }
    int Hi1() const { return hi1_; }
    int Hi2() const { return hi2_; }
    bool InRange(int r, int c) const { return r >= 0 && r <= hi1_ && c >= 0 && c <= hi2_; }

    // The cell's text; valid until the table changes.
    std::string_view View(int r, int c) const {
        assert(InRange(r, c));
        const uint32_t* s = starts_.data() + static_cast<size_t>(r) * Stride() + c;
        if (s[0] == 0 || s[1] < s[0] + 1) return std::string_view();
        return std::string_view(buf_.data() + (s[0] - 1), s[1] - s[0] - 1);
    }
    std::string operator()(int r, int c) const { return std::string(View(r, c)); }

    // The cells of one row, for reading many of them in turn: a small value that a loop
    // keeps at hand instead of finding the row again for every cell.
    class RowView {
    public:
        std::string_view operator[](int c) const {
            const uint32_t* s = starts_ + c;
            if (s[0] == 0 || s[1] < s[0] + 1) return std::string_view();
            return std::string_view(text_ + (s[0] - 1), s[1] - s[0] - 1);
        }

    private:
        friend class TextTable;
        RowView(const char* text, const uint32_t* starts) : text_(text), starts_(starts) {}
        const char* text_;
        const uint32_t* starts_;
    };
    RowView Row(int r) const {
        assert(r >= 0 && r <= hi1_);
        return RowView(buf_.data(), starts_.data() + static_cast<size_t>(r) * Stride());
    }

    // Sets one cell; the row is written anew at the end of the buffer.
    void Set(int r, int c, std::string_view text) {
        assert(InRange(r, c));
        std::vector<std::string> cells;
        for (int k = 0; k <= hi2_; ++k) cells.emplace_back(k == c ? text : View(r, k));
        size_t need = buf_.size() + 1;
        for (const std::string& t : cells) need += t.size() + 1;
        if (need + 2 > UINT32_MAX) throw std::length_error("text table too large");
        uint32_t* s = starts_.data() + static_cast<size_t>(r) * Stride();
        buf_ += '\x1f';
        for (int k = 0; k <= hi2_; ++k) {
            s[k] = static_cast<uint32_t>(buf_.size() + 1);
            buf_ += cells[static_cast<size_t>(k)];
            buf_ += '\x1f';
        }
        s[hi2_ + 1] = static_cast<uint32_t>(buf_.size() + 1);
    }

    // For a reader that splits a whole file in place: the buffer becomes the table's text,
    // then each row's cells are marked in it with SetRowCells.
    void Adopt(std::string buffer) {
        if (buffer.size() + 2 > UINT32_MAX) throw std::length_error("text table too large");
        buf_ = std::move(buffer);
    }
    const std::string& Buffer() const { return buf_; }
    // Row r of an adopted buffer at once: cell 1 begins at start, cell c = 1..Hi2 ends
    // (exclusive) at ends[c - 1], and each next cell begins one character after it.
    void SetRowCells(int r, size_t start, const uint32_t* ends) {
        assert(r >= 0 && r <= hi1_);
        uint32_t* s = starts_.data() + static_cast<size_t>(r) * Stride();
        s[0] = static_cast<uint32_t>(start);
        s[1] = static_cast<uint32_t>(start + 1);
        for (int c = 1; c <= hi2_; ++c) s[c + 1] = ends[c - 1] + 2;
    }

private:
    size_t Stride() const { return static_cast<size_t>(hi2_ + 2); }

    // starts_(r, c) = 1 + offset where cell c begins, 0 when the row is empty; cell c ends
    // one character before cell c + 1 begins (entry Hi2 + 1 closes the last cell).
    std::string buf_;
    std::vector<uint32_t, FillLaterAllocator<uint32_t>> starts_;
    int hi1_ = -1, hi2_ = -1;
};

}  // namespace velk
