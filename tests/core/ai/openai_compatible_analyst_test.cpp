#include "core/ai/openai_compatible_analyst.h"

#include <gtest/gtest.h>

#include "core/ai/analyst_prompt.h"
#include "core/ai/built_in_analyst.h"
#include "core/evidence/ai_error.h"
#include "core/networking/http_client.h"
#include "prompt_samples.h"
#include "runtime_stub.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "support/request_hold.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::fixtureText;
using namespace std::chrono_literals;
using Stance = AIJudgement::Stance;

// Replies come at once, so a roomy limit never fires on a loaded machine; the stall tests' answers
// never come (they are held), and they wait past a shorter one, which the request still leaves
// well before on a busy machine.
const OpenAICompatibleAnalyst::Timeouts roomyOpenAITimeouts{.probe = 10s, .request = 10s};
const OpenAICompatibleAnalyst::Timeouts shortOpenAITimeouts{.probe = 2s, .request = 2s};

class OpenAICompatibleAnalystTest : public ::testing::Test {
protected:
    OpenAICompatibleAnalyst analyst(const std::string& base = "",
                                    OpenAICompatibleAnalyst::Timeouts timeouts = roomyOpenAITimeouts) const {
        return OpenAICompatibleAnalyst(base.empty() ? server.baseURL() : base, "local-model", "My server",
                                       AITier::standard, HTTPClient(), timeouts);
    }
    void answerChat(const std::string& fixture, int status = 200) {
        server.setReply("/v1/chat/completions", FakeReply::json(fixtureText(fixture), status));
    }
    JsonDocument sentBody() const {
        const auto seen = server.requests("/v1/chat/completions");
        EXPECT_EQ(seen.size(), 1u);
        return json::parse(seen.empty() ? std::string("{}") : seen.front().body);
    }

    FakeHTTPServer server;
};

// The judgement of chat_judgement.json read for a two-outcome market: the lean is outcome 2, so
// the stances, written about outcome 1, are turned to refer to it.
AIJudgement fixtureJudgement() {
    AIJudgement j;
    j.summary = "Spot bitcoin funds saw their largest outflows since January [2]. Analysts expect the price to stay "
                "range-bound through March [3].";
    j.leanOutcome = 2;
    j.leanStrength = AIJudgement::Strength::slight;
    j.newsMaterial = true;
    j.claims = {{"Funds saw their largest outflows since January", Stance::supports, 2,
                 "Spot bitcoin funds saw their largest outflows since January"},
                {"Analysts expect a range-bound March", Stance::supports, 3,
                 "Analysts see bitcoin range-bound through March"}};
    j.rulesRisk = AIJudgement::Level::medium;
    j.rulesNotes = {{"Settles on one exchange's one-minute candle", Stance::neutral, 1,
                     "the Binance BTC/USDT 1-minute candle close at 12:00 ET"}};
    j.evidenceQuality = AIJudgement::Level::medium;
    j.stanceOutcome = 2;
    return j;
}

TEST_F(OpenAICompatibleAnalystTest, ProbeNeedsA200FromTheModelList) {
    struct Case {
        const char* name;
        FakeReply reply;
        bool available;
        bool stalls = false;
    };
    const Case cases[] = {
        {"a listed model", FakeReply::json(fixtureText("ai/models.json")), true},
        {"an empty list", FakeReply::json(fixtureText("ai/models_empty.json")), true},
        {"not JSON at all", FakeReply::text("ok"), true},
        {"401", FakeReply::json(fixtureText("ai/unauthorized.json"), 401), false},
        {"500", FakeReply::text(fixtureText("ai/server_error.html"), 500), false},
        {"a stall past the probe's idle timeout", FakeReply::json(fixtureText("ai/models.json")), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        server.setReply("/v1/models", c.reply);
        const auto stalled = c.stalls ? server.hold("/v1/models") : nullptr;
        EXPECT_EQ(analyst("", c.stalls ? shortOpenAITimeouts : roomyOpenAITimeouts).isAvailable(), c.available);
        // The probe left before it timed out; a busy server may read it only after that.
        if (stalled) {
            EXPECT_TRUE(stalled->waitForKept(1));
        }
        const auto seen = server.requests("/v1/models");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "GET");
        EXPECT_EQ(seen[0].body, "");
    }
}

