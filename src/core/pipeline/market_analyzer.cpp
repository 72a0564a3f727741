#include "core/pipeline/market_analyzer.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "core/ai/analysis_context.h"
#include "core/ai/analyst_prompt.h"
#include "core/ai/claim_verifier.h"
#include "core/analysis/fresh_news.h"
#include "core/evidence/market_questions.h"
#include "core/facts/market_facts_gatherer.h"
#include "core/facts/screenshot_reader.h"
#include "core/matching/market_matcher.h"
#include "core/news/news_focus.h"
#include "core/venues/polymarket_history.h"
#include "core/whales/whale_tracker.h"

namespace ondrika {
namespace {

constexpr int kTradeLimit = 100;
constexpr double kLargeTradeDollars = 1000;
constexpr std::size_t kHeadlineLimit = 12;
constexpr std::size_t kExcerptLimit = 4;
constexpr double kKellyMultiplier = 0.25;
constexpr double kMaxStakeFraction = 0.05;
constexpr double kGameLengthSeconds = 10800;
constexpr double kScreenshotMatchScore = 0.25;  // a match must score above this  // a game is taken to be settled three hours after its start

// One read running on its own thread under a child of the analysis's token. Leaving scope
// without get() (an earlier read threw) cancels the read and waits for it, so no read outlives
// the analysis.
template <class T>
class ChildTask {
public:
    template <class Work>
    ChildTask(const CancelToken& parent, Work work) : token_(parent.child()) {
        thread_ = std::thread([this, work = std::move(work)] {
            try {
                result_.emplace(work(token_));
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }
    ~ChildTask() {
        if (thread_.joinable()) {
            token_.cancel();
            thread_.join();
        }
    }
    ChildTask(const ChildTask&) = delete;
    ChildTask& operator=(const ChildTask&) = delete;

    T get() {
        thread_.join();
        if (error_) std::rethrow_exception(error_);
        return std::move(*result_);
    }

private:
    CancelToken token_;
    std::optional<T> result_;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once everything it writes exists
};

// The market's latest public trades of at least 1,000 dollars; none without a condition id or
// when the read fails.
std::vector<PublicTrade> largeTrades(const PolymarketClient& polymarket, const Market& market,
                                     const CancelToken& cancel) {
    if (!market.conditionID) return {};
    try {
        return polymarket.trades(kTradeLimit, kLargeTradeDollars, std::nullopt, market.conditionID, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// The last day of the first outcome's prices; none off Polymarket or when the read fails.
std::vector<PricePoint> dayHistory(const PolymarketClient& polymarket, const Market& market,
                                   const CancelToken& cancel) {
    if (market.venue != Venue::polymarket) return {};
    const std::string token =
        market.outcomes.empty() ? std::string() : market.outcomes.front().tokenID.value_or(std::string());
    try {
        return PolymarketHistory::dayHistory(polymarket, token, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

const Source* citedSource(const AIJudgement::Claim& claim, const std::vector<Source>& sources) {
    for (const auto& source : sources) {
        if (source.id == claim.sourceID) return &source;
    }
    return nullptr;
}

// The link of the headline source the claim cites, if it cites one with a link.
std::optional<std::string> citedHeadlineLink(const AIJudgement::Claim& claim, const std::vector<Source>& sources) {
    const Source* source = citedSource(claim, sources);
    if (!source || source->kind != Source::Kind::headline || !source->url) return std::nullopt;
    return source->url;
}

}  // namespace

MarketAnalyzer::MarketAnalyzer(std::shared_ptr<const AIAnalyst> analyst, std::shared_ptr<const DecisionMaker> decider,
                               double bankroll, EngineParams params, bool experimental, PolymarketClient polymarket,
                               NewsService news)
    : polymarket(std::move(polymarket)),
      news(std::move(news)),
      analyst(std::move(analyst)),
      decider(std::move(decider)),
      bankroll(bankroll),
      params(std::move(params)),
      experimental(experimental) {}

AnalysisReport MarketAnalyzer::analyze(const Market& market, bool includeNews, const std::vector<Source>& extraSources,
                                       const Progress& progress, const CancelToken& cancel) const {
    const auto enter = [&](const AnalysisStage& stage) {
        cancel.throwIfCancelled();
        if (progress) progress(stage);
        cancel.throwIfCancelled();
    };
    enter(AnalysisStage::gathering());

    // The three first reads run at once; the facts and the history are waited for first, since
    // the headline search needs them, while the trades may still be coming in.
    const MarketFactsGatherer gatherer(polymarket.http, polymarket.endpoints, clock);
    ChildTask<MarketFactsGatherer::Gathered> factsTask(cancel, [&](const CancelToken& token) {
        try {
            return gatherer.gather(market, clock->now(), token);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // The gatherer absorbs its reads' failures; should anything else slip through, the
            // analysis goes on without facts rather than without a report.
            return MarketFactsGatherer::Gathered{market, MarketFacts{}};
        }
    });
    ChildTask<std::vector<PublicTrade>> tradesTask(
        cancel, [&](const CancelToken& token) { return largeTrades(polymarket, market, token); });
    ChildTask<std::vector<PricePoint>> historyTask(
        cancel, [&](const CancelToken& token) { return dayHistory(polymarket, market, token); });
    auto [analysed, facts] = factsTask.get();
    const std::vector<PricePoint> history = historyTask.get();
    cancel.throwIfCancelled();
    facts.applyDay(history, analysed.leadPrice(), clock->now());

    std::vector<NewsItem> headlines;
    if (includeNews) {
        headlines = NewsFocus::headlines(analysed, news, kHeadlineLimit, std::nullopt, facts, clock->now(), cancel);
    }
    const std::vector<PublicTrade> trades = tradesTask.get();
    cancel.throwIfCancelled();

    std::map<std::string, std::string> excerpts;
    if (readArticles && includeNews) {
        const ArticleReader reader(polymarket.endpoints, *pacer, articleLimits);
        excerpts = reader.excerpts(headlines, analysed.question, kExcerptLimit, cancel);
    }
    cancel.throwIfCancelled();

    const std::optional<std::string> lead =
        analysed.outcomes.empty() ? std::nullopt : std::optional<std::string>(analysed.outcomes.front().name);
    const double flow = analysed.outcomes.empty() ? 0 : WhaleTracker::netFlow(trades, lead);
    const EdgeEngine::Signals signals =
        withGameStart(EdgeEngine::signals(analysed, flow, clock->now()), facts, clock->now());

    const std::vector<Source> sources =
        AnalysisContext::numberedSources(analysed.details, headlines, extraSources, excerpts);
    const AnalysisContext context{analysed, sources, signals, clock->now(), facts};

    std::optional<AIJudgement> judgement;
    std::optional<std::string> aiError;
    if (analyst) {
        enter(AnalysisStage::reading(static_cast<std::int64_t>(sources.size()), analyst->name()));
        try {
            judgement = ClaimVerifier::verify(analyst->judge(context, cancel), sources, analysed, facts);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            cancel.throwIfCancelled();  // a failure caused by the caller's cancellation is no AI error
            aiError = error.what();
        }
    }

    std::optional<AIDecisions> decisions;
    if (decider) {
        enter(AnalysisStage::deciding(decider->name()));
        try {
            const DecisionAnswers answers = decider->decide(AnalystPrompt::context(context, false),
                                                            MarketQuestions::all(analysed), cancel);
            decisions = MarketQuestions::assemble(answers, decider->name(), decider->tier());
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            cancel.throwIfCancelled();
            aiError = (aiError ? *aiError + " \u00B7 " : std::string()) + "Decisions: " + error.what();
        }
    }

    enter(AnalysisStage::pricing());
    std::optional<std::string> aiName;
    std::optional<AITier> aiTier;
    if (judgement) {
        aiName = analyst->name();
        aiTier = analyst->tier();
    } else if (decisions) {
        aiName = decisions->engine;
        aiTier = decisions->tier;
    }
    AnalysisReport result = MarketAnalyzer::report(analysed, signals, judgement, decisions, aiName, aiTier, aiError,
                                                   sources, bankroll, params, experimental, clock->now());
    settle(result, facts, headlines, history, excerpts.size(), clock->now());
    return result;
}

MarketAnalyzer::ScreenshotAnalysis MarketAnalyzer::analyzeScreenshot(const std::filesystem::path& image,
                                                                     const std::vector<Market>& catalogue,
                                                                     const CancelToken& cancel) const {
    std::string text = ScreenshotReader::recognizeText(image, cancel);
    const std::optional<Market> market = screenshotMarket(text, catalogue);
    if (!market) {
        throw ScreenshotError(ScreenshotError::Code::marketNotFound,
                              "Couldn't find this market. Try searching for it by name instead.");
    }
    return {analyze(*market, true, {}, {}, cancel), std::move(text)};
}

std::optional<Market> MarketAnalyzer::screenshotMarket(std::string_view text, const std::vector<Market>& catalogue) {
    const auto matches = MarketMatcher::rank(text, catalogue, 1, true);
    if (matches.empty() || !(matches.front().score > kScreenshotMatchScore)) return std::nullopt;
    return matches.front().market;
}

AnalysisReport MarketAnalyzer::report(const Market& market, const EdgeEngine::Signals& signals,
                                      const std::optional<AIJudgement>& judgement,
                                      const std::optional<AIDecisions>& decisions,
                                      const std::optional<std::string>& aiName, std::optional<AITier> aiTier,
                                      const std::optional<std::string>& aiError, const std::vector<Source>& sources,
                                      double bankroll, const EngineParams& params, bool experimental, TimePoint now) {
    FairEstimate estimate = FairValue::estimate(market, signals, judgement, aiTier, decisions, params, experimental);
    const Priced priced = price(market, estimate, signals, bankroll, params);
    AnalysisReport result = makeReport(now, market, signals, std::move(estimate), sources, params.version);
    result.judgement = judgement;
    result.decisions = decisions;
    result.aiEngine = aiName;
    result.aiError = aiError;
    result.pick = priced.pick;
    result.suggestedStake = priced.stake;
    return result;
}

MarketAnalyzer::Priced MarketAnalyzer::price(const Market& market, const FairEstimate& estimate,
                                             const EdgeEngine::Signals& signals, double bankroll,
                                             const EngineParams& params) {
    // An edge priced without the fee the venue charges would be claimed on a guess.
    if (market.feesUnstated) return {};
    const double entryCost = signals.spread ? *signals.spread / 2 : params.defaultEntryCost;
    std::optional<EdgeEngine::Pick> pick =
        EdgeEngine::bestPick(market, estimate.probabilities, signals, market.takerFeeRate.value_or(0), entryCost);
    if (!pick || pick->edge < params.minEdge || estimate.vetoReason) return {};
    const double stake =
        EdgeEngine::suggestedStake(bankroll, pick->price, pick->fair, kKellyMultiplier, kMaxStakeFraction);
    return {std::move(pick), estimate.stakeScale * stake};
}

EdgeEngine::Signals MarketAnalyzer::withGameStart(EdgeEngine::Signals signals, const MarketFacts& facts,
                                                  TimePoint now) {
    if (!facts.startsAt || facts.game != MarketFacts::GameState::upcoming) return signals;
    const double days = (secondsBetween(now, *facts.startsAt) + kGameLengthSeconds) / 86400;
    if (!signals.daysToResolution) {
        if (days > 0) signals.daysToResolution = days;
    } else {
        signals.daysToResolution = std::max(*signals.daysToResolution, days);
    }
    return signals;
}

std::set<std::string> MarketAnalyzer::citedLinks(const std::optional<AIJudgement>& judgement,
                                                 const std::vector<Source>& sources) {
    std::set<std::string> links;
    if (!judgement) return links;
    for (const auto& claim : judgement->claims) {
        if (claim.stance == AIJudgement::Stance::neutral) continue;
        if (auto link = citedHeadlineLink(claim, sources)) links.insert(std::move(*link));
    }
    return links;
}

std::map<std::string, bool> MarketAnalyzer::directions(const std::optional<AIJudgement>& judgement,
                                                       const std::vector<Source>& sources, std::size_t outcomeCount) {
    std::map<std::string, bool> result;
    if (!judgement) return result;
    std::set<std::string> torn;
    for (const auto& claim : judgement->claims) {
        const std::optional<bool> up = judgement->pointsUp(claim, outcomeCount);
        if (!up) continue;
        const auto link = citedHeadlineLink(claim, sources);
        if (!link) continue;
        const auto known = result.find(*link);
        if (known != result.end() && known->second != *up) torn.insert(*link);
        result[*link] = *up;
    }
    for (const auto& link : torn) result.erase(link);
    return result;
}

void MarketAnalyzer::settle(AnalysisReport& report, const MarketFacts& facts, const std::vector<NewsItem>& headlines,
                            const std::vector<PricePoint>& dayHistory, std::size_t articlesRead, TimePoint now) {
    report.facts = facts;
    const bool live = facts.game == MarketFacts::GameState::live;
    if (live || facts.game == MarketFacts::GameState::finished) {
        report.pick.reset();
        report.suggestedStake.reset();
    }
    if (!live) {
        report.freshNews = FreshNews::check(headlines, dayHistory, report.market.leadPrice(), now,
                                            citedLinks(report.judgement, report.sources),
                                            directions(report.judgement, report.sources, report.market.outcomes.size()));
    }
    report.articlesRead = static_cast<std::int64_t>(articlesRead);
}

}  // namespace ondrika
