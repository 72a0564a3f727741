#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
#include "core/matching/market_matcher.h"
#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/models/trades.h"
#include "core/networking/http_client.h"
#include "core/scoring/prediction_log.h"
#include "core/storage/keychain.h"
#include "core/storage/local_store.h"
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
// member's setter, before the setter returns. It lives on the GUI thread: every member that can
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
        // The loops' waits; none: Qt's timers.
        std::shared_ptr<Timer> timer;
        // How numbers, money and dates are written for the user.
        QLocale locale = QLocale::system();
        // Where web pages are opened; none: nowhere (nothing is opened). The program passes the
        // desktop's.
        QPointer<Opener> opener;
        // The built-in AI's runtime options (its program, clock, processes).
        LlamaRuntime::Options runtime;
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
    void setReports(std::vector<AnalysisReport> reports);  // saves "analysis-history"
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
    void setPredictionLog(std::vector<LoggedPrediction> log);  // saves "prediction-log"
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
    void setRedeemJournal(RedeemJournal journal);  // saves "redeem-journal"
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
    // Writes one saved member's document; a failure leaves the value in memory and says in
    // lastError what was not saved.
    void saveDocument(const char* key, const std::function<Json()>& encode);
    void loadDocuments();
    // Publishes a list and its index together.
    void publishMarkets(std::vector<Market> markets, MarketMatcher::Index index);

    // What the state was built with.
    Borrowed<Clock> clock_;
    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<Timer> timer_;
    QLocale locale_;
    QPointer<Opener> opener_;
    Endpoints endpoints_;
    HTTPClient http_;

    // Fixed members.
    std::unique_ptr<LocalStore> store_;
    PolymarketClient polymarket_;
    KalshiClient kalshi_;
    PolymarketUSClient polymarketUS_;
    std::unique_ptr<LlamaRuntime> runtime_;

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
    // Every notification the state posts, as posted.
    void notified(const QString& title, const QString& body);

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
    void notify(const std::string& title, const std::string& body);

    std::map<std::string, double> priceBook_;
    QMetaObject::Connection priceBookFollowsMarkets_ =
        connect(this, &AppState::marketsChanged, this, &AppState::rebuildPriceBook);
    bool orderInFlight_ = false;
    std::vector<QCoro::Task<>> tradingRefreshes_;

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
    // Whether a relayer key is stored: the only fact about it the state keeps.
    bool hasRelayerKey() const { return hasRelayerKey_; }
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
    void logCopy(CopyLogEntry entry);

    PolygonRPC::Transport polygonTransport_;
    bool liveCopyRunning_ = false;
    bool hasRelayerKey_ = RelayerSecrets::credentials(*secrets_).has_value();
};

}  // namespace ondrika