TEST_F(OpenAICompatibleAnalystTest, NothingListeningOrABadAddressIsNotAvailable) {
    EXPECT_FALSE(analyst("http://127.0.0.1:1").isAvailable());
    EXPECT_FALSE(analyst("localhost:1234").isAvailable());
    EXPECT_FALSE(analyst("file:///tmp/server").isAvailable());
}

TEST_F(OpenAICompatibleAnalystTest, JudgeSendsThePromptAndSchemaAndReadsTheAnswer) {
    answerChat("ai/chat_judgement.json");
    const AnalysisContext ctx = testing::twoOutcomeContext();
    EXPECT_EQ(analyst().judge(ctx), fixtureJudgement());

    const auto seen = server.requests("/v1/chat/completions");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
    EXPECT_FALSE(seen[0].headers.contains("authorization"));
    const Json body = sentBody().root().toJson();
    EXPECT_EQ(body["model"], "local-model");
    EXPECT_EQ(body["temperature"], 0.2);
    EXPECT_EQ(body["max_tokens"], 1500);
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0], Json({{"role", "system"}, {"content", AnalystPrompt::instructions}}));
    EXPECT_EQ(body["messages"][1], Json({{"role", "user"}, {"content", AnalystPrompt::build(ctx, false)}}));
    EXPECT_EQ(body["response_format"]["type"], "json_schema");
    EXPECT_EQ(body["response_format"]["json_schema"]["name"], "judgement");
    EXPECT_EQ(body["response_format"]["json_schema"]["strict"], true);
    EXPECT_EQ(body["response_format"]["json_schema"]["schema"], AnalystPrompt::schema(2));
    EXPECT_EQ(body["chat_template_kwargs"], Json({{"enable_thinking", false}}));
    EXPECT_EQ(body.size(), 6u);
    EXPECT_EQ(OpenAICompatibleAnalyst::body("local-model", ctx), body);
}

TEST_F(OpenAICompatibleAnalystTest, AFiveOutcomeMarketGetsItsOwnSchemaAndRange) {
    server.setReply("/v1/chat/completions",
                    FakeReply::json(R"({"choices": [{"message": {"content": "{\"leanOutcome\": 5, \"leanStrength\": \"strong\"}"}}]})"));
    const AIJudgement judgement = analyst().judge(testing::fiveOutcomeContext());
    EXPECT_EQ(judgement.leanOutcome, 5);
    EXPECT_EQ(sentBody().root().toJson()["response_format"]["json_schema"]["schema"]["properties"]["leanOutcome"]
                                        ["description"],
              "1-5 = outcome the evidence favours versus its price; 0 = none.");
}

TEST_F(OpenAICompatibleAnalystTest, AFencedAnswerInProseIsRead) {
    answerChat("ai/chat_fenced.json");
    EXPECT_EQ(analyst().judge(testing::twoOutcomeContext()), fixtureJudgement());
}

