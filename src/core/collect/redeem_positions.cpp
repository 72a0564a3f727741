#include "core/collect/redeem_positions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/trading/eth_encoding.h"
#include "core/trading/redeem_error.h"
#include "core/util/encoding.h"
#include "core/util/figures.h"
#include "core/util/text.h"

namespace ondrika::Redeem {
namespace {

std::string optionalText(JsonView object, std::string_view key) {
    const auto member = object.member(key);
    return member && member->isString() ? std::string(member->string()) : std::string();
}

// A JSON number, or text that reads as a decimal number.
std::optional<double> flexibleNumber(JsonView object, std::string_view key) {
    const auto member = object.member(key);
    if (!member) return std::nullopt;
    if (member->isNumber()) return member->number();
    if (member->isString()) return json::numberFromText(member->string());
    return std::nullopt;
}

// A whole number; a fraction is truncated and numbers past 64 bits saturate (any of them is an
// outcome this feature cannot collect).
std::optional<std::int64_t> wholeNumber(JsonView object, std::string_view key) {
    const auto member = object.member(key);
    if (!member || !member->isNumber()) return std::nullopt;
    if (const auto integer = member->integer()) return *integer;
    const double value = std::trunc(member->number());
    if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::optional<RedeemablePosition> position(JsonView element) {
    const auto redeemable = element.member("redeemable");
    const bool flagged = redeemable && redeemable->isBool() && redeemable->boolean();
    const auto status = element.member("status");
    if (!flagged && !(status && status->isString() && status->string() == "REDEEMABLE")) return std::nullopt;

    const auto condition = element.member("condition_id");
    const auto token = element.member("token_id");
    const auto outcomeIndex = wholeNumber(element, "outcome_index");
    const auto size = flexibleNumber(element, "current_size");
    const auto price = flexibleNumber(element, "current_price");
    if (!condition || !condition->isString() || !token || !token->isString() || !outcomeIndex || !size || !price) {
        return std::nullopt;
    }
    RedeemablePosition result;
    result.wallet = optionalText(element, "proxy_wallet");
    result.conditionID = Text::lowercase(condition->string());
    result.tokenID = std::string(token->string());
    result.oppositeTokenID = optionalText(element, "opposite_token_id");
    result.outcomeIndex = *outcomeIndex;
    result.outcome = optionalText(element, "outcome");
    result.title = optionalText(element, "title");
    result.slug = optionalText(element, "slug");
    result.size = *size;
    result.price = *price;
    const auto negRisk = element.member("negative_risk");
    result.negRisk = negRisk && negRisk->isBool() && negRisk->boolean();
    return result;
}

std::string pageURL(const std::string& base, const std::string& wallet, const std::optional<std::string>& cursor) {
    std::string url = base + "?user=" + percentEncodeQueryValue(wallet) + "&status=REDEEMABLE&limit=" +
                      std::to_string(pageLimit);
    if (cursor) url += "&cursor=" + percentEncodeQueryValue(*cursor);
    return url;
}

}  // namespace

std::string dataAPI(const Endpoints& endpoints) { return endpoints.polymarketData + "/positions"; }

Fetch httpFetch(HTTPClient http, Seconds timeout) {
    return [http = std::move(http), timeout](const std::string& url, const CancelToken& cancel) {
        HTTPRequest request;
        request.url = url;
        request.idleTimeout = timeout;
        HTTPResponse response = http.send(request, cancel);
        return FetchReply{std::move(response.body), response.status};
    };
}

std::vector<RedeemablePosition> fetch(const std::string& wallet, const Fetch& fetchPage, const Endpoints& endpoints,
                                      const CancelToken& cancel) {
    const Fetch get = fetchPage ? fetchPage : httpFetch();
    const std::string base = dataAPI(endpoints);
    std::vector<RedeemablePosition> result;
    std::optional<std::string> cursor;
    for (int page = 0;; ++page) {
        const FetchReply reply = get(pageURL(base, wallet, cursor), cancel);
        if (reply.status != 200) {
            throw RedeemError::refused("Polymarket's positions service answered HTTP " + std::to_string(reply.status) +
                                       ".");
        }
        for (auto& found : parse(reply.body)) result.push_back(std::move(found));

        const auto body = json::tryParse(reply.body);
        if (!body || page + 1 == maxPages) return result;
        const auto pagination = body->root().member("pagination");
        const auto next = pagination && pagination->isObject() ? pagination->member("next_cursor") : std::nullopt;
        if (!next || !next->isString()) return result;
        cursor = std::string(next->string());
    }
}

std::vector<RedeemablePosition> parse(std::string_view body) {
    const auto parsed = json::tryParse(body);
    if (!parsed) return {};
    const auto data = parsed->root().member("data");
    if (!data || !json::isArrayOf(*data, JsonView::Type::object)) return {};
    std::vector<RedeemablePosition> positions;
    for (const JsonView element : data->elements()) {
        if (auto found = position(element)) positions.push_back(std::move(*found));
    }
    return positions;
}

std::optional<PositionSystem> system(std::string_view conditionID, std::string_view tokenID, std::int64_t outcomeIndex,
                                     bool negRisk) {
    if (outcomeIndex != 0 && outcomeIndex != 1) return std::nullopt;
    const auto condition = Hex::decode(conditionID);
    if (!condition || condition->size() != 32 || conditionID.size() != 66) return std::nullopt;
    const auto token = UInt256Bytes::fromDecimal(tokenID);
    if (!token) return std::nullopt;
    const auto ctf = PositionSystem::ctf(negRisk);
    if ((*condition)[31] != 0) return ctf;
    if (!std::equal(condition->begin(), condition->begin() + 31, token->begin())) return ctf;
    if ((*token)[31] != static_cast<std::uint8_t>(outcomeIndex)) return ctf;
    // The token id is the condition id with the outcome in its last byte: a V2 position id.
    if ((*condition)[0] == 1 || (*condition)[0] == 2) return PositionSystem::v2();
    return std::nullopt;
}

std::vector<WinningMarket> winnings(const std::vector<RedeemablePosition>& positions) {
    std::vector<WinningMarket> groups;
    for (const auto& position : positions) {
        const std::string key = Text::lowercase(position.conditionID);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.conditionID == key; });
        if (group == groups.end()) {
            groups.push_back({key, position.title, {}, {}});
            group = groups.end() - 1;
        }
        group->positions.push_back(position);
    }

