#include <gtest/gtest.h>

#include "core/news/news_item.h"
#include "core/util/dates.h"
#include "support/decode_failure.h"

namespace ondrika {
namespace {

TEST(NewsItem, IdentityIsTheLinkEqualityIsEveryField) {
    const NewsItem bare{"Title - Outlet", "https://n/1", std::nullopt, std::nullopt};
    EXPECT_EQ(bare.id(), "https://n/1");
    NewsItem dated = bare;
    dated.published = DateParsing::parse("2026-03-01T10:00:00Z");
    EXPECT_NE(dated, bare);
    EXPECT_EQ(dated.id(), bare.id());
    EXPECT_NE(std::hash<NewsItem>{}(dated), std::hash<NewsItem>{}(bare));
}

TEST(NewsItemJson, RoundTripsAndNamesMissingKeys) {
    const NewsItem bare{"Title", "https://n/1", std::nullopt, std::nullopt};
    EXPECT_EQ(toJson(bare), (Json{{"title", "Title"}, {"link", "https://n/1"}}));
    EXPECT_EQ(newsItemFromJson(JsonDocument(toJson(bare))), bare);
    const NewsItem full{"Title", "https://n/1", "Outlet", DateParsing::parse("2026-03-01T10:00:00Z")};
    EXPECT_EQ(newsItemFromJson(JsonDocument(toJson(full))), full);
    EXPECT_EQ(newsItemFromJson(JsonDocument(Json{{"title", "T"}, {"link", "L"}, {"source", nullptr}, {"published", nullptr}})),
              (NewsItem{"T", "L", std::nullopt, std::nullopt}));

    struct Case {
        const char* name;
        Json json;
        const char* path;
    };
    const Case cases[] = {{"no link", {{"title", "T"}}, "link"},
                          {"no title", {{"link", "L"}}, "title"},
                          {"link not text", {{"title", "T"}, {"link", 5}}, "link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = testing::decodeFailure([&] { newsItemFromJson(JsonDocument(c.json)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path(), c.path);
    }
}

TEST(NewsItemTitle, TheOutletIsTheLastPieceOfTheTitle) {
    struct Case {
        const char* title;
        const char* headline;
        const char* outlet;
    };
    const Case cases[] = {
        {"Rates rise - Example Daily", "Rates rise", "Example Daily"},
        {"A - B - Outlet", "A - B", "Outlet"},
        {"No outlet here", "No outlet here", "No outlet here"},
        {"Dash-joined words - Wire", "Dash-joined words", "Wire"},
        // Pieces are split from the left, so a dash right after a separator stays in the piece.
        {"x - - y", "x", "- y"},
        {"Ends with a separator - ", "Ends with a separator", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(bareHeadline(c.title), c.headline);
        EXPECT_EQ(lastTitleSegment(c.title), c.outlet);
    }
}

}  // namespace
}  // namespace ondrika
