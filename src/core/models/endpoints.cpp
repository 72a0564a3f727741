#include "core/models/endpoints.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "core/util/web_address.h"

namespace ondrika {
namespace {

std::map<std::string, std::string Endpoints::*> members() {
    return {
        {"polymarketGamma", &Endpoints::polymarketGamma},
        {"polymarketData", &Endpoints::polymarketData},
        {"polymarketClob", &Endpoints::polymarketClob},
        {"polymarketWeb", &Endpoints::polymarketWeb},
        {"polymarketRelayer", &Endpoints::polymarketRelayer},
        {"kalshiAPI", &Endpoints::kalshiAPI},
        {"kalshiWeb", &Endpoints::kalshiWeb},
        {"polymarketUSGateway", &Endpoints::polymarketUSGateway},
        {"polymarketUSWeb", &Endpoints::polymarketUSWeb},
        {"polygonRPC", &Endpoints::polygonRPC},
        {"newsSearch", &Endpoints::newsSearch},
        {"articleSearch", &Endpoints::articleSearch},
        {"webSearch", &Endpoints::webSearch},
        {"localArticlePages", &Endpoints::localArticlePages},
        {"dozAPI", &Endpoints::dozAPI},
        {"ollama", &Endpoints::ollama},
        {"anthropicAPI", &Endpoints::anthropicAPI},
        {"binanceAPI", &Endpoints::binanceAPI},
        {"coinbaseAPI", &Endpoints::coinbaseAPI},
        {"modelHub", &Endpoints::modelHub},
        {"blockExplorer", &Endpoints::blockExplorer},
    };
}

}  // namespace

Endpoints Endpoints::withOverrides(JsonView overrides, Endpoints base) {
    if (!overrides.isObject()) throw Error("The endpoints file must hold a JSON object");
    const auto table = members();
    for (const auto& [key, value] : overrides.members()) {
        const std::string name(key);
        const auto member = table.find(name);
        if (member == table.end()) throw Error("Unknown service in the endpoints file: " + name);
        if (!value.isString() || !isWebAddress(std::string(value.string()))) {
            throw Error("The endpoint " + name + " must be an http or https address");
        }
        std::string address(value.string());
        // Signed orders, API keys and the location answer travel on these: in the clear only to
        // a server on this computer (the test servers and the demo).
        if (const auto parts = parseWebAddress(address); parts->scheme != "https" && !isLoopbackHost(parts->host)) {
            throw Error("The endpoint " + name +
                        " must be an https address: plain http is allowed only for this computer (localhost, "
                        "127.x.x.x or [::1])");
        }
        while (address.size() > 1 && address.back() == '/') address.pop_back();
        base.*(member->second) = address;
    }
    return base;
}

Endpoints Endpoints::withOverrides(JsonView overrides) { return withOverrides(overrides, Endpoints()); }

Endpoints Endpoints::fromEnvironment() {
    const char* path = std::getenv("ONDRIKA_ENDPOINTS");
    if (!path || !*path) return {};
    std::ifstream file(path);
    if (!file) throw Error(std::string("Cannot read the endpoints file ") + path);
    std::stringstream text;
    text << file.rdbuf();
    try {
        return withOverrides(json::parse(text.str()));
    } catch (const DecodeError&) {
        throw Error(std::string("The endpoints file is not valid JSON: ") + path);
    }
}

}  // namespace ondrika
