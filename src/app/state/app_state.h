#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include "app/state/app_settings.h"
#include "app/state/model_status.h"
#include "app/state/navigation.h"
#include "app/state/opener.h"
#include "app/state/timer.h"
#include "core/ai/ai_analyst.h"
#include "core/ai/decision_maker.h"
#include "core/ai/local_model.h"
#include "core/analysis/analysis_report.h"
#include "core/collect/redeem_journal.h"
#include "core/collect/redeemer.h"
#include "core/collect/relayer_client.h"
#include "core/collect/redeemable_position.h"
#include "core/discovery/opportunity.h"
#include "core/engine/backtest.h"
#include "core/engine/engine_params.h"
#include "core/evidence/source.h"
#include "core/localai/llama_runtime.h"
#include "core/localai/model_catalog.h"
#include "core/matching/market_matcher.h"
#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/models/trades.h"
#include "core/networking/http_client.h"
#include "core/news/article_pacer.h"
#include "core/pipeline/market_analyzer.h"
#include "core/scoring/prediction_log.h"
#include "core/scoring/resolution.h"
#include "core/storage/keychain.h"
#include "core/storage/local_store.h"
#include "core/storage/save_queue.h"
#include "core/trading/copy_rules.h"
#include "core/trading/geoblock.h"
#include "core/trading/paper_ledger.h"
#include "core/trading/polygon_rpc.h"
#include "core/trading/polymarket_trader.h"
#include "core/trading/sell_ticket.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/polymarket_client.h"
#include "core/venues/polymarket_us_client.h"

