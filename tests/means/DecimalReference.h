#pragma once
// School arithmetic on digit texts, apart from the code under test, for the expected means
// of a master: a value is its sign and the digits of a whole number of 10^-kPlaces. Also a
// maker of random masters whose every shown mean it works out, shared by the tests of the
// calculator, of Examine Means and of velk-means.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velk::testing {

inline constexpr int kPlaces = 400;
struct Units {
    bool negative = false;
    std::string digits = "0";  // no leading zeros
};

inline std::string NoLeadingZeros(const std::string& d) {
    const size_t k = d.find_first_not_of('0');
    return k == std::string::npos ? "0" : d.substr(k);
}

// A cell "[blanks][-|+]digits[.digits][e[-|+]digits]"; a cell that begins with no number is 0.
inline Units ToUnits(const std::string& cell) {
    size_t i = cell.find_first_not_of(' ');
    Units u;
    if (i == std::string::npos) return u;
    const bool negative = cell[i] == '-';
    if (cell[i] == '-' || cell[i] == '+') ++i;
    std::string whole, fraction;
    while (i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i]))) whole += cell[i++];
    if (i < cell.size() && cell[i] == '.')
        for (++i; i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i]));) fraction += cell[i++];
    if (whole.empty() && fraction.empty()) return u;
    const int exponent = i < cell.size() && (cell[i] == 'e' || cell[i] == 'E') ? std::stoi(cell.substr(i + 1)) : 0;
    const int zeros = kPlaces + exponent - static_cast<int>(fraction.size());
    u.digits = NoLeadingZeros(whole + fraction + std::string(static_cast<size_t>(zeros), '0'));
    u.negative = negative && u.digits != "0";
    return u;
}

