/*
 * Loads the big-money screen's data and turns it into rows and texts for QML. The static functions
 * work out texts and choices from plain values; the controller stores what a load found and
 * rebuilds its QVariant lists from that. A load passes through run(), which hands results to
 * takeFeed, takeOutcomes and takeLeaders in that order, while changes of settings, wallets or copy
 * rules rebuild the same lists without a new load. Stored results and lists are touched on the GUI
 * thread alone; the requests run off it on copies. After each wait, run() must check that the
 * screen still exists and that its load is still the newest before it writes.
 */
#include "app/presenters/bigmoney/big_money.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <set>
#include <utility>

#include <QtCore/QDateTime>
#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/fmt.h"
#include "app/state/off_thread.h"
#include "core/analysis/display_title.h"
#include "core/util/date_text.h"
#include "core/util/text.h"

namespace ondrika {

namespace {

QString bigMoneyText(const std::string& text) { return QString::fromStdString(text); }

// Whole cents of a share price: "62¢".
std::string bigMoneyCents(double price) {
    char text[32];
    // Rounded, not cut: a price of 0.617 becomes 61.7 and prints as "62¢".
    std::snprintf(text, sizeof text, "%.0f\u00a2", price * 100);
    return text;
}

// Signed compact dollars with a true minus sign before the dollar sign.
std::string bigMoneySigned(double amount, const char* plus) {
    // The amount is negated before formatting so that the sign comes from here alone; zero takes
    // the `plus` branch.
    if (amount < 0) return "\u2212" + Fmt::compactUSD(-amount);
    return plus + Fmt::compactUSD(amount);
}

bool bigMoneyHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whatever a load's requests throw (the venue's errors, a reply it cannot read, cancellation) is
// no result: the screen shows a missing feed or an empty leaderboard for it.
template <class Work>
auto bigMoneyQuietly(Work work) -> std::optional<decltype(work())> {
    // No value means the request failed, while an empty result is still a value; feedMessage
    // relies on that difference. Exceptions not derived from std::exception pass through.
    try {
        return work();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// ---- Texts

std::string BigMoney::subtitle(double minNotional) {
    return "Recent Polymarket trades over " + Fmt::compactUSD(minNotional) +
           ", the week's most profitable traders, and the wallets you follow. Trades at 95\u00a2 or more, or "
           "5\u00a2 or less, are left out: they're people collecting results already known.";
}

bool BigMoney::acceptsAddress(std::string_view text) {
    // The address goes into the data service's queries, so nothing but an address passes.
    if (text.size() != 42 || text.substr(0, 2) != "0x") return false;
    // The length check above makes skipping two characters valid. Digits may be in either case,
    // but the prefix must have a lowercase x, so "0X…" is refused.
    return std::all_of(text.begin() + 2, text.end(), bigMoneyHexDigit);
}

std::optional<std::string> BigMoney::nowText(const PublicTrade& trade, const OutcomesNow& outcomes) {
    const auto found = outcomes.find(trade.tokenID);
    // Prices are asked for the shown rows only and may fail to load, so a missing token is normal;
    // tradeRow then leaves this part out of the subtitle.
    if (found == outcomes.end()) return std::nullopt;
    const WhaleTracker::OutcomeNow& now = found->second;
    if (now.resolved) return trade.outcome + (now.price >= 1 ? " won" : " lost");
    return "now " + bigMoneyCents(now.price);
}

bool BigMoney::settled(const PublicTrade& trade, const OutcomesNow& outcomes) {
    const auto found = outcomes.find(trade.tokenID);
    // A trade without a known price counts as not settled, so its row can still offer Follow.
    return found != outcomes.end() && (found->second.price <= 0.01 || found->second.price >= 0.99);
}

std::optional<std::size_t> BigMoney::biggestTrade(const std::vector<PublicTrade>& feed) {
    std::optional<std::size_t> biggest;
    for (std::size_t i = 0; i < feed.size(); ++i) {
        // Strictly larger only: of equal amounts the newer, earlier one stays.
        if (!biggest || feed[i].notional() > feed[*biggest].notional()) biggest = i;
    }
    // An empty feed gives none, and tiles() then leaves out the biggest-trade tile.
    return biggest;
}

std::optional<std::string> BigMoney::sinceText(const std::optional<WhaleTracker::FeedWindow>& window, TimePoint now,
                                               const QLocale& locale) {
    // Two cases end here: no window at all, as after a failed read, and a window that has no
    // start.
    if (!window || !window->since) return std::nullopt;
    const TimePoint start = *window->since;
    std::string text = "since ";
    if (!DateText::sameDay(start, now)) {
        // Floored rather than cut toward zero, so that a time before 1970 does not slip into the
        // following second.
        const auto seconds = static_cast<qint64>(std::floor(secondsSinceEpoch(start)));
        // QDate and QLocale both number the days from 1 for Monday to 7 for Sunday, so the number
        // passes straight through.
        const int weekday = QDateTime::fromSecsSinceEpoch(seconds).date().dayOfWeek();
        text += locale.dayName(weekday, QLocale::ShortFormat).toStdString() + " ";
    }
    return text + DateText::shortTime(start);
}

std::vector<BigMoney::Tile> BigMoney::tiles(const std::optional<WhaleTracker::FeedWindow>& window, double minNotional,
                                            const std::optional<std::string>& since, std::size_t followed) {
    std::vector<Tile> tiles;
    // A window without trades still gives the first tile, with a count of 0 and `kept` set; a
    // missing window gives neither trade tile, so a failed read never appears as zero trades.
    if (window) {
        std::string caption = "Over " + Fmt::compactUSD(minNotional);
        if (since) caption += ", " + *since;
        tiles.push_back({"Large trades", Fmt::number(static_cast<double>(window->trades.size()), 0), caption, "mint", "water.waves", true});
        if (const auto biggest = biggestTrade(window->trades)) {
            const PublicTrade& trade = window->trades[*biggest];
            tiles.push_back({"Biggest trade", Fmt::compactUSD(trade.notional()),
                             DisplayTitle::shortTitle(trade.marketTitle), "yellow", "dollarsign"});
        }
    }
    if (followed > 0) {
        tiles.push_back({"Wallets you follow", Fmt::number(static_cast<double>(followed), 0), "You get a notification when one trades",
                         "lilac", "person.2"});
    }
    return tiles;
}

std::optional<std::string> BigMoney::feedMessage(bool loading, const std::optional<WhaleTracker::FeedWindow>& window,
                                                 double minNotional, const std::optional<std::string>& since) {
    // Asked first because the window is still missing during a first load, which is not yet a
    // failure.
    if (loading) return std::nullopt;
    if (!window) return "Couldn't reach Polymarket's trade feed. Try Refresh.";
    if (!window->trades.empty()) return std::nullopt;
    // `since` already begins with the word "since", so it follows the amount directly; without a
    // start the sentence reads "lately" instead.
    return "No trades over " + Fmt::compactUSD(minNotional) + " " + since.value_or("lately") +
           ", apart from settlement trades.";
}

std::string BigMoney::footer(std::size_t trades) {
    if (trades <= rowsShown) return {};
    return "Showing the latest " + Fmt::number(static_cast<double>(rowsShown), 0) + " of " +
           Fmt::number(static_cast<double>(trades), 0) + ".";
}

bool BigMoney::isFollowed(const std::string& wallet, const std::vector<TrackedWallet>& followed) {
    // Only `wallet` is lowered here: the match relies on TrackedWallet::id() being lowercase
    // already.
    const std::string id = Text::lowercase(wallet);
    return std::any_of(followed.begin(), followed.end(), [&](const TrackedWallet& one) { return one.id() == id; });
}

BigMoney::TradeRow BigMoney::tradeRow(const PublicTrade& trade, const OutcomesNow& outcomes,
                                      const std::vector<TrackedWallet>& followed, TimePoint now) {
    TradeRow row;
    row.id = trade.id();
    row.title = trade.marketTitle;
    row.buy = trade.side == TradeSide::buy;
    row.value = Fmt::compactUSD(trade.notional());
    row.wallet = trade.wallet;
    row.label = WhaleTracker::displayName(trade.traderName, trade.wallet);

    // The parts are joined in a fixed order: what was done, where the outcome stands if known, who
    // traded, and how long ago. A purchase of Yes at 0.62, now priced 0.70, starts "Bought Yes at
    // 62¢ · now 70¢ · ".
    std::string subtitle = std::string(row.buy ? "Bought" : "Sold") + " " + trade.outcome + " at " +
                           bigMoneyCents(trade.price);
    if (const auto where = nowText(trade, outcomes)) subtitle += " \u00b7 " + *where;
    subtitle += " \u00b7 " + row.label;
    subtitle += " \u00b7 " + DateText::relative(trade.timestamp, now);
    row.subtitle = std::move(subtitle);

    // Following is tested before settled, so a followed wallet keeps its chip even on a settled
    // trade. A settled trade of an unfollowed wallet gets no chip and cannot be clicked to follow.
    if (isFollowed(trade.wallet, followed)) {
        row.chip = "Following";
        row.chipTint = "faint";
    } else if (!settled(trade, outcomes)) {
        row.chip = "Follow";
        row.chipTint = "accent";
        row.followable = true;
    }
    return row;
}

BigMoney::LeaderRow BigMoney::leaderRow(const LeaderboardEntry& entry) {
    LeaderRow row;
    row.rank = entry.rank;
    row.name = entry.name;
    row.wallet = entry.wallet;
    const std::string shortAddress = walletLabel(entry.wallet);
    // A trader without a name is listed under the short address, and repeating it in the detail
    // would say the same thing twice.
    if (entry.name != shortAddress) row.detail = shortAddress + " \u00b7 ";
    row.detail += Fmt::compactUSD(entry.volume) + " traded";
    row.profit = bigMoneySigned(entry.pnl, "+");
    return row;
}

std::vector<LeaderboardEntry> BigMoney::leaders(const std::vector<LeaderboardEntry>& rows) {
    std::vector<LeaderboardEntry> plausible = WhaleTracker::plausibleLeaders(rows);
    // If the venue's ranks 1, 3 and 4 remain after the filter, they become 1, 2 and 3.
    std::int64_t rank = 0;
    for (LeaderboardEntry& entry : plausible) {
        entry.name = WhaleTracker::displayName(entry.name, entry.wallet);
        // Numbered as listed: the venue's rank would skip the rows left out.
        entry.rank = ++rank;
    }
    return plausible;
}

// ---- The controller

BigMoney::BigMoney(QObject* parent) : QObject(parent) {}

BigMoney::~BigMoney() {
    // The screen went away: its loads stop waiting for the venue and write nothing.
    cancel_.cancel();
}

void BigMoney::setState(AppState* state) {
    // Setting the same state again does nothing. The signals are connected after the move, so they
    // belong to the new state.
    if (!state_.moveTo(state)) return;
    // A new whale minimum rewrites the texts at once, but the stored trades stay those of the last
    // load until another one runs.
    state_.follow(&AppState::settingsChanged, this, &BigMoney::rebuild);
    // Copy rules matter here because the copy switch of a wallet row is read from them, not from
    // the wallet.
    state_.follow({&AppState::walletsChanged, &AppState::copyRulesChanged}, this, &BigMoney::rebuildWallets);
    rebuild();
    Q_EMIT stateChanged();
}

QString BigMoney::subtitle() const { return state_ ? bigMoneyText(subtitle(state_->settings().whaleMinNotional)) : QString(); }

int BigMoney::followedCount() const { return state_ ? static_cast<int>(state_->wallets().size()) : 0; }

void BigMoney::setNewAddress(const QString& text) {
    if (changeValue(newAddress_, text)) Q_EMIT newAddressChanged();
}

QCoro::Task<> BigMoney::load() {
    if (!state_) co_return;
    // Raising the counter outdates the earlier loads at once: when load 2 starts while load 1
    // waits, current(1) compares 1 with 2 and fails. The older load is not cancelled; it runs on
    // and its results are dropped.
    const std::uint64_t number = ++loadsStarted_;
    auto running = run(QPointer<BigMoney>(this), number, cancel_);
    co_await running;
}

void BigMoney::refresh() {
    // Runs by itself; the screen's token stops it when the screen goes.
    load();
}

// Static, with its arguments by value, because the coroutine can outlive the screen: the frame
// keeps its own copies, and `self` turns null when the object is destroyed. Any use of `self`
// after a co_await needs a fresh check.
QCoro::Task<> BigMoney::run(QPointer<BigMoney> self, std::uint64_t number, CancelToken cancel) {
    QPointer<AppState> state = self->state_;
    self->setLoading(true);

    // Both requests leave at once; the whale minimum is the one of this moment.
    const double minimum = state->settings().whaleMinNotional;
    // The tracker and the client are copied into the work below, so the worker threads never reach
    // into the screen or the application state.
    const WhaleTracker tracker(state->polymarket());
    auto feedRead = offThread([tracker, minimum, cancel] {
        return bigMoneyQuietly([&] { return tracker.window(minimum, feedLimit, cancel); });
    });
    auto leadersRead = offThread([client = state->polymarket(), cancel] {
        return bigMoneyQuietly([&] {
            return client.leaderboard(PolymarketClient::LeaderboardPeriod::week, leadersAsked, cancel);
        });
    });

    std::optional<WhaleTracker::FeedWindow> window = co_await feedRead;
    // An outdated load skips the price request altogether and goes on to wait for its leaderboard.
    if (self && self->current(number)) {
        self->takeFeed(std::move(window));
        // Prices only for the rows shown, in feed order.
        std::vector<std::string> tokens;
        for (std::size_t i = 0; i < std::min(self->feed_.size(), rowsShown); ++i) tokens.push_back(self->feed_[i].tokenID);
        // The tokens are moved into the work, so it does not depend on feed_, which a newer load
        // may replace meanwhile.
        auto pricesRead = offThread([tracker, tokens = std::move(tokens), cancel] {
            return bigMoneyQuietly([&] { return tracker.outcomesNow(tokens, cancel); });
        });
        std::optional<OutcomesNow> outcomes = co_await pricesRead;
        // A failed price request stores an empty map: the rows stay but lose their "now" part,
        // rather than showing prices from an earlier load.
        if (self && self->current(number)) self->takeOutcomes(outcomes.value_or(OutcomesNow{}));
    }

    // This request has been running since before the feed was awaited, so it may be finished
    // already; its rows still appear after the feed and prices.
    std::optional<std::vector<LeaderboardEntry>> rows = co_await leadersRead;
    // An outdated load leaves `loading` alone, since the newest load is the one that has to clear
    // it.
    if (!self || !self->current(number)) co_return;
    self->takeLeaders(rows.value_or(std::vector<LeaderboardEntry>{}));
    // Set before setLoading because `loaded` has no signal of its own: QML reads it again on
    // loadingChanged, which setLoading emits.
    self->loaded_ = true;
    self->setLoading(false);

    // The poll comes after loading has ended, so the screen does not show as loading while it
    // runs. It works on the state, which may have gone during the waits and so is checked again.
    if (cancel.isCancelled() || !state) co_return;
    auto poll = state->pollTrackedWallets();
    co_await poll;
}

void BigMoney::takeFeed(std::optional<WhaleTracker::FeedWindow> window) {
    window_ = std::move(window);
    // A failed read empties the feed, so trades of an earlier load do not stay beside the failure
    // message. The old prices are kept until takeOutcomes replaces them.
    feed_ = window_ ? window_->trades : std::vector<PublicTrade>{};
    rebuild();
}

void BigMoney::takeOutcomes(OutcomesNow outcomes) {
    outcomesNow_ = std::move(outcomes);
    rebuild();
}

void BigMoney::takeLeaders(const std::vector<LeaderboardEntry>& rows) {
    leaders_ = leaders(rows);
    // The leaderboard affects no other list, so a full rebuild is not needed. rebuildLeaders emits
    // nothing itself, which leaves viewChanged to its callers.
    rebuildLeaders();
    Q_EMIT viewChanged();
}

void BigMoney::rebuildLeaders() {
    leaderRows_.clear();
    // Stands in for the followed wallets when there is no state, so that no leader is marked as
    // followed.
    const std::vector<TrackedWallet> none;
    const std::vector<TrackedWallet>& followed = state_ ? state_->wallets() : none;
    for (std::size_t i = 0; i < std::min(leaders_.size(), leadersShown); ++i) {
        const LeaderRow row = leaderRow(leaders_[i]);
        leaderRows_.append(QVariantMap{{"id", bigMoneyText(row.wallet)},
                                       {"rank", QVariant::fromValue(static_cast<qlonglong>(row.rank))},
                                       {"name", bigMoneyText(row.name)},
                                       {"detail", bigMoneyText(row.detail)},
                                       {"profit", bigMoneyText(row.profit)},
                                       {"wallet", bigMoneyText(row.wallet)},
                                       {"following", isFollowed(row.wallet, followed)}});
    }
}

void BigMoney::setLoading(bool loading) {
    if (!changeValue(loading_, loading)) return;
    // The feed message depends on `loading`, so it is worked out before loadingChanged is emitted.
    // The viewChanged from this rebuild also refreshes showGhosts, which has no other signal.
    rebuild();
    Q_EMIT loadingChanged();
}

// Works out the feed message, which does not depend on the wallets, then leaves the remaining
// lists and the single viewChanged to rebuildWallets.
void BigMoney::rebuild() {
    feedMessage_.clear();
    tradeRows_.clear();
    if (state_) {
        const double minimum = state_->settings().whaleMinNotional;
        const auto since = sinceText(window_, state_->clock().now(), state_->locale());
        if (const auto message = feedMessage(loading_, window_, minimum, since)) feedMessage_ = bigMoneyText(*message);
    }
    rebuildWallets();
}

// Covers more than the wallet rows: the tiles count the followed wallets, and the chips of trades
// and the marks of leaders depend on who is followed.
void BigMoney::rebuildWallets() {
    tiles_.clear();
    tradeRows_.clear();
    walletRows_.clear();
    if (!state_) {
        Q_EMIT viewChanged();
        return;
    }
    // One reading of the clock serves all rows, so their relative times agree with each other.
    const TimePoint now = state_->clock().now();
    const std::vector<TrackedWallet>& followed = state_->wallets();
    const auto since = sinceText(window_, now, state_->locale());
    for (const Tile& tile : tiles(window_, state_->settings().whaleMinNotional, since, followed.size())) {
        tiles_.append(QVariantMap{{"label", bigMoneyText(tile.label)},
                                  {"value", bigMoneyText(tile.value)},
                                  {"caption", bigMoneyText(tile.caption)},
                                  {"tint", bigMoneyText(tile.tint)},
                                  {"symbol", bigMoneyText(tile.symbol)},
                                  {"kept", tile.kept}});
    }
    // Rows stop at rowsShown while the tiles use the whole window: with 120 trades the tile says
    // 120, 30 rows are built and the footer reads "Showing the latest 30 of 120."
    for (std::size_t i = 0; i < std::min(feed_.size(), rowsShown); ++i) {
        const TradeRow row = tradeRow(feed_[i], outcomesNow_, followed, now);
        tradeRows_.append(QVariantMap{{"id", bigMoneyText(row.id)},
                                      {"title", bigMoneyText(row.title)},
                                      {"subtitle", bigMoneyText(row.subtitle)},
                                      {"value", bigMoneyText(row.value)},
                                      {"chip", bigMoneyText(row.chip)},
                                      {"chipTint", bigMoneyText(row.chipTint)},
                                      {"buy", row.buy},
                                      {"followable", row.followable},
                                      {"wallet", bigMoneyText(row.wallet)},
                                      {"label", bigMoneyText(row.label)}});
    }
    const std::set<std::string>& copied = state_->copyRules().wallets;
    for (const TrackedWallet& wallet : followed) {
        // The id is what the copy rules are searched by; the address keeps its stored spelling and
        // is passed along separately.
        walletRows_.append(QVariantMap{{"id", bigMoneyText(wallet.id())},
                                       {"address", bigMoneyText(wallet.address)},
                                       {"label", bigMoneyText(wallet.label)},
                                       {"shortAddress", bigMoneyText(walletLabel(wallet.address))},
                                       {"paper", wallet.paperCopyEnabled},
                                       {"copy", copied.contains(wallet.id())}});
    }
    rebuildLeaders();
    Q_EMIT viewChanged();
}

void BigMoney::follow(const QString& address, const QString& label) {
    // No row is changed here or in the switches below: the lists follow when the state emits
    // walletsChanged or copyRulesChanged.
    if (state_) state_->followWallet(address.toStdString(), label.toStdString());
}

void BigMoney::followTyped() {
    // Checked again here, so the call is harmless even if it does not come from an enabled button.
    if (!canFollow()) return;
    const std::string address = newAddress_.toStdString();
    follow(newAddress_, bigMoneyText(walletLabel(address)));
    // Emptied last, because the address and its label are both taken from the field; this also
    // makes canFollow false again.
    setNewAddress(QString());
}

void BigMoney::unfollow(const QString& address) {
    if (state_) state_->unfollowWallet(address.toStdString());
}

void BigMoney::setPaper(const QString& address, bool on) {
    if (state_) state_->setWalletPaperCopy(address.toStdString(), on);
}

void BigMoney::setCopy(const QString& address, bool on) {
    if (state_) state_->setWalletCopied(address.toStdString(), on);
}

}  // namespace ondrika
