/*
 * Dense tables indexed from 0 up to an inclusive upper bound, in one or two dimensions, with
 * bounds set at run time (Table1, Table2) or at compile time (Fixed1, Fixed2). Each keeps its
 * cells in one contiguous vector or array, and the two-dimensional ones lay rows one after
 * another. Accessors check indices only by assert, so code that must test an index in every build
 * calls InRange first. Resize throws away all contents, while Clear resets every cell to T{} and
 * keeps the bounds.
 */
#pragma once
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

namespace velk {

// Tables indexed from 0 with inclusive upper bounds, as the records define them.
template <class T>
class Table1 {
public:
    Table1() = default;
    explicit Table1(int hi) { Resize(hi); }
    void Resize(int hi) {
        hi_ = hi;
        // The table holds hi + 1 cells, so Resize(5) gives cells 0..5 and Resize(-1) gives none.
        v_.assign(static_cast<size_t>(hi + 1), T{});
    }
    void Clear() { std::fill(v_.begin(), v_.end(), T{}); }
    int Hi() const { return hi_; }
    T& operator()(int i) {
        assert(i >= 0 && i <= hi_);
        return v_[static_cast<size_t>(i)];
    }
    const T& operator()(int i) const {
        assert(i >= 0 && i <= hi_);
        return v_[static_cast<size_t>(i)];
    }
    bool InRange(int i) const { return i >= 0 && i <= hi_; }

private:
    std::vector<T> v_;
    // Starting at -1 means a default-constructed table holds no cells and InRange is false for
    // every index.
    int hi_ = -1;
};

template <class T>
class Table2 {
public:
    Table2() = default;
    Table2(int hi1, int hi2) { Resize(hi1, hi2); }
    void Resize(int hi1, int hi2) {
        hi1_ = hi1;
        hi2_ = hi2;
        // Resize(2, 3) makes 3 * 4 = 12 cells, and cell (1, 2) sits at 1 * 4 + 2 = 6 in the
        // row-major layout below.
        v_.assign(static_cast<size_t>(hi1 + 1) * static_cast<size_t>(hi2 + 1), T{});
    }
    void Clear() { std::fill(v_.begin(), v_.end(), T{}); }
    int Hi1() const { return hi1_; }
    int Hi2() const { return hi2_; }
    T& operator()(int i, int j) {
        assert(i >= 0 && i <= hi1_ && j >= 0 && j <= hi2_);
        return v_[static_cast<size_t>(i) * static_cast<size_t>(hi2_ + 1) + static_cast<size_t>(j)];
    }
    const T& operator()(int i, int j) const {
        assert(i >= 0 && i <= hi1_ && j >= 0 && j <= hi2_);
        return v_[static_cast<size_t>(i) * static_cast<size_t>(hi2_ + 1) + static_cast<size_t>(j)];
    }
    bool InRange(int i, int j) const { return i >= 0 && i <= hi1_ && j >= 0 && j <= hi2_; }

private:
    std::vector<T> v_;
    int hi1_ = -1, hi2_ = -1;
};

// A table with fixed bounds 0..Hi.
template <class T, int Hi>
class Fixed1 {
public:
    T& operator()(int i) {
        assert(i >= 0 && i <= Hi);
        return v_[static_cast<size_t>(i)];
    }
    const T& operator()(int i) const {
        assert(i >= 0 && i <= Hi);
        return v_[static_cast<size_t>(i)];
    }
    void Clear() { v_.fill(T{}); }
    static constexpr int kHi = Hi;

private:
    // The braces value-initialise the array, so every cell starts as T{} just as it does after
    // Clear.
    std::array<T, Hi + 1> v_{};
};

template <class T, int Hi1, int Hi2>
class Fixed2 {
public:
    T& operator()(int i, int j) {
        assert(i >= 0 && i <= Hi1 && j >= 0 && j <= Hi2);
        return v_[static_cast<size_t>(i) * (Hi2 + 1) + static_cast<size_t>(j)];
    }
    const T& operator()(int i, int j) const {
        assert(i >= 0 && i <= Hi1 && j >= 0 && j <= Hi2);
        return v_[static_cast<size_t>(i) * (Hi2 + 1) + static_cast<size_t>(j)];
    }
    void Clear() { v_.fill(T{}); }

private:
    std::array<T, (Hi1 + 1) * (Hi2 + 1)> v_{};
};

}  // namespace velk