namespace ondrika {

// The one state of the application, between every screen and the core. It owns the document
// store, the three venue clients and the built-in AI's runtime; it holds everything a screen
// shows as published members (a getter, a setter and one change signal each); it loads every
// stored document once when it is built and writes a saved member's document again from that
// member's setter: before the setter returns, except the two large ones (the analysis history and
// the prediction log), which are encoded and written on the save queue's thread in the order they
// were assigned; those two are written only when their value changed. It lives on the GUI thread: every member that can
// change is read and written there only, and operations are coroutines that do their core work on
// worker threads (offThread) and resume here. The fixed members never change and may be read
// from that work.
//
// Operations live in files of their own, app_state_<feature>.cpp; this file's declarations keep
// the members in the order the design lists them. The state lives as long as the program, so its
// operations may resume on it after any wait; a test keeps it until its operations have ended.
class AppState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool marketsLoading READ marketsLoading NOTIFY marketsLoadingChanged)
    Q_PROPERTY(bool tradingConnected READ tradingConnected NOTIFY tradingConnectedChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(bool menuBarRefreshing READ menuBarRefreshing NOTIFY menuBarRefreshingChanged)
    Q_PROPERTY(bool scanningOpportunities READ scanningOpportunities NOTIFY scanningOpportunitiesChanged)
    // Keeping score and followed wallets
    Q_PROPERTY(bool grading READ grading NOTIFY gradingChanged)

public:
    // What the state is built with. Every field has the program's own default; tests replace the
    // folder, the addresses, the keyring, the clock and the timer.
    struct Options {
        // The data folder; none: the store's default (ONDRIKA_DATA_DIR when set, else the
        // user's data folder).
        std::optional<std::filesystem::path> dataFolder;
        // Where the outside services are. The program's default reads ONDRIKA_ENDPOINTS, which
        // throws for a file it refuses: the program checks that before it builds the state.
        Endpoints endpoints = Endpoints::fromEnvironment();
        // The HTTP client the venue clients share.
        HTTPClient http;
        // Where secrets live; none: the system keyring.
        std::shared_ptr<SecretStore> secrets;
        Borrowed<Clock> clock = SystemClock::shared();
        // Spaces the analyses' article searches; must outlive the state. The program's default
        // paces every search of the process.
        ArticlePacer* pacer = &ArticlePacer::shared();
        // The loops' waits; none: Qt's timers.
        std::shared_ptr<Timer> timer;
        // How numbers, money and dates are written for the user.
        QLocale locale = QLocale::system();
        // Where web pages are opened; none: nowhere (nothing is opened). The program passes the
        // desktop's.
        QPointer<Opener> opener;
        // The built-in AI's runtime options (its program, clock, processes).
        LlamaRuntime::Options runtime;

        // ---- AI choice and the built-in model
        // The built-in AI's models; none: ModelCatalog::all with the state's endpoints.
        std::optional<std::vector<LocalModel>> catalogue;
        // The computer the recommended model is chosen for; none: this one, asked each time.
        std::optional<ModelCatalog::Hardware> hardware;
        // How the Polygon client posts; none: its own HTTPS transport.
        PolygonRPC::Transport polygonTransport;
    };

    // A trade of a followed wallet, with the wallet's label.
    struct WalletTrade {
        std::string wallet;
        PublicTrade trade;
        friend bool operator==(const WalletTrade&, const WalletTrade&) = default;
    };
    // The extent and time of the last price-mistake scan.
    struct OppScan {
        std::int64_t events = 0;
        std::int64_t markets = 0;
        TimePoint at;
        friend bool operator==(const OppScan&, const OppScan&) = default;
    };

    // Builds the fixed members, loads the twelve documents and derives tradingConnected and
    // showOnboarding. Never fails: a document that cannot be read gives its default (a damaged
    // one is told once through lastError); nothing is written.
    explicit AppState(Options options, QObject* parent = nullptr);
    // The program's state: every option at its default.
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // ---- Fixed members (1-5)
    LocalStore& store() { return *store_; }
    const LocalStore& store() const { return *store_; }
    // Where the background saves wait; its flush() may be called from any thread (the program's
    // end on SIGTERM), and the state finishes them when it goes.
    SaveQueue& saves() const { return *saves_; }
    // Waits for every background save asked for so far, then tells a failed one in lastError as
    // a synchronous save would have.
    void flushSaves();
    const PolymarketClient& polymarket() const { return polymarket_; }
    const KalshiClient& kalshi() const { return kalshi_; }
    const PolymarketUSClient& polymarketUS() const { return polymarketUS_; }
    LlamaRuntime& runtime() const { return *runtime_; }

    // ---- Members, in the design's order (6-52)
    const AppSettings& settings() const { return settings_; }
    void setSettings(AppSettings settings);  // saves "settings"
    const std::vector<Market>& markets() const { return markets_; }
    void setMarkets(std::vector<Market> markets);  // also builds marketIndex(), here on the GUI thread
    bool marketsLoading() const { return marketsLoading_; }
    void setMarketsLoading(bool loading);
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> error);
    const std::vector<AnalysisReport>& reports() const { return reports_; }
    void setReports(std::vector<AnalysisReport> reports);  // saves "analysis-history" in the background
    const std::vector<AnalysisReport>& picks() const { return picks_; }
    void setPicks(std::vector<AnalysisReport> picks);  // saves "daily-picks"
    const std::optional<std::pair<std::int64_t, std::int64_t>>& picksProgress() const { return picksProgress_; }
    void setPicksProgress(std::optional<std::pair<std::int64_t, std::int64_t>> progress);  // (done, total)
    const PaperLedger& ledger() const { return ledger_; }
    void setLedger(PaperLedger ledger);  // saves "paper-ledger"
    const std::vector<TrackedWallet>& wallets() const { return wallets_; }
    void setWallets(std::vector<TrackedWallet> wallets);  // saves "tracked-wallets"
    const EngineParams& engineParams() const { return engineParams_; }
    void setEngineParams(EngineParams params);  // saves "engine-params"
    const std::optional<Backtest::Result>& backtest() const { return backtest_; }
    void setBacktest(std::optional<Backtest::Result> backtest);  // saves "engine-backtest" (null: none)
    const std::optional<std::pair<std::string, double>>& backtestProgress() const { return backtestProgress_; }
    void setBacktestProgress(std::optional<std::pair<std::string, double>> progress);  // (stage, 0...1)
    const std::vector<LoggedPrediction>& predictionLog() const { return predictionLog_; }
    void setPredictionLog(std::vector<LoggedPrediction> log);  // saves "prediction-log" in the background
    const std::map<std::string, std::vector<Source>>& research() const { return research_; }
    void setResearch(std::map<std::string, std::vector<Source>> research);  // saves "research"
    const CopyRules& copyRules() const { return copyRules_; }
    void setCopyRules(CopyRules rules);  // saves "copy-rules"
    const std::vector<CopyLogEntry>& copyLog() const { return copyLog_; }
    void setCopyLog(std::vector<CopyLogEntry> log);  // saves "copy-log"
    const std::optional<double>& tradingBalance() const { return tradingBalance_; }
    void setTradingBalance(std::optional<double> dollars);
    bool tradingConnected() const { return tradingConnected_; }
    void setTradingConnected(bool connected);
    const std::optional<BuyRequest>& buying() const { return buying_; }
    void setBuying(std::optional<BuyRequest> request);
    const std::optional<SellRequest>& selling() const { return selling_; }
    void setSelling(std::optional<SellRequest> request);
    const std::vector<WinningMarket>& winnings() const { return winnings_; }
    void setWinnings(std::vector<WinningMarket> winnings);
    const std::optional<std::vector<std::string>>& collecting() const { return collecting_; }
    void setCollecting(std::optional<std::vector<std::string>> conditionIDs);
    const RedeemJournal& redeemJournal() const { return redeemJournal_; }
    void setRedeemJournal(RedeemJournal journal);  // through the journal store, which saves "redeem-journal"
    const std::optional<Geoblock::Status>& geo() const { return geo_; }
    void setGeo(std::optional<Geoblock::Status> status);
    std::optional<TimePoint> geoCheckedAt;  // plain
    const ModelStatus& modelStatus() const { return modelStatus_; }
    void setModelStatus(ModelStatus status);
    bool showOnboarding() const { return showOnboarding_; }
    void setShowOnboarding(bool show);
    const std::optional<std::string>& activeAIName() const { return activeAIName_; }
    void setActiveAIName(std::optional<std::string> name);
    const Route& route() const { return route_; }
    void setRoute(Route route);
    const std::vector<WalletTrade>& recentWalletTrades() const { return recentWalletTrades_; }
    void setRecentWalletTrades(std::vector<WalletTrade> trades);
    const std::optional<TimePoint>& marketsUpdatedAt() const { return marketsUpdatedAt_; }
    void setMarketsUpdatedAt(std::optional<TimePoint> at);
    const std::optional<LiveAnalysis>& live() const { return live_; }
    void setLive(std::optional<LiveAnalysis> live);
    // Changes the live analysis in place (when there is one) and publishes it like an assignment.
    void updateLive(const std::function<void(LiveAnalysis&)>& change);
    std::optional<CancelToken> downloadTask;  // plain: the running model download, cancelled through it
    const std::map<std::string, double>& livePrices() const { return livePrices_; }
    void setLivePrices(std::map<std::string, double> prices);
    const std::vector<WalletPosition>& myPositions() const { return myPositions_; }
    void setMyPositions(std::vector<WalletPosition> positions);
    const std::optional<std::string>& myPositionsError() const { return myPositionsError_; }
    void setMyPositionsError(std::optional<std::string> error);
    const std::optional<TimePoint>& lastWatch() const { return lastWatch_; }
    void setLastWatch(std::optional<TimePoint> at);
    std::set<std::string> alerted;  // plain
    const std::optional<TimePoint>& menuBarUpdatedAt() const { return menuBarUpdatedAt_; }
    void setMenuBarUpdatedAt(std::optional<TimePoint> at);
    bool menuBarRefreshing() const { return menuBarRefreshing_; }
    void setMenuBarRefreshing(bool refreshing);
    const std::vector<Opportunity>& opportunities() const { return opportunities_; }
    void setOpportunities(std::vector<Opportunity> opportunities);
    const std::optional<OppScan>& oppScan() const { return oppScan_; }
    void setOppScan(std::optional<OppScan> scan);
    bool scanningOpportunities() const { return scanningOpportunities_; }
    void setScanningOpportunities(bool scanning);
    std::optional<bool> polymarketWebReachable;  // plain
    std::optional<CancelToken> analysisTask;     // plain: the running analysis, cancelled through it
    std::int64_t analysisGeneration = 0;         // plain: only grows
    const std::optional<TimePoint>& orderUncertainUntil() const { return orderUncertainUntil_; }
    void setOrderUncertainUntil(std::optional<TimePoint> until);

    // ---- What the state was built with
    const Clock& clock() const { return *clock_; }
    SecretStore& secrets() const { return *secrets_; }
    Timer& timer() const { return *timer_; }
    const QLocale& locale() const { return locale_; }
    const Endpoints& endpoints() const { return endpoints_; }
    const HTTPClient& http() const { return http_; }
    // Opens a web page in the user's browser; false when it was refused or there is nowhere to open it.
    bool openPage(const QUrl& url) const;

    // The ranking index of `markets`, built off the GUI thread with each list and published with it.
    const MarketMatcher::Index& marketIndex() const { return marketIndex_; }

    // A coroutine's wait of `delay` through the state's timer.
    QCoro::Task<> pause(Seconds delay);

    // ---- Analysis
    // Stops the analysis on screen: moves the generation on (whatever it still delivers is
    // dropped), cancels its task, and a live analysis still without its report ends with
    // "Stopped. Nothing was saved.".
    void stopAnalysis();

    // ---- Market list
    // Loads Polymarket's busiest markets and, when switched on, Kalshi's and Polymarket US's, at
    // once; publishes the list when Polymarket answered, else keeps the old one and says why in
    // lastError. Never fails.
    QCoro::Task<> refreshMarkets();

