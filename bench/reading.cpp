// The AI reading step's own CPU work for one analysis, with the model's time left out: the prompt
// built for 14 full-length sources, then a 20-claim answer parsed, checked quote by quote and run
// through the evidence filter. The goal is under 5 ms on one core (the whole analysis has 50 ms of
// its own CPU work). The baseline is the plain core of the check: every cited source normalised
// afresh for each claim and searched for its quote.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/ai/analyst_prompt.h"
#include "core/ai/claim_verifier.h"
#include "core/util/dates.h"
#include "median_time.h"

namespace {

using namespace ondrika;
using bench::medianMilliseconds;

// Builds one fixed market, its 14 sources and a made-up model answer, then times the steps that
// turn them into a checked judgement. main makes these inputs once, outside the timed code, and
// the timed lambdas only read them and add to the sink. The chain is timed whole, then step by
// step: the prompt does not feed the parser, since the answer is ready-made, while the parsed
// judgement does feed the verifier. The quotes are cut from the generated source texts, so the
// sources' layout and the answer must change together.
constexpr double kGoalMilliseconds = 5;

// News-like prose: names, dollar levels, percentages and dates, in sentences of varied length.
std::string prose(int seed, std::size_t characters) {
    static const char* const subjects[] = {"Spot bitcoin funds", "The Federal Reserve", "Analysts at Harbor Capital",
                                           "Traders in Singapore", "The exchange", "Miners", "Regulators in Brussels",
                                           "Long-term holders"};
    static const char* const verbs[] = {"reported", "recorded", "warned of", "pointed to", "saw", "expected",
                                        "flagged", "described"};
    static const char* const objects[] = {"outflows of $420 million on Friday", "a 4.1% fall over the day",
                                          "support near $61,500 into the weekend", "a slower pace of rate cuts",
                                          "record volumes on March 12", "weaker demand from retail buyers",
                                          "a 12 percent rise in hash rate", "bettors giving a rally a 40% chance"};
    std::string text;
    // The length is tested before a sentence is added, so the text ends on a whole sentence and is
    // at least as long as asked.
    for (int i = 0; text.size() < characters; ++i) {
        // Seed 2 starts at k = 14: subject 6, verb 1, object 42 % 8 = 2, week 15. The next seed
        // starts seven sentences further on, so neighbouring sources share sentences, as separate
        // outlets on one story do.
        const int k = seed * 7 + i;
        text += fmt::format("{} {} {}, according to people familiar with the matter in week {}. ", subjects[k % 8],
                            verbs[(k / 8) % 8], objects[(k * 3) % 8], 1 + k % 52);
    }
    return text;
}

AnalysisContext sampleContext() {
    AnalysisContext ctx;
    ctx.market.venue = Venue::polymarket;
    ctx.market.question = "Will Bitcoin be above $70,000 on March 31?";
    ctx.market.outcomes = {{"Yes", 0.31, std::nullopt}, {"No", 0.69, std::nullopt}};
    ctx.market.endDate = *DateParsing::parse("2026-03-31T16:00:00Z");
    // A fixed moment rather than the system clock keeps the input the same on each run; the market
    // ends 30 days and 4 hours later.
    ctx.now = *DateParsing::parse("2026-03-01T12:00:00Z");
    ctx.signals.momentum = -0.04;
    MarketFacts facts;
    facts.move24h = -0.045;
    facts.move7d = 0.061;
    facts.high24h = 0.37;
    facts.low24h = 0.29;
    SpotPrice spot;
    spot.name = "Bitcoin";
    spot.price = 63850;
    spot.source = "Coinbase";
    spot.at = ctx.now;
    spot.strike = 70000;
    facts.spot = spot;
    ctx.facts = facts;
    // Rules of 4,000 characters and 13 headlines with 2,000-character excerpts: every text longer
    // than the prompt shows.
    ctx.sources.push_back({1, Source::Kind::rules, "Resolution rules", prose(0, 4000), std::nullopt, std::nullopt});
    // Ids run on from the rules' 1, so a source's id is its index plus one; sampleAnswer relies on
    // the rules being at index 0 and the headlines at 1 to 13.
    for (int id = 2; id <= 14; ++id) {
        ctx.sources.push_back({id, Source::Kind::headline, fmt::format("Outlet {}", id),
                               fmt::format("Bitcoin headline number {} - Outlet {}\n", id, id) + prose(id, 2000),
                               fmt::format("https://news.example/{}", id), ctx.now - std::chrono::hours(id)});
    }
    return ctx;
}

// Twenty claims quoting their sources (five of them about odds or far price levels), three rules
// notes and a summary with figures and citations, as a model writes them.
std::string sampleAnswer(const AnalysisContext& ctx) {
    Json claims = Json::array();
    for (int i = 0; i < 20; ++i) {
        // Indexes 1 to 13 skip the rules; claims 13 to 19 come round to the first seven headlines
        // again.
        const Source& source = ctx.sources[1 + i % 13];
        const std::string& text = source.text;
        // The newline ends the headline, so quotes come from the prose below it. The offset grows
        // by 37 a claim, up to 703 for the last, which leaves room for 90 characters in a text of
        // at least 2,000.
        const std::size_t start = text.find('\n') + 1 + static_cast<std::size_t>(i * 37) % 900;
        const std::size_t wordStart = text.find(' ', start) + 1;
        std::string quote = text.substr(wordStart, 90);
        // The start was moved to just after a space; cutting at the last space makes the end fall
        // between words too, so the quote stays a word-for-word piece of the source.
        quote = quote.substr(0, quote.rfind(' '));
        // Hits claims 3, 7, 11, 15 and 19. The prose has a similar phrase about bettors and a 40%
        // chance, but not this wording.
        if (i % 4 == 3) quote = "bettors now price a 40% chance and the odds keep moving";  // not found: dropped
        claims.push_back({{"text", fmt::format("Claim {} says Outlet {} saw outflows", i, source.id)},
                          {"stance", i % 3 == 0 ? "opposes" : "supports"},
                          {"sourceID", source.id},
                          {"quote", quote}});
    }
    Json notes = Json::array();
    for (int i = 0; i < 3; ++i) {
        // Each note quotes the start of the rules, cut at the last space at or before position 60,
        // 70 or 80.
        notes.push_back({{"text", "A rule"}, {"stance", "neutral"}, {"sourceID", 1},
                         {"quote", ctx.sources[0].text.substr(0, ctx.sources[0].text.rfind(' ', 60 + i * 10))}});
    }
    // The summary mixes citation styles, [2], [3, 4] and (source 5), with a bracketed year that is
    // not a source id.
    const Json answer = {
        {"summary", "Spot bitcoin funds recorded outflows of $420 million on Friday [2]. The market prices Yes at "
                    "31%, down from 40% [3, 4]. Miners saw record volumes (source 5). Regulators flagged new rules "
                    "(2026)."},
        {"leanOutcome", 2},
        {"leanStrength", "moderate"},
        {"newsMaterial", true},
        {"claims", claims},
        {"rulesRisk", "medium"},
        {"rulesNotes", notes},
        {"evidenceQuality", "medium"},
    };
    // The JSON sits in a code fence after a line of talk, so the parser has to cope with text
    // around it.
    return "Here is my reading.\n```json\n" + answer.dump(2) + "\n```";
}

// Volatile, so the compiler must carry out each write and cannot discard the results the timed
// code computes.
volatile std::size_t sink = 0;

}  // namespace

