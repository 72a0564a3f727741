// Requests: what the user asked about (text, a link, a screenshot or a market) turned into one
// open market for the live analysis, or into a question back with markets to choose from.
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include <fmt/printf.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"
#include "core/analysis/closed_market.h"
#include "core/facts/screenshot_market.h"
#include "core/facts/screenshot_reader.h"
#include "core/venues/market_link.h"
#include "core/venues/market_link_resolver.h"

namespace ondrika {
namespace {

// A best match must score strictly above this to count. Typed text has the higher bar of the two;
// text read off a screenshot passes with a little less.
constexpr double textMinScore = 0.3;
constexpr double screenshotMinScore = 0.25;
// Doubles as the number of suggestions offered when no match is good enough.
constexpr std::size_t weakMatches = 4;
// Wide on purpose: the ranking without numbers has to gather the anchor's whole event, not just
// its best match.
constexpr std::size_t eventMatches = 30;
constexpr std::size_t nearestLevels = 6;
// Caps the outcomes and the deadlines offered. The cut is made in textRequest, after sorting, so
// what is dropped is the tail of the order.
constexpr std::size_t shownChoices = 8;
// Ask minus bid of a book someone can trade in; the small allowance keeps 0.10 itself inside
// whatever the subtraction rounds to.
constexpr double tradeableSpread = 0.10 + 1e-9;

const char* const usSwitchedOff =
    "Polymarket US is switched off. Turn on \u201cPolymarket US markets\u201d in Settings \u2192 Privacy to read "
    "this link.";
const char* const unreadableScreenshot =
    "I couldn't read a question and a price from this screenshot. Try a closer crop of the market, or type its "
    "name.";

// Goes through QString so that white space beyond ASCII is stripped too.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// Wider than the digits 0 to 9: QChar::isNumber also accepts characters such as ½.
bool hasNumberCharacter(const std::string& text) {
    const QString characters = QString::fromStdString(text);
    return std::any_of(characters.begin(), characters.end(), [](QChar c) { return c.isNumber(); });
}

// A market without outcomes reads as 0, which puts it last when sorting by price and below the
// price floor in chooseFromEvent.
double firstPrice(const Market& market) { return market.outcomes.empty() ? 0 : market.outcomes.front().price; }

// A bid of 0 or an ask of 1 counts as an empty side. For example, 0.62 bid and 0.70 ask passes
// with a spread of 0.08, while 0.30 and 0.45 fails.
bool twoSidedBook(const Market& market) {
    return market.bestBid && market.bestAsk && *market.bestBid > 0 && *market.bestAsk < 1 &&
           *market.bestAsk - *market.bestBid <= tradeableSpread;
}

// The markers are looked for anywhere in the lowercased question. The answer only ranks markets
// against each other in chooseFromEvent; it excludes none.
bool sideLine(const Market& market) {
    static const char* const markers[] = {"spread",   "o/u",        "total",      "1h ",         "2h ",
                                          "handicap", "over/under", "first half", "second half"};
    const std::string question = QString::fromStdString(market.question).toLower().toStdString();
    return std::any_of(std::begin(markers), std::end(markers),
                       [&](const char* marker) { return question.find(marker) != std::string::npos; });
}

// The market of an event page to analyse, and how the prompt names the choice.
std::pair<Market, std::string> chooseFromEvent(const std::vector<Market>& markets) {
    // The first pass looks for a market that is still undecided: a first price from 0.05 to 0.95
    // and a book with both sides. One priced at 0.97 is left to the fallback below.
    const Market* best = nullptr;
    for (const Market& market : markets) {
        const double price = firstPrice(market);
        if (market.outcomes.empty() || price < 0.05 || price > 0.95 || !twoSidedBook(market)) continue;
        if (!best) {
            best = &market;
            continue;
        }
        // Being plain outranks money: a plain market with liquidity 5,000 beats a side line with
        // 80,000. Liquidity, then volume, decides only between two of the same kind, and a full
        // tie keeps the earlier one.
        const bool plain = !sideLine(market), bestPlain = !sideLine(*best);
        if (plain != bestPlain) {
            if (plain) best = &market;
        } else if (market.liquidity > best->liquidity ||
                   (market.liquidity == best->liquidity && market.volume24h > best->volume24h)) {
            best = &market;
        }
    }
    if (best) return {*best, "the main"};

    // Nothing undecided is left, so price limits no longer apply. Markets with a two-sided book
    // are preferred, and if there are none the whole page is taken. The list passed in must not be
    // empty, since pool.front() is read without a check; the caller passes at least two markets.
    std::vector<const Market*> pool;
    for (const Market& market : markets) {
        if (twoSidedBook(market)) pool.push_back(&market);
    }
    if (pool.empty()) {
        for (const Market& market : markets) pool.push_back(&market);
    }
    const Market* likely = pool.front();
    for (const Market* market : pool) {
        if (firstPrice(*market) > firstPrice(*likely)) likely = market;
    }
    return {*likely, "the most likely"};
}

// A level as the user reads it: grouped digits from 1000 up, "%g" below and where no whole
// number of 64 bits holds it.
std::string levelText(double level, const QLocale& locale) {
    // Written as a negation so that NaN also takes this branch. The upper bound is 2 to the power
    // 63: converting that or anything larger to a 64-bit integer would be undefined. 950 and 0.5
    // come out as "950" and "0.5".
    if (!(level >= 1000) || level >= 9223372036854775808.0) return fmt::sprintf("%g", level);
    // The fraction is dropped here, so 1234.5 reads as 1,234 in an English locale.
    const auto whole = static_cast<std::int64_t>(level);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icu::Locale(locale.name().toUtf8().constData()))
                                        .formatInt(whole, status)
                                        .toString(status);
    // If ICU fails, the level is still told, only without grouping.
    if (U_FAILURE(status) || text.isEmpty()) return std::to_string(whole);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::vector<Market> marketsOf(const std::vector<MarketMatcher::Match>& matches) {
    std::vector<Market> markets;
    markets.reserve(matches.size());
    for (const auto& match : matches) markets.push_back(match.market);
    return markets;
}

// Only the otherLevels kind carries a level; the others leave it empty.
AppState::FindResult result(AppState::FindResult::Kind kind, std::vector<Market> markets, std::string level = {}) {
    return {kind, std::move(markets), std::move(level)};
}

}  // namespace

// Makes the new request the current one. The token stops the previous request's work, and the
// raised generation covers what the token can't: an old request that resumes late still holds its
// old number, so writeLive refuses it. Callers must pass both values on to the coroutine they
// start.
std::pair<std::int64_t, CancelToken> AppState::beginRequest(LiveAnalysis live) {
    live.started = clock_->now();
    setLive(std::move(live));
    setRoute(Route::live());
    if (analysisTask) analysisTask->cancel();
    const std::int64_t generation = ++analysisGeneration;
    const CancelToken cancel;
    analysisTask = cancel;
    return {generation, cancel};
}

// The gate for writes from a request in flight. If request 7 resumes after request 8 began, or the
// live analysis is gone, the change is not applied and the result is false.
bool AppState::writeLive(std::int64_t generation, const std::function<void(LiveAnalysis&)>& change) {
    if (generation != analysisGeneration || !live_) return false;
    updateLive(change);
    return true;
}

void AppState::ask(const std::string& text) {
    std::string question = trimmed(text);
    // Returns before beginRequest, so blank input leaves a running request alone.
    if (question.empty()) return;
    LiveAnalysis live;
    live.prompt = question;
    const auto [generation, cancel] = beginRequest(std::move(live));
    // Runs by itself; the token in analysisTask is how a later request or a stop reaches it.
    textRequest(std::move(question), generation, cancel);
}

void AppState::askImage(const std::filesystem::path& image) {
    LiveAnalysis live;
    live.image = image;
    const auto [generation, cancel] = beginRequest(std::move(live));
    imageRequest(image, generation, cancel);
}

void AppState::ask(const Market& market) {
    LiveAnalysis live;
    live.prompt = market.question;
    const auto [generation, cancel] = beginRequest(std::move(live));
    marketRequest(market, generation, cancel);
}

// The parameters are taken by value because ask doesn't await this coroutine: references to its
// arguments could dangle once it has returned. The other request coroutines do the same.
QCoro::Task<> AppState::marketRequest(Market market, std::int64_t generation, CancelToken cancel) {
    auto analysis = run(std::move(market), generation, std::move(cancel));
    co_await analysis;
}

QCoro::Task<> AppState::imageRequest(std::filesystem::path image, std::int64_t generation, CancelToken cancel) {
    std::optional<Market> market;
    try {
        auto reading = marketInScreenshot(std::move(image), cancel);
        market = co_await reading;
    } catch (const Cancelled&) {
        // A stop has already said so; a newer request owns the screen.
    } catch (const std::exception& error) {
        const std::string description = error.what();
        writeLive(generation, [&](LiveAnalysis& live) { live.error = description; });
    }
    // Empty after either catch. The analysis runs outside the try, so only failures of reading the
    // screenshot are reported above.
    if (!market) co_return;
    auto analysis = run(std::move(*market), generation, std::move(cancel));
    co_await analysis;
}

QCoro::Task<> AppState::textRequest(std::string text, std::int64_t generation, CancelToken cancel) {
    const auto fail = [this, generation](std::string error, std::vector<Market> suggestions = {}) {
        // Two guarded writes: a newer request may start between them only in principle, but each
        // write answers for itself.
        writeLive(generation, [&](LiveAnalysis& live) { live.error = std::move(error); });
        // Written even when empty, so the suggestions always belong to the error beside them.
        writeLive(generation, [&](LiveAnalysis& live) { live.suggestions = std::move(suggestions); });
    };

    // A link wins over the words around it. Each path inside this block returns, so a link that
    // can't be opened never falls through to the text search.
    if (const std::optional<MarketLink> link = MarketLink::find(text, endpoints_)) {
        // Checked before resolving, so a switched-off venue is not contacted for the link.
        if (std::holds_alternative<MarketLink::PolymarketUS>(link->value) && !settings_.includePolymarketUS) {
            fail(usSwitchedOff);
            co_return;
        }
        std::vector<Market> resolved;
        try {
            auto resolve = [resolver = MarketLinkResolver{polymarket_, kalshi_, polymarketUS_}, link = *link,
                            cancel] { return resolver.resolve(link, cancel); };
            auto resolving = offThread(std::move(resolve));
            resolved = co_await resolving;
        } catch (const Cancelled&) {
            co_return;
        } catch (const std::exception& error) {
            fail(std::string("I couldn't open that link: ") + error.what());
            co_return;
        }
        // An empty answer is not a failure: the link was understood but gave no open market. A
        // second lookup tries to say why, and if it fails too the general sentence is used.
        if (resolved.empty()) {
            auto explain = [link = *link, http = http_, endpoints = endpoints_, cancel]() -> std::optional<std::string> {
                try {
                    return ClosedMarket::explain(link, http, endpoints, cancel);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
            auto explaining = offThread(std::move(explain));
            const std::optional<std::string> sentence = co_await explaining;
            fail(sentence.value_or("That link doesn't point to an open market I can read."));
            co_return;
        }
        Market chosen = resolved.front();
        // With a single market the prompt stays as the user typed it. With twelve, it becomes the
        // chosen question followed by "(the main of 12 markets on that page)", so the user sees
        // that a choice was made.
        if (resolved.size() > 1) {
            auto [market, label] = chooseFromEvent(resolved);
            const std::string prompt =
                market.question + " (" + label + " of " + std::to_string(resolved.size()) + " markets on that page)";
            writeLive(generation, [&](LiveAnalysis& live) { live.prompt = prompt; });
            // Moved only after the prompt has been built from its question.
            chosen = std::move(market);
        }
        auto analysis = run(std::move(chosen), generation, std::move(cancel));
        co_await analysis;
        co_return;
    }

    if (markets_.empty()) {
        auto refresh = refreshMarkets();
        co_await refresh;
    }
    auto finding = find(text, textMinScore);
    const FindResult found = co_await finding;
    switch (found.kind) {
    case FindResult::Kind::found: {
        const Market& market = found.markets.front();
        // The match is one numbered outcome of an event, but the text names no number, so the user
        // may mean any of them. With a label of "150k", "how high will it go" leads to a choice,
        // while a text holding any number goes straight to the analysis.
        const bool covers = market.groupLabel && hasNumberCharacter(*market.groupLabel) && !hasNumberCharacter(text) &&
                            market.eventSlug;
        if (covers) {
            auto siblings = eventSiblings(market);
            std::optional<std::vector<Market>> outcomes = co_await siblings;
            // With fewer than two outcomes, or a failed fetch, there is nothing to choose from and
            // the match itself is analysed.
            if (outcomes && outcomes->size() >= 2) {
                // Sorted before the cut, so the eight kept are those with the highest first price.
                std::stable_sort(outcomes->begin(), outcomes->end(),
                                 [](const Market& a, const Market& b) { return firstPrice(a) > firstPrice(b); });
                if (outcomes->size() > shownChoices) outcomes->resize(shownChoices);
                fail("Your question covers several outcomes, each its own market. Which one?", std::move(*outcomes));
                co_return;
            }
        }
        auto analysis = run(market, generation, std::move(cancel));
        co_await analysis;
        co_return;
    }
    case FindResult::Kind::otherLevels:
        fail("I couldn't find an open market at exactly " + found.level + ". These are the nearest levels. Which one?",
             found.markets);
        co_return;
    case FindResult::Kind::otherDates: {
        std::vector<Market> choices = found.markets;
        // pickDate returns these with the earliest deadline first, so the cut drops the latest
        // ones.
        if (choices.size() > shownChoices) choices.resize(shownChoices);
        fail("That question runs to more than one deadline. Which one did you mean?", std::move(choices));
        co_return;
    }
    case FindResult::Kind::none:
        fail("I couldn't find an open market matching \u201c" + text +
                 "\u201d. Try the words on the market's page, or paste a screenshot.",
             found.markets);
        co_return;
    }
}

// Searches in widening steps: a good match with numbers counted, then the event of the best match
// without them, then the nearest levels in that event. Results of kind found hold at least one
// market, which callers rely on when they take the front.
QCoro::Task<AppState::FindResult> AppState::find(std::string text, double minScore) {
    // The index published with the list; ranking it takes a few milliseconds, so it stays here.
    const MarketMatcher::Index index = marketIndex_;
    const std::vector<MarketMatcher::Match> numbered = MarketMatcher::rank(text, index, weakMatches, true);
    // A high score is not enough: a market at another level than the one asked for is passed over
    // here, however well its words fit.
    if (!numbered.empty() && numbered.front().score > minScore &&
        !MarketMatcher::missesThreshold(text, numbered.front().market)) {
        auto dating = pickDate(text, numbered.front().market);
        co_return co_await dating;
    }
    const std::optional<double> level = MarketMatcher::threshold(text);
    // Without a level in the text there is no other level to look for, so the weak matches go back
    // as suggestions.
    if (!level) co_return result(FindResult::Kind::none, marketsOf(numbered));

    // One ranking without numbers gives both the anchor (its best) and the anchor's event.
    const std::vector<MarketMatcher::Match> worded = MarketMatcher::rank(text, index, eventMatches, false);
    if (worded.empty() || !(worded.front().score > minScore)) {
        co_return result(FindResult::Kind::none, marketsOf(numbered));
    }
    const Market anchor = worded.front().market;
    std::vector<Market> candidates;
    for (const auto& match : worded) {
        // An anchor without an event title can't narrow the list, so every worded match stays a
        // candidate.
        if (!anchor.eventTitle || match.market.eventTitle == anchor.eventTitle) candidates.push_back(match.market);
    }
    auto siblingsOf = eventSiblings(anchor);
    const std::optional<std::vector<Market>> siblings = co_await siblingsOf;
    // The fetched event replaces the ranked candidates, as it can hold levels the ranking left
    // out. They remain in use when the fetch fails or comes back empty.
    if (siblings && !siblings->empty()) candidates = *siblings;

    // No minimum score here: the anchor has already passed it, and only the level is still open.
    const std::vector<MarketMatcher::Match> best = MarketMatcher::rank(text, candidates, 1, true);
    if (!best.empty() && !MarketMatcher::missesThreshold(text, best.front().market)) {
        auto dating = pickDate(text, best.front().market);
        co_return co_await dating;
    }
    std::vector<Market> nearest = MarketMatcher::closest(*level, candidates);
    if (nearest.size() > nearestLevels) nearest.resize(nearestLevels);
    co_return result(FindResult::Kind::otherLevels, std::move(nearest), levelText(*level, locale_));
}

// Settles which deadline is meant when the same question exists with several. The result is found
// or otherDates, never none.
QCoro::Task<AppState::FindResult> AppState::pickDate(std::string text, Market market) {
    const std::optional<std::string> stem = MarketMatcher::dateStem(market.question);
    // A question without a date stem has no variants to compare, and a text that names a date has
    // already chosen.
    if (!stem || MarketMatcher::namesDate(text)) co_return result(FindResult::Kind::found, {std::move(market)});

    // The loaded list goes first, so where a question is also among the siblings, the loaded copy
    // is the one kept.
    std::vector<Market> pool = markets_;
    auto siblingsOf = eventSiblings(market);
    const std::optional<std::vector<Market>> siblings = co_await siblingsOf;
    if (siblings) pool.insert(pool.end(), siblings->begin(), siblings->end());

    const TimePoint now = clock_->now();
    std::vector<Market> kept;
    std::set<std::string> questions;
    for (Market& candidate : pool) {
        // A market without an end date counts as open; one ending exactly now does not. This test
        // comes before the question is recorded, so an ended market can't hide an open one with
        // the same wording.
        if (candidate.endDate && !(*candidate.endDate > now)) continue;
        if (MarketMatcher::dateStem(candidate.question) != stem) continue;
        if (!questions.insert(candidate.question).second) continue;
        kept.push_back(std::move(candidate));
    }
    // Earliest deadline first, undated markets last. Two undated ones compare as equal, which
    // keeps the ordering valid for the sort.
    std::stable_sort(kept.begin(), kept.end(), [](const Market& a, const Market& b) {
        if (!a.endDate || !b.endDate) return a.endDate.has_value() && !b.endDate.has_value();
        return *a.endDate < *b.endDate;
    });
    if (kept.size() >= 2) co_return result(FindResult::Kind::otherDates, std::move(kept));
    // This may be a different market from the one passed in: if that one has ended and one other
    // deadline is open, the open one is the answer.
    if (kept.size() == 1) co_return result(FindResult::Kind::found, std::move(kept));
    // Nothing open was left, so the market passed in is returned to keep the result from being
    // empty.
    co_return result(FindResult::Kind::found, {std::move(market)});
}

// An empty optional means the siblings are unknown: no event slug, a venue not handled below, or a
// failed fetch. Callers then go on with what they have.
QCoro::Task<std::optional<std::vector<Market>>> AppState::eventSiblings(Market market) {
    if (!market.eventSlug) co_return std::nullopt;
    const std::string slug = *market.eventSlug;
    try {
        if (market.venue == Venue::polymarket) {
            auto fetch = [client = polymarket_, slug] { return client.eventMarkets(slug); };
            auto fetching = offThread(std::move(fetch));
            co_return co_await fetching;
        }
        if (market.venue == Venue::polymarketUS && settings_.includePolymarketUS) {
            auto fetch = [client = polymarketUS_, slug] { return client.eventMarkets(slug); };
            auto fetching = offThread(std::move(fetch));
            co_return co_await fetching;
        }
    } catch (const std::exception&) {
        // A failed fetch counts as no siblings.
    }
    co_return std::nullopt;
}

// Tries the loaded markets first and falls back to a market built from the recognised text. It
// throws when neither works, and imageRequest turns that into the error on screen.
QCoro::Task<Market> AppState::marketInScreenshot(std::filesystem::path image, CancelToken cancel) {
    if (markets_.empty()) {
        auto refresh = refreshMarkets();
        co_await refresh;
    }
    auto recognize = [image, cancel] { return ScreenshotReader::recognizeText(image, cancel); };
    auto reading = offThread(std::move(recognize));
    const std::string text = co_await reading;

    const std::optional<std::string> venue = ScreenshotMarket::venueName(text);
    // A screenshot that names no venue is searched for as well. Any other venue name skips the
    // search, so a similar question in the loaded list isn't taken for the one pictured.
    const bool loadedVenue = !venue || *venue == "Polymarket" || *venue == "Kalshi";
    if (loadedVenue) {
        auto finding = find(text, screenshotMinScore);
        const FindResult found = co_await finding;
        // Only a definite match is used. Other levels and other dates would need a question back,
        // which this path doesn't ask, so they go on to the fallback.
        if (found.kind == FindResult::Kind::found) co_return found.markets.front();
    }
    if (std::optional<ScreenshotMarket::SearchMarket> built = ScreenshotMarket::build(text)) {
        co_return std::move(built->market);
    }
    throw ScreenshotError(ScreenshotError::Code::marketNotFound, unreadableScreenshot);
}

}  // namespace ondrika
