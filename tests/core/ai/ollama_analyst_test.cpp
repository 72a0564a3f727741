#include "core/ai/ollama_analyst.h"

#include <gtest/gtest.h>

#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"
#include "prompt_samples.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::fixtureText;
using namespace std::chrono_literals;

// Replies come at once, so a roomy limit never fires on a loaded machine; the stall cases wait past
// a short one.
const OllamaAnalyst::Timeouts roomyTimeouts{.probe = 10s, .request = 10s};
const OllamaAnalyst::Timeouts shortTimeouts{.probe = 0.2s, .request = 0.2s};

class OllamaAnalystTest : public ::testing::Test {
protected:
    OllamaAnalyst analyst(const std::string& model = "llama3.1", std::optional<std::string> base = std::nullopt,
                          OllamaAnalyst::Timeouts timeouts = roomyTimeouts) const {
        return OllamaAnalyst(model, base.value_or(server.baseURL()), HTTPClient(), timeouts);
    }
    Json sentChat() const {
        const auto seen = server.requests("/api/chat");
        EXPECT_EQ(seen.size(), 1u);
        if (seen.empty()) return Json::object();
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
        return json::parse(seen[0].body).root().toJson();
    }

    FakeHTTPServer server;
};

TEST_F(OllamaAnalystTest, AvailableWhenAnInstalledNameBeginsWithTheModel) {
    const std::string tags = fixtureText("ai/ollama_tags.json");  // qwen3:8b, llama3.1:8b
    struct Case {
        const char* name;
        const char* model;
        FakeReply reply;
        bool available;
    };
    const Case cases[] = {
        {"a name without its tag", "llama3.1", FakeReply::json(tags), true},
        {"the name with its tag", "llama3.1:8b", FakeReply::json(tags), true},
        {"another tag of the same name", "llama3.1:70b", FakeReply::json(tags), false},
        {"other capitals", "Llama3.1", FakeReply::json(tags), false},
        {"a model not installed", "mistral", FakeReply::json(tags), false},
        {"an empty list", "llama3.1", FakeReply::json(R"({"models": []})"), false},
        {"no list", "llama3.1", FakeReply::json(R"({"version": "0.6.2"})"), false},
        {"names as bare text", "llama3.1", FakeReply::json(R"({"models": ["llama3.1:8b"]})"), false},
        {"an entry without a name is skipped", "qwen3",
         FakeReply::json(R"({"models": [{"model": "llama3.1:8b"}, {"name": 7}, {"name": "qwen3:8b"}]})"), true},
        {"not JSON", "llama3.1", FakeReply::text("Ollama is running"), false},
        {"a JSON array", "llama3.1", FakeReply::json("[]"), false},
        {"a 500 with the list", "llama3.1", FakeReply::json(tags, 500), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        server.setReply("/api/tags", c.reply);
        EXPECT_EQ(analyst(c.model).isAvailable(), c.available);
        const auto seen = server.requests("/api/tags");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "GET");
    }

    // An answer that never comes: however late the client looks, its time-out is all it can see.
    server.hold("/api/tags");
    server.setReply("/api/tags", FakeReply::json(tags));
    EXPECT_FALSE(analyst("llama3.1", std::nullopt, shortTimeouts).isAvailable());
}

TEST_F(OllamaAnalystTest, TheBaseAddressIsUsedAsItStands) {
    server.setReply("//api/tags", FakeReply::json(fixtureText("ai/ollama_tags.json")));
    EXPECT_TRUE(analyst("qwen3", server.baseURL() + "/").isAvailable());
    EXPECT_EQ(server.requests("//api/tags").size(), 1u);

    EXPECT_FALSE(analyst("qwen3", "127.0.0.1:11434").isAvailable());
    EXPECT_FALSE(analyst("qwen3", "http://127.0.0.1:1").isAvailable());  // nothing listens there
    for (const char* bad : {"127.0.0.1:11434", "ftp://127.0.0.1"}) {
        SCOPED_TRACE(bad);
        try {
            analyst("qwen3", bad).judge(testing::twoOutcomeContext());
            ADD_FAILURE() << "no error";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), AIError::Kind::unavailable);
            EXPECT_STREQ(error.what(), "AI unavailable: bad Ollama URL");
        }
        EXPECT_THROW(analyst("qwen3", bad).complete("s", "u", Json::object()), AIError);
    }
}

