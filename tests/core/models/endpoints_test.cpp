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
         R"({"polymarketGamma": "https://a", "polymarketData": "https://b", "polymarketClob": "https://c",
             "polymarketWeb": "https://d", "kalshiAPI": "https://e", "kalshiWeb": "https://f",
             "polymarketUSGateway": "https://g", "polymarketUSWeb": "https://h", "newsSearch": "https://i",
             "articleSearch": "https://j", "localArticlePages": "http://127.0.0.1:9", "polygonRPC": "https://k",
             "dozAPI": "https://l", "polymarketRelayer": "https://m", "ollama": "http://localhost:11434",
             "anthropicAPI": "https://n", "binanceAPI": "https://q", "coinbaseAPI": "https://r",
             "modelHub": "https://o", "blockExplorer": "https://s"})",
         with([](Endpoints& e) {
             e = {.polymarketGamma = "https://a", .polymarketData = "https://b", .polymarketClob = "https://c",
                  .polymarketWeb = "https://d", .polymarketRelayer = "https://m", .kalshiAPI = "https://e",
                  .kalshiWeb = "https://f", .polymarketUSGateway = "https://g", .polymarketUSWeb = "https://h",
                  .polygonRPC = "https://k", .newsSearch = "https://i", .articleSearch = "https://j",
                  .localArticlePages = "http://127.0.0.1:9", .dozAPI = "https://l", .ollama = "http://localhost:11434",
                  .anthropicAPI = "https://n", .binanceAPI = "https://q", .coinbaseAPI = "https://r",
                  .modelHub = "https://o", .blockExplorer = "https://s"};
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

TEST(Endpoints, PlainHttpIsAcceptedOnlyForThisComputer) {
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8123", true},
        {"http://127.200.3.4", true},
        {"http://localhost:9000/api", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:8080", true},
        {"https://clob.example.com", true},
        {"https://10.0.0.5:8443", true},
        {"HTTPS://clob.example.com", true},
        {"http://10.0.0.5:8000", false},
        {"http://clob.example.com", false},
        {"HTTP://clob.example.com", false},
        {"http://128.0.0.1", false},
        {"http://0.0.0.0:8000", false},
        {"http://127.0.0.1.example.com", false},
        {"http://localhost.example.com", false},
        {"http://[::2]", false},
        {"http://[fe80::1]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string file = std::string(R"({"polymarketClob": ")") + c.address + "\"}";
        try {
            const Endpoints read = Endpoints::withOverrides(json::parse(file));
            EXPECT_TRUE(c.accepted) << "accepted";
            EXPECT_EQ(read.polymarketClob, c.address);
        } catch (const Error& error) {
            EXPECT_FALSE(c.accepted) << error.what();
            EXPECT_STREQ(error.what(),
                         "The endpoint polymarketClob must be an https address: plain http is allowed only for this "
                         "computer (localhost, 127.x.x.x or [::1])");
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
