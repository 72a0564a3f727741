#include "core/trading/geoblock.h"

#include <exception>
#include <optional>

#include "core/networking/http_client.h"
#include "core/util/json.h"
#include "core/util/text.h"

namespace ondrika::Geoblock {

namespace {

// The location reply is a few dozen bytes; anything far larger is not it.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

std::string stringMember(JsonView object, std::string_view key) {
    const std::optional<JsonView> value = object.member(key);
    return value && value->isString() ? std::string(value->string()) : std::string();
}

}  // namespace

std::string url(const Endpoints& endpoints) { return endpoints.polymarketWeb + "/api/geoblock"; }

Status check(const Fetch& fetch, const Endpoints& endpoints) {
    HTTPResponse reply;
    try {
        reply = fetch(url(endpoints));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return Status::unknown();
    }
    if (reply.status != 200) return Status::unknown();
    return parse(reply.body);
}

Status parse(std::string_view body) {
    const std::optional<JsonDocument> document = json::tryParse(body);
    if (!document) return Status::unknown();
    const JsonView root = document->root();
    if (!root.isObject()) return Status::unknown();
    const std::optional<JsonView> blocked = root.member("blocked");
    if (!blocked || !blocked->isBool()) return Status::unknown();

    std::string country = stringMember(root, "country");
    if (!blocked->boolean()) return Status::allowed(std::move(country));
    const std::string region = stringMember(root, "region");
    if (region.empty() || region == country) return Status::blocked(std::move(country));
    return Status::blocked(country + "-" + region);
}

const std::set<std::string, std::less<>>& fullyBlocked() {
    static const std::set<std::string, std::less<>> places{"IR", "SY", "CU", "KP", "UA-43", "UA-14", "UA-09"};
    return places;
}

const std::set<std::string, std::less<>>& closeOnlyPlaces() {
    static const std::set<std::string, std::less<>> places{
        "AR", "AU", "BY", "BE", "BI", "BR", "CA-BC", "CA-ON", "CA-AB", "CA-QC", "CF", "CD", "ET", "FR", "DE",
        "IQ", "IT", "LB", "LY", "MM",    "NZ",    "NI",    "PL",    "RU", "SG", "SO", "SK", "SI", "SS", "SD",
        "TW", "TH", "GB", "US", "UM",    "VE",    "YE",    "ZW",    "IE", "JP", "MT", "NL", "KR"};
    return places;
}

bool closeOnly(std::string_view code) {
    const std::string upper = Text::uppercase(code);
    std::string_view country;
    for (std::size_t start = 0; start <= upper.size();) {
        const std::size_t end = std::min(upper.find('-', start), upper.size());
        if (end > start) {
            country = std::string_view(upper).substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    if (country.empty()) return false;
    // Every part of Ukraine counts as fully blocked, whatever the region.
    if (fullyBlocked().contains(country) || fullyBlocked().contains(upper) || country == "UA") return false;
    return closeOnlyPlaces().contains(upper) || closeOnlyPlaces().contains(country);
}

Fetch httpFetch(const HTTPClient& http, const CancelToken& cancel) {
    const HTTPClient client = http.withMaxBodyBytes(kMaxReplyBytes);
    return [client, cancel](const std::string& address) {
        HTTPRequest request;
        request.url = address;
        return client.send(request, cancel);
    };
}

}  // namespace ondrika::Geoblock
