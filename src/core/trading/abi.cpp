#include "core/trading/abi.h"

#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"

namespace ondrika {
namespace {

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes padRight(const Bytes& bytes) {
    Bytes padded = bytes;
    padded.resize((bytes.size() + 31) / 32 * 32, 0);
    return padded;
}

Bytes encodeOne(const ABIValue& value) {
    switch (value.kind) {
    case ABIValue::Kind::address: {
        Bytes word(12, 0);
        append(word, ABI::address(value.text));
        return word;
    }
    case ABIValue::Kind::uint:
        if (value.bytes.size() != 32) throw TradingError::badNumber("uint256");
        return value.bytes;
    case ABIValue::Kind::boolean:
        return UInt256Bytes::from(value.flag ? 1 : 0);
    case ABIValue::Kind::fixedBytes:
        if (value.bytes.empty() || value.bytes.size() > 32) throw TradingError::badNumber("bytesN");
        return padRight(value.bytes);
    case ABIValue::Kind::bytes: {
        Bytes encoded = UInt256Bytes::from(value.bytes.size());
        append(encoded, padRight(value.bytes));
        return encoded;
    }
    case ABIValue::Kind::array: {
        Bytes encoded = UInt256Bytes::from(value.items.size());
        append(encoded, ABI::encode(value.items));
        return encoded;
    }
    case ABIValue::Kind::tuple:
        return ABI::encode(value.items);
    }
    return {};
}

}  // namespace

ABIValue ABIValue::address(std::string text) {
    return valueOfKind(Kind::address, &ABIValue::text, std::move(text));
}

ABIValue ABIValue::uint(Bytes word) {
    return valueOfKind(Kind::uint, &ABIValue::bytes, std::move(word));
}

ABIValue ABIValue::number(std::uint64_t number) { return uint(UInt256Bytes::from(number)); }

ABIValue ABIValue::boolean(bool flag) { return valueOfKind(Kind::boolean, &ABIValue::flag, flag); }

ABIValue ABIValue::fixedBytes(Bytes bytes) {
    return valueOfKind(Kind::fixedBytes, &ABIValue::bytes, std::move(bytes));
}

ABIValue ABIValue::dynamicBytes(Bytes bytes) {
    return valueOfKind(Kind::bytes, &ABIValue::bytes, std::move(bytes));
}

ABIValue ABIValue::array(std::vector<ABIValue> items) {
    return valueOfKind(Kind::array, &ABIValue::items, std::move(items));
}

ABIValue ABIValue::tuple(std::vector<ABIValue> items) {
    return valueOfKind(Kind::tuple, &ABIValue::items, std::move(items));
}

bool ABIValue::isDynamic() const {
    switch (kind) {
    case Kind::bytes:
    case Kind::array:
        return true;
    case Kind::tuple:
        for (const auto& item : items) {
            if (item.isDynamic()) return true;
        }
        return false;
    default:
        return false;
    }
}

namespace ABI {

Bytes selector(std::string_view signature) {
    const Bytes digest = Keccak::hash(signature);
    return Bytes(digest.begin(), digest.begin() + 4);
}

Bytes encode(const std::vector<ABIValue>& values) {
    std::vector<Bytes> encodings;
    encodings.reserve(values.size());
    std::size_t headSize = 0;
    for (const auto& value : values) {
        encodings.push_back(encodeOne(value));
        headSize += value.isDynamic() ? 32 : encodings.back().size();
    }
    Bytes head;
    Bytes tail;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].isDynamic()) {
            append(head, UInt256Bytes::from(headSize + tail.size()));
            append(tail, encodings[i]);
        } else {
            append(head, encodings[i]);
        }
    }
    append(head, tail);
    return head;
}

Bytes call(std::string_view signature, const std::vector<ABIValue>& arguments) {
    Bytes data = selector(signature);
    append(data, encode(arguments));
    return data;
}

Bytes address(std::string_view text) {
    const bool prefixed = text.size() == 42 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (prefixed) {
        if (auto bytes = Hex::decode(text); bytes && bytes->size() == 20) return *bytes;
    }
    throw TradingError::badAddress(std::string(text));
}

bool isAddress(std::string_view text) {
    try {
        address(text);
        return true;
    } catch (const TradingError&) {
        return false;
    }
}

bool sameAddress(std::string_view a, std::string_view b) {
    try {
        return address(a) == address(b);
    } catch (const TradingError&) {
        return false;
    }
}

std::optional<Bytes> word(const Bytes& data, long long index) {
    if (index < 0) return std::nullopt;
    const auto start = static_cast<unsigned long long>(index) * 32;
    if (index > static_cast<long long>(data.size() / 32) || data.size() < start + 32) return std::nullopt;
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(start), data.begin() + static_cast<std::ptrdiff_t>(start + 32));
}

std::optional<std::uint64_t> uint64(const Bytes& word) {
    if (word.size() != 32) return std::nullopt;
    for (std::size_t i = 0; i < 24; ++i) {
        if (word[i] != 0) return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 24; i < 32; ++i) value = (value << 8) | word[i];
    return value;
}

std::optional<bool> decodeBool(const Bytes& data) {
    const auto first = word(data, 0);
    if (!first) return std::nullopt;
    const auto value = uint64(*first);
    if (value == 0u) return false;
    if (value == 1u) return true;
    return std::nullopt;
}

std::optional<std::uint64_t> decodeUInt64(const Bytes& data) {
    const auto first = word(data, 0);
    if (!first) return std::nullopt;
    return uint64(*first);
}

std::optional<std::vector<std::uint64_t>> decodeUIntArray(const Bytes& data) {
    const auto offset = decodeUInt64(data);
    if (!offset || *offset % 32 != 0 || *offset > data.size()) return std::nullopt;
    const auto countWord = word(data, static_cast<long long>(*offset / 32));
    if (!countWord) return std::nullopt;
    const auto count = uint64(*countWord);
    if (!count || *count > maxArrayCount) return std::nullopt;
    std::vector<std::uint64_t> values;
    values.reserve(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto element = word(data, static_cast<long long>(*offset / 32 + 1 + i));
        if (!element) return std::nullopt;
        const auto value = uint64(*element);
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

}  // namespace ABI
}  // namespace ondrika
