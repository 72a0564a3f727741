#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrika {

using Bytes = std::vector<std::uint8_t>;

// Lower-case hex, two digits a byte.
std::string toHex(const Bytes& bytes);
std::string toHex(std::string_view bytes);
// What fromHex does with an odd number of digits: refuse the text, or read it as if a "0" stood in
// front ("0xabc" gives 0a bc, the way Ethereum quantities are written).
enum class OddHexLength { refuse, leadingZero };
// Reads hex of either case, with or without a leading "0x" (or "0X"); nullopt for a non-hex digit
// and, unless told otherwise, for an odd number of digits. "" and "0x" give no bytes. Keys pass
// through here, so the bytes read before a refusal are wiped.
std::optional<Bytes> fromHex(std::string_view text, OddHexLength odd = OddHexLength::refuse);

// Standard base64 (RFC 4648 alphabet, "=" padding).
std::string base64Encode(const Bytes& bytes);
// Strict: a multiple of 4 characters of the standard alphabet, "=" only as the last one or two;
// nullopt for anything else (spaces and line breaks included), with the bytes read so far wiped.
std::optional<Bytes> base64Decode(std::string_view text);

// `count` bytes from the operating system's secure random source (OpenSSL's CSPRNG); throws
// std::runtime_error should it ever fail.
Bytes secureRandomBytes(std::size_t count);

// A random (version 4) UUID as upper-case text, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string makeUUID();
// True for the 8-4-4-4-12 hex form, either case.
bool isUUID(std::string_view text);

// Percent-encoding. Only the unreserved characters A-Z a-z 0-9 - . _ ~ stay as they are in a
// path segment or an encoded query value; everything else, "/" "?" "#" "&" "=" "+" included, is
// written as %XX of its UTF-8 bytes.
std::string percentEncodeUnreserved(std::string_view text);
inline std::string percentEncodePathSegment(std::string_view text) { return percentEncodeUnreserved(text); }
inline std::string percentEncodeQueryValue(std::string_view text) { return percentEncodeUnreserved(text); }
// Decodes %XX sequences (and nothing else); nullopt for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace ondrika
