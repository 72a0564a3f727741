/*
 * Sorts each request by the shape of its path into an endpoint and a slug, then lets a request
 * script answer it or fall through to stored events, markets and quotes. The constructor installs
 * this as the server's fallback, and serve does the lookup under the mutex that the adding and
 * setting methods also take. The matchers and the request filter use the same classification, so a
 * scripted reply and a recorded request agree on what an endpoint is.
 */
#include "support/fake_polymarket_us.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "core/util/encoding.h"
#include "support/fixtures.h"

namespace ondrika::testing {
namespace {

// The path of a request target as sent, split at "/", each segment percent-decoded.
std::vector<std::string> segments(const std::string& target) {
    // The query is cut off first, so a "/" inside it does not add segments.
    const std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> result;
    std::size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
    // The bound includes path.size(), so a trailing "/" yields an empty last segment:
    // "/v1/events/" has three parts and is not the events listing.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, end - start);
        // Decoding after the split keeps an encoded "/" inside its segment: "a%2Fb" becomes the
        // one slug "a/b". Text that cannot be decoded is kept as sent.
        result.push_back(percentDecode(piece).value_or(piece));
        start = end + 1;
    }
    return result;
}

// Gives an empty string for a value that is not an object, a missing key or a member that is not a
// string, so oddly shaped test data is passed over instead of throwing.
std::string stringMember(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The gateway writes amounts as text inside a quote envelope.
Json quote(double value) { return {{"value", fmt::format("{}", value)}, {"currency", "USD"}}; }

FakeReply usNotFound() { return FakeReply::json(R"({"code":5,"message":"not found","details":[]})", 404); }

}  // namespace

Json fakeUSMarket(const std::string& slug, double bid, double ask, const std::string& longPrice,
                  const std::string& title) {
    // The id is derived from the slug, so within one run the same slug gets the same id, also in
    // fakeUSEvent; different slugs can still collide.
    Json market = {
        {"id", std::to_string(std::hash<std::string>()(slug) % 100000)},
        {"slug", slug},
        {"question", "Question of " + slug},
        {"title", title},
        {"description", "Resolves to Yes if " + slug + " happens."},
        {"category", "sports"},
        {"endDate", "2026-03-01T00:00:00Z"},
        {"image", "https://images.example.org/" + slug + ".png"},
        {"active", true},
        {"closed", false},
        {"hidden", false},
        {"marketType", "moneyline"},
        {"marketSides",
         Json::array({{{"id", "1"}, {"long", true}, {"price", longPrice}, {"description", "Yes"}},
                      {{"id", "2"}, {"long", false}, {"price", "0.5"}, {"description", "No"}}})},
    };
    // A bid of 0 is a real quote and is written; only a negative one is left out. 0.42 appears
    // both as the number 0.42 and as a quote with the text "0.42".
    if (bid >= 0) {
        market["bestBid"] = bid;
        market["bestBidQuote"] = quote(bid);
    }
    if (ask >= 0) {
        market["bestAsk"] = ask;
        market["bestAskQuote"] = quote(ask);
    }
    return market;
}

Json fakeUSEvent(const std::string& slug, const std::string& title, std::vector<Json> markets) {
    return {{"id", std::to_string(std::hash<std::string>()(slug) % 100000)},
            {"slug", slug},
            {"title", title},
            {"category", "sports"},
            {"active", true},
            {"closed", false},
            {"volume", "125000.5"},
            {"markets", std::move(markets)}};
}

Json fakeUSQuote(const std::string& slug, double bid, double ask, const std::string& current,
                 const std::string& sharesTraded) {
    Json data = {{"marketSlug", slug},
                 {"currentPx", {{"value", current}, {"currency", "USD"}}},
                 {"sharesTraded", sharesTraded},
                 {"openInterest", "5000"},
                 {"bidShares", "100"},
                 {"askShares", "200"},
                 {"bidDepth", 3},
                 {"askDepth", 2}};
    // Here "bestBid" is itself the quote envelope, while in fakeUSMarket that key holds a plain
    // number.
    if (bid >= 0) data["bestBid"] = quote(bid);
    if (ask >= 0) data["bestAsk"] = quote(ask);
    return data;
}

FakePolymarketUS::FakePolymarketUS() {
    // No path has a handler of its own, so requests arrive here. The endpoint is worked out once
    // for both the script and serve, and serve is passed as a callback for the script to use when
    // nothing else answers.
    server_.setFallback([this](const RecordedRequest& request) {
        const Endpoint endpoint = endpointOf(request);
        return script_.handle(request, endpoint, [&] { return serve(request, endpoint); });
    });
}

// The body runs before any member is destroyed, so the script is stopped while the server and its
// handler threads still exist.
FakePolymarketUS::~FakePolymarketUS() { script_.stop(); }

std::string FakePolymarketUS::baseURL() const { return server_.baseURL(); }

Endpoints FakePolymarketUS::endpoints() const {
    Endpoints endpoints;
    endpoints.polymarketUSGateway = baseURL();
    return endpoints;
}

PolymarketUSClient FakePolymarketUS::client() const {
    HTTPClient::Options options;
    options.sleeper = sleeper_;
    return PolymarketUSClient(HTTPClient(options), endpoints());
}

void FakePolymarketUS::addEvent(Json event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

void FakePolymarketUS::addMarket(Json market) {
    std::lock_guard lock(mutex_);
    markets_.push_back(std::move(market));
}

void FakePolymarketUS::setQuote(const std::string& slug, Json marketData) {
    std::lock_guard lock(mutex_);
    quotes_[slug] = std::move(marketData);
}

// Adds to what is already there: loading a fixture twice doubles its events and markets, while
// quotes with the same slug are replaced. The mutex is not taken here because the methods called
// lock it for each item, and it is not recursive.
void FakePolymarketUS::loadFixture(const std::string& relativePath) {
    const Json fixture = fixtureJson(relativePath);
    if (const auto events = fixture.find("events"); events != fixture.end()) {
        for (const auto& event : *events) addEvent(event);
    }
    if (const auto markets = fixture.find("markets"); markets != fixture.end()) {
        for (const auto& market : *markets) addMarket(market);
    }
    if (const auto quotes = fixture.find("quotes"); quotes != fixture.end()) {
        for (const auto& [slug, data] : quotes->items()) setQuote(slug, data);
    }
}

void FakePolymarketUS::fail(Matcher matcher, int status) {
    // The status goes into both the HTTP status and the message, so 503 reads "status 503".
    answer(std::move(matcher),
           FakeReply::json(R"({"code":13,"message":"status )" + std::to_string(status) + R"(","details":[]})", status));
}

FakePolymarketUS::Matcher FakePolymarketUS::any() {
    return [](const RecordedRequest&) { return true; };
}

FakePolymarketUS::Matcher FakePolymarketUS::on(Endpoint endpoint) {
    return [endpoint](const RecordedRequest& request) { return endpointOf(request) == endpoint; };
}

FakePolymarketUS::Matcher FakePolymarketUS::quoteOf(const std::string& slug) {
    return [slug](const RecordedRequest& request) {
        // The slug is compared after decoding, so tests pass it in plain form.
        return endpointOf(request) == Endpoint::quote && slugOf(request) == slug;
    };
}

// The number of segments must fit exactly: "/v1/market/slug/a" is a market, but
// "/v1/market/slug/a/b" has five parts and falls to other. The HTTP method plays no part.
FakePolymarketUS::Endpoint FakePolymarketUS::endpointOf(const RecordedRequest& request) {
    const auto parts = segments(request.target);
    if (parts.size() < 2 || parts[0] != "v1") return Endpoint::other;
    if (parts.size() == 2 && parts[1] == "events") return Endpoint::events;
    if (parts.size() == 4 && parts[1] == "events" && parts[2] == "slug") return Endpoint::event;
    if (parts.size() == 4 && parts[1] == "market" && parts[2] == "slug") return Endpoint::market;
    if (parts.size() == 4 && parts[1] == "markets" && parts[3] == "bbo") return Endpoint::quote;
    return Endpoint::other;
}

std::optional<std::string> FakePolymarketUS::slugOf(const RecordedRequest& request) {
    // The indexes below are in range because endpointOf returns event, market or quote only for
    // paths of exactly four segments.
    const auto parts = segments(request.target);
    switch (endpointOf(request)) {
        case Endpoint::event:
        case Endpoint::market: return parts[3];
        case Endpoint::quote: return parts[2];
        case Endpoint::events:
        case Endpoint::other: break;
    }
    return std::nullopt;
}

std::vector<RecordedRequest> FakePolymarketUS::requests(Endpoint endpoint) const {
    std::vector<RecordedRequest> matching;
    // Classifies the server's own record again on each call, so requests answered by the script
    // are included too.
    for (const auto& request : server_.requests()) {
        if (endpointOf(request) == endpoint) matching.push_back(request);
    }
    return matching;
}

FakeReply FakePolymarketUS::serve(const RecordedRequest& request, Endpoint endpoint) const {
    // Held until the reply is built, since the lookups below use references and pointers into the
    // stored lists.
    std::lock_guard lock(mutex_);
    const std::string slug = slugOf(request).value_or("");
    switch (endpoint) {
        case Endpoint::events: {
            std::size_t limit = events_.size();
            if (const auto asked = request.queryValue("limit")) {
                // At most nine digits are accepted, so stoul can neither throw nor overflow. An
                // empty limit, "-1" or a ten-digit number gets the 400 reply.
                const bool digits = !asked->empty() && asked->size() < 10 &&
                                    std::all_of(asked->begin(), asked->end(), [](char c) { return c >= '0' && c <= '9'; });
                if (!digits) return FakeReply::json(R"({"code":3,"message":"invalid limit","details":[]})", 400);
                // Capping at the number of events keeps the loop below in range: with 3 events, a
                // limit of 10 returns 3 and a limit of 0 returns an empty list.
                limit = std::min<std::size_t>(limit, std::stoul(*asked));
            }
            Json reply = {{"events", Json::array()}};
            for (std::size_t i = 0; i < limit; ++i) reply["events"].push_back(events_[i]);
            return FakeReply::json(reply.dump());
        }
        case Endpoint::event:
            for (const auto& event : events_) {
                // The first match wins, so a later event with the same slug is never returned
                // here.
                if (stringMember(event, "slug") == slug) return FakeReply::json(Json{{"event", event}}.dump());
            }
            break;
        case Endpoint::market: {
            // Markets inside events are listed before those added alone, so on a shared slug the
            // event's market is served.
            std::vector<const Json*> all;
            for (const auto& event : events_) {
                // The key must be checked before it is indexed, because operator[] on a const
                // object requires the key to exist.
                if (!event.is_object() || !event.contains("markets") || !event["markets"].is_array()) continue;
                for (const auto& market : event["markets"]) all.push_back(&market);
            }
            for (const auto& market : markets_) all.push_back(&market);
            for (const Json* market : all) {
                if (stringMember(*market, "slug") == slug) return FakeReply::json(Json{{"market", *market}}.dump());
            }
            break;
        }
        case Endpoint::quote:
            if (const auto found = quotes_.find(slug); found != quotes_.end())
                return FakeReply::json(Json{{"marketData", found->second}}.dump());
            break;
        case Endpoint::other: break;
    }
    // Each lookup that finds nothing breaks out of the switch to this 404, as do unknown paths.
    return usNotFound();
}

}  // namespace ondrika::testing
