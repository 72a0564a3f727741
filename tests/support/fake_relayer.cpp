/*
 * Answers a relayer client's HTTP requests from a local server and keeps what was submitted.
 * Requests that reach the server's fallback go through one routing function, which checks the two
 * key headers and then branches on method and path. A submit appends its body to a list, and the
 * list's new length becomes the transaction's index; a status read turns the id back into that
 * index and picks the scripted state by how often that id was read before. The script, the read
 * counts and the bodies share one mutex, so tests can change or read them while the server is
 * answering.
 */
#include "support/fake_relayer.h"

#include <fmt/format.h>

namespace ondrika::testing {
namespace {

constexpr const char* kStatusPrefix = "/v1/account/transactions/";

FakeReply unauthorized() { return FakeReply::json(R"({"error":"invalid relayer api key"})", 401); }

// An absent header reads as an empty string, so it fails the same comparison as a wrong value.
std::string relayerHeader(const RecordedRequest& request, const std::string& name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

}  // namespace

FakeRelayer::FakeRelayer(RelayerCredentials expected) : expected_(std::move(expected)) {
    // The handler keeps a raw `this`; the mutex member rules out copying and moving the object, so
    // the pointer stays good. `server_` is declared last and therefore destroyed before the state
    // the handler uses.
    server_.setFallback([this](const RecordedRequest& request) { return route(request); });
}

Endpoints FakeRelayer::endpoints() const {
    Endpoints endpoints;
    endpoints.polymarketRelayer = server_.baseURL();
    return endpoints;
}

RelayerClient FakeRelayer::client() const { return client(expected_); }

RelayerClient FakeRelayer::client(RelayerCredentials credentials) const {
    return RelayerClient(std::move(credentials), RelayerClient::httpTransport(), endpoints());
}

// Index 7 gives an ending of "a607"; from 100 on the id grows a character longer.
std::string FakeRelayer::transactionID(int index) { return fmt::format("0190b317-a1d3-7bec-9b91-eeb6dcd3a6{:02d}", index); }

std::string FakeRelayer::chainHash(int index) { return fmt::format("0x{:064x}", 0xc0ffee00 + index); }

void FakeRelayer::setStates(std::vector<Json> states) {
    std::lock_guard lock(mutex_);
    states_ = std::move(states);
}

void FakeRelayer::setRelayAddress(std::optional<std::string> address) {
    std::lock_guard lock(mutex_);
    relayAddress_ = std::move(address);
}

void FakeRelayer::setNonce(Json nonce) {
    std::lock_guard lock(mutex_);
    nonce_ = std::move(nonce);
}

std::vector<Json> FakeRelayer::submitted() const {
    std::vector<Json> payloads;
    // The bodies arrive as a copy made under the lock. Locking here as well would deadlock, since
    // std::mutex is not recursive.
    for (const auto& body : submittedBodies()) payloads.push_back(json::parse(body).root().toJson());
    return payloads;
}

std::vector<std::string> FakeRelayer::submittedBodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

std::size_t FakeRelayer::statusReads() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [id, count] : reads_) total += count;
    return total;
}

FakeReply FakeRelayer::route(const RecordedRequest& request) {
    if (relayerHeader(request, "relayer_api_key") != expected_.apiKey ||
        relayerHeader(request, "relayer_api_key_address") != expected_.address) {
        return unauthorized();
    }
    std::lock_guard lock(mutex_);
    if (request.method == "POST" && request.path == "/submit") {
        bodies_.push_back(request.body);
        // Counted after the push, so the first id is 1 and 0 stays free to mean "not found" in the
        // status branch.
        const int index = static_cast<int>(bodies_.size());
        return FakeReply::json(Json{{"transactionID", transactionID(index)}, {"state", "STATE_NEW"}}.dump());
    }
    // Has to come before the status branch: "params" shares its prefix and would be looked up as a
    // transaction id.
    if (request.method == "GET" && request.path == std::string(kStatusPrefix) + "params") {
        const std::string address = relayAddress_.value_or(request.queryValue("address").value_or(""));
        return FakeReply::json(Json{{"address", address}, {"nonce", nonce_}}.dump());
    }
    if (request.method == "GET" && request.path.rfind(kStatusPrefix, 0) == 0) {
        const std::string id = request.path.substr(std::string(kStatusPrefix).size());
        int index = 0;
        for (int i = 1; i <= static_cast<int>(bodies_.size()); ++i) {
            if (transactionID(i) == id) index = i;
        }
        if (index == 0) return FakeReply::json(R"({"error":"transaction not found"})", 404);
        // The old count is the position in the script: with two states, successive reads take
        // entries 0, 1, 1.
        const std::size_t read = reads_[id]++;
        Json state = {{"state", "STATE_CONFIRMED"}, {"transactionHash", chainHash(index)}};
        if (states_ && !states_->empty()) state = (*states_)[std::min(read, states_->size() - 1)];
        state["transactionID"] = id;
        return FakeReply::json(Json{{"transaction", state}}.dump());
    }
    return FakeReply::json(R"({"error":"not found"})", 404);
}

}  // namespace ondrika::testing
