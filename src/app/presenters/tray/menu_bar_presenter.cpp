/*
 * Gathers what the popover shows from the application state and passes the user's actions back to
 * it. A followed change in the state runs one rebuild, which refills the cached texts and rows and
 * then signals once, so the getters only hand out stored values. Rows are cut to a few entries and
 * keep the order of their source list, which is why the actions can use a row's index to find the
 * item behind it. Actions change the state rather than the cached values. The refreshes are
 * coroutines that may outlive the state, so they hold it through a guarded pointer.
 */
#include "app/presenters/tray/menu_bar_presenter.h"

#include <algorithm>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "app/presenters/shared/market_pieces.h"
#include "core/analysis/display_title.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// The size is passed along because a string_view need not end in a null character.
QString qText(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

QString shortTitle(const std::string& question) { return qText(DisplayTitle::shortTitle(question)); }

// The letter a market's thumb shows under (or without) its picture.
QString thumbLetter(const std::string& question) {
    // Takes a whole grapheme, not a byte, so an accented letter or an emoji at the start of the
    // title is not cut in half.
    return qText(Text::graphemePrefix(DisplayTitle::shortTitle(question), 1));
}

// A market without a picture gives an empty URL, and the letter stands in for it.
QUrl thumbPicture(const Market& market) {
    const auto picture = MarketThumb::picture(market);
    return picture ? QUrl(qText(*picture)) : QUrl();
}

}  // namespace

MenuBarPresenter::MenuBarPresenter(QObject* parent) : QObject(parent) {}

void MenuBarPresenter::setState(AppState* state) {
    // When moveTo reports no move, the rest is skipped: nothing is connected a second time and no
    // signal goes out.
    if (!state_.moveTo(state)) return;
    // Every member the popover reads; each change works every value out once.
    state_.follow({&AppState::settingsChanged, &AppState::reportsChanged, &AppState::picksChanged,
                   &AppState::ledgerChanged, &AppState::walletsChanged, &AppState::recentWalletTradesChanged,
                   &AppState::myPositionsChanged, &AppState::myPositionsErrorChanged, &AppState::livePricesChanged,
                   &AppState::marketsChanged, &AppState::priceBookChanged, &AppState::opportunitiesChanged,
                   &AppState::modelStatusChanged, &AppState::menuBarUpdatedAtChanged, &AppState::lastWatchChanged,
                   &AppState::menuBarRefreshingChanged},
                  this, &MenuBarPresenter::rebuild);
    // The values are worked out before stateChanged, so whoever reacts to the new state already
    // reads its figures.
    rebuild();
    Q_EMIT stateChanged();
}

// The titles keep the order of the table, which modeIndex and setMode count by; reordering it
// moves both together.
QStringList MenuBarPresenter::modes() const {
    QStringList titles;
    for (const auto& mode : MenuBar::modes) titles.append(QString::fromUtf8(mode.title));
    return titles;
}