TEST_F(OllamaAnalystTest, JudgeSendsTheChatRequestAndReadsTheMessage) {
    server.setReply("/api/chat", FakeReply::json(fixtureText("ai/ollama_chat.json")));
    const AnalysisContext ctx = testing::twoOutcomeContext();
    const AIJudgement judgement = analyst("llama3.1:8b").judge(ctx);
    EXPECT_EQ(judgement.summary.substr(0, 30), "Spot bitcoin funds saw their l");
    EXPECT_EQ(judgement.leanOutcome, 2);
    EXPECT_EQ(judgement.claims.size(), 2u);
    EXPECT_EQ(judgement.rulesRisk, AIJudgement::Level::medium);

    const Json body = sentChat();
    EXPECT_EQ(body["model"], "llama3.1:8b");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["think"], false);
    EXPECT_EQ(body["format"], AnalystPrompt::schema(2));
    EXPECT_EQ(body["options"], Json({{"temperature", 0.2}}));
    EXPECT_EQ(body["messages"],
              Json::array({{{"role", "system"}, {"content", AnalystPrompt::instructions}},
                           {{"role", "user"}, {"content", AnalystPrompt::build(ctx, false)}}}));
    EXPECT_EQ(body.size(), 6u);  // no token limit either
}

TEST(OllamaAnalyst, NamesTheModelAndDefaultsToTheLocalPort) {
    const OllamaAnalyst analyst("llama3.1");
    EXPECT_EQ(analyst.name(), "Ollama · llama3.1 (local)");
    EXPECT_EQ(analyst.baseURL(), "http://127.0.0.1:11434");
    EXPECT_TRUE(analyst.isOnDevice());
    EXPECT_EQ(analyst.tier(), AITier::standard);
}

TEST_F(OllamaAnalystTest, AJudgementWithoutAMessageFailsWithTheWholeBody) {
    const std::string notFound = fixtureText("ai/ollama_not_found.json");
    struct Case {
        const char* name;
        FakeReply reply;
    };
    const Case cases[] = {
        {"a 404 for a model the server lacks", FakeReply::json(notFound, 404)},
        {"a 500 that still carries a message", FakeReply::json(fixtureText("ai/ollama_chat.json"), 500)},
        {"no message", FakeReply::json(R"({"model": "llama3.1", "done": true})")},
        {"content that is not text", FakeReply::json(R"({"message": {"role": "assistant", "content": 5}})")},
        {"a message that is not an object", FakeReply::json(R"({"message": "hello"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        server.setReply("/api/chat", c.reply);
        try {
            analyst().judge(testing::twoOutcomeContext());
            ADD_FAILURE() << "no error";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
            EXPECT_EQ(error.detail(), c.reply.body);
        }
        EXPECT_EQ(server.requestCount(), 1u);
    }
    server.setReply("/api/chat", FakeReply::text("<html>bad gateway</html>"));
    EXPECT_THROW(analyst().judge(testing::twoOutcomeContext()), DecodeError);
}

TEST_F(OllamaAnalystTest, CompleteSendsTheCallersTextsAndLooksOnlyAtTheMessage) {
    const Json schema = {{"type", "object"}, {"properties", {{"answer", {{"type", "string"}}}}}};
    server.setReply("/api/chat", FakeReply::json(R"({"message": {"role": "assistant", "content": "{\"answer\": \"ok\"}"}})"));
    EXPECT_EQ(analyst().complete("system text", "user text", schema), R"({"answer": "ok"})");
    const Json body = sentChat();
    EXPECT_EQ(body["format"], schema);
    EXPECT_EQ(body["messages"], Json::array({{{"role", "system"}, {"content", "system text"}},
                                             {{"role", "user"}, {"content", "user text"}}}));
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["think"], false);

    // The status is not looked at: only whether the message is there.
    server.setReply("/api/chat", FakeReply::json(R"({"message": {"content": "partial"}})", 500));
    EXPECT_EQ(analyst().complete("s", "u", schema), "partial");
    const std::string notFound = fixtureText("ai/ollama_not_found.json");
    server.setReply("/api/chat", FakeReply::json(notFound, 404));
    try {
        analyst().complete("s", "u", schema);
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
        EXPECT_EQ(error.detail(), notFound);
    }
    server.setReply("/api/chat", FakeReply::text("upstream error", 502));
    EXPECT_THROW(analyst().complete("s", "u", schema), DecodeError);
}

TEST_F(OllamaAnalystTest, AStallPastTheRequestTimeoutIsTheTransportsError) {
    server.hold("/api/chat");  // never answers: however late the client looks, it can only time out
    server.setReply("/api/chat", FakeReply::json(fixtureText("ai/ollama_chat.json")));
    EXPECT_THROW(analyst("llama3.1", std::nullopt, shortTimeouts).judge(testing::twoOutcomeContext()), TransportError);
}

}  // namespace
}  // namespace ondrika
