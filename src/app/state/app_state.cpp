/*
 * Holds the application's state on one thread, tells listeners of changes through Qt signals, and
 * keeps the lasting part in JSON documents. The constructor loads the documents straight into the
 * members; after that, changes go through setters that assign, emit and, for saved members, write.
 * Most saved members are written at once by saveDocument, while the reports and the prediction log
 * go through saveInBackground to a queue. Failures of both routes end in lastError, and unsaved_
 * remembers the keys whose file is known to differ from memory, so that a later background save is
 * not skipped as unchanged.
 */
#include "app/state/app_state.h"

#include <coroutine>
#include <exception>
#include <string_view>

#include <QtCore/QMetaObject>

#include "app/state/research.h"
#include "app/state/timer_wait.h"
#include "core/util/json.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// What each document holds, as the sentences about it name it.
std::string_view documentName(std::string_view key) {
    // The names are written to fit in the middle of a sentence, such as "Couldn't save your
    // settings, so ...". A document added to loadDocuments needs a row here, or messages about it
    // will speak of "a document".
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {StoreKey::settings, "your settings"},
        {StoreKey::reports, "your analysis history"},
        {StoreKey::picks, "today's picks"},
        {PaperLedger::storeKey, "your practice account"},
        {StoreKey::wallets, "your followed wallets"},
        {kEngineParamsKey, "the engine's parameters"},
        {Backtest::storeKey, "the last engine check"},
        {PredictionLog::storeKey, "your prediction log"},
        {Research::storeKey, "your research sources"},
        {CopyRules::storeKey, "your copy-trading rules"},
        {CopyLog::storeKey, "your copy-trading log"},
        {RedeemJournal::storeKey, "your winnings journal"},
    };
    for (const auto& [documentKey, name] : names) {
        // Both sides are string_views, so this compares the characters and not the pointers; a key
        // that comes back from the save queue as a std::string matches too.
        if (documentKey == key) return name;
    }
    return "a document";
}

// What lastError says when a document could not be written.
std::string notSaved(std::string_view key) {
    return "Couldn't save " + std::string(documentName(key)) +
           ", so the latest change will be lost when Ondrika closes.";
}

// The toJson called is chosen by the record type, so the same helper serves reports, picks and
// wallets. An empty vector gives an empty array, not null.
template <class Record>
Json listJson(const std::vector<Record>& records) {
    Json list = Json::array();
    for (const Record& record : records) list.push_back(toJson(record));
    return list;
}

// Serves two documents, the analysis history and the picks, which hold the same kind of record.
std::vector<AnalysisReport> reportsFromJson(JsonView json) { return json::list(json, analysisReportFromJson); }
std::vector<TrackedWallet> walletsFromJson(JsonView json) { return json::list(json, trackedWalletFromJson); }
// The document holds null when there is no result: that is none, not damage.
std::optional<Backtest::Result> backtestFromJson(JsonView json) {
    if (json.isNull()) return std::nullopt;
    return Backtest::resultFromJson(json);
}

// The C and POSIX locales write "$ 1000" and "64013": figures are written as en_US writes them
// there, and in the user's own locale everywhere else.
QLocale readableLocale(const QLocale& locale) {
    // The test is on the language alone, so a locale such as German passes through unchanged.
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

}  // namespace

// Services left out of the options get working defaults here: the keychain, the Qt timer and the
// standard models folder. The data folder is read twice, for the store and for the models folder,
// so it must not be moved from at its first use. The store is shared with the save queue, which
// writes to the same files.
AppState::AppState(Options options, QObject* parent)
    : QObject(parent),
      clock_(options.clock),
      pacer_(options.pacer),
      secrets_(options.secrets ? std::move(options.secrets) : std::make_shared<Keychain>()),
      timer_(options.timer ? std::move(options.timer) : std::make_shared<QtTimer>()),
      locale_(readableLocale(options.locale)),
      opener_(options.opener),
      endpoints_(std::move(options.endpoints)),
      http_(std::move(options.http)),
      store_(std::make_shared<LocalStore>(options.dataFolder)),
      // The queue's thread only posts here; the failures are read back on this thread.
      saves_(std::make_unique<SaveQueue>(
          store_, [this] { QMetaObject::invokeMethod(this, [this] { reportFailedSaves(); }, Qt::QueuedConnection); })),
      polymarket_(http_, endpoints_, clock_),
      kalshi_(http_, endpoints_, clock_),
      polymarketUS_(http_, endpoints_),
      runtime_(std::make_shared<LlamaRuntime>(
          options.dataFolder ? *options.dataFolder / "models" : LlamaRuntime::defaultModelsDirectory(),
          std::move(options.runtime))) {
    // An absent catalogue is built from endpoints_, the member, because options.endpoints was
    // already moved from in the initializer list.
    catalogue_ = options.catalogue ? std::move(*options.catalogue) : ModelCatalog::all(endpoints_);
    hardware_ = options.hardware;
    polygonTransport_ = std::move(options.polygonTransport);
    // The documents come first because later lines depend on them: showOnboarding_, for one, reads
    // the loaded settings, and would show the introduction again if it were set from the defaults.
    loadDocuments();
    resumeUnansweredCopies();
    tradingConnected_ = secretsConnected();
    showOnboarding_ = !settings_.onboardingDone;
}

