#include "core/util/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace ondrika {
namespace {

// The FIPS 180-2 examples, and the digest of no bytes.
TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(Sha256::hex(c.message), c.digest);
        // Fed in uneven pieces, as a download delivers them.
        Sha256 pieces;
        for (std::size_t at = 0, step = 1; at < c.message.size(); at += step, step = step * 3 % 65537 + 1) {
            pieces.update(std::string_view(c.message).substr(at, step));
        }
        EXPECT_EQ(pieces.hexDigest(), c.digest);
    }
}

TEST(Sha256, ADigestLeavesTheStateForMoreAndResetStartsAfresh) {
    Sha256 hasher;
    hasher.update("ab");
    EXPECT_EQ(hasher.hexDigest(), Sha256::hex("ab"));
    hasher.update("c");
    EXPECT_EQ(hasher.hexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    hasher.reset();
    EXPECT_EQ(hasher.hexDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sha256 moved = std::move(hasher);
    moved.update("abc");
    EXPECT_EQ(moved.hexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace ondrika
