// The helpers the verdict, the bet call and the limit idea share: costs, number and date texts,
// news claims and their direction, thin news, sharp moves and the fair verdict's reason.
#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "core/analysis/analysis_report.h"
#include "core/analysis/verdict.h"
#include "core/analysis/verdict_support.h"
#include "core/engine/edge_engine.h"
#include "core/util/date_text.h"
#include "core/util/tolerance.h"

namespace ondrika {
namespace {

using VerdictSupport::firstName;
using VerdictSupport::firstPrice;

std::size_t countHeadlines(const AnalysisReport& report) {
    return static_cast<std::size_t>(std::count_if(report.sources.begin(), report.sources.end(),
                                                  [](const Source& s) { return s.kind == Source::Kind::headline; }));
}

std::string timeAndDay(TimePoint time) { return DateText::shortTime(time) + " on " + Verdict::day(time); }

}  // namespace

double Verdict::cost(const Market& market, std::int64_t side) {
    const auto& outcomes = market.outcomes;
    double base = side >= 0 && static_cast<std::uint64_t>(side) < outcomes.size()
                      ? outcomes[static_cast<std::size_t>(side)].price
                      : 0;
    if (side == 0) {
        if (market.bestAsk && base < *market.bestAsk) base = *market.bestAsk;
    } else if (side == 1 && outcomes.size() == 2) {
        if (market.bestBid && base < 1 - *market.bestBid) base = 1 - *market.bestBid;
    }
    const double rate = market.takerFeeRate.value_or(0);
    const double fee = market.venue == Venue::kalshi ? EdgeEngine::kalshiTakerFee(base, rate) : base * rate * (1 - base);
    return std::min(base + fee, 0.999);
}

std::string Verdict::cents(double price) {
    const double c = price * 100;
    // Exact comparison on purpose: 0.07 x 100 is 7.000000000000001 and reads "7.0¢".
    return c == std::round(c) || c >= 10 ? fmt::sprintf("%.0f¢", c) : fmt::sprintf("%.1f¢", c);
}

std::string Verdict::pct(double probability) { return fmt::sprintf("%.0f%%", probability * 100); }

std::string Verdict::plural(std::int64_t count, std::string_view one, std::string_view many) {
    if (count == 1) return "1 " + std::string(one);
    return std::to_string(count) + " " + std::string(many);
}

std::string Verdict::day(TimePoint date) { return DateText::monthDay(date); }

std::vector<AIJudgement::Claim> Verdict::newsClaims(const AnalysisReport& report) {
    std::vector<AIJudgement::Claim> claims;
    if (!report.judgement) return claims;
    for (const auto& claim : report.judgement->claims) {
        const auto source = std::find_if(report.sources.begin(), report.sources.end(),
                                         [&](const Source& s) { return s.id == claim.sourceID; });
        if (source != report.sources.end() && source->kind == Source::Kind::rules) continue;
        claims.push_back(claim);
    }
    return claims;
}

Verdict::Directions Verdict::claimDirections(const AnalysisReport& report) {
    Directions directions;
    if (!report.judgement || report.market.outcomes.size() != 2) return directions;
    for (const auto& claim : newsClaims(report)) {
        const auto toward = report.judgement->favours(claim, 2);
        if (toward == 0u) ++directions.up;
        if (toward == 1u) ++directions.down;
    }
    return directions;
}

bool Verdict::thinNews(const AnalysisReport& report) {
    if (!report.judgement) return false;
    const std::size_t claims = newsClaims(report).size();
    return claims == 0 || (report.judgement->evidenceQuality == AIJudgement::Level::low && claims < 3);
}

std::optional<Verdict::Move> Verdict::sharpMove(const AnalysisReport& report) {
    const double c = firstPrice(report.market);
    const std::string n0 = firstName(report.market);
    const auto& facts = report.facts;
    const double d = facts && facts->move24h ? *facts->move24h : report.signals.momentum;
    if (MarketFacts::sharpDayChange(d)) {
        return Move{d, shifted(report.createdAt, -std::chrono::seconds(86400)),
                    n0 + " went from " + pct(c - d) + " to " + pct(c) + " in the last day.", false};
    }
    if (!facts || !facts->burstFrom || !facts->burstTo || !facts->burstStart || !facts->burstEnd) return std::nullopt;
    const double f = *facts->burstFrom;
    const double t = *facts->burstTo;
    const TimePoint s = *facts->burstStart;
    const TimePoint e = *facts->burstEnd;
    // The price must still sit on the burst's side of its start, keeping at least 60 % of it.
    if (!(MarketFacts::sharpBurst(t - f) && (c - f) * (t - f) > 0 && 0.6 * std::abs(t - f) <= std::abs(c - f))) {
        return std::nullopt;
    }
    const std::string when = DateText::sameDay(s, e)
                                 ? "between " + DateText::shortTime(s) + " and " + DateText::shortTime(e) + " on " + day(s)
                                 : "between " + timeAndDay(s) + " and " + timeAndDay(e);
    const std::string tail = pct(c) == pct(t) ? "." : ", and was " + pct(c) + " when analysed.";
    return Move{t - f, s,
                n0 + " " + (t > f ? "rose" : "fell") + " from " + pct(f) + " to " + pct(t) + " " + when + tail, true};
}

std::string Verdict::moveNews(const AnalysisReport& report, const Move& move) {
    const TimePoint from = shifted(move.start, -std::chrono::seconds(3600));
    std::int64_t near = 0;
    std::optional<TimePoint> newest;
    for (const auto& source : report.sources) {
        if (source.kind != Source::Kind::headline || !source.publishedAt) continue;
        const TimePoint published = *source.publishedAt;
        if (published >= from && published <= report.createdAt) ++near;
        if (!newest || published > *newest) newest = published;
    }
    if (near == 0) {
        return std::string("None of the stories I found came out ") +
               (move.intraday ? "after the move began" : "in the last 24 hours") + ", so I haven't found what moved it" +
               (newest ? ". The newest is from " + timeAndDay(*newest) : std::string()) + ".";
    }
    const std::string read =
        "I read " + plural(near, "story", "stories") + " " +
        (move.intraday ? "published since it began" : "from the last 24 hours");
    const auto& outcomes = report.market.outcomes;
    if (outcomes.size() == 2) {
        const Directions directions = claimDirections(report);
        if (move.change < 0 && directions.up >= 1 && directions.down == 0) {
            return read + ", but every quote I found points to " + outcomes[0].name +
                   " while the price fell, so they don't explain the move.";
        }
        if (move.change > 0 && directions.down >= 1 && directions.up == 0) {
            return read + ", but every quote I found points to " + outcomes[1].name +
                   " while the price rose, so they don't explain the move.";
        }
    }
    return read + "; check whether they explain it.";
}

std::string Verdict::fairReason(const AnalysisReport& report) {
    const auto& outcomes = report.market.outcomes;
    const bool twoWay = outcomes.size() == 2;
    const auto claims = static_cast<std::int64_t>(newsClaims(report).size());
    const auto headlines = static_cast<std::int64_t>(countHeadlines(report));
    const Directions directions = claimDirections(report);
    const std::int64_t up = directions.up;
    const std::int64_t down = directions.down;
    const std::string n0 = firstName(report.market);

    std::string text = "I quoted " + plural(claims, "line", "lines") + " from " + plural(headlines, "headline", "headlines");
    if (twoWay && claims >= 1) {
        // The verb agrees with the count: "1 points to Yes", "2 point to Yes", "none point to Yes".
        const std::int64_t rest = claims - up - down;
        const auto howMany = [](std::int64_t count) { return count == 0 ? std::string("none") : std::to_string(count); };
        text += ": " + howMany(up) + (up == 1 ? " points to " : " point to ") + outcomes[0].name + ", " + howMany(down) +
                " to " + outcomes[1].name;
        text += rest >= 1 ? ", " + std::to_string(rest) + (rest == 1 ? " is" : " are") + " background." : ".";
    } else {
        text += ".";
    }

    if (report.decisions && report.decisions->news) {
        const auto& news = *report.decisions->news;
        const double top = std::max(news.more, news.less);
        const bool towardFirst = news.more >= news.less;  // a tie reads toward the first outcome
        const std::string pp = pct(firstPrice(report.market));
        const std::int64_t quotes = up + down;
        if (Tolerance::below(std::abs(top - news.same), 0.1) && Tolerance::above(top, 0.2)) {
            text += std::string(" The AI is split between ") + (towardFirst ? "“more likely”" : "“less likely”") +
                    " and “no change” for " + n0 + ", so I'm not calling a lean.";
        } else if (news.same < top) {
            const bool againstQuotes = up != down && quotes >= 1 && towardFirst != (up > down);
            text += std::string(" The AI's overall reading tilts ") + (towardFirst ? "towards" : "against") + " " + n0 +
                    (againstQuotes ? ", against most of the quotes, so I'm not calling a lean."
                                   : ", but not clearly enough to call a lean.");
        } else if (quotes < 1 || up == down) {
            text += " Taken together, the AI reads them as not changing the odds of " + n0 + " from its " + pp + " price.";
        } else {
            const bool oneSide = up == 0 || down == 0;
            std::string leadIn = " Most point";
            if (quotes == 1) leadIn = " That quote points";
            else if (oneSide && quotes == 2) leadIn = " Both point";
            else if (oneSide) leadIn = " All " + std::to_string(quotes) + " point";
            const std::string& majority = up > down ? outcomes[0].name : outcomes[1].name;
            text += leadIn + " to " + majority + ", but the AI reads the " + pp + " price as already reflecting " +
                    (quotes == 1 ? "it" : "them") + ", so I'm not calling a lean.";
        }
    }

    const bool adjusted = std::any_of(report.fair.steps.begin(), report.fair.steps.end(), [](const FairStep& step) {
        return step.applied && step.label != "Market price" && step.label.rfind("Rules check", 0) != 0;
    });
    text += adjusted ? " The tested adjustments don't move it enough to trade."
                     : " No signal in the app has yet been proven to beat the market, so the price is the best guide.";
    return text;
}

}  // namespace ondrika
