/*
 * Runs three decision back-ends against a fake HTTP server and checks what they send and how they
 * read the replies. The local one asks each question twice, with its options in given and in
 * reversed order, and averages the two results; the built-in one does so on the server its runtime
 * provides; the cloud one sends all questions in one request with a key. Each returns a map from
 * question id to chances in option order. Request counts are part of what is tested, so records
 * are reset wherever a count has to start again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/ai/built_in_decision_maker.h"
#include "core/ai/doz_decision_maker.h"
#include "core/ai/local_decision_maker.h"
#include "core/evidence/ai_error.h"
#include "runtime_stub.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"
#include "support/request_hold.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::fixtureText;
using testing::RecordedRequest;
using namespace std::chrono_literals;

const char* const context = "Today: 2026-03-01\nQuestion: Will Bitcoin be above $70,000 on March 31?";

// The two prices add up to 1. The token ids stay empty, as the tests use this market just to build
// questions.
Market yesAt(double price) {
    Market market;
    market.outcomes = {{"Yes", price, std::nullopt}, {"No", 1 - price, std::nullopt}};
    return market;
}

// A reply naming one letter with certainty, as a model sure of "A" whatever the order gives.
std::string certain(const char* letter) {
    // A logprob of 0 is a probability of e^0 = 1, so this letter takes all the weight. The written
    // content names the same letter, so both parts of the reply agree.
    return std::string(R"({"choices": [{"message": {"content": ")") + letter +
           R"("}, "logprobs": {"content": [{"token": ")" + letter + R"(", "logprob": 0, "top_logprobs": [{"token": ")" +
           letter + R"(", "logprob": 0}]}]}}]})";
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    // A fatal check, because the loop indexes both lists by the size of the first. It leaves this
    // helper only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "at " << i;
}

TEST(LocalDecisionMaker, TheRequestLettersTheOptionsInEitherOrder) {
    // Index 1 is the question about the resolution rules. Its three options get their letters by
    // position in the request, so a reply to the reversed form has to be turned back before use.
    const DecisionQuestion rules = MarketQuestions::all(yesAt(0.4))[1];
    const Json given = LocalDecisionMaker::body(context, rules, false);
    EXPECT_EQ(given["messages"][0],
              Json({{"role", "system"},
                    {"content", "You answer multiple-choice questions about a prediction market using only the market "
                                "facts and sources given. Reply with one letter."}}));
    EXPECT_EQ(given["messages"][1]["role"], "user");
    EXPECT_EQ(given["messages"][1]["content"],
              std::string(context) + "\n\nQUESTION: " + rules.instructions +
                  "\nA) Unlikely: the rules name one clear source, time and threshold"
                  "\nB) Possible: some wording could be read two ways"
                  "\nC) Likely: the rules allow discretion, have conflicting deadlines or an unclear source");
    // One token is enough for a single letter. The chances come from the alternatives listed for
    // that token, which is why logprobs must be switched on below.
    EXPECT_EQ(given["max_tokens"], 1);
    EXPECT_EQ(given["temperature"], 0);
    // The comparison with 0 would also accept 0.0, so the type is checked separately.
    EXPECT_TRUE(given["temperature"].is_number_integer());
    EXPECT_EQ(given["logprobs"], true);
    EXPECT_EQ(given["top_logprobs"], 20);
    // The grammar lists just the letters in use, so three options allow A, B and C and nothing
    // else.
    EXPECT_EQ(given["grammar"], R"(root ::= "A" | "B" | "C")");
    EXPECT_EQ(given["chat_template_kwargs"], Json({{"enable_thinking", false}}));
    EXPECT_FALSE(given.contains("model"));

    // Only the options are turned round. The letters still start at A, which now stands for the
    // last option, while C stands for the first.
    const std::string reversed = LocalDecisionMaker::body(context, rules, true)["messages"][1]["content"];
    EXPECT_NE(reversed.find("\nA) Likely: the rules allow discretion"), std::string::npos);
    EXPECT_NE(reversed.find("\nC) Unlikely: the rules name one clear source"), std::string::npos);

    // A question with no options and one with nine are both refused while the body is built, so
    // neither gets as far as a request.
    DecisionQuestion wide{"wide", "Pick one", {}};
    EXPECT_THROW(LocalDecisionMaker::body(context, wide, false), std::invalid_argument);
    for (int i = 0; i < 9; ++i) wide.options.push_back({"o" + std::to_string(i), "Option"});
    EXPECT_THROW(LocalDecisionMaker::body(context, wide, false), std::invalid_argument);
}

TEST(LocalDecisionMaker, ProbabilitiesComeFromTheLettersTopTokens) {
    // A token's weight is e to the power of its logprob, and tokens that name the same letter are
    // added up. A gets e^-0.1 + e^-2.0 = 1.040 and B gets e^-1.0 = 0.368. Divided by their sum of
    // 1.408 that is about 0.739 and 0.261, and C, which has no token, gets 0.
    const double a = std::exp(-0.1) + std::exp(-2.0), b = std::exp(-1.0);
    expectNear(LocalDecisionMaker::probabilities(fixtureText("ai/decision_logprobs.json"), 3),
               {a / (a + b), b / (a + b), 0});
    // With two options in place of three the shares stay the same and the list is one shorter.
    expectNear(LocalDecisionMaker::probabilities(fixtureText("ai/decision_logprobs.json"), 2),
               {a / (a + b), b / (a + b)});

    struct Case {
        const char* name;
        const char* reply;
        std::vector<double> p;
    };
    // Without a usable letter among the top tokens the written answer decides: of three options
    // the named one gets 0.6 and the others 0.2 each. Space around the letter and its case do not
    // matter, as " b" and "\tc " show. A malformed token is passed over and does not fail the
    // reply.
    const Case fallbacks[] = {
        {"no logprobs: the answer text", R"({"choices": [{"message": {"content": " b"}}]})", {0.2, 0.6, 0.2}},
        {"top tokens that name no option",
         R"({"choices": [{"message": {"content": "C"}, "logprobs": {"content": [{"top_logprobs": [{"token": "Z", "logprob": -0.1}]}]}}]})",
         {0.2, 0.2, 0.6}},
        {"malformed top tokens are skipped",
         R"({"choices": [{"message": {"content": "A"}, "logprobs": {"content": [{"top_logprobs": [{"token": 1, "logprob": -0.1}, {"token": "B", "logprob": "x"}]}]}}]})",
         {0.6, 0.2, 0.2}},
        {"an empty content list", R"({"choices": [{"message": {"content": "\tc "}, "logprobs": {"content": []}}]})",
         {0.2, 0.2, 0.6}},
    };
    for (const auto& c : fallbacks) {
        SCOPED_TRACE(c.name);
        expectNear(LocalDecisionMaker::probabilities(c.reply, 3), c.p);
    }

    struct Bad {
        const char* reply;
        std::string detail;
    };
    // If there is a message, the detail is its text in upper case, or empty for null; if no
    // message can be reached, the detail is the whole reply. D fails because three options end at
    // C.
    const Bad bad[] = {
        {R"({"choices": [{"message": {"content": "x"}}]})", "X"},
        {R"({"choices": [{"message": {"content": null}}]})", ""},
        {R"({"choices": [{"message": {"content": "D"}}]})", "D"},
        {R"({"choices": []})", R"({"choices": []})"},
        {R"({"choices": ["A"]})", R"({"choices": ["A"]})"},
        {R"({"error": "busy"})", R"({"error": "busy"})"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.reply);
        try {
            LocalDecisionMaker::probabilities(c.reply, 3);
            ADD_FAILURE() << "no error";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
            EXPECT_EQ(error.detail(), c.detail);
        }
    }
    // Text that is not JSON raises the decoding error, not the badResponse used for JSON of the
    // wrong shape.
    EXPECT_THROW(LocalDecisionMaker::probabilities("<html>", 3), DecodeError);
}

// Gives each test a fake server of its own and makers that talk to it. GoogleTest creates a new
// fixture object for every test, so replies and records do not carry over from one to the next.
class LocalDecisionMakerTest : public ::testing::Test {
protected:
    // Replies come at once, so a roomy idle limit never fires on a loaded machine; the stall
    // cases pass a short one.
    LocalDecisionMaker maker(Seconds idle = 10s) const {
        return LocalDecisionMaker(server.baseURL(), "Local model", AITier::standard, HTTPClient(), idle);
    }
    FakeHTTPServer server;
};

TEST_F(LocalDecisionMakerTest, AsksEachQuestionTwiceInTurnAndAveragesTheAlignedAnswers) {
    // Stands for a model that likes a position, not a meaning. A reads as {1, 0, 0} in the given
    // order and, turned back, as {0, 0, 1} in the reversed one, so the average of {0.5, 0, 0.5}
    // favours neither end.
    server.setReply("/v1/chat/completions", FakeReply::json(certain("A")));
    const auto questions = MarketQuestions::all(yesAt(0.42));
    const DecisionAnswers answers = maker().decide(context, questions);

    ASSERT_EQ(answers.size(), 3u);
    for (const auto& question : questions) {
        SCOPED_TRACE(question.id);
        // "A" in the given order is the first option, in the reversed order the last.
        expectNear(answers.at(question.id), {0.5, 0, 0.5});
    }
    const auto seen = server.requests("/v1/chat/completions");
    ASSERT_EQ(seen.size(), 6u);
    // A peak of 1 shows that no two requests overlapped. The loop below relies on this, since it
    // tells the questions apart by the order of arrival.
    EXPECT_EQ(server.peakConcurrency(), 1);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].method, "POST");
        EXPECT_EQ(seen[i].headers.at("content-type"), "application/json");
        const Json body = json::parse(seen[i].body).root().toJson();
        // Requests come in pairs, the given order first. Request 3, for example, belongs to
        // question 3 / 2 = 1 and is odd, so its options are reversed.
        const DecisionQuestion& question = questions[i / 2];
        const bool reversed = i % 2 == 1;
        const std::string user = body["messages"][1]["content"];
        EXPECT_NE(user.find("QUESTION: " + question.instructions), std::string::npos);
        const auto& first = reversed ? question.options.back() : question.options.front();
        EXPECT_NE(user.find("\nA) " + first.description), std::string::npos);
        EXPECT_EQ(body["max_tokens"], 1);
        EXPECT_EQ(body["top_logprobs"], 20);
    }
}

TEST_F(LocalDecisionMakerTest, AModelThatFollowsTheMeaningAnswersTheSameInBothOrders) {
    // Picks "Unlikely" wherever it stands: its letter differs between the two orders.
    server.setHandler("/v1/chat/completions", [](const RecordedRequest& request) {
        const std::string user = json::parse(request.body).root().toJson()["messages"][1]["content"];
        return FakeReply::json(certain(user.find("A) Unlikely") != std::string::npos ? "A" : "C"));
    });
    // In the given order the reply is A, or {1, 0, 0}. In the reversed order it is C, which turns
    // back into {1, 0, 0} as well, so averaging leaves a consistent answer at full strength.
    const DecisionAnswers answers = maker().decide(context, {MarketQuestions::all(yesAt(0.5))[1]});
    expectNear(answers.at("rules"), {1, 0, 0});
}

TEST_F(LocalDecisionMakerTest, FailuresEndTheWholeRun) {
    const auto questions = MarketQuestions::all(yesAt(0.42));
    // Longer than the 300 characters that the error keeps, so the check below proves the cut.
    const std::string long500(1000, 'e');
    // The first request succeeds and the second fails, so the error strikes halfway through the
    // first question's pair.
    server.enqueue("/v1/chat/completions", FakeReply::json(certain("B")));
    server.enqueue("/v1/chat/completions", FakeReply::text(long500, 500));
    try {
        maker().decide(context, questions);
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(error.kind(), AIError::Kind::unavailable);
        EXPECT_EQ(error.detail(), std::string(300, 'e'));
    }
    // Two requests out of a possible six: the failed one is not repeated, the other questions are
    // not asked, and the good first answer is not returned on its own.
    EXPECT_EQ(server.requestCount(), 2u);

    // Starts the count again, so the stalled run is judged by its own requests.
    server.resetRecords();
    const auto stalled = server.hold("/v1/chat/completions");  // never answers
    // Long enough that the request surely goes out before the time-out, on a busy machine too.
    EXPECT_THROW(maker(2s).decide(context, questions), TransportError);
    // It left before the client gave up; a busy server may read it only after that.
    EXPECT_TRUE(stalled->waitForKept(1));
    EXPECT_EQ(server.requestCount(), 1u);
    stalled->release();

    server.resetRecords();
    // This reply arrives intact but names no option. It ends the run after one request, just as a
    // failed transfer does.
    server.setReply("/v1/chat/completions", FakeReply::json(R"({"choices": [{"message": {"content": "maybe"}}]})"));
    EXPECT_THROW(maker().decide(context, questions), AIError);
    EXPECT_EQ(server.requestCount(), 1u);
}

// Every answer a back-end gives must read as chances: finite, not negative, summing to 1 here.
void expectChances(const DecisionAnswers& answers) {
    for (const auto& [id, values] : answers) {
        SCOPED_TRACE(id);
        double sum = 0;
        for (const double value : values) {
            EXPECT_TRUE(std::isfinite(value) && value >= 0) << value;
            sum += value;
        }
        EXPECT_NEAR(sum, 1, 1e-9);
    }
}

TEST_F(LocalDecisionMakerTest, OutlandishLogProbabilitiesNeverBecomeAnswersThatAreNoChances) {
    // A top token's weight that overflows or vanishes leaves the answer to the letter it wrote.
    const auto reply = [](const char* candidates, const char* content) {
        // The candidates are inserted as raw JSON, so a case can list several tokens. The content
        // is the letter that counts when their weights cannot be used.
        return std::string(R"({"choices": [{"message": {"content": ")") + content +
               R"("}, "logprobs": {"content": [{"top_logprobs": [)" + candidates + "]}]}}]}";
    };
    struct Case {
        const char* name;
        std::string reply;
        std::vector<double> news;
    };
    // e^800 overflows, so the written B decides; it is the middle option in both orders and keeps
    // 0.6. e^-800 and e^-900 both become 0, so the written C decides: {0.2, 0.2, 0.6} and, turned
    // back, {0.6, 0.2, 0.2} average to {0.4, 0.2, 0.4}. e^709 is about 8.2e307 and twice that
    // still fits a double, so the weights count: {0.5, 0.5, 0} and {0, 0.5, 0.5} average to {0.25,
    // 0.5, 0.25}.
    const Case cases[] = {
        {"a weight past a double's range", reply(R"({"token": "A", "logprob": 800}, {"token": "B", "logprob": 0})", "B"),
         {0.2, 0.6, 0.2}},
        {"weights that vanish", reply(R"({"token": "A", "logprob": -800}, {"token": "C", "logprob": -900})", "C"),
         {0.4, 0.2, 0.4}},
        {"the largest weight a double holds", reply(R"({"token": "A", "logprob": 709}, {"token": "B", "logprob": 709})", "A"),
         {0.25, 0.5, 0.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/v1/chat/completions", FakeReply::json(c.reply));
        // The same reply serves all the questions in both orders, so every answer is checked as
        // chances and the news answer also by value.
        const DecisionAnswers answers = maker().decide(context, MarketQuestions::all(yesAt(0.3)));
        expectChances(answers);
        // Fatal, so that at() below is not called for a missing key.
        ASSERT_TRUE(answers.contains("news"));
        expectNear(answers.at("news"), c.news);
    }
}

TEST_F(LocalDecisionMakerTest, NoQuestionsSendNothingButABadAddressStillFails) {
    EXPECT_TRUE(maker().decide(context, {}).empty());
    EXPECT_EQ(server.requestCount(), 0u);
    try {
        // The address is checked even when there is nothing to ask, so the empty list does not
        // hide a wrong setting.
        LocalDecisionMaker("nowhere", "n", AITier::basic).decide(context, {});
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(std::string(error.what()), "AI unavailable: bad URL");
    }
}

TEST(BuiltInDecisionMaker, DecidesOnTheRuntimesServer) {
    FakeHTTPServer server;
    server.setReply("/v1/chat/completions", FakeReply::json(certain("A")));
    auto runtime = std::make_shared<testing::StubRuntime>();
    // The maker takes its address from the runtime, so this line sends its requests to the fake
    // server. It has to be set before decide is called.
    runtime->address = server.baseURL();
    const BuiltInDecisionMaker maker(runtime, testing::sampleModel());
    EXPECT_EQ(maker.name(), "Qwen 3.5 4B (built-in)");
    EXPECT_EQ(maker.tier(), AITier::basic);

    const DecisionAnswers answers = maker.decide(context, MarketQuestions::all(yesAt(0.3)));
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(server.requestCount(), 6u);
    // Three questions make six requests, yet the runtime is asked just once for the whole run.
    EXPECT_EQ(runtime->ensureCalls, 1);
    EXPECT_EQ(runtime->lastModel, "qwen3.5-4b");

    // The maker shares this runtime object, so the change takes effect at the next decide. The
    // error must come up before a request goes out.
    runtime->failure = "The model file is missing.";
    server.resetRecords();
    EXPECT_THROW(maker.decide(context, MarketQuestions::all(yesAt(0.3))), Error);
    EXPECT_EQ(server.requestCount(), 0u);
}

// A made-up key: the tests check that it never reaches an error text, and never print it.
const std::string deciderKey = "dz-test-4f9a1c7e2b";

// Aims the cloud back-end at a fake server through its endpoints, so the key in the header goes
// there. The helper failure() runs one decide and returns the error's sentence for comparison.
class DozDecisionMakerTest : public ::testing::Test {
protected:
    DozDecisionMaker maker(const std::string& key = deciderKey, Seconds idle = 10s) const {
        Endpoints endpoints;
        endpoints.dozAPI = server.baseURL();
        return DozDecisionMaker(key, "doz-1.14", HTTPClient(), endpoints, idle);
    }
    // The error's sentence, checked to be free of the key (and never printed with it).
    std::string failure(const std::vector<DecisionQuestion>& questions) const {
        try {
            // Only an AIError becomes a sentence. Another exception leaves the helper and fails
            // the test, and a run without an error reaches the failure at the end.
            maker().decide(context, questions);
        } catch (const AIError& error) {
            // Sentence and detail are joined so that the key is looked for in both.
            const std::string text = std::string(error.what()) + error.detail();
            EXPECT_TRUE(text.find(deciderKey) == std::string::npos) << "the key reached the error";
            std::string sentence = error.what();
            // The replacement does not contain the key, so each pass removes one occurrence and
            // the loop ends. A comparison that fails prints this copy and not the original
            // sentence.
            for (auto at = sentence.find(deciderKey); at != std::string::npos; at = sentence.find(deciderKey)) {
                sentence.replace(at, deciderKey.size(), "<the key>");
            }
            return sentence;
        }
        ADD_FAILURE() << "no error";
        return "";
    }
    FakeHTTPServer server;
};

TEST_F(DozDecisionMakerTest, SendsEveryQuestionInOneRequestWithTheKey) {
    server.setReply("/v1/systemone", FakeReply::json(fixtureText("ai/doz_answers.json")));
    const auto questions = MarketQuestions::all(yesAt(0.42));
    const DecisionAnswers answers = maker().decide(context, questions);
    // Values are taken as sent and put in the order of the question's options, for news more,
    // same, less. There is no second order to average with, as the reply names options and not
    // letters.
    EXPECT_EQ(answers, (DecisionAnswers{{"news", {0.2, 0.7, 0.1}},
                                        {"rules", {0.62, 0.31, 0.07}},
                                        {"relevance", {0.55, 0.4, 0.05}}}));

    const auto seen = server.requests("/v1/systemone");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, and with them the
    // key, if they differed.
    EXPECT_TRUE(seen[0].headers.at("authorization") == "Bearer " + deciderKey) << "the key was not sent as a Bearer token";
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
    const Json body = json::parse(seen[0].body).root().toJson();
    // The whole body is compared with the one the maker's own function builds. The checks after it
    // name single fields, which also catches a mistake that both sides of this comparison would
    // share.
    EXPECT_EQ(body, DozDecisionMaker::body(context, questions, "doz-1.14"));
    EXPECT_EQ(body["model"], "doz-1.14");
    EXPECT_EQ(body["state"], context);
    EXPECT_EQ(body["questions"]["rules"]["type"], "choice");
    EXPECT_EQ(body["questions"]["rules"]["instructions"], questions[1].instructions);
    EXPECT_EQ(body["questions"]["news"]["criteria"]["same"],
              "Nothing in the sources clearly changes the odds, or the price already reflects it");
    EXPECT_EQ(body["questions"].size(), 3u);

    EXPECT_EQ(maker().name(), "Doz by DeraVaze (your key, cloud)");
    EXPECT_EQ(maker().tier(), AITier::pro);
}

TEST_F(DozDecisionMakerTest, MissingAnswersAndOptionsAreNotErrors) {
    server.setReply("/v1/systemone", FakeReply::json(fixtureText("ai/doz_partial.json")));
    const DecisionAnswers answers = maker().decide(context, MarketQuestions::all(yesAt(0.42)));
    // The values are not scaled up to a sum of 1: 0.25 stays as it is, with zeros beside it.
    // Questions without an answer are absent from the map, so a caller has to look before reading.
    EXPECT_EQ(answers, (DecisionAnswers{{"news", {0.25, 0, 0}}}));  // "same" as text reads 0; "less" is missing

    server.setReply("/v1/systemone", FakeReply::json(R"({"answers": {}})"));
    // Unlike the local back-end, this one sends a request even without questions, and the field
    // must then be an empty object, not null.
    EXPECT_TRUE(maker().decide(context, {}).empty());
    EXPECT_EQ(json::parse(server.requests("/v1/systemone").back().body).root().toJson()["questions"], Json::object());
}

TEST_F(DozDecisionMakerTest, ValuesThatAreNoChancesLeaveTheirQuestionUnanswered) {
    struct Case {
        const char* name;
        const char* news;  // the "probabilities" of the news answer
        bool answered;
    };
    // In these cases an answer counts if no value is below zero and the sum is finite and above
    // zero. The sum alone would not do: 1000 - 999 + 0 is 1, and so is 0.7 - 0.2 + 0.5. 1e308
    // twice overflows to infinity. -0.0 is not less than zero and passes. Text reads as 0, so the
    // text-only case ends like the all-zero one.
    const Case cases[] = {
        {"a sane answer", R"({"more": 1, "same": 0, "less": 0})", true},
        {"a negative value", R"({"more": 1000, "same": -999, "less": 0})", false},
        {"a value a little below zero", R"({"more": 0.7, "same": -0.2, "less": 0.5})", false},
        {"a negative zero among chances", R"({"more": 0.5, "same": -0.0, "less": 0.5})", true},
        {"a sum past a double's range", R"({"more": 1e308, "same": 1e308, "less": 0})", false},
        {"all zero", R"({"more": 0, "same": 0, "less": 0})", false},
        {"no option given", R"({})", false},
        {"only text", R"({"more": "0.7", "same": "0.3"})", false},
    };
    const auto questions = MarketQuestions::all(yesAt(0.30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/v1/systemone",
                        FakeReply::json(std::string(R"({"answers": {"news": {"probabilities": )") + c.news +
                                        R"(}, "rules": {"probabilities": {"none": 0.6, "minor": 0.3, "serious": 0.1}}}})"));
        const DecisionAnswers answers = maker().decide(context, questions);
        EXPECT_EQ(answers.contains("news"), c.answered);
        // A rejected answer costs only its own question; the one beside it in the same reply is
        // kept.
        EXPECT_TRUE(answers.contains("rules"));
        // Folded into the record, an unanswered question leaves its triple absent: nothing moves
        // the market's fair value.
        const AIDecisions decisions = MarketQuestions::assemble(answers, maker().name(), maker().tier());
        EXPECT_EQ(decisions.news.has_value(), c.answered);
    }
}

TEST_F(DozDecisionMakerTest, FailuresNameTheStatusButNeverTheKey) {
    const auto questions = MarketQuestions::all(yesAt(0.42));
    // Status 401 has a sentence of its own, without the reply's body. The other failing statuses
    // below give the number and the body.
    server.setReply("/v1/systemone", FakeReply::json(fixtureText("ai/unauthorized.json"), 401));
    EXPECT_EQ(failure(questions), "AI unavailable: Doz rejected the API key.");

    server.setReply("/v1/systemone", FakeReply::text("slow down", 429));
    EXPECT_EQ(failure(questions), "AI unavailable: Doz returned HTTP 429: slow down");

    // A server that echoes the request's headers back.
    server.setHandler("/v1/systemone", [](const RecordedRequest& request) {
        // The header holds the key, so the reply now does too. The expected sentence has [key] in
        // its place, and the helper searches the detail as well.
        return FakeReply::text("bad gateway for " + request.headers.at("authorization"), 502);
    });
    EXPECT_EQ(failure(questions), "AI unavailable: Doz returned HTTP 502: bad gateway for Bearer [key]");
    server.setHandler("/v1/systemone", [](const RecordedRequest& request) {
        // substr(7) cuts off "Bearer " and leaves the bare key. No failing status is set here, so
        // this takes the path for unreadable answers, where the key has to be replaced too.
        return FakeReply::json(R"({"error": "unknown token )" + request.headers.at("authorization").substr(7) + "\"}");
    });
    EXPECT_EQ(failure(questions), R"(AI returned an unreadable answer: {"error": "unknown token [key]"})");

    // A list cannot be looked up by question id, so the whole reply counts as unreadable. An empty
    // object, by contrast, is a valid reply without answers.
    server.setReply("/v1/systemone", FakeReply::json(R"({"answers": [1, 2]})"));
    EXPECT_EQ(failure(questions), R"(AI returned an unreadable answer: {"answers": [1, 2]})");

    // An answer that never comes: however late the client looks, its time-out is all it can see.
    const auto stalled = server.hold("/v1/systemone");
    // The short limit keeps the wait brief. decide is called directly because the expected error
    // is a TransportError, which failure() is not written to report.
    EXPECT_THROW(maker(deciderKey, 0.2s).decide(context, questions), TransportError);
    stalled->release();

    // A good status does not make up for a body that is not JSON; it raises the decoding error, as
    // in the local back-end.
    server.setReply("/v1/systemone", FakeReply::text("<html>", 200));
    EXPECT_THROW(maker().decide(context, questions), DecodeError);
}

TEST_F(DozDecisionMakerTest, TheKeyComesFromTheKeychain) {
    testing::InMemoryKeychain keychain;
    // A keychain without a key gives an empty optional and no exception, so a caller can tell
    // beforehand that this back-end is not set up.
    EXPECT_FALSE(DozDecisionMaker::fromKeychain(keychain).has_value());
    keychain.set(KeychainAccount::dozAPIKey, deciderKey);
    Endpoints endpoints;
    endpoints.dozAPI = server.baseURL();
    // Model and client are spelled out only because the endpoints, needed to reach the fake
    // server, come after them.
    const auto maker = DozDecisionMaker::fromKeychain(keychain, DozDecisionMaker::defaultModel, HTTPClient(), endpoints);
    ASSERT_TRUE(maker.has_value());
    EXPECT_EQ(maker->model(), "doz-1.14");
    server.setReply("/v1/systemone", FakeReply::json(fixtureText("ai/doz_answers.json")));
    maker->decide(context, MarketQuestions::all(yesAt(0.42)));
    // Fatal, because front() below needs at least one recorded request.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(server.requests().front().headers.at("authorization") == "Bearer " + deciderKey);
}

}  // namespace
}  // namespace ondrika
