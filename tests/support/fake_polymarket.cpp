/*
 * Serves market, event, trade, position, leaderboard and price-history requests by filtering JSON
 * objects that tests have set. The constructor binds each path to a method that reads the query,
 * picks matching objects in their stored order and cuts them to a page. The setters replace whole
 * lists, except that price histories are kept per token. One mutex guards this data: request
 * methods take it for their whole run, while settledToken relies on its caller holding it.
 */
#include "support/fake_polymarket.h"

#include <algorithm>
#include <cstdlib>

#include "core/util/text.h"

namespace ondrika::testing {
namespace {

// A missing or empty item gives the fallback, but text that is not a number reads as 0 and a
// negative number is raised to 0. So "limit=abc" and "limit=-5" both ask for an empty page, not
// for the default one.
std::size_t number(const RecordedRequest& request, const std::string& name, std::size_t fallback) {
    const auto value = request.queryValue(name);
    if (!value || value->empty()) return fallback;
    return static_cast<std::size_t>(std::max(0LL, std::atoll(value->c_str())));
}

// The venue's habit: a list of strings written as JSON text inside a string.
std::string embedded(const std::vector<std::string>& items) { return Json(items).dump(); }

// Reads back what embedded writes. A missing key, a value that is not a string or text that does
// not parse gives an empty list, and items other than strings are skipped, so tests can store
// malformed markets without an exception here.
std::vector<std::string> embeddedList(const Json& market, const char* key) {
    const auto it = market.find(key);
    if (it == market.end() || !it->is_string()) return {};
    std::vector<std::string> items;
    const auto parsed = json::tryParse(it->get<std::string>());
    if (!parsed) return items;
    for (const JsonView item : parsed->root().elements()) {
        if (item.isString()) items.emplace_back(item.string());
    }
    return items;
}

bool isClosed(const Json& market) { return market.value("closed", false); }

// Takes up to limit items from offset on. With 5 items, offset 4 and limit 3 give one item; an
// offset past the end or a limit of 0 gives an empty array.
Json page(const std::vector<Json>& items, std::size_t offset, std::size_t limit) {
    Json result = Json::array();
    for (std::size_t i = offset; i < items.size() && result.size() < limit; ++i) result.push_back(items[i]);
    return result;
}

FakeReply jsonReply(const Json& body) { return FakeReply::json(body.dump()); }

}  // namespace

Json fakeMarket(const std::string& id, const std::string& question, const std::vector<std::string>& outcomes,
                const std::vector<std::string>& prices, const std::vector<std::string>& tokens, bool closed) {
    Json market = {
        {"id", id},
        {"question", question},
        {"outcomes", embedded(outcomes)},
        {"outcomePrices", embedded(prices)},
        {"closed", closed},
        {"active", !closed},
        {"volumeNum", "1000.5"},
        {"volume24hr", 250.25},
        {"liquidityNum", "500"},
    };
    // Without tokens the key is left out altogether, rather than written as the text of an empty
    // list.
    if (!tokens.empty()) market["clobTokenIds"] = embedded(tokens);
    return market;
}

Json fakeTrade(const std::string& wallet, const std::string& side, const std::string& tokenID, double size,
               double price, double timestamp, const std::string& outcome, const std::string& conditionID) {
    return {{"proxy_wallet", wallet}, {"side", side},        {"token_id", tokenID}, {"condition_id", conditionID},
            {"size", size},           {"price", price},      {"timestamp", timestamp}, {"outcome", outcome},
            {"title", "Fake market"}, {"slug", "fake-market"}};
}

FakePolymarket::FakePolymarket() {
    server_.setHandler("/markets", [this](const RecordedRequest& request) { return jsonReply(catalogueListing(request)); });
    server_.setHandler("/events", [this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        const auto slug = request.queryValue("slug");
        Json chosen = Json::array();
        for (const auto& event : events_) {
            // An event that has no slug compares as the empty string, so it is left out as soon as
            // a non-empty slug is asked for.
            if (!slug || event.value("slug", "") == *slug) chosen.push_back(event);
        }
        return jsonReply(chosen);
    });
    server_.setHandler("/markets/keyset", [this](const RecordedRequest& request) { return jsonReply(keysetPage(request)); });
    server_.setHandler("/v2/trades", [this](const RecordedRequest& request) { return jsonReply(tradesPage(request)); });
    server_.setHandler("/v2/positions", [this](const RecordedRequest& request) { return jsonReply(positionsPage(request)); });
    server_.setHandler("/v2/leaderboard", [this](const RecordedRequest& request) { return jsonReply(leaderboardPage(request)); });
    server_.setHandler("/prices-history", [this](const RecordedRequest& request) { return priceHistory(request); });
}

Endpoints FakePolymarket::endpoints() const {
    Endpoints endpoints;
    endpoints.polymarketGamma = server_.baseURL();
    // Only the data root carries "/v2", to match the "/v2/..." paths bound in the constructor; the
    // other handlers sit directly under the server root.
    endpoints.polymarketData = server_.baseURL() + "/v2";
    endpoints.polymarketClob = server_.baseURL();
    endpoints.polymarketWeb = server_.baseURL();
    return endpoints;
}

PolymarketClient FakePolymarket::client() const {
    HTTPClient::Options options;
    options.sleeper = sleeper_;
    return PolymarketClient(HTTPClient(options), endpoints());
}

void FakePolymarket::setMarkets(std::vector<Json> markets) {
    std::lock_guard lock(mutex_);
    markets_ = std::move(markets);
}

void FakePolymarket::setEvents(std::vector<Json> events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

void FakePolymarket::setTrades(std::vector<Json> trades) {
    std::lock_guard lock(mutex_);
    trades_ = std::move(trades);
}

void FakePolymarket::setPositions(std::vector<Json> positions) {
    std::lock_guard lock(mutex_);
    positions_ = std::move(positions);
}

void FakePolymarket::setLeaderboard(std::vector<Json> rows) {
    std::lock_guard lock(mutex_);
    leaderboard_ = std::move(rows);
}

FakeReply FakePolymarket::priceHistory(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    const std::string token = request.queryValue("market").value_or("");
    // As the venue does: a settled market's history is empty below 12 hours between points.
    const auto fidelity = request.queryValue("fidelity");
    // The check applies only when a fidelity is sent. For a closed market's token 60 gives an
    // empty history even if points were set, while 720 returns them. settledToken takes no lock
    // itself, because the mutex held here is not recursive.
    if (fidelity && std::atoll(fidelity->c_str()) < 720 && settledToken(token)) {
        return jsonReply({{"history", Json::array()}});
    }
    const auto found = histories_.find(token);
    // A token with no points set gets an empty history, not an error.
    return jsonReply({{"history", found == histories_.end() ? Json::array() : found->second}});
}

void FakePolymarket::setPriceHistory(const std::string& tokenID, Json points) {
    std::lock_guard lock(mutex_);
    histories_[tokenID] = std::move(points);
}

// True when at least one closed market lists the token in its embedded "clobTokenIds"; a token
// found only in open markets, or in none, is not settled.
bool FakePolymarket::settledToken(const std::string& tokenID) const {
    for (const auto& market : markets_) {
        if (!isClosed(market)) continue;
        const auto tokens = embeddedList(market, "clobTokenIds");
        if (std::find(tokens.begin(), tokens.end(), tokenID) != tokens.end()) return true;
    }
    return false;
}

Json FakePolymarket::catalogueListing(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> chosen;
    // A slug lookup ignores "closed", "limit" and "offset", so it finds closed markets too and
    // returns every market with that slug.
    if (const auto slug = request.queryValue("slug")) {
        for (const auto& market : markets_) {
            if (market.value("slug", "") == *slug) chosen.push_back(market);
        }
        return page(chosen, 0, chosen.size());
    }
    const auto ids = request.queryValues("clob_token_ids");
    // Anything but exactly "true", including a missing item, asks for open markets. This holds for
    // token lookups as well, so a closed market's token is found only with "closed=true".
    const bool wantClosed = request.queryValue("closed") == "true";
    for (const auto& market : markets_) {
        if (isClosed(market) != wantClosed) continue;
        if (!ids.empty()) {
            const auto tokens = embeddedList(market, "clobTokenIds");
            // One requested token is enough to pick a market, and a market whose two tokens are
            // both requested still appears once. The result keeps the catalogue's order, not that
            // of the ids.
            const bool asked = std::any_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
                return std::find(ids.begin(), ids.end(), token) != ids.end();
            });
            if (!asked) continue;
        }
        chosen.push_back(market);
    }
    // With token ids the offset is ignored, but the limit still cuts the result.
    return page(chosen, ids.empty() ? number(request, "offset", 0) : 0, number(request, "limit", 100));
}