Q_SIGNALS:
    void settingsChanged();
    void marketsChanged();
    void marketsLoadingChanged();
    void lastErrorChanged();
    void reportsChanged();
    void picksChanged();
    void picksProgressChanged();
    void ledgerChanged();
    void walletsChanged();
    void engineParamsChanged();
    void backtestChanged();
    void backtestProgressChanged();
    void predictionLogChanged();
    void researchChanged();
    void copyRulesChanged();
    void copyLogChanged();
    void tradingBalanceChanged();
    void tradingConnectedChanged();
    void buyingChanged();
    void sellingChanged();
    void winningsChanged();
    void collectingChanged();
    void redeemJournalChanged();
    void geoChanged();
    void modelStatusChanged();
    void showOnboardingChanged();
    void activeAINameChanged();
    void routeChanged();
    void recentWalletTradesChanged();
    void marketsUpdatedAtChanged();
    void liveChanged();
    void livePricesChanged();
    void myPositionsChanged();
    void myPositionsErrorChanged();
    void lastWatchChanged();
    void menuBarUpdatedAtChanged();
    void menuBarRefreshingChanged();
    void opportunitiesChanged();
    void oppScanChanged();
    void scanningOpportunitiesChanged();
    void orderUncertainUntilChanged();

private:
    // Writes one saved member's document; a failure leaves the value in memory, says in lastError
    // what was not saved and gives false.
    bool saveDocument(const char* key, const std::function<Json()>& encode);
    // Hands one saved member's document to the save queue when `changed`, or when its file does
    // not hold the member (see unsaved_). `encode` owns its copy of the value.
    void saveInBackground(const char* key, bool changed, SaveQueue::Encode encode);
    // Tells each failed background save in lastError.
    void reportFailedSaves();
    // setWallets and setCopyLog, telling whether the document was written.
    bool publishWallets(std::vector<TrackedWallet> wallets);
    bool publishCopyLog(std::vector<CopyLogEntry> log);
    void loadDocuments();
    // Publishes a list and its index together.
    void publishMarkets(std::vector<Market> markets, MarketMatcher::Index index);

    // What the state was built with.
    Borrowed<Clock> clock_;
    ArticlePacer* pacer_;
    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<Timer> timer_;
    QLocale locale_;
    QPointer<Opener> opener_;
    Endpoints endpoints_;
    HTTPClient http_;

    // Fixed members.
    std::shared_ptr<LocalStore> store_;  // shared with the journal store, which saves from any thread
    std::unique_ptr<SaveQueue> saves_;
    // Keys whose file does not hold the member (read as damaged, or its last background save
    // failed), so the next assignment writes it even unchanged. GUI thread only.
    std::set<std::string> unsaved_;
    PolymarketClient polymarket_;
    KalshiClient kalshi_;
    PolymarketUSClient polymarketUS_;
    // Shared with the work it hands to the thread pool, which may still run as the state goes.
    std::shared_ptr<LlamaRuntime> runtime_;

    // Published members.
    AppSettings settings_;
    std::vector<Market> markets_;
    bool marketsLoading_ = false;
    std::optional<std::string> lastError_;
    std::vector<AnalysisReport> reports_;
    std::vector<AnalysisReport> picks_;
    std::optional<std::pair<std::int64_t, std::int64_t>> picksProgress_;
    PaperLedger ledger_;
    std::vector<TrackedWallet> wallets_;
    EngineParams engineParams_;
    std::optional<Backtest::Result> backtest_;
    std::optional<std::pair<std::string, double>> backtestProgress_;
    std::vector<LoggedPrediction> predictionLog_;
    std::map<std::string, std::vector<Source>> research_;
    CopyRules copyRules_;
    std::vector<CopyLogEntry> copyLog_;
    std::optional<double> tradingBalance_;
    bool tradingConnected_ = false;
    std::optional<BuyRequest> buying_;
    std::optional<SellRequest> selling_;
    std::vector<WinningMarket> winnings_;
    std::optional<std::vector<std::string>> collecting_;
    RedeemJournal redeemJournal_;
    std::optional<Geoblock::Status> geo_;
    ModelStatus modelStatus_;
    bool showOnboarding_ = false;
    std::optional<std::string> activeAIName_;
    Route route_;
    std::vector<WalletTrade> recentWalletTrades_;
    std::optional<TimePoint> marketsUpdatedAt_;
    std::optional<LiveAnalysis> live_;
    std::map<std::string, double> livePrices_;
    std::vector<WalletPosition> myPositions_;
    std::optional<std::string> myPositionsError_;
    std::optional<TimePoint> lastWatch_;
    std::optional<TimePoint> menuBarUpdatedAt_;
    bool menuBarRefreshing_ = false;
    std::vector<Opportunity> opportunities_;
    std::optional<OppScan> oppScan_;
    bool scanningOpportunities_ = false;
    std::optional<TimePoint> orderUncertainUntil_;

    MarketMatcher::Index marketIndex_;

    // ---- Keeping score and followed wallets
