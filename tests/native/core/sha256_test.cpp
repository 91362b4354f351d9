#include <gtest/gtest.h>

#include <string>

#include "engine/core/sha256.h"

namespace pellmark {
namespace {

// The FIPS 180-2 examples, and messages around the padding's edge (55, 56
// and 64 bytes need one more block or none) fed whole and in pieces.
TEST(Sha256, MatchesTheStandardVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
        Sha256 pieces;  // the same message fed in uneven pieces
        for (size_t at = 0; at < c.message.size(); at += 7) pieces.Update(std::string_view(c.message).substr(at, 7));
        const auto digest = pieces.Finish();
        std::string hex;
        for (const uint8_t byte : digest) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
        EXPECT_EQ(hex, c.digest) << c.message.size() << " bytes in pieces";
    }
}

TEST(Sha256, PaddingEdgesAndHighBytesDiffer) {
    // 55 bytes fit one block with the length, 56 need a second one.
    EXPECT_NE(Sha256Hex(std::string(55, 'a')), Sha256Hex(std::string(56, 'a')));
    EXPECT_EQ(Sha256Hex(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
    EXPECT_EQ(Sha256Hex(std::string(56, 'a')), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    EXPECT_NE(Sha256Hex("\xff"), Sha256Hex("\x7f"));
}

}  // namespace
}  // namespace pellmark