// Fills every cached value in one pass and emits changed once at the end, so a listener never sees
// new rows next to old totals. A new field shown by the popover has to be set here, and the state
// signal it depends on has to be in the list in setState.
void MenuBarPresenter::rebuild() {
    if (!state_) {
        watched_.clear();
        Q_EMIT changed();
        return;
    }
    const AppState& state = *state_;
    const std::string locale = state.locale().name().toStdString();
    const TimePoint now = state.clock().now();

    menuBarText_ = qText(state.menuBarText().value_or(std::string()));
    aiReady_ = state.modelStatus().kind() == ModelStatus::Kind::ready;
    updatedText_ = qText(MenuBar::updated(state.menuBarUpdatedAt(), state.lastWatch(), now).value_or(std::string()));
    refreshing_ = state.menuBarRefreshing();

    // The rows further down are built from this list in the same order and without gaps, so a
    // row's index is also its index in watched_.
    watched_ = MenuBar::watching(state.reports(), [&state](const Market& market) { return state.livePrice(market); });
    picksCount_ = qText(MenuBar::picksCount(state.picks().size()));
    mistakesCount_ = qText(Fmt::number(static_cast<double>(state.opportunities().size()), 0));

    // The user's positions, or the prompt to add the wallet they are read from.
    hasWallet_ = !state.settings().myWallet.empty();
    // Recognises the profit line by comparing texts: the menu bar's line has to exist and equal
    // the profit text. Without a wallet the line is kept in the header, since the positions
    // section then shows only the prompt.
    const bool lineIsProfit = hasWallet_ && state.menuBarText() && state.menuBarText() == state.pnlText();
    headerLine_ = lineIsProfit ? QString() : menuBarText_;
    const auto& held = state.myPositions();
    // A stored error takes the place of the plain "no positions" sentence, but only while the list
    // is empty; positions that are held are shown even if an error is present.
    positionsMessage_ = held.empty() ? qText(state.myPositionsError().value_or("No open positions on this wallet.")) : QString();
    positionsValue_ = qText(Fmt::usd(state.positionsValue(), locale));
    // An unknown profit is shown as 0, which takes a plus sign and the positive tone.
    const double profit = state.positionsPnL().value_or(0);
    positionsProfit_ = qText(MenuBar::signedUSD(profit, locale));
    positionsTone_ = QString::fromUtf8(MenuBar::signTone(profit));
    positionsCount_ = qText(MenuBar::openPositions(held.size()));
    positions_.clear();
    // Only the rows are capped. The count above uses the full list, so with 7 positions it reads
    // "7 open" over 3 rows.
    for (std::size_t i = 0; i < std::min(held.size(), MenuBar::positionRows); ++i) {
        const WalletPosition& position = held[i];
        positions_.append(QVariantMap{
            {QStringLiteral("title"), qText(position.outcome + " \u00B7 " + DisplayTitle::shortTitle(position.marketTitle))},
            {QStringLiteral("percent"), qText(MenuBar::percent(position.percentPnL))},
            {QStringLiteral("tone"), QString::fromUtf8(MenuBar::percentTone(position.percentPnL))},
            {QStringLiteral("bar"), position.currentPrice},
        });
    }

    watchingRows_.clear();
    const std::string& pinned = state.settings().pinnedMarketID;
    for (const MenuBar::Watched& entry : watched_) {
        const auto move = MenuBar::move(entry.then, entry.now);
        // An empty setting means nothing is pinned, so it is ruled out before the ids are
        // compared.
        const bool isPinned = !pinned.empty() && entry.market.id() == pinned;
        watchingRows_.append(QVariantMap{
            {QStringLiteral("title"), shortTitle(entry.market.question)},
            {QStringLiteral("letter"), thumbLetter(entry.market.question)},
            {QStringLiteral("picture"), thumbPicture(entry.market)},
            {QStringLiteral("price"), qText(MenuBar::price(entry.now))},
            {QStringLiteral("move"), move ? qText(move->text) : QString()},
            {QStringLiteral("moveTone"), QString::fromUtf8(move ? move->tone : "muted")},
            {QStringLiteral("bar"), entry.now},
            {QStringLiteral("pinned"), isPinned},
            {QStringLiteral("pinTip"), isPinned ? QStringLiteral("Unpin from the menu bar")
                                                : QStringLiteral("Show this market's price in the menu bar")},
        });
    }

    mistakes_.clear();
    const auto& opportunities = state.opportunities();
    for (std::size_t i = 0; i < std::min(opportunities.size(), MenuBar::mistakeRows); ++i) {
        mistakes_.append(QVariantMap{
            {QStringLiteral("title"), qText(opportunities[i].title)},
            {QStringLiteral("chip"), qText(MenuBar::mistakeProfit(opportunities[i].profit()))},
        });
    }

    picks_.clear();
    const auto& picked = state.picks();
    for (std::size_t i = 0; i < std::min(picked.size(), MenuBar::pickRows); ++i) {
        const AnalysisReport& report = picked[i];
        // The verdict is worked out against the state's clock on each rebuild, so its tag is as
        // old as the last rebuild.
        const Verdict verdict = Verdict::of(report, state.clock());
        picks_.append(QVariantMap{
            {QStringLiteral("title"), shortTitle(report.market.question)},
            {QStringLiteral("letter"), thumbLetter(report.market.question)},
            {QStringLiteral("picture"), thumbPicture(report.market)},
            {QStringLiteral("chip"), qText(verdict.shortTag())},
            {QStringLiteral("tone"), QString::fromUtf8(VerdictChip::tone(verdict.kind))},
        });
    }

    const PaperLedger& ledger = state.ledger();
    // The ledger's list can hold positions that are no longer open, so they are counted by status.
    // This count alone decides whether the section shows.
    const auto open = static_cast<std::size_t>(std::count_if(ledger.positions.begin(), ledger.positions.end(), [](const PaperPosition& position) {
        return position.status == PaperPosition::Status::open;
    }));
    practiceShown_ = open > 0;
    const double equity = ledger.equity(state.priceBook());
    // The change is measured from the starting balance, not from a day or a trade: a start of 1000
    // and an equity of 1050 give a gain of 50.
    const double change = equity - ledger.startingBalance;
    practiceTitle_ = qText(MenuBar::practiceTitle(open));
    practiceValue_ = qText(Fmt::usd(equity, locale) + " " + MenuBar::signedUSD(change, locale));
    practiceTone_ = QString::fromUtf8(MenuBar::signTone(change));

    walletsShown_ = !state.wallets().empty();
    const auto& recent = state.recentWalletTrades();
    tradesMessage_ = recent.empty() ? QStringLiteral("No new trades since you last checked.") : QString();
    trades_.clear();
    for (std::size_t i = 0; i < std::min(recent.size(), MenuBar::tradeRows); ++i) {
        const PublicTrade& trade = recent[i].trade;
        // The amount is shares times price, the dollars that changed hands: 200 shares at 0.45 are
        // 90.
        trades_.append(QVariantMap{
            {QStringLiteral("title"), qText(MenuBar::tradeTitle(recent[i].wallet, trade.side == TradeSide::buy, trade.outcome))},
            {QStringLiteral("amount"), qText(Fmt::compactUSD(trade.size * trade.price))},
        });
    }

    // Starts from the first mode, so a stored value that matches none of the table shows as
    // "Automatic".
    modeIndex_ = 0;
    for (std::size_t i = 0; i < std::size(MenuBar::modes); ++i) {
        if (state.settings().menuBar == MenuBar::modes[i].value) modeIndex_ = static_cast<int>(i);
    }
    Q_EMIT changed();
}

