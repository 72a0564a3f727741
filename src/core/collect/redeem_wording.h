#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/endpoints.h"
#include "core/trading/geoblock.h"

// The sentences the collect screen shows: why collecting cannot go ahead, and its errors.
namespace ondrika::Redeem {

// Why collecting is not possible right now, or nothing: switched off, no account, no finished
// location check, an unknown location, or a place that blocks everything (close-only places may
// still collect). The website the sentences name comes from the endpoints.
std::optional<std::string> gate(bool enabled, bool connected, const std::optional<Geoblock::Status>& geo,
                                const Endpoints& endpoints = Endpoints());

// The sentence for any error met while preparing or sending a collection. Refusals of the
// allow-list gain " Nothing was sent."; a relayer that refused the key, a busy wallet, too little
// POL and a lost connection get plain sentences of their own; anything else shows its own text.
std::string plain(const std::exception& error);

// Whether a request that failed with this error may still have reached the other end: true
// unless the other end answered (a refusal) or no connection was ever made.
bool mayHaveArrived(const std::exception& error);

// A long id as messages show it: a text of fewer than 15 characters whole, a longer one as its
// first 6 characters, "…" and its last 4 ("0x1234…cdef" for a 32-byte hash).
std::string shortForm(std::string_view text);

}  // namespace ondrika::Redeem
