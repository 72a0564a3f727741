#include "core/analysis/fresh_news.h"

namespace ondrika {

Json toJson(const FreshNews& news) {
    Json json = Json::object();
    json["headline"] = news.headline;
    json["source"] = news.source;
    json::putDate(json, "publishedAt", news.publishedAt);
    json::put(json, "priceThen", news.priceThen);
    json::put(json, "priceNow", news.priceNow);
    json::putOptional(json, "pointsUp", news.pointsUp);
    return json;
}

FreshNews freshNewsFromJson(JsonView json) {
    return FreshNews{
        .headline = json::requireString(json, "headline"),
        .source = json::requireString(json, "source"),
        .publishedAt = json::requireDate(json, "publishedAt"),
        .priceThen = json::requireNumber(json, "priceThen"),
        .priceNow = json::requireNumber(json, "priceNow"),
        .pointsUp = json::optionalBool(json, "pointsUp"),
    };
}

}  // namespace ondrika