public:
    // True while a grading pass runs.
    bool grading() const { return grading_; }
    // Grades the logged predictions and settles the practice bets whose markets have settled,
    // then switches on the signals that have proven themselves, each with a notification. A call
    // while a pass runs returns at once. Never fails.
    QCoro::Task<> resolvePending();
    // The engine check: reads settled markets and their price histories (progress in
    // backtestProgress), stores the result and rewrites only the calibration from it; an
    // inconclusive run keeps the last result and the calibration in force and says why in
    // lastError. Never fails.
    QCoro::Task<> runBacktest();
    // Reads the followed wallets' new trades one wallet after another: each is handed to copy
    // trading, buys are copied for practice where asked, the newest show in recentWalletTrades,
    // and one notification tells each wallet's news. A call while a poll runs returns at once.
    QCoro::Task<> pollTrackedWallets();
    // Reads the events of the loaded Polymarket markets one by one (at most 60) and publishes the
    // price mistakes among them and across the venues. A call while a scan runs returns at once.
    QCoro::Task<> scanOpportunities();

Q_SIGNALS:
    void gradingChanged();
    // Every notification the state posts to the desktop, also told here.
    void notificationPosted(const QString& title, const QString& body);

private:
    void setGrading(bool grading);
    void applyGrading(const Winners& winners);
    // Hands one new trade of a followed wallet on the copy list to copy trading, which decides
    // with its rules whether and how to copy it. Taken by value: the poll moves on meanwhile.
    QCoro::Task<> handOffToCopy(PublicTrade trade, std::string label);
    void copyForPractice(const TrackedWallet& wallet, const std::vector<PublicTrade>& trades);
    void addRecentTrades(const std::string& label, const std::vector<PublicTrade>& trades);
    // Saves `seconds` (since 1970) as the time of the wallet's newest handled trade, unless it is
    // already that late; false when that could not be saved. A wallet no longer followed is never
    // polled again: nothing to save.
    bool rememberHandled(const TrackedWallet& wallet, double seconds);
    void notify(const std::string& title, const std::string& body);

    bool grading_ = false;
    bool pollingWallets_ = false;
    // ---- End of keeping score and followed wallets
    // ==== AI choice and the built-in model (app_state_ai.cpp)
