#include "core/models/endpoints.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

TEST(Endpoints, OverridesReplaceOnlyTheNamedServices) {
    struct Case {
        const char* name;
        const char* overrides;
        Endpoints expected;
    };
    const auto with = [](auto change) {
        Endpoints endpoints;
        change(endpoints);
        return endpoints;
    };
    const Case cases[] = {
        {"nothing overridden", "{}", Endpoints()},
        {"one service", R"({"polymarketGamma": "http://127.0.0.1:8123"})",
         with([](Endpoints& e) { e.polymarketGamma = "http://127.0.0.1:8123"; })},
        {"the Polygon node", R"({"polygonRPC": "http://127.0.0.1:8545"})",
         with([](Endpoints& e) { e.polygonRPC = "http://127.0.0.1:8545"; })},
        {"trailing slashes are dropped", R"({"kalshiAPI": "http://127.0.0.1:9000/trade-api/v2//"})",
         with([](Endpoints& e) { e.kalshiAPI = "http://127.0.0.1:9000/trade-api/v2"; })},
        {"every service by its name",
         R"({"polymarketGamma": "http://a", "polymarketData": "http://b", "polymarketClob": "http://c",
             "polymarketWeb": "https://d", "kalshiAPI": "http://e", "kalshiWeb": "http://f",
             "polymarketUSGateway": "http://g", "polymarketUSWeb": "http://h", "newsSearch": "http://i",
             "articleSearch": "http://j", "localArticlePages": "http://127.0.0.1:9", "polygonRPC": "http://k",
             "dozAPI": "http://l", "polymarketRelayer": "https://m", "ollama": "http://p",
             "anthropicAPI": "http://n", "binanceAPI": "http://q", "coinbaseAPI": "http://r",
             "modelHub": "http://o", "blockExplorer": "https://s"})",
         with([](Endpoints& e) {
             e = {.polymarketGamma = "http://a", .polymarketData = "http://b", .polymarketClob = "http://c",
                  .polymarketWeb = "https://d", .polymarketRelayer = "https://m", .kalshiAPI = "http://e", .kalshiWeb = "http://f",
                  .polymarketUSGateway = "http://g", .polymarketUSWeb = "http://h", .polygonRPC = "http://k",
                  .newsSearch = "http://i", .articleSearch = "http://j", .localArticlePages = "http://127.0.0.1:9",
                  .dozAPI = "http://l", .ollama = "http://p", .anthropicAPI = "http://n",
                  .binanceAPI = "http://q", .coinbaseAPI = "http://r", .modelHub = "http://o",
                  .blockExplorer = "https://s"};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Endpoints::withOverrides(json::parse(c.overrides)), c.expected);
    }
}

TEST(Endpoints, OverridesApplyOnTopOfTheGivenBase) {
    Endpoints base;
    base.kalshiWeb = "http://127.0.0.1:1";
    const Endpoints result = Endpoints::withOverrides(json::parse(R"({"polymarketWeb": "http://127.0.0.1:2"})"), base);
    EXPECT_EQ(result.kalshiWeb, "http://127.0.0.1:1");
    EXPECT_EQ(result.polymarketWeb, "http://127.0.0.1:2");
}

TEST(Endpoints, BadOverridesThrowNamingWhatIsWrong) {
    struct Case {
        const char* name;
        const char* overrides;
        const char* mentions;
    };
    const Case cases[] = {
        {"not an object", R"(["http://a"])", "JSON object"},
        {"an unknown service", R"({"polymarketGama": "http://a"})", "polymarketGama"},
        {"not text", R"({"kalshiAPI": 8080})", "kalshiAPI"},
        {"another scheme", R"({"kalshiAPI": "ftp://a"})", "kalshiAPI"},
        {"a file address", R"({"polymarketWeb": "file:///etc/passwd"})", "polymarketWeb"},
        {"no scheme", R"({"polymarketWeb": "127.0.0.1:8000"})", "polymarketWeb"},
        {"no host", R"({"kalshiWeb": "https://"})", "kalshiWeb"},
        {"a space in the host", R"({"kalshiAPI": "http://127.0.0.1 :9000"})", "kalshiAPI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Endpoints::withOverrides(json::parse(c.overrides));
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
        }
    }
}

TEST(EndpointsFile, TheEnvironmentFileOverridesTheDefaults) {
    const testing::TempDir folder;
    {
        const testing::ScopedEnv unset("ONDRIKA_ENDPOINTS", nullptr);
        EXPECT_EQ(Endpoints::fromEnvironment(), Endpoints());
    }
    {
        const testing::ScopedEnv empty("ONDRIKA_ENDPOINTS", "");
        EXPECT_EQ(Endpoints::fromEnvironment(), Endpoints());
    }
    testing::writeFile(folder / "endpoints.json", R"({"polymarketData": "http://127.0.0.1:7000/"})");
    const testing::ScopedEnv file("ONDRIKA_ENDPOINTS", (folder / "endpoints.json").c_str());
    Endpoints expected;
    expected.polymarketData = "http://127.0.0.1:7000";
    EXPECT_EQ(Endpoints::fromEnvironment(), expected);
}

TEST(EndpointsFile, AMissingOrBrokenFileThrows) {
    const testing::TempDir folder;
    testing::writeFile(folder / "broken.json", "{\"polymarketData\": ");
    testing::writeFile(folder / "unknown.json", R"({"elsewhere": "http://a"})");
    const std::string files[] = {"missing.json", "broken.json", "unknown.json"};
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const testing::ScopedEnv variable("ONDRIKA_ENDPOINTS", (folder / file).c_str());
        EXPECT_THROW(Endpoints::fromEnvironment(), Error);
    }
}

}  // namespace
}  // namespace ondrika
