#include "core/ai/claude_analyst.h"

#include <gtest/gtest.h>

#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"
#include "prompt_samples.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::RecordedRequest;
using testing::fixtureText;
using namespace std::chrono_literals;

// Never printed: comparisons with it are written so that a failure shows no part of it.
const std::string testKey = "sk-ant-api03-test-key-0123456789abcdef";

class ClaudeAnalystTest : public ::testing::Test {
protected:
    ClaudeAnalyst analyst(const std::string& key = testKey) const {
        Endpoints endpoints;
        endpoints.anthropicAPI = server.baseURL();
        // Replies come at once: a roomy idle limit never fires on a loaded machine.
        return ClaudeAnalyst(key, "claude-opus-4-6", HTTPClient(), endpoints, 10s);
    }
    RecordedRequest sent() const {
        const auto seen = server.requests("/v1/messages");
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? RecordedRequest{} : seen.front();
    }
    // The user's sentence of the error a judgement throws.
    std::string judgeFailure() const {
        try {
            analyst().judge(testing::twoOutcomeContext());
        } catch (const AIError& error) {
            return error.what();
        }
        return "no error";
    }

    FakeHTTPServer server;
};

TEST_F(ClaudeAnalystTest, JudgeSendsTheKeyVersionAndTheAnalysisRequest) {
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_message.json")));
    const AnalysisContext ctx = testing::twoOutcomeContext();
    const AIJudgement judgement = analyst().judge(ctx);
    EXPECT_EQ(judgement.leanOutcome, 2);
    EXPECT_EQ(judgement.claims.size(), 2u);

    const RecordedRequest request = sent();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_TRUE(request.headers.at("x-api-key") == testKey);
    EXPECT_EQ(request.headers.at("anthropic-version"), "2026-10-21");
    EXPECT_EQ(request.headers.at("anthropic-beta"), "server-side-fallback-2026-07-01");
    EXPECT_FALSE(request.headers.contains("authorization"));
    const Json body = json::parse(request.body).root().toJson();
    EXPECT_EQ(body["model"], "claude-opus-4-6");
    EXPECT_EQ(body["max_tokens"], 16000);
    EXPECT_EQ(body["system"], AnalystPrompt::instructions);
    EXPECT_EQ(body["messages"], Json::array({{{"role", "user"}, {"content", AnalystPrompt::build(ctx, false)}}}));
    EXPECT_EQ(body["output_config"],
              Json({{"effort", "high"}, {"format", {{"type", "json_schema"}, {"schema", AnalystPrompt::schema(2)}}}}));
    EXPECT_EQ(body["fallbacks"], "default");
    EXPECT_EQ(body.size(), 6u);  // no temperature
}

TEST_F(ClaudeAnalystTest, CompleteSendsTheCallersTextsAndJoinsTheTextBlocks) {
    const Json schema = {{"type", "object"}};
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_message.json")));
    const std::string joined = analyst().complete("system text", "user text", schema);
    // The thinking block is left out; the two text blocks are joined with nothing between them.
    const Json message = json::parse(fixtureText("ai/claude_message.json")).root().toJson();
    EXPECT_EQ(joined, message["content"][1]["text"].get<std::string>() + message["content"][2]["text"].get<std::string>());
    EXPECT_EQ(joined.front(), '{');
    EXPECT_EQ(joined.back(), '}');

    const Json body = json::parse(sent().body).root().toJson();
    EXPECT_EQ(body["max_tokens"], 8000);
    EXPECT_EQ(body["system"], "system text");
    EXPECT_EQ(body["messages"], Json::array({{{"role", "user"}, {"content", "user text"}}}));
    EXPECT_EQ(body["output_config"], Json({{"effort", "medium"}, {"format", {{"type", "json_schema"}, {"schema", schema}}}}));
    EXPECT_EQ(body["fallbacks"], "default");
}

