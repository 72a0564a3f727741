#include "core/models/endpoints.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace ondrika {
namespace {

std::map<std::string, std::string Endpoints::*> members() {
    return {
        {"polymarketGamma", &Endpoints::polymarketGamma},
        {"polymarketData", &Endpoints::polymarketData},
        {"polymarketClob", &Endpoints::polymarketClob},
        {"polymarketWeb", &Endpoints::polymarketWeb},
        {"kalshiAPI", &Endpoints::kalshiAPI},
        {"kalshiWeb", &Endpoints::kalshiWeb},
        {"polymarketUSGateway", &Endpoints::polymarketUSGateway},
        {"polymarketUSWeb", &Endpoints::polymarketUSWeb},
        {"newsSearch", &Endpoints::newsSearch},
        {"articleSearch", &Endpoints::articleSearch},
        {"localArticlePages", &Endpoints::localArticlePages},
    };
}

bool isWebAddress(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

}  // namespace

Endpoints Endpoints::withOverrides(const Json& overrides, Endpoints base) {
    if (!overrides.is_object()) throw Error("The endpoints file must hold a JSON object");
    const auto table = members();
    for (const auto& [name, value] : overrides.items()) {
        const auto member = table.find(name);
        if (member == table.end()) throw Error("Unknown service in the endpoints file: " + name);
        if (!value.is_string() || !isWebAddress(value.get<std::string>())) {
            throw Error("The endpoint " + name + " must be an http or https address");
        }
        std::string address = value.get<std::string>();
        while (address.size() > 1 && address.back() == '/') address.pop_back();
        base.*(member->second) = address;
    }
    return base;
}

Endpoints Endpoints::withOverrides(const Json& overrides) { return withOverrides(overrides, Endpoints()); }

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
