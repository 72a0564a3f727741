#pragma once

#include <string_view>

#include "core/util/encoding.h"

// Keccak-256 as Ethereum uses it: the Keccak sponge with rate 1088 and capacity 512 and the
// original padding byte 0x01 (SHA3-256 differs only in that byte, 0x06).
namespace ondrika::Keccak {

// The 32-byte digest of the bytes.
Bytes hash(const std::uint8_t* data, std::size_t size);
Bytes hash(const Bytes& bytes);
// The digest of the text's bytes (UTF-8).
Bytes hash(std::string_view text);

}  // namespace ondrika::Keccak
