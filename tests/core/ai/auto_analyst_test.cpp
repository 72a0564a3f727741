/*
 * Tests how AutoAnalyst chooses a back-end from an ordered list of candidates and hands the work
 * to it. Scripted candidates count their probes and judgements, so a test can tell who answered
 * and also who was left alone. A second group puts real analysts behind a stub runtime and a fake
 * HTTP server, which decide who counts as ready. That readiness has to be set up before pick() is
 * called, because a pick asks the candidates afresh.
 */
#include "core/ai/auto_analyst.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/ai/apple_intelligence_analyst.h"
#include "core/ai/built_in_analyst.h"
#include "core/ai/ollama_analyst.h"
#include "core/evidence/ai_error.h"
#include "prompt_samples.h"
#include "runtime_stub.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using namespace std::chrono_literals;

// A back-end that answers its probe as told and counts how often it was asked.
class ScriptedAnalyst final : public AIAnalyst {
public:
    ScriptedAnalyst(std::string name, bool available) : name_(std::move(name)), available_(available) {}
    std::string name() const override { return name_; }
    bool isOnDevice() const override { return false; }
    AITier tier() const override { return AITier::pro; }
    // Counts the call before answering, so a candidate that reports itself unavailable still shows
    // that it was asked.
    bool isAvailable(const CancelToken&) const override {
        ++probes;
        return available_;
    }
    // Counts the call even when it then throws. The summary carries the candidate's name, which
    // shows whose judgement came through AutoAnalyst.
    AIJudgement judge(const AnalysisContext&, const CancelToken&) const override {
        ++judgements;
        if (failure) throw AIError::unavailable(failure);
        AIJudgement judgement;
        judgement.summary = "from " + name_;
        return judgement;
    }
    // Mutable because the const overrides above increment them.
    mutable std::atomic<int> probes = 0;
    mutable std::atomic<int> judgements = 0;
    // Null lets judge() succeed; any other text is thrown as the reason of an AIError.
    const char* failure = nullptr;

private:
    std::string name_;
    bool available_;
};

// Turns a failed judgement into its message for a plain comparison. Only AIError is caught, so an
// exception of another type escapes and fails the test.
std::string judgeFailure(const AIAnalyst& analyst) {
    try {
        analyst.judge(testing::twoOutcomeContext());
    } catch (const AIError& error) {
        return error.what();
    }
    return "no error";
}

TEST(AutoAnalyst, PicksTheFirstAvailableCandidateAndProbesNoFurther) {
    const auto first = std::make_shared<ScriptedAnalyst>("first", false);
    const auto second = std::make_shared<ScriptedAnalyst>("second", true);
    const auto third = std::make_shared<ScriptedAnalyst>("third", true);
    const AutoAnalyst automatic({first, second, third});

    EXPECT_EQ(automatic.pick(), second);
    EXPECT_EQ(automatic.judge(testing::twoOutcomeContext()).summary, "from second");
    // pick() asked first and second once each and judge() picked again, which makes two probes
    // each. The third stands behind an available candidate and is not reached.
    EXPECT_EQ(first->probes, 2);
    EXPECT_EQ(second->probes, 2);
    EXPECT_EQ(third->probes, 0);
    EXPECT_EQ(second->judgements, 1);

    // Asking whether it is available and then judging probes twice: nothing is remembered.
    EXPECT_TRUE(automatic.isAvailable());
    automatic.judge(testing::twoOutcomeContext());
    // Two probes from before, one from isAvailable() and one from judge().
    EXPECT_EQ(second->probes, 4);
}

TEST(AutoAnalyst, WithNothingReadyItIsUnavailableAndSaysSo) {
    const auto off = std::make_shared<ScriptedAnalyst>("off", false);
    // An empty list and a list whose candidates are all off must end in the same message.
    for (const AutoAnalyst& automatic : {AutoAnalyst({}), AutoAnalyst({off, off})}) {
        EXPECT_EQ(automatic.pick(), nullptr);
        EXPECT_FALSE(automatic.isAvailable());
        EXPECT_EQ(judgeFailure(automatic), "AI unavailable: No on-device model is ready yet.");
    }
    EXPECT_EQ(off->judgements, 0);
}

