/*
 * Picks a small, varied set of markets from a catalogue, has each one analysed and puts the
 * reports in order, best call first. run() drives it: shortlist() scores the markets and drops
 * near-duplicates, the analyzer then works through them one by one, and rank() sorts what came
 * back. A failed analysis is counted and skipped, and the run as a whole fails only when there
 * were candidates and none gave a report. The scoring and sorting steps are static and take the
 * time or clock as an argument, so they hold no state between runs.
 */
#include "core/discovery/daily_picks_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "core/util/regex.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"

namespace ondrika {

namespace {

// Words topic() passes over when it looks for the subject of a question. They must be in lower
// case, as the question is lowered before the lookup.
const std::set<std::string, std::less<>>& fillerWords() {
    static const std::set<std::string, std::less<>> words = {
        "will", "the", "a", "an", "be", "is", "price", "of", "average", "next", "who", "what", "which", "how", "many",
        "new"};
    return words;
}

// Dropped by family(), so that questions differing only in the month fall together. "may" goes
// even where it is used as a verb.
const std::set<std::string, std::less<>>& monthWords() {
    static const std::set<std::string, std::less<>> words = {
        "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
        "december", "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec"};
    return words;
}

// The event a market belongs to, on its venue: its slug, else its title; none when the venue
// names no event.
std::optional<std::string> eventKey(const Market& market) {
    // The title stands in only when there is no slug at all; a slug that is present but empty
    // gives no event.
    const std::optional<std::string>& name = market.eventSlug ? market.eventSlug : market.eventTitle;
    if (!name || name->empty()) return std::nullopt;
    // The venue prefix keeps equal slugs on two venues apart.
    return std::string(VenueInfo::rawValue(market.venue)) + ":" + *name;
}

// The runs of code points that pass `inWord`, in order.
template <class InWord>
std::vector<std::string> wordsOf(std::string_view text, InWord inWord) {
    std::vector<std::string> result;
    std::string current;
    Text::forEachCodePoint(text, [&](const Text::CodePoint& point) {
        // An invalid code point ends a word just as a separator does.
        if (point.valid && inWord(point.value)) {
            Text::appendUTF8(current, point.value);
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // starts.
            current.clear();
        }
    });
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

// One outcome between 5 and 95 cents is enough. A market at 0.97 and 0.03 is as good as decided
// and fails, as does one without outcomes.
bool hasOpenPrice(const Market& market) {
    return std::any_of(market.outcomes.begin(), market.outcomes.end(), [](const Outcome& outcome) {
        return Tolerance::above(outcome.price, 0.05) && Tolerance::below(outcome.price, 0.95);
    });
}

// What the call expects to gain per share; a damaged stored number sorts last.
double margin(const BetCall& call) {
    const double value = call.chance - call.entry;
    // A NaN would compare false both ways and break the strict ordering std::stable_sort relies
    // on.
    return std::isfinite(value) ? value : -std::numeric_limits<double>::infinity();
}

std::string failureSentence(std::size_t candidates, const std::string& lastFailure) {
    std::string sentence = "None of the " + std::to_string(candidates) +
                           (candidates == 1 ? " market" : " markets") + " picked for today could be analysed";
    // The failure text ends the sentence as it stands; a full stop is added only when there is
    // none to quote.
    if (!lastFailure.empty()) sentence += ": " + lastFailure;
    else sentence += ".";
    return sentence;
}

}  // namespace

DailyPicksError::DailyPicksError(std::size_t candidates, const std::string& lastFailure)
    : Error(failureSentence(candidates, lastFailure)), candidates(candidates) {}

DailyPicksEngine::DailyPicksEngine(std::shared_ptr<const PickAnalyzer> analyzer, std::int64_t aiBudget,
                                   Borrowed<Clock> clock)
    : analyzer_(std::move(analyzer)), aiBudget_(aiBudget), clock_(clock) {}

DailyPicksEngine::Run DailyPicksEngine::run(const std::vector<Market>& catalogue, const Progress& progress,
                                            const CancelToken& cancel) const {
    const auto report = [&](std::size_t done, std::size_t total) {
        if (progress) progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    };
    const auto candidates = shortlist(catalogue, aiBudget_, clock_->now());
    // The time is read once, so every market is measured against the same moment.
    Run result;
    result.candidates = candidates.size();
    std::string lastFailure;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Counts finished candidates, failed ones included: three candidates report 0, 1, 2 and
        // finally 3 of 3, and an empty shortlist reports just 0 of 0.
        report(i, candidates.size());
        cancel.throwIfCancelled();
        try {
            result.reports.push_back(analyzer_->analyze(candidates[i], cancel));
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            ++result.failed;
            lastFailure = error.what();
        }
    }
    report(candidates.size(), candidates.size());
    // An empty shortlist is no error and returns an empty run.
    if (!candidates.empty() && result.reports.empty()) throw DailyPicksError(candidates.size(), lastFailure);
    result.reports = rank(std::move(result.reports), *clock_);
    return result;
}

std::optional<double> DailyPicksEngine::score(const Market& market, TimePoint now) {
    // Written as a negated comparison so that a NaN liquidity is refused too; the time check below
    // does the same.
    if (!(market.liquidity >= minLiquidity) || !market.endDate) return std::nullopt;
    const double left = secondsBetween(now, *market.endDate);
    if (!(left > minSecondsLeft && left < maxSecondsLeft) || !hasOpenPrice(market)) return std::nullopt;
    const double turnover = std::min(market.volume24h / market.liquidity, turnoverCap);
    const double move = moveWeight * std::abs(market.priceChange24h.value_or(0));
    // Grows with the logarithm of liquidity: 1,000 gives 0, 100,000 gives (5 - 3) / 3 = 0.67, and
    // 1,000,000 or more gives 1.
    const double size = std::clamp((std::log10(market.liquidity) - 3) / 3, 0.0, 1.0);
    const double total = turnover + move + size;
    // Damaged numbers would break the ordering of the sort.
    if (!std::isfinite(total)) return std::nullopt;
    return total;
}

std::vector<Market> DailyPicksEngine::shortlist(const std::vector<Market>& markets, std::int64_t limit,
                                                TimePoint now) {
    if (limit <= 0) return {};
    // The pointers refer into `markets`, which must stay unchanged until the picks are copied out;
    // only those are copied.
    std::vector<std::pair<double, const Market*>> scored;
    for (const auto& market : markets) {
        if (const auto value = score(market, now)) scored.emplace_back(*value, &market);
    }
    // Equal scores keep their catalogue order, so the same input gives the same picks.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<Market> picked;
    std::map<std::string, int> perTopicCount;
    std::set<std::string> families;
    std::set<std::string> events;
    for (const auto& [value, market] : scored) {
        if (static_cast<std::int64_t>(picked.size()) >= limit) break;
        // A reference into the map, starting at 0 for a new topic, so the increment below is
        // stored.
        int& count = perTopicCount[topic(*market)];
        if (count >= perTopic) continue;
        // The markets of one event (the two sides of a game, its total) make one pick at most.
        const std::optional<std::string> event = eventKey(*market);
        if (event && events.contains(*event)) continue;
        // The insert both tests and records the family. It comes after the topic and event checks,
        // and the event is recorded only after it, so a market that is turned down never blocks a
        // later one.
        if (!families.insert(family(market->question)).second) continue;
        if (event) events.insert(*event);
        ++count;
        picked.push_back(*market);
    }
    return picked;
}

// "Will Bitcoin hit $100k by June?" gives "bitcoin": "will" is filler. Words of one or two letters
// are skipped, and a question with no usable word is its own topic.
std::string DailyPicksEngine::topic(const Market& market) {
    const std::string lower = Text::lowercase(market.question);
    for (const auto& word : wordsOf(lower, [](char32_t c) { return Text::isLetter(c); })) {
        if (Text::graphemeCount(word) > 2 && !fillerWords().count(word)) return word;
    }
    return lower;
}

std::string DailyPicksEngine::family(std::string_view question) {
    static const Regex amount(R"re([$€£]?\d[\d,.]*[kmb%]?)re");
    // Lower case has to come first, as the pattern knows only small k, m and b. "Will Bitcoin hit
    // $100k by June 30?" becomes "will bitcoin hit # by june #?" and ends as "will bitcoin hit
    // by", the same as for $120k by July 31.
    const std::string marked = amount.replaceAllWithinLimit(Text::lowercase(question), "#");
    std::string result;
    for (const auto& word : wordsOf(marked, [](char32_t c) { return Text::isLetter(c) || c == U'#'; })) {
        // Only a mark standing alone is dropped; "3rd" turns into "#rd" and stays. A question of
        // nothing but amounts and months gives the empty family, which all such questions share.
        if (word == "#" || monthWords().count(word)) continue;
        if (!result.empty()) result += ' ';
        result += word;
    }
    return result;
}

std::vector<std::size_t> DailyPicksEngine::callOrder(const std::vector<std::optional<BetCall>>& calls) {
    std::vector<std::size_t> order(calls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Reports with a call come first, then the lower basis, the higher confidence and the larger
    // margin. Basis and confidence compare by enumerator value, so reordering those enums changes
    // the ranking. With both equal, 0.62 against an entry of 0.55 goes ahead of 0.80 against 0.78.
    const auto before = [&](std::size_t a, std::size_t b) {
        const auto& x = calls[a];
        const auto& y = calls[b];
        if (x.has_value() != y.has_value()) return x.has_value();
        if (!x) return false;
        if (x->basis != y->basis) return static_cast<int>(x->basis) < static_cast<int>(y->basis);
        if (x->confidence != y->confidence) return static_cast<int>(x->confidence) > static_cast<int>(y->confidence);
        return margin(*x) > margin(*y);
    };
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

std::vector<AnalysisReport> DailyPicksEngine::rank(std::vector<AnalysisReport> reports, const Clock& clock) {
    std::vector<std::optional<BetCall>> calls;
    calls.reserve(reports.size());
    // All calls are derived before the loop below starts moving reports out; each index occurs
    // once, so no report is moved twice.
    for (const auto& report : reports) calls.push_back(BetCall::of(report, clock));
    std::vector<AnalysisReport> result;
    result.reserve(reports.size());
    for (const std::size_t index : callOrder(calls)) result.push_back(std::move(reports[index]));
    return result;
}

std::vector<AnalysisReport> DailyPicksEngine::rankByVerdict(std::vector<AnalysisReport> reports, const Clock& clock) {
    // The position in this list is the sort key, from 0 for buy to 5 for rulesTrap. A kind missing
    // from it would get 6 and sort last.
    static constexpr Verdict::Kind kindOrder[] = {Verdict::Kind::buy,          Verdict::Kind::newsLeans,
                                                  Verdict::Kind::fair,         Verdict::Kind::thinEvidence,
                                                  Verdict::Kind::tooCostly,    Verdict::Kind::rulesTrap};
    struct Key {
        int kind;
        double strength;
        std::size_t index;
    };
    std::vector<Key> keys;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Verdict verdict = Verdict::of(reports[i], clock);
        const int kind = static_cast<int>(std::find(std::begin(kindOrder), std::end(kindOrder), verdict.kind) -
                                          std::begin(kindOrder));
        // The pick's own score takes precedence, and the verdict's lean is used only without a
        // pick. A number that is not finite counts as 0, which keeps the comparison consistent.
        const double strength = reports[i].pick ? reports[i].pick->score : verdict.leanPoints;
        keys.push_back({kind, std::isfinite(strength) ? strength : 0, i});
    }
    // Kind decides first and strength only within a kind; full ties keep the order the reports
    // came in.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.strength > b.strength;
    });
    std::vector<AnalysisReport> result;
    result.reserve(reports.size());
    for (const auto& key : keys) result.push_back(std::move(reports[key.index]));
    return result;
}

}  // namespace ondrika
