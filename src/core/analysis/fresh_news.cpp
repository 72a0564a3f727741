#include "core/analysis/fresh_news.h"

#include "core/util/json_table.h"

namespace ondrika {

namespace {

const auto kFreshNewsFields = json::fields(
    json::field("headline", &FreshNews::headline), json::field("source", &FreshNews::source),
    json::field("publishedAt", &FreshNews::publishedAt), json::field("priceThen", &FreshNews::priceThen),
    json::field("priceNow", &FreshNews::priceNow), json::field("pointsUp", &FreshNews::pointsUp));

}  // namespace

Json toJson(const FreshNews& news) { return json::write(news, kFreshNewsFields); }
FreshNews freshNewsFromJson(JsonView json) { return json::read<FreshNews>(json, kFreshNewsFields); }

}  // namespace ondrika