public:
    // The built-in model meant: settings.builtInModelID while the catalogue knows it, else the
    // catalogue's entry recommended for the computer, else none.
    std::optional<LocalModel> chosenModel() const;
    // The AI that answers, from settings.provider, named in activeAIName (none: none). Only the
    // automatic choice asks back-ends whether they can answer; an explicit one is returned even
    // when it cannot, Claude without a stored key excepted. Probes and the keyring are read off
    // the GUI thread.
    QCoro::Task<std::shared_ptr<const AIAnalyst>> resolveAnalyst();
    // The back-end of the typed questions beside `analyst`: the keyed service when switched on
    // and keyed, else the built-in model's own beside the built-in analyst, else none.
    std::shared_ptr<const DecisionMaker> resolveDecider(const AIAnalyst* analyst) const;
    // The analysis pipeline around the resolved AI, with the settings' bankroll, engine
    // parameters, experimental switch and article reading.
    QCoro::Task<MarketAnalyzer> makeAnalyzer();
    // Works out modelStatus (returns at once while a download owns it); with `autoStart`, a model
    // that is not there starts downloading when the provider is auto or builtIn. Never fails.
    QCoro::Task<> refreshModelStatus(bool autoStart);
    // Starts downloading the chosen model as a background task held in downloadTask, with its
    // progress in modelStatus and a notification once it is ready; nothing while one runs.
    Q_INVOKABLE void startModelDownload();
    // Stops the running download: it ends paused with "Download paused.", keeping what arrived
    // for the next start to resume from.
    Q_INVOKABLE void pauseModelDownload();
    // Stops the model server (whatever it serves), deletes the model's file and refreshes the
    // status without starting a download. Never fails.
    QCoro::Task<> deleteModel(LocalModel model);

Q_SIGNALS:
    // A progress report of download number `download`, sent from the transfer thread and applied
    // on the GUI thread only while that download runs.
    void modelDownloadProgressed(quint64 download, qint64 receivedBytes);

private:
    ModelCatalog::Hardware hardware() const;
    std::shared_ptr<LocalModelRuntime> sharedRuntime() const;
    QCoro::Task<> runModelDownload(LocalModel model, CancelToken cancel, quint64 download);
    void applyModelDownloadProgress(quint64 download, qint64 receivedBytes);

    std::vector<LocalModel> catalogue_;
    std::optional<ModelCatalog::Hardware> hardware_;
    quint64 downloadCount_ = 0;    // downloads started so far
    quint64 runningDownload_ = 0;  // the number of the download whose reports apply; 0: none
    // ==== end of AI choice and the built-in model
    // ---- Real-money account: connecting the exchange account, the location check, the gates and
    // trade panels, real orders with their uncertain window, the account's cash and positions.
public:
    // The order-book client of the connected account, from the keyring and the settings; asks
    // nothing. Throws TradingError::notConfigured without a stored key, the wallet's error for a
    // bad one; damaged credentials give a client without them.
    PolymarketTrader tradingAccount() const;
    // Re-reads the cash when connected (none after a failed read). Never fails.
    QCoro::Task<> refreshTradingBalance();
    // Re-reads the watched wallet's positions, largest value first; with `alert`, notifies moves
    // not notified before. Never fails: a failure is told in myPositionsError.
    QCoro::Task<> refreshMyPositions(bool alert);
    // Checks the key and address, has the exchange issue credentials and read the cash with them,
    // and only then stores key, credentials, kind and address; returns the kind stored. On any
    // failure nothing is stored and the earlier account stays as it was.
    QCoro::Task<SignatureType> connectTrading(std::string privateKey, SignatureType type, std::string funder);
    // Copying off, both secrets removed, not connected, no cash, no winnings.
    void disconnectTrading();
    // Asks the location check unless an answer younger than 600 s is held (or `force`). Never fails.
    QCoro::Task<> checkGeo(bool force);
    std::optional<std::string> realGate() const;  // the sentence that blocks a real buy, if any
    std::optional<std::string> sellGate() const;  // the same for a real sell
    std::optional<SignatureType> accountType() const;  // none when not connected or not 0 to 3
    // Opens the buy panel for a Polymarket market, else the market's web page.
    void openBuy(const Market& market, std::optional<std::int64_t> side = std::nullopt,
                 const std::optional<AnalysisReport>& report = std::nullopt);
    void closeBuy();
    void openSell(std::string tokenID, std::string title, std::string outcome, std::optional<std::string> slug,
                  bool practice);
    void closeSell();
    std::optional<double> realHeld(const std::string& tokenID) const;  // shares of the watched wallet
    // Token id (or "<market id>|<outcome>") to what a seller gets now; rebuilt with every market list.
    const std::map<std::string, double>& priceBook() const { return priceBook_; }
    // Real orders: gate, limit (buys) and cash (buys) first; every failure is TradingError::blocked
    // with one plain sentence, except tradingAccount()'s own. Refused while an earlier order is in
    // flight or its answer was lost less than 90 s ago.
    QCoro::Task<OrderResult> placeBuy(std::string tokenID, BuyQuote quote);
    QCoro::Task<OrderResult> placeSell(std::string tokenID, SellQuote quote);
    // An order's answer was lost less than 90 s ago.
    bool orderUncertain() const;
    // Waits for the refreshes that real orders started in the background.
    QCoro::Task<> settleTradingRefreshes();

