#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/trading/polygon_rpc.h"
#include "core/util/json.h"
#include "support/fake_http_server.h"

namespace ondrika::testing {

// A loopback stand-in for a Polygon JSON-RPC node. Every POST to "/" is read as one JSON-RPC
// request and answered, for its method, with the scripted result, error object or raw reply,
// else by the method's handler; a method with neither gets the "method not found" error a node
// sends. Every request body is kept.
class FakePolygonNode {
public:
    FakePolygonNode();

    // The https address the client is given; its transport posts to this server instead.
    static constexpr const char* address = "https://polygon.example/rpc";
    PolygonRPC client() const;
    // What that client posts with: whatever address it is given, the body goes to this server.
    PolygonRPC::Transport transport() const;
    // The addresses the client's transport was asked to post to, in order.
    std::vector<std::string> addressesUsed() const;

    void setResult(const std::string& method, Json result);
    void setError(const std::string& method, Json error);
    void setReply(const std::string& method, FakeReply reply);
    // Answers a method from the whole request; runs on a server thread.
    using Handler = std::function<FakeReply(const Json& request)>;
    void setHandler(const std::string& method, Handler handler);
    // The replies a node gives: {"jsonrpc", "id", "result"} and {"jsonrpc", "id", "error"}.
    static FakeReply resultReply(Json result);
    static FakeReply errorReply(Json error);

    std::vector<Json> requests() const;
    std::vector<std::string> methods() const;
    FakeHTTPServer& server() { return server_; }
    std::string baseURL() const { return server_.baseURL(); }

private:
    FakeReply answer(const RecordedRequest& request);

    mutable std::mutex mutex_;
    std::map<std::string, FakeReply> replies_;
    std::map<std::string, Handler> handlers_;
    std::vector<Json> requests_;
    std::shared_ptr<std::vector<std::string>> addresses_;
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
