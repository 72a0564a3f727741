// The real-money account of the state: connecting and disconnecting the exchange account, the
// location check, the gates and the trade panels, real orders with their uncertain window, and the
// account's cash and the watched wallet's positions.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "app/state/app_state.h"
#include "app/state/notifier.h"
#include "app/state/off_thread.h"
#include "app/state/real_trading.h"
#include "core/analysis/display_title.h"
#include "core/discovery/watch.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/sell_ticket.h"
#include "core/trading/trading_error.h"
#include "core/trading/trading_secrets.h"
#include "core/util/cancel.h"
#include "core/util/encoding.h"
#include "core/util/wipe.h"

namespace ondrika {
namespace {

// Marks an order in flight for as long as the operation placing it runs, however it ends.
class InFlight {
public:
    explicit InFlight(QPointer<AppState> state, bool& flag) : state_(std::move(state)), flag_(flag) { flag_ = true; }
    ~InFlight() {
        // flag_ refers to a member of the state, so it may only be written while the state still
        // exists; an order can outlast it.
        if (state_) flag_ = false;
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    QPointer<AppState> state_;
    bool& flag_;
};

// Keeps the new account's key and credentials, or, when the keyring refuses either, puts back what
// was there before, so a key never sits beside another account's credentials.
void storeAccount(SecretStore& secrets, const EthWallet& wallet, const ClobCredentials& credentials) {
    std::optional<std::string> oldKey = secrets.get(KeychainAccount::polymarketKey);
    std::optional<std::string> oldClob = secrets.get(KeychainAccount::polymarketClob);
    std::string noKey, noClob;
    // The guards need a string to hold even when there was no earlier item, which is what the two
    // empty strings are for.
    WipeOnExit wipeKey(oldKey ? *oldKey : noKey);
    WipeOnExit wipeClob(oldClob ? *oldClob : noClob);
    try {
        TradingSecrets::storeWallet(secrets, wallet);
        TradingSecrets::storeCredentials(secrets, credentials);
    } catch (...) {
        try {
            secrets.set(KeychainAccount::polymarketKey, oldKey);
            secrets.set(KeychainAccount::polymarketClob, oldClob);
        } catch (const KeychainError&) {
            // A keyring that refused the new items refuses the old ones too; nothing more to do.
        }
        // The caller must still see the failure: connectTrading then stops before it changes any
        // setting or shows the account as connected.
        throw;
    }
}

}  // namespace

bool AppState::secretsConnected() const {
    return secrets().exists(KeychainAccount::polymarketKey) && secrets().exists(KeychainAccount::polymarketClob);
}

// Builds a new trader from the store and the settings on every call, and throws when no wallet is
// stored. The orders copy it into their background work, so an order keeps the account it started
// with even if the settings change while it waits.
PolymarketTrader AppState::tradingAccount() const {
    std::optional<EthWallet> wallet = TradingSecrets::wallet(secrets());
    if (!wallet) throw TradingError::notConfigured("Connect your Polymarket account in Settings first.");
    const SignatureType kind = RealTrading::accountKind(settings().tradingAccountType);
    const std::string funder = RealTrading::trimBlanks(settings().tradingFunder);
    TradingAccount account(*wallet, funder.empty() ? std::nullopt : std::optional<std::string>(funder), kind);
    return PolymarketTrader(std::move(account), TradingSecrets::credentials(secrets()), http(), endpoints(), clock());
}

QCoro::Task<SignatureType> AppState::connectTrading(std::string privateKey, SignatureType type, std::string funder) {
    std::optional<RealTrading::ConnectPlan> plan;
    {
        // The block ends before the first wait, so the typed key text is wiped before any network
        // call starts, and also when planConnect throws.
        WipeOnExit wiping(privateKey);
        plan = RealTrading::planConnect(privateKey, type, funder, endpoints());
    }
    // The new account is tried in memory first: nothing is stored until the exchange has issued
    // its credentials and answered a balance read with them.
    PolymarketTrader trader(
        TradingAccount(plan->wallet, plan->funder.empty() ? std::nullopt : std::optional<std::string>(plan->funder),
                       plan->kind),
        std::nullopt, http(), endpoints(), clock());
    QPointer<AppState> self(this);
    auto issuing = offThread([trader] { return trader.obtainCredentials(); });
    // Must be set before the next closure copies the trader, or the balance read would go out
    // without the new credentials.
    trader.credentials = co_await issuing;
    auto reading = offThread([trader] { return trader.collateralBalance(); });
    const double cash = co_await reading;
    // If the state went away during the waits, the new account is not stored anywhere.
    if (!self) co_return plan->kind;

    storeAccount(secrets(), plan->wallet, *trader.credentials);
    AppSettings kind = settings();
    kind.tradingAccountType = rawValue(plan->kind);
    setSettings(std::move(kind));
    // Read again rather than reused, so this change builds on whatever the settings hold after the
    // first one.
    AppSettings address = settings();
    address.tradingFunder = plan->funder;
    setSettings(std::move(address));
    // Real copies never start from a connect: live rules kept from before (a keyring locked at
    // launch shows no account while they stay on) wait for the user's yes again.
    if (copyRules().liveOrders) {
        CopyRules rules = copyRules();
        rules.liveOrders = false;
        setCopyRules(std::move(rules));
    }
    setTradingBalance(cash);
    // Asked of the store instead of assumed, so the flag is true only when both the key and the
    // credentials are there.
    setTradingConnected(secretsConnected());
    co_return plan->kind;
}

void AppState::disconnectTrading() {
    // Copying is switched off before the secrets are touched, so it stays off even when the
    // keyring refuses to forget them.
    CopyRules rules = copyRules();
    rules.enabled = false;
    rules.liveOrders = false;
    setCopyRules(std::move(rules));
    try {
        TradingSecrets::forget(secrets());
    } catch (const KeychainError& error) {
        setLastError(error.what());
    }
    // After a refused removal the items may still exist; the flag then goes on saying connected.
    setTradingConnected(secretsConnected());
    setTradingBalance(std::nullopt);
    setWinnings({});
}

QCoro::Task<> AppState::checkGeo(bool force) {
    // An unknown answer is no answer: it is asked again rather than held for the reuse time.
    if (!force && geo() && geo()->kind != Geoblock::Status::Kind::unknown && geoCheckedAt &&
        secondsBetween(*geoCheckedAt, clock().now()) < RealTrading::geoReuseSeconds) {
        co_return;
    }
    // The old answer is dropped while the new one is on its way, so the gates see an unanswered
    // check and not a stale result. A second call during the wait finds no answer and asks as
    // well.
    setGeo(std::nullopt);
    const HTTPClient client = http();
    const Geoblock::Fetch fetch = [client](const std::string& url) {
        HTTPRequest request;
        request.url = url;
        request.headers = {{"Accept", "application/json"}};
        request.idleTimeout = Seconds(RealTrading::geoTimeoutSeconds);
        return client.send(request);
    };
    QPointer<AppState> self(this);
    // The closure owns copies of the fetcher and the endpoints, so the background work never
    // reaches into the state, which may be gone by then.
    auto asking = offThread([fetch, where = endpoints()] { return Geoblock::check(fetch, where); });
    const Geoblock::Status status = co_await asking;
    if (!self) co_return;
    setGeo(status);
    geoCheckedAt = clock().now();
}

// Returns the reason why a real buy is refused, or nullopt when it may go ahead; placeBuy throws
// the text as it stands.
std::optional<std::string> AppState::realGate() const {
    return BuyTicket::realGate(tradingConnected(), settings().realTrading, geo());
}

std::optional<std::string> AppState::sellGate() const {
    return SellTicket::realGate(tradingConnected(), settings().realTrading, geo());
}

std::optional<SignatureType> AppState::accountType() const {
    if (!tradingConnected()) return std::nullopt;
    return signatureType(settings().tradingAccountType);
}

void AppState::openBuy(const Market& market, std::optional<std::int64_t> side,
                       const std::optional<AnalysisReport>& report) {
    // Only this venue gets a buy panel. For the others the market's web page is opened, and
    // nothing happens when it has none.
    if (market.venue != Venue::polymarket) {
        if (const auto page = market.webURL(endpoints())) openPage(QUrl(QString::fromStdString(*page)));
        return;
    }
    const AnalysisReport* from = report ? &*report : nullptr;
    BuyRequest request;
    request.id = makeUUID();
    request.market = market;
    request.side = RealTrading::buySide(side, from, clock());
    request.pickSide = RealTrading::pickSide(from);
    if (report) request.fair = RealTrading::fairList(*report);
    setBuying(std::move(request));
}

void AppState::closeBuy() { setBuying(std::nullopt); }

void AppState::openSell(std::string tokenID, std::string title, std::string outcome, std::optional<std::string> slug,
                        bool practice) {
    setSelling(SellRequest{makeUUID(), std::move(tokenID), std::move(title), std::move(outcome), std::move(slug),
                           practice});
}

void AppState::closeSell() { setSelling(std::nullopt); }

std::optional<double> AppState::realHeld(const std::string& tokenID) const {
    return RealTrading::realHeld(myPositions(), tokenID);
}

void AppState::rebuildPriceBook() {
    priceBook_ = RealTrading::priceBook(markets());
    Q_EMIT priceBookChanged();
}

// The window closes by itself once the clock reaches the stored time; nothing has to clear it.
bool AppState::orderUncertain() const {
    return orderUncertainUntil() && clock().now() < *orderUncertainUntil();
}

// Buys and sells share both checks, so an open sell also holds back a buy. The uncertain window is
// tested first, so its sentence is the one shown when both apply.
void AppState::refuseWhileOrderOpen() const {
    if (orderUncertain()) throw TradingError::blocked(RealTrading::uncertainSentence(endpoints()));
    if (orderInFlight_) throw TradingError::blocked(RealTrading::orderInFlight);
}

// Opens the window in which new orders are refused, starts a reread of the account, and returns
// the sentence for the caller to throw.
std::string AppState::uncertainOrder() {
    setOrderUncertainUntil(clock().now() + std::chrono::duration_cast<TimePoint::duration>(
                                               Seconds(RealTrading::uncertainWindowSeconds)));
    keepRefresh(refreshAfterLostAnswer());
    return RealTrading::uncertainSentence(endpoints());
}

// Runs its refusals from cheapest to dearest: open order, gate and trade limit need no network,
// the cash check does. The order is sent only after all of them pass.
QCoro::Task<OrderResult> AppState::placeBuy(std::string tokenID, BuyQuote quote) {
    refuseWhileOrderOpen();
    if (const auto gate = realGate()) throw TradingError::blocked(*gate);
    if (const auto over = RealTrading::overLimit(quote.total, settings().maxTradeUSD)) {
        throw TradingError::blocked(*over);
    }
    const PolymarketTrader trader = tradingAccount();
    QPointer<AppState> self(this);
    // Raised before the first wait. Nothing suspends between refuseWhileOrderOpen() and this line,
    // so a second order started during a wait finds the flag set.
    InFlight inFlight(self, orderInFlight_);

    std::optional<double> cash;
    try {
        auto reading = offThread([trader] { return trader.collateralBalance(); });
        cash = co_await reading;
    } catch (const std::exception&) {
        // Without the cash the order still goes; the exchange has the last word.
    }
    // The order has not been sent at this point, so stopping here leaves nothing behind at the
    // exchange.
    if (!self) throw Cancelled();
    if (cash) {
        // Stored before the shortfall test, so the shown balance is current even when the order is
        // refused for lack of cash.
        setTradingBalance(*cash);
        if (const auto shortfall = RealTrading::shortOfCash(quote.total, *cash)) throw TradingError::blocked(*shortfall);
    }

    std::exception_ptr failure;
    try {
        auto sending =
            offThread([trader, tokenID, quote] { return trader.marketBuy(tokenID, quote.spend, quote.limit, false); });
        OrderResult result = co_await sending;
        // The refresh is kept and not awaited, so the result goes back without its pause. An empty
        // token marks a buy.
        if (self) keepRefresh(refreshAfterOrder(trader, std::nullopt, false));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) std::rethrow_exception(failure);
    // Tested before the plain failures because an order whose answer was lost may have gone
    // through: calling it failed would invite a second one.
    if (RealTrading::answerLost(failure)) throw TradingError::blocked(uncertainOrder());
    // Cash that could not be read counts as not covering the order. For a total of 25, a balance
    // of 25 covers it and 24.99 does not.
    const bool covers = cash && *cash >= quote.total;
    throw TradingError::blocked(RealTrading::plainFailure(failure, false, covers, accountType(), endpoints()));
}

// Follows the same path as placeBuy but has no trade limit and no cash check. The two reads before
// the order only find the position system and the holdings.
QCoro::Task<OrderResult> AppState::placeSell(std::string tokenID, SellQuote quote) {
    refuseWhileOrderOpen();
    if (const auto gate = sellGate()) throw TradingError::blocked(*gate);
    const PolymarketTrader trader = tradingAccount();
    QPointer<AppState> self(this);
    InFlight inFlight(self, orderInFlight_);

    bool v2 = false;
    try {
        auto reading = offThread([trader, tokenID] { return trader.book(tokenID); });
        // Decides which balance is asked for next and, after the sale, which allowance is updated.
        v2 = (co_await reading).isV2;
    } catch (const std::exception&) {
        // An unreadable book counts as the older position system.
    }
    std::optional<double> held;
    try {
        auto reading = offThread([trader, tokenID, v2] { return trader.conditionalBalance(tokenID, v2); });
        held = co_await reading;
    } catch (const std::exception&) {
        // Unknown holdings refuse nothing; they only change how a refusal is worded.
    }

    std::exception_ptr failure;
    try {
        auto sending =
            offThread([trader, tokenID, quote] { return trader.marketSell(tokenID, quote.shares, quote.floor, false); });
        OrderResult result = co_await sending;
        if (self) keepRefresh(refreshAfterOrder(trader, tokenID, v2));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) std::rethrow_exception(failure);
    if (RealTrading::answerLost(failure)) throw TradingError::blocked(uncertainOrder());
    // Holdings may fall short of the quoted shares by up to the tolerance and still count as
    // enough; unknown holdings count as not enough.
    const bool covers = held && quote.shares <= *held + RealTrading::tolerance;
    throw TradingError::blocked(RealTrading::plainFailure(failure, true, covers, accountType(), endpoints()));
}

// Takes over a refresh that nobody awaits, so it lives until it ends. Finished ones are removed at
// each call, which keeps the list from growing with every order.
void AppState::keepRefresh(QCoro::Task<> refresh) {
    std::erase_if(tradingRefreshes_, [](const QCoro::Task<>& done) { return done.isReady(); });
    tradingRefreshes_.push_back(std::move(refresh));
}

QCoro::Task<> AppState::settleTradingRefreshes() {
    while (!tradingRefreshes_.empty()) {
        // The list is moved out first because keepRefresh may add to it during the waits, which
        // would upset a loop running over it. The outer loop then picks up whatever was added.
        std::vector<QCoro::Task<>> running = std::move(tradingRefreshes_);
        tradingRefreshes_.clear();
        for (auto& refresh : running) co_await refresh;
    }
}

// Takes its arguments by value because it goes on after the order that started it has returned.
QCoro::Task<> AppState::refreshAfterOrder(PolymarketTrader trader, std::optional<std::string> soldToken, bool v2) {
    QPointer<AppState> self(this);
    // After a buy with no watched wallet, the account's own funder address becomes the watched
    // one, so that the reread below has positions to look up.
    if (!soldToken && RealTrading::trimBlanks(settings().myWallet).empty()) {
        AppSettings changed = settings();
        changed.myWallet = trader.account.funder;
        setSettings(std::move(changed));
    }
    auto waiting = pause(Seconds(2));
    co_await waiting;
    if (!self) co_return;
    try {
        auto updating = offThread([trader] { trader.updateBalanceAllowance(); });
        co_await updating;
    } catch (const std::exception&) {
        // Only a courtesy to the exchange's cache.
    }
    // Needs only the trader's own copy, so the state isn't checked again until the account is
    // reread.
    if (soldToken) {
        try {
            auto updating =
                offThread([trader, token = *soldToken, v2] { trader.updateConditionalAllowance(token, v2); });
            co_await updating;
        } catch (const std::exception&) {
        }
    }
    if (!self) co_return;
    auto reading = rereadAccount();
    co_await reading;
}

QCoro::Task<> AppState::refreshAfterLostAnswer() {
    QPointer<AppState> self(this);
    auto waiting = pause(Seconds(3));
    co_await waiting;
    if (!self) co_return;
    auto reading = rereadAccount();
    co_await reading;
}

// Rereads cash first and positions second, without alerts: a change caused by the user's own order
// needs no notification.
QCoro::Task<> AppState::rereadAccount() {
    QPointer<AppState> self(this);
    auto balance = refreshTradingBalance();
    co_await balance;
    if (!self) co_return;
    auto positions = refreshMyPositions(false);
    co_await positions;
}

QCoro::Task<> AppState::refreshTradingBalance() {
    if (!tradingConnected()) co_return;
    std::optional<PolymarketTrader> trader;
    try {
        trader = tradingAccount();
    } catch (const std::exception&) {
        // No account to ask: nothing changes.
    }
    if (!trader) co_return;
    QPointer<AppState> self(this);
    std::optional<double> cash;
    try {
        auto reading = offThread([trader = *trader] { return trader.collateralBalance(); });
        cash = co_await reading;
    } catch (const std::exception&) {
        // A failed read clears the shown balance rather than leaving an old figure, whereas an
        // account that can't be built above leaves it as it was.
        cash.reset();
    }
    if (self) setTradingBalance(cash);
}

QCoro::Task<> AppState::refreshMyPositions(bool alert) {
    const auto wallet = RealTrading::watchedWallet(settings().myWallet);
    if (!wallet) {
        setMyPositions({});
        co_return;
    }
    QPointer<AppState> self(this);
    std::vector<WalletPosition> positions;
    std::optional<std::string> failure;
    try {
        auto reading = offThread([client = polymarket(), address = *wallet] { return client.positions(address, 100); });
        positions = co_await reading;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self) co_return;
    // The positions from the last good read stay in place; only the error text changes.
    if (failure) {
        setMyPositionsError("Couldn't read that wallet: " + *failure);
        co_return;
    }
    std::vector<WalletPosition> kept = RealTrading::keptPositions(std::move(positions));
    if (alert) {
        for (const WalletPosition& position : kept) {
            // The "pos:" prefix keeps these keys apart from the market keys that watchOnce puts in
            // the same set. No key means there is no move to tell.
            const auto key = Watch::moveKey("pos:" + position.tokenID, position.avgPrice, position.currentPrice);
            if (!key || alerted.contains(*key)) continue;
            alerted.insert(*key);
            const std::string label = position.outcome + " in " + DisplayTitle::shortTitle(position.marketTitle);
            notify("Your position has moved",
                   Watch::moveText(label, position.avgPrice, position.currentPrice, "since you bought"));
        }
    }
    RealTrading::sortByValue(kept);
    setMyPositions(std::move(kept));
    setMyPositionsError(std::nullopt);
}

}  // namespace ondrika
