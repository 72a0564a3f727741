#include <gtest/gtest.h>

#include "core/ai/analysis_context.h"
#include "core/util/dates.h"
#include "support/decode_failure.h"

namespace ondrika {
namespace {

TimePoint at(const char* iso) { return *DateParsing::parse(iso); }

// What a numbered source should be: id, kind, title, text, url.
struct Expected {
    std::int64_t id;
    Source::Kind kind;
    std::string title;
    std::string text;
    std::optional<std::string> url;
};

TEST(SourceNumbering, Table) {
    const NewsItem older{"Older - Wire", "https://n/older", "Wire", at("2026-03-01T08:00:00Z")};
    const NewsItem newer{"Newer - Post", "https://n/newer", "Post", at("2026-03-01T10:00:00Z")};
    const NewsItem tieA{"Tie A", "https://n/a", "A", at("2026-03-01T09:00:00Z")};
    const NewsItem tieB{"Tie B", "https://n/b", std::nullopt, at("2026-03-01T09:00:00Z")};
    const NewsItem undated{"Undated", "https://n/undated", "U", std::nullopt};
    const Source savedPage{7, Source::Kind::page, "Saved page", "Page text", "https://p/1", std::nullopt};
    const Source savedPage2{1, Source::Kind::page, "Second page", "More", "https://p/2", std::nullopt};
    using K = Source::Kind;

    struct Case {
        const char* name;
        std::string rules;
        std::vector<NewsItem> headlines;
        std::vector<Source> pages;
        std::map<std::string, std::string> excerpts;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"nothing at all", "", {}, {}, {}, {}},
        {"blank rules give no rules source; the newest headline is 1", " \n\t\n ", {older, newer}, {}, {},
         {{1, K::headline, "Post", "Newer - Post", "https://n/newer"},
          {2, K::headline, "Wire", "Older - Wire", "https://n/older"}}},
        {"rules are trimmed and come first", "\n  Resolves Yes if so.  \n", {older}, {}, {},
         {{1, K::rules, "Resolution rules", "Resolves Yes if so.", std::nullopt},
          {2, K::headline, "Wire", "Older - Wire", "https://n/older"}}},
        {"equal times keep input order; undated go last; no outlet reads News", "R", {undated, tieA, tieB, newer},
         {}, {},
         {{1, K::rules, "Resolution rules", "R", std::nullopt},
          {2, K::headline, "Post", "Newer - Post", "https://n/newer"},
          {3, K::headline, "A", "Tie A", "https://n/a"},
          {4, K::headline, "News", "Tie B", "https://n/b"},
          {5, K::headline, "U", "Undated", "https://n/undated"}}},
        {"excerpts attach by exact link only", "", {older, newer}, {},
         {{"https://n/older", "Excerpt text."}, {"https://n/NEWER", "Not used."}},
         {{1, K::headline, "Post", "Newer - Post", "https://n/newer"},
          {2, K::headline, "Wire", "Older - Wire\nExcerpt text.", "https://n/older"}}},
        {"pages are renumbered after the headlines and keep the rest", "R", {older}, {savedPage, savedPage2}, {},
         {{1, K::rules, "Resolution rules", "R", std::nullopt},
          {2, K::headline, "Wire", "Older - Wire", "https://n/older"},
          {3, K::page, "Saved page", "Page text", "https://p/1"},
          {4, K::page, "Second page", "More", "https://p/2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sources = AnalysisContext::numberedSources(c.rules, c.headlines, c.pages, c.excerpts);
        ASSERT_EQ(sources.size(), c.expected.size());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sources[i].id, c.expected[i].id);
            EXPECT_EQ(sources[i].kind, c.expected[i].kind);
            EXPECT_EQ(sources[i].title, c.expected[i].title);
            EXPECT_EQ(sources[i].text, c.expected[i].text);
            EXPECT_EQ(sources[i].url, c.expected[i].url);
        }
    }
}

TEST(SourceNumbering, HeadlinesKeepTheirPublicationTime) {
    const NewsItem item{"Title", "https://n/1", "Out", at("2026-03-01T10:00:00Z")};
    const auto sources = AnalysisContext::numberedSources("", {item}, {}, {});
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].publishedAt, item.published);
}

TEST(SourceJson, RequiredKeysAndKindWords) {
    const Source source{3, Source::Kind::headline, "Wire", "Text", "https://n/1", at("2026-03-01T10:00:00Z")};
    EXPECT_EQ(sourceFromJson(JsonDocument(toJson(source))), source);
    const Source bare{1, Source::Kind::rules, "Resolution rules", "R", std::nullopt, std::nullopt};
    EXPECT_EQ(toJson(bare).size(), 4u);
    EXPECT_EQ(sourceFromJson(JsonDocument(toJson(bare))), bare);

    struct Case {
        const char* key;
        Json value;  // null: removed
        const char* detail;
    };
    const Case cases[] = {{"id", nullptr, "Missing key"},        {"kind", nullptr, "Missing key"},
                          {"title", nullptr, "Missing key"},     {"text", nullptr, "Missing key"},
                          {"kind", "Headline", "Unknown value Headline"}, {"id", "3", "Expected integer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.detail);
        Json damaged = toJson(source);
        if (c.value.is_null()) {
            damaged.erase(c.key);
        } else {
            damaged[c.key] = c.value;
        }
        const auto error = testing::decodeFailure([&] { sourceFromJson(JsonDocument(damaged)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path(), c.key);
        EXPECT_EQ(error->detail(), c.detail);
    }
}

}  // namespace
}  // namespace ondrika