Q_SIGNALS:
    void priceBookChanged();

private:
    bool secretsConnected() const;
    void refuseWhileOrderOpen() const;
    // Opens the uncertain window and starts its refresh; returns the sentence for the user.
    std::string uncertainOrder();
    void keepRefresh(QCoro::Task<> refresh);
    QCoro::Task<> refreshAfterOrder(PolymarketTrader trader, std::optional<std::string> soldToken, bool v2);
    QCoro::Task<> refreshAfterLostAnswer();
    QCoro::Task<> rereadAccount();  // the cash, then the watched wallet's positions without alerts
    void rebuildPriceBook();

    std::map<std::string, double> priceBook_;
    QMetaObject::Connection priceBookFollowsMarkets_ =
        connect(this, &AppState::marketsChanged, this, &AppState::rebuildPriceBook);
    bool orderInFlight_ = false;
    std::vector<QCoro::Task<>> tradingRefreshes_;

    // ==== Analysis flow (app_state_requests.cpp, app_state_analysis.cpp, app_state_followups.cpp,
    // app_state_picks.cpp)
public:
    // What text matched among the loaded markets.
    struct FindResult {
        enum class Kind { found, otherLevels, otherDates, none };
        Kind kind = Kind::none;
        // found: the one market; otherLevels: the nearest levels, nearest first (at most 6);
        // otherDates: the deadlines, earliest first; none: the best weak matches (at most 4).
        std::vector<Market> markets;
        std::string level;  // otherLevels: the asked level as the user reads it

        friend bool operator==(const FindResult&, const FindResult&) = default;
    };

    // A request for typed text or a pasted venue link; text of only white space starts nothing.
    void ask(const std::string& text);
    // A request for a screenshot file.
    void askImage(const std::filesystem::path& image);
    // A request for a market chosen from a list.
    void ask(const Market& market);
    // The loaded markets' match for `text`; the text road accepts scores above 0.3, screenshots 0.25.
    QCoro::Task<FindResult> find(std::string text, double minScore);
    // The market a screenshot shows: a loaded Polymarket or Kalshi market, else a search market
    // built from its text. Throws the reader's errors and ScreenshotError when neither works.
    QCoro::Task<Market> marketInScreenshot(std::filesystem::path image, CancelToken cancel = {});
    // Analyses the market with its saved research and records the report (history and log).
    // Throws Cancelled when `cancel` is, and then records nothing. `progress` runs on a worker.
    QCoro::Task<AnalysisReport> analyze(Market market, MarketAnalyzer::Progress progress = {}, CancelToken cancel = {});
    // Shows a saved report as the live analysis. A run still going on may finish and record into
    // the history, but no longer writes on screen.
    void open(const AnalysisReport& report);
    // Opens the market's web page through the opener; false when there is none, it was refused or
    // the Polymarket website did not answer lately.
    QCoro::Task<bool> openMarketPage(Market market);
    // A follow-up question about the report on screen, or a new request when it holds a venue link.
    void followUp(const std::string& question);
    // Adds a research page to the market's list unless a page with the same url is there.
    void addResearch(const Source& source, const Market& market);
    // Removes the market's pages with the source's url (every url-less one for a url-less source).
    void removeResearch(const Source& source, const Market& market);
    // Today's picks over the loaded markets, with progress; returns at once while a run is under way.
    QCoro::Task<> runDailyPicks();
    // Opens the picks screen and starts a run unless the picks are fresh or a run is under way.
    void findMeABet();
    // How many markets one picks run may analyse with this AI.
    static std::int64_t picksBudget(AIProviderChoice provider);

private:
    // Starts a request: a new live analysis on the live screen, the old task cancelled, the
    // generation moved on. Returns the request's generation and its token.
    std::pair<std::int64_t, CancelToken> beginRequest(LiveAnalysis live);
    // Changes the live analysis while the request of `generation` is current and one is shown.
    bool writeLive(std::int64_t generation, const std::function<void(LiveAnalysis&)>& change);
    QCoro::Task<> textRequest(std::string text, std::int64_t generation, CancelToken cancel);
    QCoro::Task<> imageRequest(std::filesystem::path image, std::int64_t generation, CancelToken cancel);
    QCoro::Task<> marketRequest(Market market, std::int64_t generation, CancelToken cancel);
    QCoro::Task<FindResult> pickDate(std::string text, Market market);
    QCoro::Task<std::optional<std::vector<Market>>> eventSiblings(Market market);
    QCoro::Task<> run(Market market, std::int64_t generation, CancelToken cancel);
    void addStage(std::int64_t generation, const AnalysisStage& stage);
    void record(const AnalysisReport& report);
    // Logs each report's prediction, then publishes and saves the log once.
    void logPredictions(std::span<const AnalysisReport> reports);
    QCoro::Task<> answerFollowUp(std::string question, std::string turnID, AnalysisReport report);
    void setFollowUp(const std::string& turnID, std::optional<CoachAnswer> answer, std::optional<std::string> error);
    void applyPicksProgress(std::uint64_t run, std::int64_t done, std::int64_t total);

    std::optional<TimePoint> polymarketWebFailedAt_;  // when the website last failed to answer
    std::uint64_t picksRuns_ = 0;                      // picks runs started so far
    std::uint64_t runningPicks_ = 0;                   // the run whose progress applies; 0: none
    // ==== end of analysis flow
    // ---- Launch, background loops, background watch and menu-bar ticker
