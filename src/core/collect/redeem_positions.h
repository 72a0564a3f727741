#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/collect/redeemable_position.h"
#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/util/cancel.h"

// Finding the user's winnings: the venue's redeemable positions, grouped into one offer per
// market, and the money texts of the whole collecting feature.
namespace ondrika::Redeem {

// A market worth less than this many dollars is not offered.
inline constexpr double minimumValue = 0.01;
// At most this many pages of `pageLimit` positions are read.
inline constexpr int maxPages = 5;
inline constexpr int pageLimit = 500;

// The positions endpoint of the data service: endpoints.polymarketData + "/positions".
std::string dataAPI(const Endpoints& endpoints = {});

// One GET: the body and the HTTP status. Transport failures are thrown.
struct FetchReply {
    std::string body;
    int status = 0;
};
using Fetch = std::function<FetchReply(const std::string& url, const CancelToken& cancel)>;
// A plain GET through HTTPClient::send: no headers of its own, a 20-second idle timeout, no retry.
Fetch httpFetch(HTTPClient http = {}, Seconds timeout = Seconds(20));

// Every redeemable position of the wallet, page after page ("user", "status"=REDEEMABLE,
// "limit"=500, then "cursor" while the reply offers a "next_cursor" text, at most 5 pages). A
// status other than 200 throws RedeemError::refused "Polymarket's positions service answered
// HTTP <code>."; a failure of `fetch` passes unchanged. Without `fetch`, httpFetch() is used.
std::vector<RedeemablePosition> fetch(const std::string& wallet, const Fetch& fetch = {}, const Endpoints& endpoints = {},
                                      const CancelToken& cancel = {});

// The positions of one reply body. Never fails: a body that is not {"data": [objects...]} gives
// none, and elements that are not redeemable or lack a required member are skipped.
std::vector<RedeemablePosition> parse(std::string_view body);

// The system that holds a position, or nullopt when this feature cannot collect it (an outcome
// other than 0 or 1, a condition id that is not "0x" and 64 hex digits, a token id that is not
// decimal, a V2-shaped id outside the V2 system).
std::optional<PositionSystem> system(std::string_view conditionID, std::string_view tokenID, std::int64_t outcomeIndex,
                                     bool negRisk);

// One offer per market, most valuable first (a stable sort). A market is left out whole when any
// of its positions cannot be collected or they sit in different systems, or when it is worth
// less than minimumValue.
std::vector<WinningMarket> winnings(const std::vector<RedeemablePosition>& positions);

// "$1,234.50"; the minus sign U+2212 in front of a loss, cents rounded half away from zero.
std::string money(double amount);
// "Collect $12.50 from '<title>' into your Polymarket balance"
std::string sentence(const std::string& title, double amount);

}  // namespace ondrika::Redeem