    std::vector<WinningMarket> kept;
    for (auto& market : groups) {
        const auto& first = market.positions.front();
        const auto shared = system(market.conditionID, first.tokenID, first.outcomeIndex, first.negRisk);
        if (!shared) continue;
        const bool consistent = std::all_of(market.positions.begin(), market.positions.end(), [&](const auto& p) {
            return system(market.conditionID, p.tokenID, p.outcomeIndex, p.negRisk) == shared;
        });
        if (!consistent || market.value() < minimumValue) continue;
        market.system = *shared;
        kept.push_back(std::move(market));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.value() > b.value(); });
    return kept;
}

std::string money(double amount) {
    const double cents = std::round(std::fabs(amount) * 100);
    if (!std::isfinite(cents) || cents >= 9.2e18) return fmt::format("${:.2f}", amount);
    const auto whole = static_cast<std::uint64_t>(cents);
    // A loss carries the minus sign U+2212, as every signed figure on screen does; one that rounds
    // to no cents carries none.
    return fmt::format("{}${}.{:02d}", amount < 0 && whole > 0 ? "\u2212" : "", Figures::groupThousands(std::to_string(whole / 100)),
                       whole % 100);
}

std::string sentence(const std::string& title, double amount) {
    return "Collect " + money(amount) + " from '" + title + "' into your Polymarket balance";
}

}  // namespace ondrika::Redeem
