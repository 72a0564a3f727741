#pragma once

#include <exception>
#include <string>
#include <string_view>

// The sentences the collect screen shows for the feature's errors.
namespace ondrika::Redeem {

// The sentence for any error met while preparing or sending a collection. Refusals of the
// allow-list gain " Nothing was sent."; a relayer that refused the key, a busy wallet, too little
// POL and a lost connection get plain sentences of their own; anything else shows its own text.
std::string plain(const std::exception& error);

// A long id as messages show it: a text of fewer than 15 characters whole, a longer one as its
// first 6 characters, "…" and its last 4 ("0x1234…cdef" for a 32-byte hash).
std::string shortForm(std::string_view text);

}  // namespace ondrika::Redeem