int main() {
    const AnalysisContext ctx = sampleContext();
    const std::string answer = sampleAnswer(ctx);
    // Copied into the optional once here, so that the copy stays out of the timings.
    const std::optional<Market> market = ctx.market;

    const auto read = [&] {
        const std::string prompt = AnalystPrompt::build(ctx, false);
        const AIJudgement parsed = AnalystPrompt::parse(answer, ctx.market.outcomes.size());
        const AIJudgement verified = ClaimVerifier::verify(parsed, ctx.sources, market, ctx.facts);
        sink = sink + prompt.size() + verified.claims.size() + verified.summary.size();
    };
    const double whole = medianMilliseconds(read);
    const double prompt = medianMilliseconds([&] { sink = sink + AnalystPrompt::build(ctx, false).size(); });
    const double parse = medianMilliseconds([&] { sink = sink + AnalystPrompt::parse(answer, 2).claims.size(); });
    // Parsed once outside the lambda, so the verify figure holds no parsing time.
    const AIJudgement parsed = AnalystPrompt::parse(answer, 2);
    const double verify =
        medianMilliseconds([&] { sink = sink + ClaimVerifier::verify(parsed, ctx.sources, market, ctx.facts).claims.size(); });

    const double plain = medianMilliseconds([&] {
        for (const auto& claim : parsed.claims) {
            for (const Source& source : ctx.sources) {
                if (source.id != claim.sourceID) continue;
                // A quote that is not found yields npos, which merely wraps the unsigned sum; the
                // value of the sink is never read as a result.
                sink = sink + ClaimVerifier::normalize(source.text).find(ClaimVerifier::normalize(claim.quote));
                break;
            }
        }
    });

    // The timed runs kept only sizes in the sink, so one more run supplies the counts to print.
    const AIJudgement verified = ClaimVerifier::verify(parsed, ctx.sources, market, ctx.facts);
    std::printf("reading: prompt %.3f ms, parse %.3f ms, verify and filter %.3f ms (%zu of 20 claims kept, %lld "
                "dropped, %lld as context)\n",
                prompt, parse, verify, verified.claims.size(), static_cast<long long>(verified.droppedClaims),
                static_cast<long long>(verified.contextOnly.value_or(0)));
    std::printf("reading: one analysis's reading step %.3f ms (median; goal under %.0f ms on one core) %s\n", whole,
                kGoalMilliseconds, whole < kGoalMilliseconds ? "ok" : "MISSED");
    std::printf("reading: baseline, each quote searched plainly in its source normalised afresh: %.3f ms; verify "
                "and filter take %.2fx it\n",
                plain, verify / plain);
    // A missed goal shows only in the printed text; the exit code stays 0.
    return 0;
}
