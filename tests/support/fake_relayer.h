#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/collect/relayer_client.h"
#include "core/models/endpoints.h"
#include "core/util/json.h"
#include "support/fake_http_server.h"

namespace ondrika::testing {

// A loopback stand-in for the venue's transaction relayer:
//  - POST /submit keeps the payload and answers {"transactionID": <next id>, "state": "STATE_NEW"};
//  - GET /v1/account/transactions/<id> answers {"transaction": {...}} from the scripted states,
//    one per read (the last repeats); by default the first read is confirmed with a hash;
//  - GET /v1/account/transactions/params answers {"address", "nonce"}: the relay address when
//    one is set, else the signer asked about, and the nonce (default "31").
// A request whose key headers differ from the expected credentials gets 401, as the relayer
// answers a wrong key. `server()` records every request and can queue other replies.
class FakeRelayer {
public:
    explicit FakeRelayer(RelayerCredentials expected);

    Endpoints endpoints() const;
    RelayerClient client() const;
    RelayerClient client(RelayerCredentials credentials) const;
    FakeHTTPServer& server() { return server_; }

    // The transaction ids handed out, in turn ("0190b317-a1d3-7bec-9b91-eeb6dcd3a6" + two digits).
    static std::string transactionID(int index);
    // The chain hash the default confirmed state carries for transaction `index`.
    static std::string chainHash(int index);

    // The state objects the status reads of every transaction answer, one per read.
    void setStates(std::vector<Json> states);
    void setRelayAddress(std::optional<std::string> address);
    void setNonce(Json nonce);

    std::vector<Json> submitted() const;
    std::vector<std::string> submittedBodies() const;
    std::size_t statusReads() const;

private:
    FakeReply route(const RecordedRequest& request);

    mutable std::mutex mutex_;
    RelayerCredentials expected_;
    std::optional<std::vector<Json>> states_;
    std::map<std::string, std::size_t> reads_;
    std::optional<std::string> relayAddress_;
    Json nonce_ = "31";
    std::vector<std::string> bodies_;
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
