#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/models/endpoints.h"
#include "core/util/cancel.h"

namespace ondrika {

class HTTPClient;
struct HTTPResponse;

// Whether the venue takes orders from where the user is, asked of its website's public location
// check. Stateless: the request itself is made by a fetch the caller hands in, so the reading and
// the tables need no network. Every real-money gate reads the Status and closeOnly().
namespace Geoblock {

// What the location check said. Callers keep an optional Status: absent while no check has finished.
struct Status {
    enum class Kind {
        allowed,  // the venue accepts orders from here; `country` is the reported code (may be empty)
        blocked,  // the venue refuses new orders; `country` is the place code ("CA-ON", "GB", or empty)
        unknown,  // the check failed or its reply could not be read
    };
    Kind kind = Kind::unknown;
    std::string country;

    static Status allowed(std::string country) { return {Kind::allowed, std::move(country)}; }
    static Status blocked(std::string code) { return {Kind::blocked, std::move(code)}; }
    static Status unknown() { return {}; }
    friend bool operator==(const Status&, const Status&) = default;
};

// Given an address, the reply's status code and body. May throw; check() turns any failure but
// cancellation into `unknown`.
using Fetch = std::function<HTTPResponse(const std::string& url)>;

// The website's endpoint: endpoints.polymarketWeb + "/api/geoblock".
std::string url(const Endpoints& endpoints = Endpoints());

// Fetches url() once: a failed fetch or any status but 200 is `unknown`, else parse() of the body.
// Cancelled passes through (it is never turned into an answer).
Status check(const Fetch& fetch, const Endpoints& endpoints = Endpoints());

// {"blocked": bool, "country": text, "region": text}. Not JSON, not an object, or no boolean
// "blocked": unknown. Not blocked: allowed(country). Blocked: the country alone when the region is
// empty or repeats it, else "<country>-<region>".
Status parse(std::string_view body);

// Places where nothing may be done at all (not even closing), and places where the user may still
// sell and collect but not buy. Codes are upper case: countries and "<country>-<region>".
const std::set<std::string, std::less<>>& fullyBlocked();
const std::set<std::string, std::less<>>& closeOnlyPlaces();

// Whether a place code (either case) only allows closing: never for a fully blocked country or
// code, nor for any part of Ukraine; else a listed code, or any code of a listed country.
bool closeOnly(std::string_view code);

// A fetch through `http.send`: one GET with no headers of its own, a 20-second idle timeout, no
// retry, and a small reply limit (the answer is a few dozen bytes).
Fetch httpFetch(const HTTPClient& http, const CancelToken& cancel = CancelToken());

}  // namespace Geoblock
}  // namespace ondrika