AppState::AppState(QObject* parent) : AppState(Options{}, parent) {}

AppState::~AppState() {
    // Every assignment reaches its file before the state goes; a failure then has no one to tell.
    saves_.reset();
}

void AppState::loadDocuments() {
    // Straight into the members: loading is not an assignment, so nothing is written back.
    std::vector<std::string_view> damaged;
    // Loads one document into its member, whatever its type. There are three outcomes: a value is
    // moved in; a missing document gives the fallback quietly; a damaged one also gets its name
    // into the message and its key into unsaved_. The fallback is needed because the member's own
    // initial value is not relied on.
    auto take = [this, &damaged](const char* key, auto loaded, auto& member, auto fallback) {
        if (loaded.damaged()) {
            damaged.push_back(documentName(key));
            // The file does not hold the value in memory: the first assignment writes it, even unchanged.
            unsaved_.insert(key);
        }
        // An amount out of range in a document edited by hand: its default, and a line in the log.
        for (const std::string& line : loaded.corrected) qWarning("%s", line.c_str());
        if (loaded.value) member = std::move(*loaded.value);
        else member = std::move(fallback);
    };
    const LocalStore& store = *store_;
    take(StoreKey::settings, loadAppSettings(store), settings_, AppSettings{});
    take(StoreKey::reports, store.load(StoreKey::reports, reportsFromJson), reports_, std::vector<AnalysisReport>{});
    take(StoreKey::picks, store.load(StoreKey::picks, reportsFromJson), picks_, std::vector<AnalysisReport>{});
    take(PaperLedger::storeKey, PaperLedger::load(store), ledger_, PaperLedger{});
    take(StoreKey::wallets, store.load(StoreKey::wallets, walletsFromJson), wallets_, std::vector<TrackedWallet>{});
    // The fallback here is the shipped parameter set, not an empty value, so the engine has its
    // standard figures when no document exists.
    take(kEngineParamsKey, store.load(kEngineParamsKey, engineParamsFromJson), engineParams_,
         EngineParams::shipped());
    // An empty optional is a proper value for this member, so a stored null and a missing file
    // both end as no result.
    take(Backtest::storeKey, store.load(Backtest::storeKey, backtestFromJson), backtest_,
         std::optional<Backtest::Result>{});
    take(PredictionLog::storeKey, store.load(PredictionLog::storeKey, PredictionLog::fromJson), predictionLog_,
         std::vector<LoggedPrediction>{});
    take(Research::storeKey, store.load(Research::storeKey, Research::fromJson), research_, Research::Sources{});
    take(CopyRules::storeKey, CopyRules::load(store), copyRules_, CopyRules{});
    take(CopyLog::storeKey, CopyLog::load(store), copyLog_, std::vector<CopyLogEntry>{});
    take(RedeemJournal::storeKey, store.load(RedeemJournal::storeKey, redeemJournalFromJson), redeemJournal_,
         RedeemJournal{});
    // The message below is assigned directly and emits no signal, since nobody can have connected
    // to this object while it is still being constructed. Whoever shows errors has to read
    // lastError once at the start.
    if (damaged.empty()) return;
    // Told once: the store keeps each old file aside before the next save over it.
    lastError_ = damaged.size() == 1
                     ? "Couldn't read " + Text::listed(damaged) +
                           ", so it starts afresh; the old file is kept beside it in the data folder."
                     : "Couldn't read " + Text::listed(damaged) +
                           ", so they start afresh; the old files are kept beside them in the data folder.";
}

