/*
 * Answers JSON-RPC posts from tables keyed by method name and builds clients whose posts are
 * redirected to the local server. A post reaches answer, which parses and records the body, then
 * picks the reply; the setters fill the tables it reads, and one mutex guards both the tables and
 * the record. The list of addresses is shared with the transports handed out.
 */
#include "support/fake_polygon_node.h"

namespace ondrika::testing {
namespace {

FakeReply envelope(const char* member, Json value) {
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    // The id is fixed at 1; it is not copied from the request.
    body["id"] = 1;
    body[member] = std::move(value);
    return FakeReply::json(body.dump());
}

}  // namespace

FakePolygonNode::FakePolygonNode() : addresses_(std::make_shared<std::vector<std::string>>()) {
    server_.setHandler("/", [this](const RecordedRequest& request) { return answer(request); });
}

FakeReply FakePolygonNode::answer(const RecordedRequest& request) {
    // A body that does not parse is replaced by an empty document's root, so it is still recorded
    // and answered.
    const Json body = json::tryParse(request.body).value_or(JsonDocument()).root().toJson();
    const std::string method = body.is_object() ? body.value("method", "") : "";
    // The handler is copied under the lock and called after its release, so it may call the
    // setters or requests() on this node without deadlocking.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(body);
        // A scripted reply wins over a handler and stays in the table, so repeated calls get the
        // same one.
        if (const auto scripted = replies_.find(method); scripted != replies_.end()) return scripted->second;
        if (const auto found = handlers_.find(method); found != handlers_.end()) handler = found->second;
    }
    if (handler) return handler(body);
    return envelope("error", {{"code", -32601}, {"message", "the method " + method + " does not exist/is not available"}});
}

PolygonRPC FakePolygonNode::client() const { return PolygonRPC(address, transport()); }

PolygonRPC::Transport FakePolygonNode::transport() const {
    const std::string target = server_.baseURL() + "/";
    const auto addresses = addresses_;
    const auto http = PolygonRPC::httpTransport();
    // The lambda holds copies rather than this, and shares ownership of the address list. The url
    // is only recorded; the post goes to target.
    return [target, addresses, http](const std::string& url, const std::string& body, const CancelToken& cancel) {
        addresses->push_back(url);
        return http(target, body, cancel);
    };
}

std::vector<std::string> FakePolygonNode::addressesUsed() const { return *addresses_; }

void FakePolygonNode::setResult(const std::string& method, Json result) {
    setReply(method, envelope("result", std::move(result)));
}

void FakePolygonNode::setError(const std::string& method, Json error) {
    setReply(method, envelope("error", std::move(error)));
}

void FakePolygonNode::setReply(const std::string& method, FakeReply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
}

void FakePolygonNode::setHandler(const std::string& method, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[method] = std::move(handler);
}

FakeReply FakePolygonNode::resultReply(Json result) { return envelope("result", std::move(result)); }

FakeReply FakePolygonNode::errorReply(Json error) { return envelope("error", std::move(error)); }

std::vector<Json> FakePolygonNode::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakePolygonNode::methods() const {
    std::vector<std::string> names;
    for (const auto& request : requests()) names.push_back(request.is_object() ? request.value("method", "") : "");
    return names;
}

}  // namespace ondrika::testing
