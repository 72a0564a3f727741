// Memory that held a key or an API secret is wiped before it is given back. Every block freed
// through operator delete is searched, while a search is armed on this thread, for a piece of the
// secret; a block that still holds it was given back unwiped.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "core/trading/eth_wallet.h"
#include "core/trading/polymarket_trader.h"
#include "core/util/encoding.h"
#include "core/util/wipe.h"

namespace {

// Kept outside the heap, so that searching never allocates.
thread_local char searchedFor[64];
thread_local std::size_t searchedSize = 0;
thread_local int blocksFound = 0;

void search(void* block) noexcept {
    if (!block || searchedSize == 0) return;
    const std::size_t size = malloc_usable_size(block);
    if (memmem(block, size, searchedFor, searchedSize)) ++blocksFound;
}

}  // namespace

// Every plain form is replaced, so that no block from another allocator (a sanitizer's) meets
// these deletes.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept {
    search(block);
    std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace ondrika {
namespace {

// Counts the freed blocks that still hold `piece` while it lives.
class FreedBlocksHolding {
public:
    explicit FreedBlocksHolding(std::string_view piece) {
        std::memcpy(searchedFor, piece.data(), std::min(piece.size(), sizeof searchedFor));
        searchedSize = std::min(piece.size(), sizeof searchedFor);
        blocksFound = 0;
    }
    ~FreedBlocksHolding() { searchedSize = 0; }
    int count() const { return blocksFound; }
};

// A key spelled out in static storage: the test's own copies never reach the heap.
constexpr char keyHex[] = "0x8f3a5c7e9b1d2f4a6c8e0b2d4f6a8c0e1b3d5f7a9c2e4b6d8f0a1c3e5b7d9f2a";
constexpr std::string_view keyMiddle = "4f6a8c0e1b3d5f7a";  // digits 32 to 47 of the key

TEST(SecretWiping, ExportingTheKeyLeavesNoCopyOfItsDigitsBehind) {
    const EthWallet wallet(keyHex);
    std::string exported;
    {
        const FreedBlocksHolding holding(keyMiddle);
        exported = wallet.exportPrivateKeyHex();
        EXPECT_EQ(holding.count(), 0);
    }
    EXPECT_EQ(exported, keyHex);
    wipe(exported);
}

TEST(SecretWiping, SigningWithTheApiSecretLeavesNoCopyOfIt) {
    // Base64url without padding, long enough to live on the heap; its padding is added on the way.
    constexpr char secret[] = "c2VjcmV0LWtleS1mb3ItdGhlLWV4Y2hhbmdlLTEyMzQ1Njc4OQ";
    std::optional<std::string> signature;
    {
        const FreedBlocksHolding holding("LWtleS1mb3ItdGhl");
        signature = PolymarketTrader::l2Signature(secret, "1747834912", "GET", "/balance-allowance", "");
        EXPECT_EQ(holding.count(), 0);
    }
    EXPECT_TRUE(signature);
}

TEST(SecretWiping, DecodingThatStopsAtABadCharacterWipesWhatItHadRead) {
    // 31 bytes of a key, then a character that is no digit of either alphabet.
    constexpr char hexText[] = "0x8f3a5c7e9b1d2f4a6c8e0b2d4f6a8c0e1b3d5f7a9c2e4b6d8f0a1c3e5b7d9fzz";
    constexpr char base64Text[] = "jzpcfpsdL0psjgstT2qMDhs9X3qcLkttjwocPlt9n*o=";
    const std::string_view decodedStart("\x8f\x3a\x5c\x7e\x9b\x1d\x2f\x4a", 8);
    struct Case {
        const char* name;
        std::optional<Bytes> (*decode)(std::string_view);
        const char* text;
    };
    const Case cases[] = {
        {"hex", [](std::string_view text) { return fromHex(text); }, hexText},
        {"base64", [](std::string_view text) { return base64Decode(text); }, base64Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FreedBlocksHolding holding(decodedStart);
        EXPECT_EQ(c.decode(c.text), std::nullopt);
        EXPECT_EQ(holding.count(), 0);
    }
}

}  // namespace
}  // namespace ondrika
