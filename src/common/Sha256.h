#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velk {

// The SHA-256 digest of bytes given in pieces: what a file held, checked again without
// holding its bytes.
class Sha256 {
public:
    Sha256();
    void Add(std::string_view bytes);
    // The digest of everything added; the object is used up.
    std::array<std::uint8_t, 32> Finish();

private:
    void Block(const std::uint8_t* p);
    std::uint32_t h_[8];
    std::uint8_t buffer_[64];
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace velk
