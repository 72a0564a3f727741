// What AI back-ends answer: the evidence answer (read, then its quotes checked against the
// sources), the follow-up answers, and the two decision back-ends' replies. What is read and kept
// is written and read back too.

#include <cmath>

#include "core/ai/analyst_prompt.h"
#include "core/ai/claim_verifier.h"
#include "core/ai/coach.h"
#include "core/ai/doz_decision_maker.h"
#include "core/ai/local_decision_maker.h"
#include "core/evidence/market_questions.h"
#include "core/util/text.h"
#include "fuzz_check.h"

using namespace ondrika;
using fuzz::check;
using fuzz::roundTrip;

namespace {

Market twoOutcomes() {
    Market market;
    market.venueID = "531202";
    market.question = "Will the Fed cut rates in March?";
    market.outcomes = {{"Yes", 0.42, "111"}, {"No", 0.58, "222"}};
    return market;
}

// The sources the answer cites: fixed ones, and the answer's own text as a page, so quotes that
// are found and quotes that are not both occur.
std::vector<Source> sources(std::string_view reply) {
    return {
        {1, Source::Kind::rules, "Resolution rules", "This market resolves Yes if the Fed cuts by 25 bps or more.", {}, {}},
        {2, Source::Kind::headline, "Reuters", "Fed signals a March cut as inflation cools to 2.4%", "https://example.org/a", {}},
        {3, Source::Kind::page, "Article", Text::validUTF8(std::string(reply)), {}, {}},
    };
}

void judgement(std::string_view reply) {
    const Market market = twoOutcomes();
    for (const std::size_t outcomes : {std::size_t(2), std::size_t(5)}) {
        const AIJudgement read = AnalystPrompt::parse(reply, outcomes);
        roundTrip(read, [](const AIJudgement& j) { return toJson(j); }, judgementFromJson);
        const auto cited = sources(reply);
        const AIJudgement checked = ClaimVerifier::verify(read, cited, market, std::nullopt);
        check(checked.claims.size() <= read.claims.size(), "the quote check added claims");
        roundTrip(checked, [](const AIJudgement& j) { return toJson(j); }, judgementFromJson);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply = fuzz::text(data, size);
    fuzz::tolerating([&] { judgement(reply); });
    fuzz::tolerating([&] {
        const CoachAnswer answer = Coach::parse(reply);
        roundTrip(answer, [](const CoachAnswer& a) { return toJson(a); }, coachAnswerFromJson);
    });
    fuzz::tolerating([&] {
        const auto questions = MarketQuestions::all(twoOutcomes());
        for (const auto& [id, shares] : DozDecisionMaker::parse(reply, questions)) {
            for (const double share : shares) check(std::isfinite(share), "a decision share is not finite");
        }
    });
    fuzz::tolerating([&] {
        const std::vector<double> shares = LocalDecisionMaker::probabilities(reply, 3);
        check(shares.size() == 3, "a decision gives another number of options");
        double sum = 0;
        for (const double share : shares) {
            check(std::isfinite(share) && share >= 0, "a decision share is not a probability");
            sum += share;
        }
        check(std::abs(sum - 1) < 1e-9, "the decision shares do not sum to 1");
    });
    const std::string text = Text::validUTF8(std::string(reply));
    ClaimVerifier::normalize(text);
    ClaimVerifier::percentages(text);
    ClaimVerifier::citations(text, {1, 3});
    ClaimVerifier::checkedSummary(text, twoOutcomes(), sources(reply), {1, 2});
    return 0;
}
