/*
 * Runs follow-up questions against a finished analysis on the fake world, and keeps research
 * sources under a market. A question needs a report on screen; it adds a turn to the live
 * analysis, and the reply later fills that turn with an answer or an error. Text with a market
 * link replaces the live analysis with a new run instead. The research test needs no analysis and
 * counts saves through the state's signal.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/flow_world.h"

namespace ondrika {
namespace {

using testing::FlowWorld;
using testing::listedMarket;

// A finished analysis of the world's Ohio market on screen.
void analysed(FlowWorld& flow) {
    const std::optional<Market> ohio = flow.state->polymarket().market("will-marta-quell-win-the-ohio-senate-race");
    ASSERT_TRUE(ohio);
    flow.state->ask(*ohio);
    ASSERT_TRUE(flow.settled());
    ASSERT_TRUE(flow.state->live()->report);
}

// A turn with neither an answer nor an error is still waiting for its reply.
bool answered(const CoachTurn& turn) { return turn.answer || turn.error; }

TEST(FollowUps, TwoAnswersReleasedInReverseOrderLandOnTheirOwnTurns) {
    FlowWorld flow;
    analysed(flow);
    // The holds must be in place before the questions are asked. Each one recognises its request
    // by the question's text in the body, so the two can be released separately.
    const auto first = flow.holdAI("QUESTION: Who leads the polls?");
    const auto second = flow.holdAI("QUESTION: When is the vote?");

    flow.state->followUp("  Who leads the polls?\n");
    flow.state->followUp("When is the vote?");
    ASSERT_EQ(flow.state->live()->followUps.size(), 2u);
    EXPECT_EQ(flow.state->live()->followUps[0].question, "Who leads the polls?");
    // Both requests reach the server while neither has a reply, so the second question does not
    // queue behind the first.
    ASSERT_TRUE(FlowWorld::arrived(*first));
    ASSERT_TRUE(FlowWorld::arrived(*second));

    second->release();
    ASSERT_TRUE(FlowWorld::until([&] { return answered(flow.state->live()->followUps[1]); }));
    // The first reply is still held, so anything on this turn would have come from the second
    // question.
    EXPECT_FALSE(answered(flow.state->live()->followUps[0]));
    first->release();
    ASSERT_TRUE(FlowWorld::until([&] { return answered(flow.state->live()->followUps[0]); }));

    const auto& turns = flow.state->live()->followUps;
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(turns[i].question);
        ASSERT_TRUE(turns[i].answer) << turns[i].error.value_or("");
        EXPECT_EQ(turns[i].error, std::nullopt);
        // The fake AI repeats the question in its answer, which ties each answer to the turn it
        // landed on.
        EXPECT_TRUE(turns[i].answer->answer.starts_with("You asked: " + turns[i].question)) << turns[i].answer->answer;
        EXPECT_FALSE(turns[i].answer->points.empty()) << "its quotes are found in the report's sources";
    }
}

TEST(FollowUps, TheOnDeviceModelSaysFollowUpsNeedOndrikaAIAndSendsNothing) {
    FlowWorld flow;
    analysed(flow);
    // The provider changes only now because the analysis above needed the local server. The
    // records are then cleared, so the check for no chat requests covers the follow-up alone.
    flow.change([](AppSettings& settings) { settings.provider = AIProviderChoice::apple; });
    flow.world.ai().resetRecords();
    flow.state->followUp("Who leads the polls?");
    ASSERT_TRUE(FlowWorld::until([&] { return answered(flow.state->live()->followUps.at(0)); }));
    EXPECT_EQ(flow.state->live()->followUps[0].error,
              "Follow-up questions need Ondrika AI. It's still setting up, or it's turned off in Settings.");
    EXPECT_TRUE(flow.world.ai().requests("/v1/chat/completions").empty());
}

TEST(FollowUps, ALinkStartsANewAnalysisAndNothingIsAskedWithoutAReport) {
    FlowWorld flow;
    flow.state->followUp("Who leads the polls?");
    EXPECT_FALSE(flow.state->live()) << "no report on screen";

    analysed(flow);
    const std::int64_t generation = flow.state->analysisGeneration;
    const std::string text = "And this one? " + flow.state->endpoints().polymarketWeb + "/event/ohio-senate-election";
    flow.state->followUp(text + "  ");
    // These checks run before the event loop does, so the new run has already taken the screen
    // when followUp returns. The whole trimmed text becomes the prompt, not just the link.
    EXPECT_EQ(flow.state->analysisGeneration, generation + 1);
    EXPECT_EQ(flow.state->live()->prompt, text);
    EXPECT_TRUE(flow.state->live()->followUps.empty());
    EXPECT_FALSE(flow.state->live()->report);
    ASSERT_TRUE(flow.settled());
}

TEST(FollowUps, ResearchIsKeptOncePerUrlAndRemovedByUrl) {
    FlowWorld flow;
    const Market market = listedMarket("42", "Will the Harbor Bridge reopen?");
    const Source page{1, Source::Kind::page, "Bridge works", "The works end in May.", "https://news.example/bridge",
                      std::nullopt};
    const Source samePage{2, Source::Kind::page, "Bridge works (again)", "Other text.", "https://news.example/bridge",
                          std::nullopt};
    const Source note{3, Source::Kind::page, "My note", "Seen the cranes leave.", std::nullopt, std::nullopt};
    const Source otherNote{4, Source::Kind::page, "Another note", "Traffic signs are up.", std::nullopt, std::nullopt};
    int saves = 0;
    QObject::connect(flow.state.get(), &AppState::researchChanged, flow.state.get(), [&] { ++saves; });

    flow.state->addResearch(page, market);
    flow.state->addResearch(samePage, market);
    flow.state->addResearch(note, market);
    flow.state->addResearch(otherNote, market);
    // Sources are matched by URL alone. samePage differs from page in number, title and text but
    // is still a duplicate, and two sources without a URL match each other, so otherNote is not
    // added. Only the two real additions save.
    EXPECT_EQ(flow.state->research().at(market.id()), (std::vector<Source>{page, note}));
    EXPECT_EQ(saves, 2);

    // otherNote was never kept, but it has no URL, so removing it takes out note.
    flow.state->removeResearch(otherNote, market);
    EXPECT_EQ(flow.state->research().at(market.id()), (std::vector<Source>{page}));
    flow.state->removeResearch(samePage, market);
    EXPECT_TRUE(flow.state->research().at(market.id()).empty()) << "an emptied list stays under its market";
    const Market other = listedMarket("43", "Will the tunnel open?");
    flow.state->removeResearch(page, other);
    EXPECT_EQ(flow.state->research().count(other.id()), 0u);
    // Two additions and three removals make 5. The last removal, for a market without a list,
    // saves too but creates no entry.
    EXPECT_EQ(saves, 5) << "removing always saves";
}

}  // namespace
}  // namespace ondrika