// Encodes and writes before it returns, which is why callers can pass a lambda that reads members
// through this. The result tells whether the file now holds the value; the member keeps the new
// value either way.
bool AppState::saveDocument(const char* key, const std::function<Json()>& encode) {
    try {
        // The encoding happens inside the try as well, so text that cannot be written as JSON is
        // reported like a failed write instead of escaping from a setter.
        store_->save(key, encode());
        return true;
    } catch (const std::exception&) {
        // A write or encoding failure (the store's, or text the writer cannot encode). The value
        // stays in memory; the user learns that it will not outlive this run.
        setLastError(notSaved(key));
        return false;
    }
}

// Queues a save unless the file already holds the value. The closure has to own its data, because
// it may run after the member has changed again.
void AppState::saveInBackground(const char* key, bool changed, SaveQueue::Encode encode) {
    // The erase stands on the left so that it runs whatever changed says. With the key in unsaved_
    // and changed false, erase returns 1 and the save goes ahead; with the key absent and changed
    // false, it returns 0 and nothing is queued.
    if (unsaved_.erase(key) == 0 && !changed) return;
    saves_->save(key, std::move(encode));
}

// Runs on this object's thread, either posted by the queue or called from flushSaves, so it can
// touch unsaved_ and emit signals.
void AppState::reportFailedSaves() {
    for (const std::string& key : saves_->takeFailures()) {
        // With the key marked again, the next assignment is written even if it equals the value in
        // memory. Without this a failed save would not be retried until the value changed. With
        // several failures the last message is the one left in lastError.
        unsaved_.insert(key);
        setLastError(notSaved(key));
    }
}

void AppState::flushSaves() {
    saves_->flush();
    // The failures are collected on the spot, so the caller finds lastError up to date without
    // waiting for the event loop to deliver the queue's posted call.
    reportFailedSaves();
}

// Gives false when no opener was supplied, the same answer as when the opener could not open the
// page.
bool AppState::openPage(const QUrl& url) const { return opener_ && opener_->open(url); }

QCoro::Task<> AppState::pause(Seconds delay) {
    // A named awaiter: g++ 12 may destroy a temporary awaited object twice.
    TimerWait wait{*timer_, delay, this};
    co_await wait;
}

// ---- Setters. Saved members publish first, then write what the member now holds.

void AppState::setSettings(AppSettings settings) {
    settings_ = std::move(settings);
    Q_EMIT settingsChanged();
    // The encoder reads the member and not the argument, which was moved from. If a directly
    // connected slot assigns new settings during the signal, this later write stores the newer
    // value and does not put the old one back.
    saveDocument(StoreKey::settings, [this] { return toJson(settings_); });
}

void AppState::setMarkets(std::vector<Market> markets) {
    // Built before the list is moved into the call below; reversed, the index would be made from a
    // moved-from vector.
    MarketMatcher::Index index(markets);
    publishMarkets(std::move(markets), std::move(index));
}

// Takes a list together with an index the caller has already built from that same list. Both are
// in place before the signal, so a listener does not see new markets beside the old index.
void AppState::publishMarkets(std::vector<Market> markets, MarketMatcher::Index index) {
    markets_ = std::move(markets);
    marketIndex_ = std::move(index);
    Q_EMIT marketsChanged();
}

void AppState::setMarketsLoading(bool loading) {
    marketsLoading_ = loading;
    Q_EMIT marketsLoadingChanged();
}

// Passing none clears the message. A new error replaces the one before it; no list is kept.
void AppState::setLastError(std::optional<std::string> error) {
    lastError_ = std::move(error);
    Q_EMIT lastErrorChanged();
}

void AppState::setReports(std::vector<AnalysisReport> reports) {
    // Compared before the move below, after which the argument no longer holds the list. Listeners
    // are told in either case; the comparison decides just whether a write is queued.
    const bool changed = reports != reports_;
    reports_ = std::move(reports);
    Q_EMIT reportsChanged();
    // The closure carries its own copy of the list, so a later setReports cannot alter what is
    // being encoded for this save.
    saveInBackground(StoreKey::reports, changed, [reports = reports_] { return listJson(reports); });
}