TEST_F(OpenAICompatibleAnalystTest, FailuresSayWhatWentWrong) {
    const std::string html = fixtureText("ai/server_error.html");
    const std::string garbageContent =
        "The market looks interesting, but the sources are thin. I would wait for more news before";
    struct Case {
        const char* name;
        FakeReply reply;
        AIError::Kind kind;
        std::string detail;
    };
    const Case cases[] = {
        {"a refusal has no content", FakeReply::json(fixtureText("ai/chat_refusal.json")), AIError::Kind::badResponse,
         fixtureText("ai/chat_refusal.json")},
        {"prose without JSON", FakeReply::json(fixtureText("ai/chat_garbage.json")), AIError::Kind::badResponse,
         garbageContent},
        {"no choices", FakeReply::json(R"({"choices": []})"), AIError::Kind::badResponse, R"({"choices": []})"},
        {"a 500 with an HTML page", FakeReply::text(html, 500), AIError::Kind::unavailable,
         "server returned 500: " + html.substr(0, 300)},
        {"a 401", FakeReply::json(fixtureText("ai/unauthorized.json"), 401), AIError::Kind::unavailable,
         "server returned 401: " + fixtureText("ai/unauthorized.json").substr(0, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        server.setReply("/v1/chat/completions", c.reply);
        try {
            analyst().judge(testing::twoOutcomeContext());
            ADD_FAILURE() << "no error";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.detail(), c.detail);
        }
        EXPECT_EQ(server.requestCount(), 1u);  // nothing is retried
    }
}

TEST_F(OpenAICompatibleAnalystTest, AReplyThatIsNotJSONGivesTheReadersError) {
    server.setReply("/v1/chat/completions", FakeReply::text("<html>gateway</html>"));
    EXPECT_THROW(analyst().judge(testing::twoOutcomeContext()), DecodeError);
    EXPECT_THROW(analyst().complete("s", "u", Json::object()), DecodeError);
}

TEST_F(OpenAICompatibleAnalystTest, AStallPastTheIdleTimeoutIsTheTransportsError) {
    server.hold("/v1/chat/completions");  // never answers
    server.setReply("/v1/chat/completions", FakeReply::json(fixtureText("ai/chat_judgement.json")));
    try {
        analyst("", shortOpenAITimeouts).judge(testing::twoOutcomeContext());
        ADD_FAILURE() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, TransportError::Kind::timedOut);
    }
}

TEST_F(OpenAICompatibleAnalystTest, CompleteSendsTheCallersTextsAndReturnsTheTextUnread) {
    answerChat("ai/chat_answer.json");
    const Json schema = {{"type", "object"}, {"properties", {{"answer", {{"type", "string"}}}}}};
    EXPECT_EQ(analyst().complete("system text", "user text", schema),
              R"({"answer": "Outflows continued on Friday.", "points": []})");
    const Json body = sentBody().root().toJson();
    EXPECT_EQ(body["max_tokens"], 1200);
    EXPECT_EQ(body["temperature"], 0.2);
    EXPECT_EQ(body["messages"], Json::parse(R"([{"role": "system", "content": "system text"},
                                                 {"role": "user", "content": "user text"}])"));
    EXPECT_EQ(body["response_format"]["json_schema"], Json({{"name", "answer"}, {"strict", true}, {"schema", schema}}));
    EXPECT_EQ(body["chat_template_kwargs"]["enable_thinking"], false);

    const std::string html = fixtureText("ai/server_error.html");
    server.setReply("/v1/chat/completions", FakeReply::text(html, 500));
    try {
        analyst().complete("s", "u", schema);
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(error.kind(), AIError::Kind::unavailable);
        EXPECT_EQ(error.detail(), html.substr(0, 300));
    }
}

TEST_F(OpenAICompatibleAnalystTest, OneTrailingSlashOfTheBaseIsDropped) {
    server.setReply("/v1/models", FakeReply::json(fixtureText("ai/models.json")));
    server.setReply("//v1/models", FakeReply::json(fixtureText("ai/models.json")));
    EXPECT_EQ(analyst(server.baseURL() + "/").baseURL(), server.baseURL());
    EXPECT_TRUE(analyst(server.baseURL() + "/").isAvailable());
    EXPECT_TRUE(analyst(server.baseURL() + "//").isAvailable());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/v1/models");
    EXPECT_EQ(seen[1].path, "//v1/models");
}