Json FakePolymarket::keysetPage(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> closed;
    for (const auto& market : markets_) {
        if (isClosed(market)) closed.push_back(market);
    }
    // The cursor is an offset into the closed markets alone, so changing the markets between two
    // pages shifts what the next one returns.
    const std::size_t offset = number(request, "after_cursor", 0);
    const std::size_t limit = number(request, "limit", 100);
    Json reply = {{"markets", page(closed, offset, limit)}};
    // The cursor is sent only while markets remain. With 250 closed markets and a limit of 100,
    // the pages carry "100", then "200", then none, which ends the paging.
    if (offset + limit < closed.size()) reply["next_cursor"] = std::to_string(offset + limit);
    return reply;
}

Json FakePolymarket::tradesPage(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    const auto user = request.queryValue("user");
    const auto condition = request.queryValue("condition");
    const bool cash = request.queryValue("filterType") == "CASH";
    // An amount that is missing or not a number becomes 0.
    const double minimum = cash ? std::atof(request.queryValue("filterAmount").value_or("0").c_str()) : 0;
    std::vector<Json> chosen;
    for (const auto& trade : trades_) {
        // Wallets match whatever their letter case; the condition id below must match exactly.
        if (user && Text::lowercase(trade.value("proxy_wallet", "")) != Text::lowercase(*user)) continue;
        if (condition && trade.value("condition_id", "") != *condition) continue;
        // Size and price are taken as Json because reading them as double would throw on text. A
        // trade where either is not a number skips the cash filter and is kept.
        const Json size = trade.value("size", Json(0));
        const Json price = trade.value("price", Json(0));
        // Size times price is the cash value: 10 at 0.5 is 5, dropped for a minimum of 6 and kept
        // for a minimum of 5.
        if (cash && size.is_number() && price.is_number() && size.get<double>() * price.get<double>() < minimum) continue;
        chosen.push_back(trade);
    }
    return {{"data", page(chosen, 0, number(request, "limit", 100))}};
}