void AppState::setPicks(std::vector<AnalysisReport> picks) {
    picks_ = std::move(picks);
    Q_EMIT picksChanged();
    saveDocument(StoreKey::picks, [this] { return listJson(picks_); });
}

void AppState::setPicksProgress(std::optional<std::pair<std::int64_t, std::int64_t>> progress) {
    picksProgress_ = progress;
    Q_EMIT picksProgressChanged();
}

void AppState::setLedger(PaperLedger ledger) {
    ledger_ = std::move(ledger);
    Q_EMIT ledgerChanged();
    saveDocument(PaperLedger::storeKey, [this] { return toJson(ledger_); });
}

void AppState::setWallets(std::vector<TrackedWallet> wallets) { publishWallets(std::move(wallets)); }

// Returns whether the list reached its file, for callers that must know; setWallets drops the
// answer. On false the new list is still in memory and has been announced.
bool AppState::publishWallets(std::vector<TrackedWallet> wallets) {
    wallets_ = std::move(wallets);
    Q_EMIT walletsChanged();
    return saveDocument(StoreKey::wallets, [this] { return listJson(wallets_); });
}

void AppState::setEngineParams(EngineParams params) {
    engineParams_ = std::move(params);
    Q_EMIT engineParamsChanged();
    saveDocument(kEngineParamsKey, [this] { return toJson(engineParams_); });
}

void AppState::setBacktest(std::optional<Backtest::Result> backtest) {
    backtest_ = std::move(backtest);
    Q_EMIT backtestChanged();
    // No result is written as null and not skipped, so clearing the result also replaces the one
    // in the file. backtestFromJson reads that null back as none.
    saveDocument(Backtest::storeKey, [this] { return backtest_ ? Backtest::toJson(*backtest_) : Json(nullptr); });
}

void AppState::setBacktestProgress(std::optional<std::pair<std::string, double>> progress) {
    backtestProgress_ = std::move(progress);
    Q_EMIT backtestProgressChanged();
}

void AppState::setPredictionLog(std::vector<LoggedPrediction> log) {
    // As with the reports, the comparison has to precede the move, and an equal log is announced
    // but not written again unless its key is in unsaved_.
    const bool changed = log != predictionLog_;
    predictionLog_ = std::move(log);
    Q_EMIT predictionLogChanged();
    saveInBackground(PredictionLog::storeKey, changed, [log = predictionLog_] { return PredictionLog::toJson(log); });
}

void AppState::setResearch(std::map<std::string, std::vector<Source>> research) {
    research_ = std::move(research);
    Q_EMIT researchChanged();
    saveDocument(Research::storeKey, [this] { return Research::toJson(research_); });
}

void AppState::setCopyRules(CopyRules rules) {
    copyRules_ = std::move(rules);
    Q_EMIT copyRulesChanged();
    saveDocument(CopyRules::storeKey, [this] { return toJson(copyRules_); });
}

void AppState::setCopyLog(std::vector<CopyLogEntry> log) { publishCopyLog(std::move(log)); }

// The false from a failed write lets a caller hold back whatever must not happen without a lasting
// log entry. The entry itself stays in memory.
bool AppState::publishCopyLog(std::vector<CopyLogEntry> log) {
    copyLog_ = std::move(log);
    Q_EMIT copyLogChanged();
    return saveDocument(CopyLog::storeKey, [this] { return CopyLog::toJson(copyLog_); });
}

// Published but not saved: the balance is not among the documents that loadDocuments reads.
void AppState::setTradingBalance(std::optional<double> dollars) {
    tradingBalance_ = dollars;
    Q_EMIT tradingBalanceChanged();
}

void AppState::setTradingConnected(bool connected) {
    tradingConnected_ = connected;
    Q_EMIT tradingConnectedChanged();
}

void AppState::setBuying(std::optional<BuyRequest> request) {
    buying_ = std::move(request);
    Q_EMIT buyingChanged();
}

void AppState::setSelling(std::optional<SellRequest> request) {
    selling_ = std::move(request);
    Q_EMIT sellingChanged();
}

void AppState::setWinnings(std::vector<WinningMarket> winnings) {
    winnings_ = std::move(winnings);
    Q_EMIT winningsChanged();
}

void AppState::setCollecting(std::optional<std::vector<std::string>> conditionIDs) {
    collecting_ = std::move(conditionIDs);
    Q_EMIT collectingChanged();
}