TEST_F(OpenAICompatibleAnalystTest, ABadBaseAddressSendsNothing) {
    try {
        analyst("not an address").judge(testing::twoOutcomeContext());
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(std::string(error.what()), "AI unavailable: bad server URL");
    }
    EXPECT_THROW(analyst("ftp://127.0.0.1").complete("s", "u", Json::object()), AIError);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(OpenAICompatibleAnalyst, IsOnThisComputerOnlyAtALoopbackAddress) {
    struct Case {
        const char* base;
        bool onDevice;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1234", true},     {"http://localhost:1234", true},   {"http://LOCALHOST:11434/", true},
        {"http://127.8.9.10", true},         {"http://[::1]:8080", true},       {"http://192.168.1.20:1234", false},
        {"https://ai.example.com", false},   {"http://10.0.0.5:1234", false},   {"http://localhost.example.com", false},
        {"http://[::ffff:127.0.0.1]:80", true}, {"not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(OpenAICompatibleAnalyst(c.base, "m", "l", AITier::basic).isOnDevice(), c.onDevice);
    }
}

TEST(OpenAICompatibleAnalyst, ContentIsTheFirstChoicesMessageText) {
    EXPECT_EQ(OpenAICompatibleAnalyst::content(R"({"choices": [{"message": {"content": "hi"}}, {}]})"), "hi");
    for (const char* reply : {R"({"choices": [{"message": {"content": null}}]})", R"({"choices": [{"message": "hi"}]})",
                              R"({"choices": ["hi"]})", R"({"choices": {}})", R"([])", R"("text")", R"({})"}) {
        SCOPED_TRACE(reply);
        EXPECT_THROW(OpenAICompatibleAnalyst::content(reply), AIError);
    }
    EXPECT_THROW(OpenAICompatibleAnalyst::content("not json"), DecodeError);
}

class BuiltInAnalystTest : public ::testing::Test {
protected:
    BuiltInAnalystTest() { runtime->address = server.baseURL() + "/"; }
    BuiltInAnalyst analyst() const { return BuiltInAnalyst(runtime, testing::sampleModel()); }

    FakeHTTPServer server;
    std::shared_ptr<testing::StubRuntime> runtime = std::make_shared<testing::StubRuntime>();
};

TEST_F(BuiltInAnalystTest, NamesAndTiersItselfByTheCatalogueModel) {
    EXPECT_EQ(analyst().name(), "Qwen 3.5 4B (built-in, on this computer)");
    EXPECT_EQ(analyst().tier(), AITier::basic);
    EXPECT_TRUE(analyst().isOnDevice());
}

TEST_F(BuiltInAnalystTest, AvailabilityIsTheRuntimesWithoutAnyRequest) {
    EXPECT_TRUE(analyst().isAvailable());
    runtime->startable = false;
    EXPECT_FALSE(analyst().isAvailable());
    EXPECT_EQ(runtime->lastModel, "qwen3.5-4b");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BuiltInAnalystTest, JudgesThroughTheRuntimesServerWithTheCatalogueID) {
    server.setReply("/v1/chat/completions", FakeReply::json(fixtureText("ai/chat_judgement.json")));
    EXPECT_EQ(analyst().judge(testing::twoOutcomeContext()), fixtureJudgement());
    server.setReply("/v1/chat/completions", FakeReply::json(fixtureText("ai/chat_answer.json")));
    EXPECT_EQ(analyst().complete("s", "u", Json::object()),
              R"({"answer": "Outflows continued on Friday.", "points": []})");
    const auto seen = server.requests("/v1/chat/completions");
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& request : seen) EXPECT_EQ(json::parse(request.body).root().toJson()["model"], "qwen3.5-4b");
    EXPECT_EQ(runtime->ensureCalls, 2);
}

TEST_F(BuiltInAnalystTest, TheRuntimesErrorPassesUnchangedWithoutARequest) {
    runtime->failure = "The AI engine (llama-server) is not installed.";
    try {
        analyst().judge(testing::twoOutcomeContext());
        ADD_FAILURE() << "no error";
    } catch (const AIError&) {
        ADD_FAILURE() << "rewrapped";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "The AI engine (llama-server) is not installed.");
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace ondrika