TEST_F(ClaudeAnalystTest, RepliesBecomeTheLayersErrors) {
    const std::string html = fixtureText("ai/server_error.html");
    struct Case {
        const char* name;
        FakeReply reply;
        AIError::Kind kind;
        std::string detail;
    };
    const Case cases[] = {
        {"401 names the service's message", FakeReply::json(fixtureText("ai/claude_unauthorized.json"), 401),
         AIError::Kind::unavailable, "invalid x-api-key"},
        {"529 without an error object names the status",
         FakeReply::json(fixtureText("ai/claude_overloaded.json"), 529), AIError::Kind::unavailable, "HTTP 529"},
        {"an error message that is not text", FakeReply::json(R"({"error": {"message": 42}})", 400),
         AIError::Kind::unavailable, "HTTP 400"},
        {"a refusal, whatever the text says", FakeReply::json(fixtureText("ai/claude_refusal.json")),
         AIError::Kind::refused, ""},
        {"an HTML error page", FakeReply::text(html, 502), AIError::Kind::badResponse, html},
        {"a JSON array", FakeReply::json("[1, 2]"), AIError::Kind::badResponse, "[1, 2]"},
        {"no text block to read", FakeReply::json(fixtureText("ai/claude_no_text.json")),
         AIError::Kind::badResponse, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/v1/messages", c.reply);
        try {
            analyst().judge(testing::twoOutcomeContext());
            ADD_FAILURE() << "no error";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.detail(), c.detail);
        }
    }
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_unauthorized.json"), 401));
    EXPECT_EQ(judgeFailure(), "AI unavailable: invalid x-api-key");
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_refusal.json")));
    EXPECT_EQ(judgeFailure(), "The model declined to analyse this market.");
}

TEST_F(ClaudeAnalystTest, ACompletionWithoutTextIsEmptyAndErrorsAreTheSame) {
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_no_text.json")));
    EXPECT_EQ(analyst().complete("s", "u", Json::object()), "");
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_refusal.json")));
    EXPECT_THROW(analyst().complete("s", "u", Json::object()), AIError);
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_unauthorized.json"), 401));
    EXPECT_THROW(analyst().complete("s", "u", Json::object()), AIError);
}

TEST_F(ClaudeAnalystTest, TheKeyNeverReachesAnErrorText) {
    // Servers that echo the key back, in an error message and in a page that is not JSON.
    server.setHandler("/v1/messages", [](const RecordedRequest& request) {
        return FakeReply::json(R"({"error": {"message": "key )" + request.headers.at("x-api-key") + R"( is revoked"}})",
                               401);
    });
    const std::string revoked = judgeFailure();
    EXPECT_EQ(revoked, "AI unavailable: key [key] is revoked");
    server.setHandler("/v1/messages", [](const RecordedRequest& request) {
        return FakeReply::text("<html>denied " + request.headers.at("x-api-key") + "</html>", 403);
    });
    try {
        analyst().judge(testing::twoOutcomeContext());
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_TRUE(std::string(error.what()).find(testKey) == std::string::npos);
        EXPECT_TRUE(error.detail().find(testKey) == std::string::npos);
        EXPECT_EQ(error.detail(), "<html>denied [key]</html>");
    }
}

TEST_F(ClaudeAnalystTest, AvailableExactlyWithAKeyAndWithoutAsking) {
    EXPECT_TRUE(analyst().isAvailable());
    EXPECT_FALSE(analyst("").isAvailable());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(analyst().name(), "Claude · claude-opus-4-6 (your API key)");
    EXPECT_FALSE(analyst().isOnDevice());
    EXPECT_EQ(analyst().tier(), AITier::pro);
}

TEST_F(ClaudeAnalystTest, TheKeyComesFromTheKeychain) {
    testing::InMemoryKeychain keychain;
    Endpoints endpoints;
    endpoints.anthropicAPI = server.baseURL();
    EXPECT_FALSE(ClaudeAnalyst::fromKeychain(keychain, "claude-opus-4-6").has_value());
    keychain.set(KeychainAccount::claudeAPIKey, testKey);
    const auto stored = ClaudeAnalyst::fromKeychain(keychain, "claude-opus-4-6", HTTPClient(), endpoints);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->model(), "claude-opus-4-6");
    server.setReply("/v1/messages", FakeReply::json(fixtureText("ai/claude_message.json")));
    stored->complete("s", "u", Json::object());
    EXPECT_TRUE(sent().headers.at("x-api-key") == testKey);
}

}  // namespace
}  // namespace ondrika
