/*
 * Converts the map of sources to a JSON object and back, keeping each list's order; a market with
 * no sources is written as an empty array.
 */
#include "app/state/research.h"

namespace ondrika::Research {

Json toJson(const Sources& research) {
    Json document = Json::object();
    for (const auto& [marketID, sources] : research) {
        Json list = Json::array();
        for (const Source& source : sources) list.push_back(ondrika::toJson(source));
        document[marketID] = std::move(list);
    }
    return document;
}

Sources fromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    Sources research;
    for (const auto& [marketID, sources] : json.members()) {
        try {
            research[std::string(marketID)] = json::list(sources, sourceFromJson);
        } catch (const DecodeError& error) {
            // Adds the market's id to the error, so the message tells which entry failed.
            throw error.nested(std::string(marketID));
        }
    }
    return research;
}

}  // namespace ondrika::Research