inline bool Below(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

inline std::string AddDigits(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    for (size_t k = 0; k < std::max(a.size(), b.size()) || carry; ++k) {
        int v = carry + (k < a.size() ? a[a.size() - 1 - k] - '0' : 0) + (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
        out.insert(out.begin(), static_cast<char>('0' + v % 10));
        carry = v / 10;
    }
    return NoLeadingZeros(out);
}

inline std::string SubtractDigits(const std::string& a, const std::string& b) {  // a >= b
    std::string out;
    int borrow = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        int v = (a[a.size() - 1 - k] - '0') - borrow - (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
        borrow = v < 0;
        out.insert(out.begin(), static_cast<char>('0' + (v + 10) % 10));
    }
    return NoLeadingZeros(out);
}

inline Units Plus(const Units& a, const Units& b) {
    Units u;
    if (a.negative == b.negative) {
        u.digits = AddDigits(a.digits, b.digits);
        u.negative = a.negative;
    } else if (Below(a.digits, b.digits)) {
        u.digits = SubtractDigits(b.digits, a.digits);
        u.negative = b.negative;
    } else {
        u.digits = SubtractDigits(a.digits, b.digits);
        u.negative = a.negative;
    }
    if (u.digits == "0") u.negative = false;
    return u;
}

// The sum over count rows cut toward minus infinity to thousandths, written as the panes do.
inline std::string ExpectedMean(const Units& sum, int count) {
    std::string q;
    int rest = 0;
    for (char c : sum.digits) {
        rest = rest * 10 + (c - '0');
        q += static_cast<char>('0' + rest / count);
        rest %= count;
    }
    q = NoLeadingZeros(q);
    bool cut = rest != 0;
    const size_t drop = kPlaces - 3;
    if (q.size() <= drop) {
        cut = cut || q != "0";
        q = "0";
    } else {
        cut = cut || q.find_first_not_of('0', q.size() - drop) != std::string::npos;
        q.resize(q.size() - drop);
    }
    if (sum.negative && cut) q = AddDigits(q, "1");
    if (q.size() < 4) q.insert(0, 4 - q.size(), '0');
    std::string whole = NoLeadingZeros(q.substr(0, q.size() - 3)), fraction = q.substr(q.size() - 3);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole == "0" && !fraction.empty()) whole.clear();
    std::string text = fraction.empty() ? whole : whole + "." + fraction;
    return sum.negative && text != "0" ? "-" + text : text;
}

// A master of two variables (levels1 and levels2 levels; a level cell may be "XXXXXXX") and
// `measures` measure columns, with the cells given or drawn at random, and every mean the
// screens show for it worked out by the arithmetic above.
class ReferenceMaster {
public:
    ReferenceMaster(std::string var1, int levels1, std::string var2, int levels2, int measures)
        : levels_{levels1, levels2}, measures_(measures) {
        text_ = "Sub ID's, " + var1 + ", " + var2;
        for (int d = 1; d <= measures; ++d) text_ += ", M" + std::to_string(d);
        text_ += "\r\n";
    }

    // One row; level 0 is written "XXXXXXX".
    void AddRow(int level1, int level2, const std::vector<std::string>& cells) {
        text_ += "s" + std::to_string(rows_.size() + 1);
        for (int level : {level1, level2}) text_ += level ? ",  " + std::to_string(level) : ", XXXXXXX";
        for (const std::string& cell : cells) text_ += (!cell.empty() && cell[0] == '-' ? "," : ", ") + cell;
        text_ += "\r\n";
        rows_.push_back({level1, level2, cells});
    }

    // Rows of random levels and random cells mixing every form a sum meets: short counts,
    // long whole numbers, fine fractions, exponents either way, both signs, cells beyond 128
    // bits and cells with no number, each measure leaning to some forms more than others.
    void AddRandomRows(std::mt19937_64& rng, int count) {
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto digits = [&](int n) {
            std::string d(1, static_cast<char>('1' + pick(9)));
            while (static_cast<int>(d.size()) < n) d += static_cast<char>('0' + pick(10));
            return d;
        };
        std::vector<std::vector<int>> lean(static_cast<size_t>(measures_));
        for (auto& forms : lean)
            for (int k = 0; k < 3; ++k) forms.push_back(pick(9));
        for (int r = 0; r < count; ++r) {
            std::vector<std::string> cells;
            for (int d = 0; d < measures_; ++d) {
                const int form = pick(3) ? lean[static_cast<size_t>(d)][static_cast<size_t>(pick(3))] : pick(9);
                const std::string sign = pick(3) == 0 ? "-" : "";
                std::string cell;
                switch (form) {
                    case 0: cell = std::to_string(pick(41) - 5); break;
                    case 1: cell = sign + std::to_string(pick(100)) + "." + digits(1 + pick(3)); break;
                    case 2: cell = sign + digits(10 + pick(27)); break;  // up to 36 digits
                    case 3: cell = sign + "." + std::string(static_cast<size_t>(pick(25)), '0') + digits(1 + pick(6)); break;
                    case 4: cell = sign + digits(1 + pick(4)) + "e" + std::to_string(pick(35)); break;
                    case 5: cell = sign + digits(1 + pick(4)) + "e-" + std::to_string(1 + pick(30)); break;
                    case 6: cell = sign + digits(37 + pick(40)) + (pick(2) ? "." + digits(1 + pick(20)) : ""); break;  // wide
                    case 7: cell = sign + "1e" + std::to_string(36 + pick(270)); break;
                    default: cell = pick(2) ? "XXXXXXX" : "";
                }
                cells.push_back(cell);
            }
            AddRow(pick(8) ? 1 + pick(levels_[0]) : 0, pick(8) ? 1 + pick(levels_[1]) : 0, cells);
        }
    }

    const std::string& Text() const { return text_; }

    // The mean texts of every shown row with these variables ticked, in the order the panes
    // show them (variable 1 outermost), "(None)" for a combination without rows.
    std::vector<std::vector<std::string>> ShownMeans(bool tick1, bool tick2) const {
        std::vector<std::vector<std::string>> shown;
        for (int l1 = tick1 ? 1 : 0; l1 <= (tick1 ? levels_[0] : 0); ++l1)
            for (int l2 = tick2 ? 1 : 0; l2 <= (tick2 ? levels_[1] : 0); ++l2) {
                std::vector<Units> sums(static_cast<size_t>(measures_));
                int count = 0;
                for (const Row& row : rows_) {
                    if ((tick1 && row.level1 != l1) || (tick2 && row.level2 != l2)) continue;
                    ++count;
                    for (int d = 0; d < measures_; ++d)
                        sums[static_cast<size_t>(d)] =
                            Plus(sums[static_cast<size_t>(d)], ToUnits(row.cells[static_cast<size_t>(d)]));
                }
                std::vector<std::string> means;
                for (const Units& sum : sums) means.push_back(count ? ExpectedMean(sum, count) : "(None)");
                shown.push_back(means);
            }
        return shown;
    }

private:
    struct Row {
        int level1, level2;
        std::vector<std::string> cells;
    };
    int levels_[2];
    int measures_;
    std::string text_;
    std::vector<Row> rows_;
};

}  // namespace velk::testing
