#include "core/trading/quantity.h"

#include <fmt/format.h>

namespace ondrika::Quantity {
namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool prefixed(std::string_view text) { return text.size() >= 2 && text[0] == '0' && text[1] == 'x'; }

}  // namespace

std::optional<std::uint64_t> parse(std::string_view text) {
    if (!prefixed(text)) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text.substr(2)) {
        const int d = digit(c);
        if (d < 0 || value > (UINT64_MAX >> 4)) return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(d);
    }
    return value;
}

std::optional<double> asDouble(std::string_view text) {
    if (!prefixed(text)) return std::nullopt;
    double value = 0;
    for (const char c : text.substr(2)) {
        const int d = digit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

std::string hex(std::uint64_t value) { return fmt::format("0x{:x}", value); }

Bytes minimal(std::uint64_t value) {
    Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(value >> shift);
        if (byte != 0 || !bytes.empty()) bytes.push_back(byte);
    }
    return bytes;
}

Bytes minimal(const Bytes& bytes) {
    auto first = bytes.begin();
    while (first != bytes.end() && *first == 0) ++first;
    return Bytes(first, bytes.end());
}

double dollars(std::uint64_t millionths) { return static_cast<double>(millionths) / 1'000'000; }

}  // namespace ondrika::Quantity