// Works on a local guarded pointer and does not touch the presenter after the first wait, so
// either object may go while a refresh is running.
QCoro::Task<> MenuBarPresenter::openingRefresh() {
    const QPointer<AppState> state = state_;
    if (!state) co_return;
    if (MenuBar::marketsStale(state->marketsUpdatedAt(), state->clock().now())) {
        auto loading = state->refreshMarkets();
        co_await loading;
    }
    // The state is checked again because it may have gone during the wait. The clock is read
    // afresh too, so the tick's age includes the time the markets took to load.
    if (state && MenuBar::tickStale(state->menuBarUpdatedAt(), state->clock().now())) {
        auto ticking = state->tickMenuBar();
        co_await ticking;
    }
}

// Runs both steps whatever the age of the data, since the user asked for it. The tick waits for
// the markets and is dropped if the state has gone by then.
QCoro::Task<> MenuBarPresenter::fullRefresh() {
    const QPointer<AppState> state = state_;
    if (!state) co_return;
    auto loading = state->refreshMarkets();
    co_await loading;
    if (!state) co_return;
    auto ticking = state->tickMenuBar();
    co_await ticking;
}

// Rebuilds first, because "2 minutes ago" grows old without any state change to trigger it. The
// returned task is let go on purpose: a QCoro task starts at once and runs on without its handle.
void MenuBarPresenter::opened() {
    rebuild();
    openingRefresh();
}

void MenuBarPresenter::refresh() { fullRefresh(); }

// Sets the route before the signal, so the main window comes up on the right screen. An empty or
// unknown name leaves the route as it is, and the window is still asked for, even without a state.
void MenuBarPresenter::want(const QString& route) {
    if (state_) {
        if (route == QLatin1String("home")) state_->setRoute(Route::home());
        else if (route == QLatin1String("picks")) state_->setRoute(Route::picks());
        else if (route == QLatin1String("portfolio")) state_->setRoute(Route::portfolio());
        else if (route == QLatin1String("whales")) state_->setRoute(Route::whales());
    }
    Q_EMIT mainWindowWanted();
}

void MenuBarPresenter::show(const QString& route) { want(route); }

void MenuBarPresenter::ask(const QString& question) {
    if (state_) state_->ask(question.toStdString());
    want({});
}

void MenuBarPresenter::openWatched(int index) {
    if (!state_ || index < 0 || static_cast<std::size_t>(index) >= watched_.size()) return;
    // A copy, not a reference: rebuild replaces watched_, and a change caused by the call below
    // may run it while the market is still in use.
    const Market market = watched_[static_cast<std::size_t>(index)].market;
    state_->ask(market);
    want({});
}

// Takes its own copy of the market for the same reason as openWatched, but leaves the main window
// alone, so the user stays in the popover.
void MenuBarPresenter::togglePin(int index) {
    if (!state_ || index < 0 || static_cast<std::size_t>(index) >= watched_.size()) return;
    const Market market = watched_[static_cast<std::size_t>(index)].market;
    state_->togglePin(market);
}

void MenuBarPresenter::openPosition(int index) {
    // The index is checked against the rows shown, then used on the state's full list. This holds
    // because the rows are the first entries of that list, as of the last rebuild; sorting or
    // filtering the rows would open the wrong position.
    if (!state_ || index < 0 || index >= positions_.size()) return;
    const std::string title = state_->myPositions()[static_cast<std::size_t>(index)].marketTitle;
    state_->ask(title);
    want({});
}

void MenuBarPresenter::openPick(int index) {
    // Relies on the same match between rows and state list as openPosition, here for the picks.
    if (!state_ || index < 0 || index >= picks_.size()) return;
    const AnalysisReport report = state_->picks()[static_cast<std::size_t>(index)];
    state_->open(report);
    want({});
}

void MenuBarPresenter::checkWallets() {
    if (state_) state_->pollTrackedWallets();
}

void MenuBarPresenter::quit() { Q_EMIT quitWanted(); }

void MenuBarPresenter::setMode(int index) {
    if (!state_ || index < 0 || static_cast<std::size_t>(index) >= std::size(MenuBar::modes)) return;
    // Changes one field on a copy of all the settings and hands the whole back, so the others keep
    // their values. modeIndex_ is not set here; it follows when rebuild next reads the settings.
    AppSettings settings = state_->settings();
    settings.menuBar = MenuBar::modes[index].value;
    state_->setSettings(std::move(settings));
}

}  // namespace ondrika