public:
    // Works out the model's status, loads the markets, grades the predictions, then starts the
    // four loops (followed wallets, menu bar, background watch, the model server's idle stop) and
    // returns. The loops run for the life of the state. Later calls return at once: a second set
    // of loops would tell every notification and make every copy twice.
    QCoro::Task<> launch();
    // One pass of the background watch over the markets analysed in the last two weeks: price
    // moves, new stories, position moves and new price mistakes, each alerted once ever. Nothing
    // while the watch is switched off. Never fails.
    QCoro::Task<> watchOnce();
    // The newest report on the pinned market; none when nothing is pinned or it has no report.
    std::optional<AnalysisReport> pinnedReport() const;
    // The pinned report, else the newest report.
    std::optional<AnalysisReport> menuBarReport() const;
    // The latest known price of a market's first outcome (0 without outcomes).
    double livePrice(const Market& market) const;
    std::optional<double> positionsPnL() const;  // none without positions
    double positionsValue() const;
    // The menu bar's one line; none shows the icon alone.
    std::optional<std::string> menuBarText() const;
    // The positions' profit as the menu bar writes it ("+$15"); none without positions.
    std::optional<std::string> pnlText() const;
    // Refreshes the menu bar's market price and the positions. A call during a tick returns at once.
    QCoro::Task<> tickMenuBar();
    // Pins the market in the menu bar, or unpins it when it is pinned, and ticks.
    void togglePin(const Market& market);

private:
    struct LoopWait;
    // Loops parked at their waits when the state goes: their frames go with it.
    struct ParkedLoops {
        std::vector<void*> handles;  // coroutine frame addresses
        ParkedLoops() = default;
        ParkedLoops(const ParkedLoops&) = delete;
        ParkedLoops& operator=(const ParkedLoops&) = delete;
        ~ParkedLoops();
    };
    // A loop: its first wait (none when 0), then iterations each followed by `period`.
    QCoro::Task<> runLoop(Seconds first, Seconds period, QCoro::Task<> (AppState::*iteration)());
    QCoro::Task<> walletIteration();
    QCoro::Task<> menuBarIteration();
    QCoro::Task<> idleStopIteration();
    QCoro::Task<std::optional<double>> fetchPrice(Market market);
    std::string reportText(const AnalysisReport& report) const;

    bool launched_ = false;
    std::vector<QCoro::Task<>> pinTicks_;
    ParkedLoops parkedLoops_;
    // ---- End of launch, background loops, background watch and menu-bar ticker
    // ---- Practice buys, copy trading and collecting winnings: the practice bet of a report,
    // copying a followed wallet's trade, the relayer key, the winnings and their collector.
public:
    // Books the bet the report recommends into the practice ledger (the pick, else its bet call);
    // does nothing when neither names an outcome of its market. The ledger is written back either
    // way; the ledger's refusal (PaperError) is then thrown.
    void paperBuy(const AnalysisReport& report, std::optional<double> stake = std::nullopt);
    // Copies one trade of a followed wallet as the copy rules decide: a dry run in practice, a
    // real market buy when live rules meet a connected account. Logs what became of it (nothing
    // for a skip) and notifies live outcomes. Live copies go one at a time. Never fails.
    QCoro::Task<> copy(PublicTrade trade, std::string label);

    // The relayer key in the keyring, read afresh on every call; none when missing or unreadable.
    std::optional<RelayerCredentials> relayerCredentials() const;
    // Stores the key, or removes it for none; throws KeychainError when the keyring refuses.
    void setRelayerCredentials(const std::optional<RelayerCredentials>& credentials);
    // Whether a relayer key is stored, asked without reading it.
    bool hasRelayerKey() const { return hasRelayerKey_; }
    // The signer address stored with the relayer key; the key itself is not kept.
    std::optional<std::string> relayerAddress() const;
    // Checks and stores a pasted relayer key; the warning when it belongs to another signer than
    // the connected account's. Throws TradingError::notConfigured for a short key or a bad address.
    std::optional<std::string> saveRelayerKey(std::string_view apiKey, std::string_view address);
    std::optional<std::string> redeemGate() const;  // the sentence that blocks collecting, if any
    double winningsTotal() const;
    std::optional<WinningMarket> winning(std::string_view conditionID) const;  // any case
    // Re-reads the connected account's winnings, without those the journal has seen confirmed.
    // Never fails: a failed read keeps the list.
    QCoro::Task<> refreshWinnings();
    // The collector of the connected account; throws the account's or the Polygon address's error.
    Redeemer makeRedeemer();
    void openCollect(const std::vector<std::string>& conditionIDs);
    void closeCollect();

