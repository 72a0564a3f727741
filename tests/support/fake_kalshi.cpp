#include "support/fake_kalshi.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>

#include "support/fixtures.h"

namespace ondrika::testing {

namespace {

const std::string root = "/trade-api/v2";

std::string text(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string firstPiece(const std::string& ticker) {
    const auto start = ticker.find_first_not_of('-');
    if (start == std::string::npos) return {};
    return ticker.substr(start, ticker.find('-', start) - start);
}

std::string marketSeries(const Json& market) { return firstPiece(text(market, "event_ticker")); }

std::string eventSeries(const Json& event) {
    const std::string series = text(event, "series_ticker");
    return series.empty() ? firstPiece(text(event, "event_ticker")) : series;
}

bool isOpen(const Json& object, const std::string& wanted) {
    const std::string status = text(object, "status");
    return status.empty() || status == wanted || (wanted == "open" && status == "active");
}

std::vector<std::string> splitCommas(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream stream(list);
    for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
    return items;
}

std::optional<std::size_t> count(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    if (!std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoul(*text);
}

// One page of `items` from the cursor (an offset), with the cursor of the next page or "";
// none for a cursor or limit that does not read.
std::optional<Json> page(const char* key, const std::vector<Json>& items, const RecordedRequest& request,
                         std::size_t limit) {
    std::size_t offset = 0;
    if (const auto cursor = request.queryValue("cursor"); cursor && !cursor->empty()) {
        const auto read = count(cursor);
        if (!read) return std::nullopt;
        offset = *read;
    }
    if (const auto asked = request.queryValue("limit")) {
        const auto read = count(asked);
        if (!read) return std::nullopt;
        limit = *read;
    }
    Json reply = Json::object();
    reply[key] = Json::array();
    for (std::size_t i = offset; i < items.size() && i < offset + limit; ++i) reply[key].push_back(items[i]);
    reply["cursor"] = offset + limit < items.size() ? std::to_string(offset + limit) : std::string();
    return reply;
}

FakeReply badRequest() { return FakeReply::json(R"({"error":{"code":"bad_request","message":"bad request"}})", 400); }

FakeReply pageReply(const std::optional<Json>& page) { return page ? FakeReply::json(page->dump()) : badRequest(); }

FakeReply notFound();

// {"<wrapper>": the item whose "ticker" is `ticker`}, or 404.
FakeReply single(const std::vector<Json>& items, const std::string& ticker, const char* wrapper) {
    for (const auto& item : items) {
        if (text(item, "ticker") == ticker) return FakeReply::json(Json{{wrapper, item}}.dump());
    }
    return notFound();
}

FakeReply notFound() { return FakeReply::json(R"({"error":{"code":"not_found","message":"not found"}})", 404); }

}  // namespace

Json fakeKalshiMarket(const std::string& ticker, const std::string& eventTicker, double volume24h,
                      const std::string& bid, const std::string& ask) {
    return {{"ticker", ticker},
            {"event_ticker", eventTicker},
            {"title", "Market " + ticker},
            {"status", "active"},
            {"yes_bid_dollars", bid},
            {"yes_ask_dollars", ask},
            {"volume", 1000},
            {"volume_24h", volume24h},
            {"category", "Economics"}};
}

FakeKalshi::FakeKalshi() {
    server_.setFallback([this](const RecordedRequest& request) { return handle(request); });
}

FakeKalshi::~FakeKalshi() { script_.stop(); }

std::string FakeKalshi::baseURL() const { return server_.baseURL() + root; }

KalshiClient FakeKalshi::client() const {
    HTTPClient::Options options;
    options.sleeper = sleeper_;
    Endpoints endpoints;
    endpoints.kalshiAPI = baseURL();
    return KalshiClient(HTTPClient(options), endpoints);
}

void FakeKalshi::addMarket(Json market) {
    std::lock_guard lock(mutex_);
    markets_.push_back(std::move(market));
}

void FakeKalshi::addSeries(Json series) {
    std::lock_guard lock(mutex_);
    series_.push_back(std::move(series));
}

void FakeKalshi::addEvent(Json event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

void FakeKalshi::setMilestones(const std::string& relatedEventTicker, Json milestones) {
    std::lock_guard lock(mutex_);
    milestones_[relatedEventTicker] = std::move(milestones);
}

void FakeKalshi::loadFixture(const std::string& relativePath) {
    const Json fixture = fixtureJson(relativePath);
    const auto each = [&](const char* key, const std::function<void(const std::string&, const Json&)>& add) {
        const auto found = fixture.find(key);
        if (found == fixture.end()) return;
        for (const auto& item : found->items()) add(item.key(), item.value());
    };
    each("markets", [&](const std::string&, const Json& market) { addMarket(market); });
    each("series", [&](const std::string&, const Json& series) { addSeries(series); });
    each("events", [&](const std::string&, const Json& event) { addEvent(event); });
    each("milestones", [&](const std::string& event, const Json& list) { setMilestones(event, list); });
}

void FakeKalshi::addHistoricalMarket(Json market) {
    std::lock_guard lock(mutex_);
    historical_.push_back(std::move(market));
}

void FakeKalshi::answer(Matcher matcher, FakeReply reply) { script_.answer(std::move(matcher), std::move(reply)); }

void FakeKalshi::fail(Matcher matcher, int status) {
    answer(std::move(matcher),
           FakeReply::json(R"({"error":{"code":"failed","message":"status )" + std::to_string(status) + R"("}})",
                           status));
}

void FakeKalshi::setLatency(std::chrono::milliseconds latency) { script_.holdEvery(latency); }

void FakeKalshi::setLatency(Matcher matcher, std::chrono::milliseconds latency) {
    script_.hold(std::move(matcher), latency);
}

FakeKalshi::Matcher FakeKalshi::any() {
    return [](const RecordedRequest&) { return true; };
}

FakeKalshi::Matcher FakeKalshi::on(Endpoint endpoint) {
    return [endpoint](const RecordedRequest& request) { return endpointOf(request) == endpoint; };
}

FakeKalshi::Matcher FakeKalshi::seriesPage(const std::string& seriesTicker) {
    return [seriesTicker](const RecordedRequest& request) {
        return endpointOf(request) == Endpoint::marketPages && request.queryValue("series_ticker") == seriesTicker;
    };
}

FakeKalshi::Matcher FakeKalshi::generalPage() {
    return [](const RecordedRequest& request) {
        return endpointOf(request) == Endpoint::marketPages && !request.queryValue("series_ticker") &&
               !request.queryValue("event_ticker") && !request.queryValue("tickers");
    };
}

FakeKalshi::Matcher FakeKalshi::milestonesOf(const std::string& eventTicker) {
    return [eventTicker](const RecordedRequest& request) {
        return endpointOf(request) == Endpoint::milestones &&
               request.queryValue("related_event_ticker") == eventTicker;
    };
}

FakeKalshi::Matcher FakeKalshi::seriesDetails(const std::string& seriesTicker) {
    return [seriesTicker](const RecordedRequest& request) { return request.path == root + "/series/" + seriesTicker; };
}

FakeKalshi::Matcher FakeKalshi::eventsOf(const std::string& seriesTicker) {
    return [seriesTicker](const RecordedRequest& request) {
        return endpointOf(request) == Endpoint::events && request.queryValue("series_ticker") == seriesTicker;
    };
}

FakeKalshi::Endpoint FakeKalshi::endpointOf(const RecordedRequest& request) {
    if (request.path.rfind(root, 0) != 0) return Endpoint::other;
    const std::string rest = request.path.substr(root.size());
    if (rest == "/markets") return Endpoint::marketPages;
    if (rest.rfind("/markets/", 0) == 0) return Endpoint::market;
    if (rest.rfind("/series/", 0) == 0) return Endpoint::series;
    if (rest == "/events") return Endpoint::events;
    if (rest.rfind("/events/", 0) == 0) return Endpoint::event;
    if (rest == "/milestones") return Endpoint::milestones;
    if (rest == "/historical/markets") return Endpoint::historicalMarkets;
    return Endpoint::other;
}

std::vector<RecordedRequest> FakeKalshi::requests(Endpoint endpoint) const {
    std::vector<RecordedRequest> matching;
    for (const auto& request : server_.requests()) {
        if (endpointOf(request) == endpoint) matching.push_back(request);
    }
    return matching;
}

void FakeKalshi::resetRecords() {
    server_.resetRecords();
    script_.resetRecords();
}

FakeReply FakeKalshi::handle(const RecordedRequest& request) {
    const Endpoint endpoint = endpointOf(request);
    return script_.handle(request, endpoint, [&] {
        return endpoint == Endpoint::other ? notFound()
                                           : serveCatalogue(request, endpoint, request.path.substr(root.size()));
    });
}

FakeReply FakeKalshi::serveCatalogue(const RecordedRequest& request, Endpoint endpoint, const std::string& rest) {
    std::lock_guard lock(mutex_);
    const auto lastSegment = [&](const char* prefix) { return rest.substr(std::string(prefix).size()); };
    switch (endpoint) {
    case Endpoint::marketPages: {
        const auto series = request.queryValue("series_ticker");
        const auto event = request.queryValue("event_ticker");
        const auto tickers = request.queryValue("tickers");
        const auto status = request.queryValue("status");
        const auto wanted = tickers ? splitCommas(*tickers) : std::vector<std::string>();
        std::vector<Json> matching;
        for (const auto& market : markets_) {
            if (series && marketSeries(market) != *series) continue;
            if (event && text(market, "event_ticker") != *event) continue;
            if (tickers && std::find(wanted.begin(), wanted.end(), text(market, "ticker")) == wanted.end()) continue;
            if (status && !isOpen(market, *status)) continue;
            matching.push_back(market);
        }
        return pageReply(page("markets", matching, request, 100));
    }
    case Endpoint::market:
        return single(markets_, lastSegment("/markets/"), "market");
    case Endpoint::series:
        return single(series_, lastSegment("/series/"), "series");
    case Endpoint::events: {
        const auto series = request.queryValue("series_ticker");
        const auto status = request.queryValue("status");
        std::vector<Json> matching;
        for (const auto& event : events_) {
            if (series && eventSeries(event) != *series) continue;
            if (status && !isOpen(event, *status)) continue;
            matching.push_back(event);
        }
        return pageReply(page("events", matching, request, 200));
    }
    case Endpoint::event: {
        const std::string ticker = lastSegment("/events/");
        for (const auto& event : events_) {
            if (text(event, "event_ticker") != ticker) continue;
            Json reply{{"event", event}, {"markets", Json::array()}};
            for (const auto& market : markets_) {
                if (text(market, "event_ticker") == ticker) reply["markets"].push_back(market);
            }
            return FakeReply::json(reply.dump());
        }
        return notFound();
    }
    case Endpoint::milestones: {
        const auto related = request.queryValue("related_event_ticker").value_or("");
        const auto found = milestones_.find(related);
        const Json list = found == milestones_.end() ? Json::array() : found->second;
        return FakeReply::json(Json{{"milestones", list}}.dump());
    }
    case Endpoint::historicalMarkets: {
        const auto tickers = request.queryValue("tickers");
        const auto wanted = tickers ? splitCommas(*tickers) : std::vector<std::string>();
        std::vector<Json> matching;
        for (const auto& market : historical_) {
            if (tickers && std::find(wanted.begin(), wanted.end(), text(market, "ticker")) == wanted.end()) continue;
            matching.push_back(market);
        }
        return pageReply(page("markets", matching, request, 100));
    }
    case Endpoint::other:
        break;
    }
    return notFound();
}

}  // namespace ondrika::testing
