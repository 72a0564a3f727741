#include "core/evidence/source.h"

#include "core/util/json_records.h"

namespace ondrika {

const char* rawValue(Source::Kind kind) {
    switch (kind) {
        case Source::Kind::rules: return "rules";
        case Source::Kind::headline: return "headline";
        case Source::Kind::page: return "page";
    }
    return "rules";
}

Json toJson(const Source& source) {
    Json json = Json::object();
    json["id"] = source.id;
    json["kind"] = rawValue(source.kind);
    json["title"] = source.title;
    json["text"] = source.text;
    json::putOptional(json, "url", source.url);
    json::putDate(json, "publishedAt", source.publishedAt);
    return json;
}

Source sourceFromJson(JsonView json) {
    return Source{
        .id = json::requireInteger(json, "id"),
        .kind = json::requireWord(json, "kind", Source::allKinds, [](Source::Kind k) { return rawValue(k); }),
        .title = json::requireString(json, "title"),
        .text = json::requireString(json, "text"),
        .url = json::optionalString(json, "url"),
        .publishedAt = json::optionalDate(json, "publishedAt"),
    };
}

}  // namespace ondrika
