#include "core/trading/rlp.h"

#include "core/trading/eth_encoding.h"
#include "core/trading/quantity.h"

namespace ondrika {

RLPItem RLPItem::string(Bytes bytes) { return valueOfKind(Kind::bytes, &RLPItem::bytes, std::move(bytes)); }

RLPItem RLPItem::list(std::vector<RLPItem> items) {
    return valueOfKind(Kind::list, &RLPItem::items, std::move(items));
}

namespace RLP {

Bytes header(std::size_t length, std::uint8_t offset) {
    if (length <= 55) return {static_cast<std::uint8_t>(offset + length)};
    Bytes prefix = Quantity::minimal(static_cast<std::uint64_t>(length));
    prefix.insert(prefix.begin(), static_cast<std::uint8_t>(offset + 55 + prefix.size()));
    return prefix;
}

Bytes encode(const RLPItem& item) {
    if (item.kind == RLPItem::Kind::bytes) {
        if (item.bytes.size() == 1 && item.bytes[0] < 0x80) return item.bytes;
        Bytes encoded = header(item.bytes.size(), 0x80);
        encoded.insert(encoded.end(), item.bytes.begin(), item.bytes.end());
        return encoded;
    }
    Bytes body;
    for (const auto& child : item.items) {
        const Bytes part = encode(child);
        body.insert(body.end(), part.begin(), part.end());
    }
    Bytes encoded = header(body.size(), 0xc0);
    encoded.insert(encoded.end(), body.begin(), body.end());
    return encoded;
}

}  // namespace RLP
}  // namespace ondrika
