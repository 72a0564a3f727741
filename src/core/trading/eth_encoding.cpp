#include "core/trading/eth_encoding.h"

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
    Bytes word(32, 0);
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        unsigned carry = static_cast<unsigned>(c - '0');
        for (int i = 31; i >= 0; --i) {
            const unsigned product = word[static_cast<std::size_t>(i)] * 10u + carry;
            word[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(product & 0xff);
            carry = product >> 8;
        }
        if (carry != 0) return std::nullopt;
    }
    return word;
}

}  // namespace ondrika::UInt256Bytes
