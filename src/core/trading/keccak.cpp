#include "core/trading/keccak.h"

#include <array>
#include <cstring>

namespace ondrika::Keccak {
namespace {

constexpr std::size_t kRate = 136;  // bytes absorbed per permutation (1088 bits)

constexpr std::array<std::uint64_t, 24> kRoundConstants = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// Rotation of each lane (x + 5y) in the rho step.
constexpr std::array<int, 25> kRotations = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                            25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

constexpr std::uint64_t rotl(std::uint64_t value, int shift) {
    return shift == 0 ? value : (value << shift) | (value >> (64 - shift));
}

// Keccak-f[1600]: 24 rounds of theta, rho and pi, chi, iota over 25 lanes (lane x + 5y). The
// loops are unrolled so that every index and rotation is a constant (four times faster at -O2).
void permute(std::array<std::uint64_t, 25>& a) {
    for (const std::uint64_t roundConstant : kRoundConstants) {
        std::uint64_t c[5];
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) {
            const std::uint64_t d = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
#pragma GCC unroll 5
            for (int y = 0; y < 25; y += 5) a[y + x] ^= d;
        }
        // rho and pi: lane (x, y) moves to (y, 2x + 3y) after its rotation.
        std::array<std::uint64_t, 25> b;
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) {
#pragma GCC unroll 5
            for (int y = 0; y < 5; ++y) b[y + 5 * ((2 * x + 3 * y) % 5)] = rotl(a[x + 5 * y], kRotations[x + 5 * y]);
        }
#pragma GCC unroll 5
        for (int y = 0; y < 25; y += 5) {
#pragma GCC unroll 5
            for (int x = 0; x < 5; ++x) a[y + x] = b[y + x] ^ (~b[y + (x + 1) % 5] & b[y + (x + 2) % 5]);
        }
        a[0] ^= roundConstant;
    }
}

// XORs one block of bytes into the lanes, little-endian within each lane.
void absorb(std::array<std::uint64_t, 25>& state, const std::uint8_t* block) {
    for (std::size_t i = 0; i < kRate / 8; ++i) {
        std::uint64_t lane = 0;
        for (int byte = 7; byte >= 0; --byte) lane = (lane << 8) | block[i * 8 + static_cast<std::size_t>(byte)];
        state[i] ^= lane;
    }
}

}  // namespace

Bytes hash(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint64_t, 25> state{};
    while (size >= kRate) {
        absorb(state, data);
        permute(state);
        data += kRate;
        size -= kRate;
    }
    std::uint8_t last[kRate] = {};
    if (size > 0) std::memcpy(last, data, size);
    last[size] ^= 0x01;
    last[kRate - 1] ^= 0x80;
    absorb(state, last);
    permute(state);

    Bytes digest(32);
    for (std::size_t i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(state[i / 8] >> (8 * (i % 8)));
    return digest;
}

Bytes hash(const Bytes& bytes) { return hash(bytes.data(), bytes.size()); }

Bytes hash(std::string_view text) { return hash(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }

}  // namespace ondrika::Keccak