void AppState::setRedeemJournal(RedeemJournal journal) {
    // Through the journal store every collector shares, which saves the document.
    redeemJournalStore()->replace(std::move(journal));
    // Comes after the replace, so that the shared journal store already holds the new journal when
    // it is published.
    publishRedeemJournal();
}

void AppState::setGeo(std::optional<Geoblock::Status> status) {
    geo_ = std::move(status);
    Q_EMIT geoChanged();
}

void AppState::setModelStatus(ModelStatus status) {
    modelStatus_ = std::move(status);
    Q_EMIT modelStatusChanged();
}

void AppState::setShowOnboarding(bool show) {
    showOnboarding_ = show;
    Q_EMIT showOnboardingChanged();
}

void AppState::setActiveAIName(std::optional<std::string> name) {
    activeAIName_ = std::move(name);
    Q_EMIT activeAINameChanged();
}

void AppState::setRoute(Route route) {
    route_ = std::move(route);
    Q_EMIT routeChanged();
}

void AppState::setRecentWalletTrades(std::vector<WalletTrade> trades) {
    recentWalletTrades_ = std::move(trades);
    Q_EMIT recentWalletTradesChanged();
}

void AppState::setMarketsUpdatedAt(std::optional<TimePoint> at) {
    marketsUpdatedAt_ = at;
    Q_EMIT marketsUpdatedAtChanged();
}

void AppState::setLive(std::optional<LiveAnalysis> live) {
    live_ = std::move(live);
    Q_EMIT liveChanged();
}

// Edits the analysis on screen in place and emits once for the whole change; with no analysis it
// neither calls the function nor emits. The function gets a reference into live_, so it must not
// call setLive, which could destroy the object it is working on.
void AppState::updateLive(const std::function<void(LiveAnalysis&)>& change) {
    if (!live_) return;
    change(*live_);
    Q_EMIT liveChanged();
}

void AppState::setLivePrices(std::map<std::string, double> prices) {
    livePrices_ = std::move(prices);
    Q_EMIT livePricesChanged();
}

void AppState::setMyPositions(std::vector<WalletPosition> positions) {
    myPositions_ = std::move(positions);
    Q_EMIT myPositionsChanged();
}

void AppState::setMyPositionsError(std::optional<std::string> error) {
    myPositionsError_ = std::move(error);
    Q_EMIT myPositionsErrorChanged();
}

void AppState::setLastWatch(std::optional<TimePoint> at) {
    lastWatch_ = at;
    Q_EMIT lastWatchChanged();
}

void AppState::setMenuBarUpdatedAt(std::optional<TimePoint> at) {
    menuBarUpdatedAt_ = at;
    Q_EMIT menuBarUpdatedAtChanged();
}

void AppState::setMenuBarRefreshing(bool refreshing) {
    menuBarRefreshing_ = refreshing;
    Q_EMIT menuBarRefreshingChanged();
}

void AppState::setOpportunities(std::vector<Opportunity> opportunities) {
    opportunities_ = std::move(opportunities);
    Q_EMIT opportunitiesChanged();
}

void AppState::setOppScan(std::optional<OppScan> scan) {
    oppScan_ = scan;
    Q_EMIT oppScanChanged();
}

void AppState::setScanningOpportunities(bool scanning) {
    scanningOpportunities_ = scanning;
    Q_EMIT scanningOpportunitiesChanged();
}

void AppState::setOrderUncertainUntil(std::optional<TimePoint> until) {
    orderUncertainUntil_ = until;
    Q_EMIT orderUncertainUntilChanged();
}

// ---- Stopping the analysis on screen

void AppState::stopAnalysis() {
    // Moves on even when no task is running, and before the cancel, so code that the cancel sets
    // off already sees the new number.
    ++analysisGeneration;
    if (analysisTask) {
        // Cancelled before it is released, because reset alone gives up the handle without asking
        // the task to stop.
        analysisTask->cancel();
        analysisTask.reset();
    }
    // An analysis that already has its report is finished and stays as it is. One still without a
    // report remains on screen with what it has gathered, and gains the message; updateLive emits
    // the signal for it.
    if (live_ && !live_->report) {
        updateLive([](LiveAnalysis& live) { live.error = "Stopped. Nothing was saved."; });
    }
}

}  // namespace ondrika
