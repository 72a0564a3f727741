#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/util/encoding.h"

namespace ondrika {

// A recursive-length-prefix item: a byte string or a list of items.
struct RLPItem {
    enum class Kind { bytes, list };
    Kind kind = Kind::bytes;
    Bytes bytes;
    std::vector<RLPItem> items;

    static RLPItem string(Bytes bytes);
    static RLPItem list(std::vector<RLPItem> items);
    friend bool operator==(const RLPItem&, const RLPItem&) = default;
};

namespace RLP {
// One byte below 0x80 stands for itself; other strings get a 0x80 header, lists a 0xc0 one.
// Integers go in as Quantity::minimal byte strings.
Bytes encode(const RLPItem& item);
// The length prefix: offset + length up to 55, else offset + 55 + n and the length in n bytes.
Bytes header(std::size_t length, std::uint8_t offset);
}  // namespace RLP

}  // namespace ondrika
