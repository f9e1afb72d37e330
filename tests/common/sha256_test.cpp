/*
 * Checks that Sha256 gives the published digests however the input is split across Add calls. Each
 * case is fed in pieces of 1, 7, 64 and 2^20 bytes, and Finish is then compared with the published
 * hex.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/Sha256.h"

namespace velk {
namespace {

// Writes each of the 32 bytes as two lowercase hex digits, high nibble first, so a digest becomes
// the 64-character form the cases are written in.
std::string Hex(const std::array<std::uint8_t, 32>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The published digests, whatever pieces the bytes come in (across the 64-byte blocks and the
// padding's edge at 56).
TEST(Sha256, GivesThePublishedDigestsWhateverThePieces) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Pieces of 1 and 7 split the 64-byte blocks at every and at odd offsets, 64 matches a
        // block, and 2^20 (1048576) exceeds the million-byte case so it goes in one call.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1) << 20}) {
            Sha256 d;
            // substr clamps the last piece to what remains; for the empty input the loop never
            // runs, so Finish alone must give that digest.
            for (size_t at = 0; at < c.bytes.size(); at += piece) d.Add(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(Hex(d.Finish()), c.digest) << c.bytes.size() << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace velk
