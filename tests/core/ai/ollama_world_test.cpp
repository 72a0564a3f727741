#include <gtest/gtest.h>

#include "core/ai/ollama_analyst.h"
#include "support/fake_world.h"

namespace ondrika {
namespace {

using testing::FakeWorld;

TEST(OllamaInTheFakeWorld, AnswersTagsAndChatAsOllamaDoesUntilEachPathIsSwitchedOff) {
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", std::chrono::system_clock::now()};
    const Endpoints endpoints = world.endpoints();
    const OllamaAnalyst installed("gemma4:12b", endpoints.ollama, world.http());
    const OllamaAnalyst byFamily("llama3.1", endpoints.ollama, world.http());
    const OllamaAnalyst missing("mistral", endpoints.ollama, world.http());
    EXPECT_TRUE(installed.isAvailable());
    EXPECT_TRUE(byFamily.isAvailable());
    EXPECT_FALSE(missing.isAvailable());

    const std::string answer = installed.complete("Answer in JSON.", "Question: Will it rain?\n", Json::object());
    EXPECT_NE(answer.find("\"summary\""), std::string::npos) << answer;
    const auto chat = world.ai().requests("/api/chat");
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_NE(chat[0].body.find("\"stream\":false"), std::string::npos);

    world.setOllamaAnswers(FakeWorld::OllamaPath::tags, false);
    EXPECT_FALSE(installed.isAvailable());
    EXPECT_NO_THROW(installed.complete("s", "u", Json::object()));
    world.setOllamaAnswers(FakeWorld::OllamaPath::chat, false);
    EXPECT_ANY_THROW(installed.complete("s", "u", Json::object()));
    world.setOllamaAnswers(FakeWorld::OllamaPath::tags, true);
    EXPECT_TRUE(installed.isAvailable());
}

}  // namespace
}  // namespace ondrika