TEST(AutoAnalyst, ThePickedCandidatesErrorPassesAndNoOtherIsTried) {
    const auto failing = std::make_shared<ScriptedAnalyst>("failing", true);
    failing->failure = "server went away";
    const auto spare = std::make_shared<ScriptedAnalyst>("spare", true);
    // The candidate passes its probe and fails only while judging. By then the choice is made, so
    // the spare is not even probed.
    EXPECT_EQ(judgeFailure(AutoAnalyst({failing, spare})), "AI unavailable: server went away");
    EXPECT_EQ(spare->probes, 0);
    EXPECT_EQ(spare->judgements, 0);
}

TEST(AutoAnalyst, ItsOwnNameTierAndPlaceWhicheverItWouldPick) {
    // The candidate reports the pro tier and a remote place, so answers copied from it would fail
    // the checks below.
    const AutoAnalyst automatic({std::make_shared<ScriptedAnalyst>("cloud", true)});
    EXPECT_EQ(automatic.name(), "Auto");
    EXPECT_EQ(automatic.tier(), AITier::standard);
    EXPECT_TRUE(automatic.isOnDevice());
}

// The application's order: the built-in model, then Ollama, then the system's own model.
class AutoChoiceTest : public ::testing::Test {
protected:
    std::vector<std::shared_ptr<const AIAnalyst>> candidates(bool builtInInstalled) {
        // The built-in analyst holds this same runtime, so the flag decides whether it can be
        // picked.
        runtime->startable = builtInInstalled;
        return {std::make_shared<BuiltInAnalyst>(runtime, testing::sampleModel()),
                std::make_shared<OllamaAnalyst>("llama3.1", ollama.baseURL(), HTTPClient(),
                                                OllamaAnalyst::Timeouts{.probe = 10s, .request = 10s}),
                std::make_shared<AppleIntelligenceAnalyst>()};
    }

    std::shared_ptr<testing::StubRuntime> runtime = std::make_shared<testing::StubRuntime>();
    FakeHTTPServer ollama;
};

TEST_F(AutoChoiceTest, TheBuiltInModelWinsWithoutAskingOllama) {
    // Ollama is made ready too, so the zero request count below shows that the order decided.
    ollama.setReply("/api/tags", FakeReply::json(testing::fixtureText("ai/ollama_tags.json")));
    const auto picked = AutoAnalyst(candidates(true)).pick();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->name(), "Qwen 3.5 4B (built-in, on this computer)");
    EXPECT_EQ(ollama.requestCount(), 0u);
}

TEST_F(AutoChoiceTest, WithoutTheModelFileOllamaServingTheModelIsPicked) {
    ollama.setReply("/api/tags", FakeReply::json(testing::fixtureText("ai/ollama_tags.json")));
    const auto picked = AutoAnalyst(candidates(false)).pick();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->name(), "Ollama · llama3.1 (local)");
}

TEST_F(AutoChoiceTest, OllamaWithoutTheModelAndNoSystemModelPickNothing) {
    // The server answers but lists another model than the llama3.1 the analyst was built with, so
    // one request rules it out.
    ollama.setReply("/api/tags", FakeReply::json(R"({"models": [{"name": "mistral:7b"}]})"));
    EXPECT_EQ(AutoAnalyst(candidates(false)).pick(), nullptr);
    EXPECT_EQ(ollama.requestCount(), 1u);
}

TEST(AppleIntelligenceAnalyst, IsNeverAvailableHereAndSaysWhy) {
    const AppleIntelligenceAnalyst analyst;
    EXPECT_FALSE(analyst.isAvailable());
    EXPECT_EQ(judgeFailure(analyst), "AI unavailable: Requires macOS 26 with Apple Intelligence.");
    EXPECT_EQ(analyst.name(), "Apple Intelligence (Basic, on-device)");
    EXPECT_EQ(analyst.tier(), AITier::basic);
    EXPECT_TRUE(analyst.isOnDevice());
}

}  // namespace
}  // namespace ondrika
