#include "core/trading/eth_encoding.h"

#include <algorithm>

namespace ondrika::UInt256Bytes {

Bytes from(std::uint64_t value) {
    Bytes word(32, 0);
    for (int i = 31; i >= 24; --i) {
        word[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xff);
        value >>= 8;
    }
    return word;
}

std::optional<Bytes> fromDecimal(std::string_view text) {
    // Four 64-bit limbs, most significant first; the digits go in up to 18 at a time.
    std::uint64_t limbs[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t count = std::min<std::size_t>(18, text.size() - at);
        std::uint64_t chunk = 0;
        std::uint64_t scale = 1;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return std::nullopt;
            chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
            scale *= 10;
        }
        at += count;
        unsigned __int128 carry = chunk;
        for (int limb = 3; limb >= 0; --limb) {
            const unsigned __int128 product = static_cast<unsigned __int128>(limbs[limb]) * scale + carry;
            limbs[limb] = static_cast<std::uint64_t>(product);
            carry = product >> 64;
        }
        if (carry != 0) return std::nullopt;
    }
    Bytes word(32);
    for (std::size_t i = 0; i < 32; ++i) word[i] = static_cast<std::uint8_t>(limbs[i / 8] >> (56 - 8 * (i % 8)));
    return word;
}

}  // namespace ondrika::UInt256Bytes
