#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/ai_analyst.h"
#include "core/ai/decision_maker.h"
#include "core/analysis/analysis_report.h"
#include "core/engine/edge_engine.h"
#include "core/engine/engine_params.h"
#include "core/engine/fair_value.h"
#include "core/evidence/ai_decisions.h"
#include "core/evidence/ai_judgement.h"
#include "core/evidence/ai_tier.h"
#include "core/evidence/source.h"
#include "core/facts/market_facts.h"
#include "core/models/market.h"
#include "core/models/price_point.h"
#include "core/news/article_pacer.h"
#include "core/news/article_reader.h"
#include "core/news/news_item.h"
#include "core/news/news_service.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/venues/polymarket_client.h"

namespace ondrika {

// Turns one market into one analysis report: it gathers the market's facts, the day's prices,
// recent large trades, headlines and article excerpts; has the AI read them as numbered sources
// (claims whose quotes are not found are dropped); asks the typed questions; prices the market
// with the engine and picks the bet and stake. A plain value holding only configuration: copies
// are independent and several analyses may run at once.
//
// Outside failures are absorbed: a missing fact leaves its part of the evidence empty and an AI
// failure is kept as text in the report. The one way an analysis ends without a report is its
// caller's cancellation, which throws Cancelled.
class MarketAnalyzer {
public:
    using Progress = std::function<void(const AnalysisStage&)>;

    // The venue's market, data and order-book services; its HTTP client and endpoints serve the
    // facts gatherer and the article reader too.
    PolymarketClient polymarket;
    NewsService news;
    std::shared_ptr<const AIAnalyst> analyst;   // none: no AI reading
    std::shared_ptr<const DecisionMaker> decider;  // none: no typed decisions
    double bankroll = 0;  // dollars the stake is sized against
    EngineParams params;
    bool experimental = false;  // lets unvalidated engine signals move the price
    bool readArticles = true;
    // Paces the article searches of the whole process; must outlive the analyzer.
    ArticlePacer* pacer = &ArticlePacer::shared();
    ArticleReaderLimits articleLimits;
    Borrowed<Clock> clock = SystemClock::shared();  // the analysis's "now"; must outlive the analyzer

    MarketAnalyzer(std::shared_ptr<const AIAnalyst> analyst, std::shared_ptr<const DecisionMaker> decider,
                   double bankroll, EngineParams params, bool experimental, PolymarketClient polymarket,
                   NewsService news);

    // One whole analysis. `progress` is called on the calling thread as each stage begins:
    // gathering, reading (with an analyst), deciding (with a decider), pricing. The facts, the
    // large trades and the day's history are read at once, on children of `cancel`; the token is
    // handed to every read and checked between stages. Throws only Cancelled (and what `progress`
    // itself throws).
    AnalysisReport analyze(const Market& market, bool includeNews, const std::vector<Source>& extraSources,
                           const Progress& progress = {}, const CancelToken& cancel = {}) const;

    // An analysis of the market a screenshot shows, with the text read from it.
    struct ScreenshotAnalysis {
        AnalysisReport report;
        std::string ocrText;
    };
    // Reads the image's text, finds its market in `catalogue` (screenshotMarket) and analyses it
    // with news, no saved pages and no progress. Throws the reader's errors (ScreenshotError code 1
    // for an image that cannot be read), ScreenshotError code 2 when no market matches, and
    // Cancelled.
    ScreenshotAnalysis analyzeScreenshot(const std::filesystem::path& image, const std::vector<Market>& catalogue,
                                         const CancelToken& cancel = {}) const;
    // The catalogue's best match for a screenshot's text, when it scores strictly above 0.25
    // (numbers counted).
    static std::optional<Market> screenshotMarket(std::string_view text, const std::vector<Market>& catalogue);

    // The pricing step alone, from inputs already gathered: the engine's fair value, the best
    // pick if it clears the minimum edge and no veto stands, and its stake. The report has no
    // facts, fresh news or article count.
    static AnalysisReport report(const Market& market, const EdgeEngine::Signals& signals,
                                 const std::optional<AIJudgement>& judgement,
                                 const std::optional<AIDecisions>& decisions, const std::optional<std::string>& aiName,
                                 std::optional<AITier> aiTier, const std::optional<std::string>& aiError,
                                 const std::vector<Source>& sources, double bankroll, const EngineParams& params,
                                 bool experimental, TimePoint now);

    // --- The rules of the pricing and its aftermath, one by one. ---

    struct Priced {
        std::optional<EdgeEngine::Pick> pick;
        std::optional<double> stake;  // dollars; present exactly with a pick
        friend bool operator==(const Priced&, const Priced&) = default;
    };
    // The pick for an estimate: entry cost half the spread (else the default entry cost), the best
    // pick at the market's taker fee, dropped below `minEdge` (an equal edge stays) or under a
    // veto; the stake is a quarter Kelly capped at 5 % of the bankroll, rounded to cents, then
    // times the estimate's stake scale (not rounded again). No pick where fees apply at a rate
    // the venue did not state.
    static Priced price(const Market& market, const FairEstimate& estimate, const EdgeEngine::Signals& signals,
                        double bankroll, const EngineParams& params);

    // A game not yet under way is settled about three hours after it starts: an upcoming game's
    // days to resolution become at least the days until start + 10800 s (and stay absent when that
    // lies in the past). Other markets keep their signals.
    static EdgeEngine::Signals withGameStart(EdgeEngine::Signals signals, const MarketFacts& facts, TimePoint now);

    // The links of the headline sources that the judgement's non-neutral claims cite.
    static std::set<std::string> citedLinks(const std::optional<AIJudgement>& judgement,
                                            const std::vector<Source>& sources);
    // Headline link -> whether the claims citing it point the first outcome up; a link given
    // both directions is left out.
    static std::map<std::string, bool> directions(const std::optional<AIJudgement>& judgement,
                                                  const std::vector<Source>& sources, std::size_t outcomeCount);

    // What follows the pricing of a whole analysis: the facts stored; no pick or stake on a live
    // or finished game; the fresh news among the cited headlines (not looked for while a game is
    // live); the number of article excerpts read.
    static void settle(AnalysisReport& report, const MarketFacts& facts, const std::vector<NewsItem>& headlines,
                       const std::vector<PricePoint>& dayHistory, std::size_t articlesRead, TimePoint now);
};

}  // namespace ondrika