Q_SIGNALS:
    void hasRelayerKeyChanged();
    // A live copy ended; the next waiting one may go.
    void liveCopyEnded();

private:
    QCoro::Task<CopyLogEntry> copyLive(const PublicTrade& trade, const std::string& label, CopyLogEntry entry);
    // Writes the entry into the log (in place of the one with its id); false when not saved.
    bool logCopy(CopyLogEntry entry);
    // After loading: a real copy whose answer an exit cut off is told as possibly placed, and the
    // hold of unanswered copies still running is taken up again.
    void resumeUnansweredCopies();

    PolygonRPC::Transport polygonTransport_;
    bool liveCopyRunning_ = false;
    bool hasRelayerKey_ = secrets_->exists(KeychainAccount::polymarketRelayer);
    // The stored relayer key's signer address (public), read from the keyring at most once after
    // each change; empty text: read, and the item holds no key.
    mutable std::optional<std::string> relayerAddress_;
    // ---- Big money: following wallets and switching copy trading (app_state_bigmoney.cpp). Each
    // writes its list or rules back whole, so the document is saved.
public:
    // Follows `address` (case kept) under `label` unless a followed address equals it in any case;
    // true when it was added. New trades count from now.
    bool followWallet(const std::string& address, const std::string& label);
    // Stops following every wallet with this address in any case; the copy list keeps it.
    void unfollowWallet(const std::string& address);
    // Practice copies of the followed wallet's buys on or off.
    void setWalletPaperCopy(const std::string& address, bool on);
    // The wallet's address (lower case) on or off the copy list.
    void setWalletCopied(const std::string& address, bool on);
    // Copy trading on or off, every other rule as it was.
    void setCopying(bool enabled);
    // ---- End of big money
    // ---- Settings window: the AI keys' presence and what the AI tab lists (app_state_settings.cpp)
public:
    // Whether the Claude key and the Doz key are stored: read when the state is built and after
    // each write through setAIKey, so that no screen asks the keyring as it draws.
    bool hasClaudeKey() const { return hasClaudeKey_; }
    bool hasDozKey() const { return hasDozKey_; }
    // Stores a typed key of the AI back-ends ("claude-api-key", "doz-api-key") with white space
    // and line breaks trimmed at both ends; text that trims to nothing removes the stored key.
    // Throws KeychainError when the keyring refuses.
    void setAIKey(const std::string& account, std::string_view typed);
    // The built-in models on offer, in catalogue order.
    const std::vector<LocalModel>& catalogue() const { return catalogue_; }
    // The computer the recommended model is chosen for.
    ModelCatalog::Hardware computer() const { return hardware(); }

Q_SIGNALS:
    void aiKeysChanged();

private:
    bool hasClaudeKey_ = secrets_->exists(KeychainAccount::claudeAPIKey);
    bool hasDozKey_ = secrets_->exists(KeychainAccount::dozAPIKey);
    // ---- End of settings window
    // ---- Collect panel: a collection the panel starts runs here, to its end, whatever becomes
    // of the panel (app_state_collecting.cpp).
public:
    // What a running collection tells whoever started it, each on the GUI thread and in order.
    // They are told only while `panel` exists; once it has gone (or without one), the outcome is
    // a notification.
    struct CollectReports {
        QPointer<QObject> panel;                           // the panel that started the collection
        std::function<void(const RedeemStage&)> stage;     // the collector's progress, in order
        std::function<void(const RedeemResult&)> sent;     // the collector's result, before the refreshes
        std::function<void(const std::string&)> failed;    // Redeem::plain of the collector's error
        std::function<void()> done;                        // the refreshes after a success ended
    };
    // Sends the plan with a new collector of the connected account. After a success: the
    // exchange's view of the cash (its errors ignored), then the cash, the watched positions
    // (without alerts) and the winnings. After a failure: the winnings only. Never fails.
    void startCollection(RedeemPlan plan, CollectReports reports);
    // Waits for every collection started so far to end.
    QCoro::Task<> settleCollections();
    // True while the collect panel now open has a collection under way: it stays open until the
    // collection has told it how it ended.
    bool collectSending() const;

private:
    QCoro::Task<> runCollection(RedeemPlan plan, CollectReports reports);
    // The one journal store of the state, made on first use over the journal read at start:
    // every collector shares it, so what one claims or records all see. Each change is saved
    // before the store hands control back; the published journal follows on the GUI thread.
    const std::shared_ptr<RedeemJournalStore>& redeemJournalStore();
    // Publishes the store's journal as it is now.
    void publishRedeemJournal();
    std::vector<QCoro::Task<>> collections_;
    std::shared_ptr<RedeemJournalStore> journalStore_;
    // The collect panel (its `collecting` list) each running collection was started from.
    std::vector<std::vector<std::string>> sendingFrom_;
    // ---- End of collect panel
};

}  // namespace ondrika