Json FakePolymarket::positionsPage(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    // Unlike in tradesPage, a missing user does not mean everyone: it becomes the empty string,
    // which matches only positions with an empty or absent wallet.
    const auto user = Text::lowercase(request.queryValue("user").value_or(""));
    const bool redeemableOnly = request.queryValue("status") == "REDEEMABLE";
    std::vector<Json> chosen;
    for (const auto& position : positions_) {
        if (Text::lowercase(position.value("proxy_wallet", "")) != user) continue;
        // Either the flag or the status text marks a position as redeemable, so tests can set just
        // one of them.
        const bool redeemable = position.value("redeemable", false) || position.value("status", "") == "REDEEMABLE";
        if (redeemableOnly && !redeemable) continue;
        chosen.push_back(position);
    }
    // The cursor is the offset of the page, as opaque text.
    const std::size_t offset = number(request, "cursor", 0);
    std::size_t size = number(request, "limit", 100);
    // The cap must come before the cursor is worked out, or the next page would skip rows. With 5
    // positions, a limit of 100 and a page size of 2, the cursors are "2" and "4", and the third
    // page has none.
    if (positionsPageSize_ > 0) size = std::min(size, positionsPageSize_);
    Json reply = {{"data", page(chosen, offset, size)}};
    if (offset + size < chosen.size()) reply["pagination"] = {{"next_cursor", std::to_string(offset + size)}};
    return reply;
}

void FakePolymarket::setPositionsPageSize(std::size_t size) {
    std::lock_guard lock(mutex_);
    positionsPageSize_ = size;
}

Json FakePolymarket::leaderboardPage(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    // Rows are returned in the order set, from the first one; there is no sorting and no offset.
    return {{"data", page(leaderboard_, 0, number(request, "limit", 25))}};
}

}  // namespace ondrika::testing
