#include "core/evidence/source.h"

#include "core/util/json_table.h"

namespace ondrika {

const char* rawValue(Source::Kind kind) {
    switch (kind) {
        case Source::Kind::rules: return "rules";
        case Source::Kind::headline: return "headline";
        case Source::Kind::page: return "page";
    }
    return "rules";
}

namespace {

const auto kSourceFields = json::fields(
    json::field("id", &Source::id), json::field("kind", &Source::kind, json::caseWord<Source::allKinds>()),
    json::field("title", &Source::title), json::field("text", &Source::text), json::field("url", &Source::url),
    json::field("publishedAt", &Source::publishedAt));

}  // namespace

Json toJson(const Source& source) { return json::write(source, kSourceFields); }
Source sourceFromJson(JsonView json) { return json::read<Source>(json, kSourceFields); }

}  // namespace ondrika
