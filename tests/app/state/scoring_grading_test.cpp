/*
 * Runs the whole grading pass of AppState against a fake Polymarket server. Pending rows and open
 * positions become one token lookup, the answers are written into the log and the ledger, and
 * promoted signals and notifications follow from them. Each test sets the server's reply, makes
 * the state, fills it through its setters and then waits for resolvePending. Markets, rows and
 * positions are tied together by the token string alone. Tests that expect no write flush the
 * saves and delete the file first, so that a new write would show.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "scoring_world.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::StateWorld;

// A closed two-way market whose first token `token` won (or lost), as the venue lists it.
Json settled(const std::string& token, bool won) {
    // Prices, names and tokens match by position: a "1" in the first place makes `token` the
    // winner and its "-no" token the loser.
    return testing::fakeMarket("m-" + token, "Market " + token, {"Yes", "No"},
                               won ? std::vector<std::string>{"1", "0"} : std::vector<std::string>{"0", "1"},
                               {token, token + "-no"}, true);
}

// An undecided market: the lookup finds it, but prices of 0.4 and 0.6 without the closing argument
// that `settled` passes give no winner.
Json open(const std::string& token) {
    return testing::fakeMarket("m-" + token, "Market " + token, {"Yes", "No"}, {"0.4", "0.6"}, {token, token + "-no"});
}

// leadWon stays unset, which is what makes the row pending. `minute` goes into both the id and the
// creation time, so rows built with different minutes stay distinct and in order.
LoggedPrediction pending(const std::string& token, int minute = 0) {
    LoggedPrediction row;
    row.id = "row-" + token + "-" + std::to_string(minute);
    row.createdAt = testing::at("2026-12-01T00:00:00Z") + std::chrono::minutes(minute);
    row.marketID = "polymarket:m-" + token;
    row.question = "Market " + token;
    row.leadTokenID = token;
    row.marketPrice = 0.5;
    row.engineFair = 0.5;
    row.engineFairNoAI = 0.5;
    return row;
}

// The market id is built from `id` and not from the token, so a position can be matched to its
// answer only through tokenID.
PaperPosition heldPosition(const std::string& id, std::optional<std::string> token) {
    PaperPosition position;
    position.id = id;
    position.marketID = "polymarket:" + id;
    position.marketTitle = "Practice " + id;
    position.outcomeName = "Yes";
    position.tokenID = std::move(token);
    position.shares = 20;
    position.entryPrice = 0.5;
    position.openedAt = testing::at("2026-12-01T00:00:00Z");
    return position;
}

PaperLedger ledgerWith(std::vector<PaperPosition> positions) {
    PaperLedger ledger;
    ledger.cash = 500;
    ledger.positions = std::move(positions);
    return ledger;
}

// Collects the token values of every /markets request into one list, so a token sent twice shows
// up twice, whether in one request or in two.
std::vector<std::string> askedTokens(StateWorld& w) {
    std::vector<std::string> tokens;
    for (const auto& request : w.world.polymarket().server().requests("/markets")) {
        for (const auto& token : request.queryValues("clob_token_ids")) tokens.push_back(token);
    }
    return tokens;
}

TEST(Grading, APredictionAndAPositionOnOneTokenMakeOneKeyAndAnEmptyKeyIsNeverSent) {
    StateWorld w;
    w.world.polymarket().setMarkets({settled("t1", true)});
    AppState& state = w.make();
    state.setPredictionLog({pending("t1"), pending("")});
    // p2 holds a token that is present but empty, which is a different case from a position with
    // no token at all.
    state.setLedger(ledgerWith({heldPosition("p1", "t1"), heldPosition("p2", std::string())}));

    QCoro::waitFor(state.resolvePending());

    EXPECT_EQ(askedTokens(w), std::vector<std::string>{"t1"});
    EXPECT_TRUE(w.world.kalshi().server().requests().empty()) << "no Kalshi key, no Kalshi request";
    ASSERT_EQ(state.predictionLog().size(), 2u);
    EXPECT_EQ(state.predictionLog()[0].leadWon, true);
    EXPECT_EQ(state.predictionLog()[0].resolvedCheckedAt, w.clock.now());
    EXPECT_FALSE(state.predictionLog()[1].leadWon.has_value()) << "the row without a key stays pending";
    EXPECT_EQ(state.ledger().positions[0].status, PaperPosition::Status::won);
    // The 500 in cash plus 20 shares at one dollar make 520; p2 stays open and adds nothing.
    EXPECT_EQ(state.ledger().cash, 520) << "a won position pays a dollar a share";
    EXPECT_EQ(state.ledger().positions[1].status, PaperPosition::Status::open);
}

TEST(Grading, ALookupThatSettlesNothingLeavesTheLogAndItsFileAlone) {
    StateWorld w;
    w.world.polymarket().setMarkets({open("t1")});
    AppState& state = w.make();
    state.setPredictionLog({pending("t1")});
    // The save caused by the setter must reach the disk before the file is removed. Left waiting,
    // it would recreate the file later and look like a write by the pass.
    state.flushSaves();
    const auto document = w.data / "prediction-log.json";
    ASSERT_TRUE(std::filesystem::exists(document));
    std::filesystem::remove(document);
    int logChanges = 0;
    // Connected after the log is set, so only changes made by the pass are counted.
    QObject::connect(&state, &AppState::predictionLogChanged, [&] { ++logChanges; });

    QCoro::waitFor(state.resolvePending());
    // Brings any save the pass may have left waiting to the disk, as the missing file would prove
    // nothing otherwise.
    state.flushSaves();

    EXPECT_EQ(askedTokens(w).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(document)) << "no row changed, so nothing is written";
    EXPECT_EQ(logChanges, 0);
    EXPECT_FALSE(state.predictionLog()[0].leadWon.has_value());
    EXPECT_TRUE(w.posted.empty());
}

TEST(Grading, NothingToAskAndAFailedLookupChangeNothing) {
    {
        StateWorld w;
        AppState& state = w.make();
        // The only row has an empty key, so there is nothing to ask and no request may go out.
        state.setPredictionLog({pending("")});
        state.flushSaves();
        std::filesystem::remove(w.data / "prediction-log.json");
        QCoro::waitFor(state.resolvePending());
        state.flushSaves();
        EXPECT_EQ(w.world.polymarket().server().requestCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(w.data / "prediction-log.json"));
    }
    {
        StateWorld w;
        w.world.polymarket().server().setReply("/markets", testing::FakeReply::text("down", 503));
        AppState& state = w.make();
        state.setPredictionLog({pending("t1")});
        state.flushSaves();
        std::filesystem::remove(w.data / "prediction-log.json");
        QCoro::waitFor(state.resolvePending());
        state.flushSaves();
        // Any count above zero will do, so the test does not depend on how often a failed request
        // is tried again.
        EXPECT_GT(w.world.polymarket().server().requestCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(w.data / "prediction-log.json"));
        // The flag must be cleared after a failure too, because a call made while it is set
        // returns at once and no later pass would run.
        EXPECT_FALSE(state.grading());
    }
}

// `count` graded markets on which the news step moved the price from 0.9 to `face(i)` on a market
// that resolved yes, the last of them still pending on token "last".
template <class Face>
std::vector<LoggedPrediction> newsRecord(int count, Face face, bool whales = false) {
    std::vector<LoggedPrediction> log;
    for (int i = 0; i < count; ++i) {
        // With a count of 50, rows 0 to 48 arrive graded and row 49 waits on "last", so the pass
        // itself supplies the fiftieth grade. With 49 it gets no further than 49.
        LoggedPrediction row = pending(i + 1 == count ? "last" : "graded-" + std::to_string(i), i);
        if (i + 1 < count) {
            row.leadWon = true;
            row.resolvedCheckedAt = row.createdAt;
        }
        row.newsFace = face(i);
        row.newsFrom = 0.9;
        // The whale fields get the same numbers as the news fields, so both signals earn the same
        // grade.
        if (whales) {
            row.whaleFace = face(i);
            row.whaleFrom = 0.9;
        }
        log.push_back(row);
    }
    return log;
}

// (1 - 0.9)^2 - (1 - face)^2 = 0.001: every market beats the price by 0.001 Brier.
double gainingFace(int) { return 1 - std::sqrt(0.009); }
// Better and worse by turns, a little worse on average: a lower bound below 0.
double evenFace(int i) { return i % 2 == 0 ? 0.905 : 0.895; }

TEST(Grading, ASignalIsSwitchedOnFromItsFiftiethGradedMarketWithAPositiveLowerBound) {
    struct Case {
        const char* name;
        int markets;
        double (*face)(int);
        bool promoted;
    };
    // With gainingFace all gains are equal, so there is no spread and the lower bound is the gain
    // itself, 0.001. With evenFace the even rows gain 0.01 - 0.009025 = 0.000975 and the odd rows
    // lose 0.011025 - 0.01 = 0.001025; 25 of each average -0.000025, so fifty markets alone are
    // not enough.
    const Case cases[] = {
        {"49 graded with a positive lower bound", 49, gainingFace, false},
        {"50 graded with a lower bound not above 0", 50, evenFace, false},
        {"50 graded with a lower bound of 0.001", 50, gainingFace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateWorld w;
        w.world.polymarket().setMarkets({settled("last", true)});
        AppState& state = w.make();
        state.setPredictionLog(newsRecord(c.markets, c.face));
        // A copy taken before the pass, against which the unpromoted cases compare every
        // parameter.
        const EngineParams before = state.engineParams();

        QCoro::waitFor(state.resolvePending());

        // Without this check the two cases that expect no promotion would also pass if the lookup
        // had graded nothing.
        ASSERT_EQ(state.predictionLog().back().leadWon, true) << "the pass graded the last market";
        EXPECT_EQ(state.engineParams().aiLean.validated, c.promoted);
        // These rows carry no whale fields, so the other signal must stay as it was.
        EXPECT_EQ(state.engineParams().whaleFlow, before.whaleFlow);
        if (c.promoted) {
            EXPECT_EQ(state.engineParams().aiLean.note,
                      "Proven on 50 resolved analyses on this computer (beat the market price by 0.0010 Brier).");
            const std::vector<StateWorld::Posted> expected = {
                {"The news signal has proven itself",
                 "It beat the market on 50 resolved markets, so it now moves Ondrika's prices and can produce picks."}};
            EXPECT_EQ(w.posted, expected);

            // The same grade on the next pass (one more pending row to ask about): nothing changes
            // and nothing is posted again.
            const EngineParams promoted = state.engineParams();
            std::vector<LoggedPrediction> log = state.predictionLog();
            // The server lists no market for "later", so the row causes a lookup but brings no new
            // grade, and the record stays at 50 graded markets.
            log.push_back(pending("later", 99));
            state.setPredictionLog(log);
            QCoro::waitFor(state.resolvePending());
            EXPECT_EQ(state.engineParams(), promoted);
            EXPECT_EQ(w.posted.size(), 1u);
        } else {
            EXPECT_EQ(state.engineParams(), before);
            EXPECT_TRUE(w.posted.empty());
        }
    }
}

TEST(Grading, BothSignalsPromotedInOnePassNotifyNewsFirst) {
    StateWorld w;
    w.world.polymarket().setMarkets({settled("last", true)});
    AppState& state = w.make();
    // The last argument fills the whale fields as well, so both signals reach their fiftieth grade
    // on the same row and only the order of posting is left to check.
    state.setPredictionLog(newsRecord(50, gainingFace, true));

    QCoro::waitFor(state.resolvePending());

    EXPECT_TRUE(state.engineParams().aiLean.validated);
    EXPECT_TRUE(state.engineParams().whaleFlow.validated);
    ASSERT_EQ(w.posted.size(), 2u);
    EXPECT_EQ(w.posted[0].title, "The news signal has proven itself");
    EXPECT_EQ(w.posted[1].title, "The big-money signal has proven itself");
}

TEST(Grading, SettledPositionsGiveOneNotificationHoweverManySettle) {
    using Status = PaperPosition::Status;
    struct Case {
        const char* name;
        std::vector<PaperPosition> held;
        std::vector<Status> after;
        const char* body;
    };
    // In the first case a and c win and b loses, and the count of 3 includes the loss. Token d is
    // asked about but still open, and p5 has no token, so neither is counted.
    const Case cases[] = {
        {"three settled",
         {heldPosition("p1", "a"), heldPosition("p2", "b"), heldPosition("p3", "c"), heldPosition("p4", "d"),
          heldPosition("p5", std::nullopt)},
         {Status::won, Status::lost, Status::won, Status::open, Status::open},
         "3 positions resolved. See Paper Trading."},
        {"one settled", {heldPosition("p4", "d"), heldPosition("p2", "b")}, {Status::open, Status::lost},
         "1 position resolved. See Paper Trading."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateWorld w;
        w.world.polymarket().setMarkets({settled("a", true), settled("b", false), settled("c", true), open("d")});
        AppState& state = w.make();
        // Only the ledger is filled, so every key comes from a position and no signal notification
        // mixes with the settlement one.
        state.setLedger(ledgerWith(c.held));

        QCoro::waitFor(state.resolvePending());

        std::vector<Status> after;
        // The statuses are compared by place, so settling must also keep the order of the
        // positions.
        for (const auto& position : state.ledger().positions) after.push_back(position.status);
        EXPECT_EQ(after, c.after);
        const std::vector<StateWorld::Posted> expected = {{"Paper bets settled", c.body}};
        EXPECT_EQ(w.posted, expected);
    }
}

TEST(Grading, WhatTheUserDoesDuringTheLookupStaysAndASecondPassReturnsAtOnce) {
    StateWorld w;
    w.world.polymarket().setMarkets({settled("t1", true), settled("t2", false)});
    const auto lookup = w.holdPolymarket("/markets");
    AppState& state = w.make();
    state.setPredictionLog({pending("t1")});
    state.setLedger(ledgerWith({heldPosition("p1", "t1"), heldPosition("p2", "t2")}));
    std::vector<bool> gradingSeen;
    QObject::connect(&state, &AppState::gradingChanged, [&] { gradingSeen.push_back(state.grading()); });

    // The task is kept in a variable so that the pass can stand at its held request while the test
    // goes on; it is awaited after the release.
    QCoro::Task<> pass = state.resolvePending();
    // Once a request is held, the pass has already gathered its keys, so the edits below really
    // fall between the question and the answer.
    ASSERT_TRUE(lookup->waitForKept(1));
    EXPECT_TRUE(state.grading());
    QCoro::waitFor(state.resolvePending());  // a second pass while the first waits
    EXPECT_EQ(lookup->kept(), 1u) << "the second call sent nothing";
    EXPECT_TRUE(state.grading());

    // Meanwhile a new analysis is logged and the user closes a practice position.
    std::vector<LoggedPrediction> log = state.predictionLog();
    log.push_back(pending("t9", 5));
    state.setPredictionLog(log);
    PaperLedger ledger = state.ledger();
    // Token t2 resolves as lost, so the answer on its way would settle p2. The pass must apply it
    // to the ledger as it is now: working on a copy from before the lookup would undo this close
    // and drop the new row from the log.
    ledger.close("p2", 0.3, w.clock.now());
    state.setLedger(ledger);

    lookup->release();
    QCoro::waitFor(pass);

    ASSERT_EQ(state.predictionLog().size(), 2u);
    EXPECT_EQ(state.predictionLog()[0].leadWon, true);
    EXPECT_EQ(state.predictionLog()[1].leadTokenID, "t9");
    EXPECT_FALSE(state.predictionLog()[1].leadWon.has_value());
    EXPECT_EQ(state.ledger().positions[0].status, PaperPosition::Status::won);
    EXPECT_EQ(state.ledger().positions[1].status, PaperPosition::Status::closed) << "closed, not settled as lost";
    EXPECT_EQ(state.ledger().positions[1].exitPrice, 0.3);
    EXPECT_FALSE(state.grading());
    // One rise and one fall: the second call must not signal a change of its own.
    EXPECT_EQ(gradingSeen, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ondrika
