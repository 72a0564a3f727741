// What the buy and sell panels share: the ticket's frame, the live book and its loop, real money's
// refresh, the order's phase with the practice fill and the real order and how its answer is told,
// and amounts in the user's locale, money texts and the venue's website.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include "app/presenters/trading/trade_panel.h"

#include <cmath>
#include <exception>

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/fmt.h"
#include "app/state/notifier.h"
#include "app/state/off_thread.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/paper_ledger.h"
#include "core/trading/polymarket_trader.h"

namespace ondrika {

namespace {

QString shown(const std::string& text) { return QString::fromStdString(text); }

// Tells the answer to a real order whose panel closed before it came: one notification, posted
// and told through the state's notificationPosted, as the state's own notices are.
void notifyLateResult(AppState& state, const std::string& title, const std::string& body) {
    Notifier::post(title, body);
    Q_EMIT state.notificationPosted(QString::fromStdString(title), QString::fromStdString(body));
}

// Real money's refresh: the location check (an answer younger than 600 s is kept), then the
// cash, unless `wanted` has turned false meanwhile (the panel went or left real money).
QCoro::Task<> locateAndReadCash(QPointer<AppState> state, std::function<bool()> wanted) {
    auto locating = state->checkGeo(false);
    co_await locating;
    // Either wait can outlast the state, so it is tested first. `wanted` then stops a run that a
    // newer refresh has replaced.
    if (!state || !wanted()) co_return;
    auto reading = state->refreshTradingBalance();
    co_await reading;
}

}  // namespace

// ---- Shared helpers

std::optional<double> TradePanel::readAmount(const QString& text, const QLocale& locale) {
    // Drops dollar signs and outer spaces, then parses by the user's locale: "$ 12.5" gives 12.5
    // in an English locale. Empty text gives none, not 0, so callers can tell the two apart.
    QString plain = text;
    plain.remove(QLatin1Char('$'));
    plain = plain.trimmed();
    if (plain.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(plain, &ok);
    // The locale's parser also accepts words such as "inf" and "nan", which would spoil every
    // figure computed from them.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString TradePanel::writeAmount(double value, int decimals, const QLocale& locale) {
    QLocale plain = locale;
    // Set on a copy, so only this text loses its group separators: 1234.5 with two decimals
    // becomes 1234.50 in an English locale, which is easier to edit.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', decimals);
}

std::string TradePanel::usd(const AppState& state, double dollars) {
    return Fmt::usd(dollars, state.locale().name().toStdString());
}

std::string TradePanel::figure(const AppState& state, double shares) {
    return Fmt::number(shares, 2, state.locale().name().toStdString());
}

std::string TradePanel::website(const AppState& state) { return BuyTicket::website(state.endpoints()); }

// ---- The panel

TradePanel::TradePanel(QObject* parent) : QObject(parent) {}

TradePanel::~TradePanel() = default;

// Called by the derived panel, not by this constructor, because setUp() and startReads() are
// virtual. The order matters: state and loop first, then set-up, then the signals, and the reads
// last.
void TradePanel::open(AppState& state) {
    state_ = &state;
    // The loop asks this before each read, so the book is not read while an order is being placed.
    loop_ = new BookLoop(state, [this] { return phase_ == Phase::placing; }, this);
    // Derived values are computed when read, so one changed signal is enough to make the view ask
    // for all of them again.
    for (auto signal : {&AppState::settingsChanged, &AppState::tradingBalanceChanged, &AppState::tradingConnectedChanged,
                        &AppState::ledgerChanged, &AppState::geoChanged, &AppState::orderUncertainUntilChanged}) {
        connect(&state, signal, this, &TradePanel::changed);
    }
    setUp();
    Q_EMIT stateChanged();
    Q_EMIT changed();
    startReads();
    // Needs real_, which setUp() has settled by now.
    refreshAccount();
}

// `side` picks the field of the book, such as bestBid, and `price` receives it. The callback keeps
// a reference to `price`, so it must be a member that lives as long as the loop.
void TradePanel::readBook(std::string tokenID, std::optional<double>& price, std::optional<double> BookInfo::*side,
                          std::function<bool()> current) {
    loop_->start(std::move(tokenID), [this, &price, side, current](const std::optional<BookInfo>& book) {
        // An empty `current` accepts every book; otherwise an answer that no longer fits is
        // dropped.
        if (current && !current()) return;
        if (book) {
            // A book with nobody on that side clears the price, so an old price is not left
            // standing.
            price = (*book).*side;
            tick_ = book->tickSize;
            minSize_ = book->minOrderSize;
            updatedAt_ = state_->clock().now();
            priceError_.reset();
            readFailed_ = false;
        } else if (!updatedAt_) {
            // Reached only while no book has ever landed. After a first success, a failed read
            // changes nothing and the next pass tries again.
            priceError_ = "Couldn't load the live price";
            readFailed_ = true;
        } else {
            return;  // the last values stay
        }
        Q_EMIT changed();
    });
}

void TradePanel::keep(QCoro::Task<> task) {
    // Ended tasks are cleared whenever a new one is added, which keeps the list from growing with
    // each refresh.
    std::erase_if(tasks_, [](const QCoro::Task<>& ended) { return ended.isReady(); });
    tasks_.push_back(std::move(task));
}

void TradePanel::refreshAccount() {
    // Counted up before the test of real_, so leaving real money also outdates a running refresh.
    // If run 3 is still at the location check and the count becomes 4, run 3 ends without reading
    // the cash.
    const std::uint64_t run = ++accountRuns_;
    if (!real_) return;
    QPointer<TradePanel> self(this);
    keep(locateAndReadCash(state_, [self, run] { return self && self->accountRuns_ == run; }));
}

void TradePanel::setReal(bool real) {
    // The mode stays fixed while an order is out.
    if (!state_ || placing() || real == real_) return;
    real_ = real;
    // Runs after real_ has changed, since the override reads values that depend on the mode.
    modeSwitched();
    Q_EMIT changed();
    refreshAccount();
}

void TradePanel::setAck(bool ack) {
    if (changeValue(ack_, ack)) Q_EMIT changed();
}

bool TradePanel::canPlace(bool priced, bool blocked, bool practiceReady) const {
    if (!state_) return false;
    // A failed order may be tried again directly; a finished one may not.
    if (phase_ != Phase::idle && phase_ != Phase::failed) return false;
    if (!priced || blocked) return false;
    // Practice ends here, so the gate, the acknowledgement and the uncertain order below bind real
    // money only.
    if (!real_) return practiceReady;
    if (gate()) return false;
    // Either an earlier acknowledgement kept in the settings or the tick on this panel will do.
    if (!state_->settings().realTradeAcknowledged && !ack_) return false;
    return !state_->orderUncertain();
}

int TradePanel::slippageIndexIn(std::span<const double> choices) const {
    // Compared with a tolerance because these are doubles. -1 means that no choice matches the
    // current slippage.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (std::abs(choices[i] - slippage_) < 1e-9) return static_cast<int>(i);
    return -1;
}

void TradePanel::chooseSlippage(std::span<const double> choices, int index) {
    if (index < 0 || index >= static_cast<int>(choices.size())) return;
    // Choosing the current value again sends no signal.
    if (index == slippageIndexIn(choices)) return;
    slippage_ = choices[index];
    Q_EMIT changed();
}

// ---- The order

void TradePanel::setPhase(Phase phase) {
    phase_ = phase;
    Q_EMIT changed();
}

void TradePanel::finish(Done done) {
    // Stored before the phase changes, because setPhase() signals at once and listeners then read
    // the result.
    done_ = std::move(done);
    setPhase(Phase::done);
}

void TradePanel::fail(std::string message, bool approval) {
    failure_ = std::move(message);
    approval_ = approval;
    setPhase(Phase::failed);
}

void TradePanel::fillPractice(const std::string& title, const std::function<std::string(PaperLedger&)>& fill) {
    // `fill` works on a copy, and the state sees the changes only through setLedger().
    PaperLedger ledger = state_->ledger();
    std::string detail;
    try {
        detail = fill(ledger);
    } catch (const std::exception& error) {
        // The copy is stored on failure too, so whatever `fill` changed before it threw is kept.
        state_->setLedger(std::move(ledger));
        fail(error.what(), false);
        return;
    }
    state_->setLedger(std::move(ledger));
    finish({title, std::move(detail), false, true});
}

// Works through its parameters alone, which live in the coroutine's frame, so it can finish after
// the panel is gone. The state must exist when it starts.
QCoro::Task<> TradePanel::placeReal(QPointer<AppState> state, QPointer<TradePanel> panel, RealOrder order) {
    std::optional<OrderResult> result;
    std::string failure;
    try {
        auto placing = order.place(*state);
        result = co_await placing;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Without the state there is nobody left to tell and no settings to update.
    if (!state) co_return;
    if (!result) {
        // The approval case is recognised by its text: the message must equal approvalHelp()
        // exactly. It is compared in its own statement because the next one moves the message
        // away.
        const bool approval = failure == order.approvalHelp(state->endpoints());
        tellFailure(*state, panel, std::move(failure), approval, order.lateTitle);
        co_return;
    }
    tellResult(*state, panel, order.result(*result, *state));
}

void TradePanel::tellFailure(AppState& state, QPointer<TradePanel> panel, std::string failure, bool approval,
                             const std::string& lateTitle) {
    if (panel) {
        panel->fail(std::move(failure), approval);
    } else {
        notifyLateResult(state, lateTitle, failure);
    }
}

void TradePanel::tellResult(AppState& state, QPointer<TradePanel> panel, Done done) {
    AppSettings settings = state.settings();
    // Any answered order counts as acknowledgement, even one that filled nothing. It is saved
    // before the panel is looked at, so it also holds when the panel has closed.
    settings.realTradeAcknowledged = true;
    state.setSettings(std::move(settings));
    if (panel) {
        panel->finish(std::move(done));
    } else {
        notifyLateResult(state, done.title, done.detail);
    }
}

void TradePanel::back() {
    // Only a result that is not ok leads back to the form; a successful one stays.
    if (phase_ != Phase::done || !done_ || done_->ok) return;
    done_.reset();
    setPhase(Phase::idle);
}

void TradePanel::retryPrice() {
    if (!state_ || !readFailed_) return;
    readFailed_ = false;
    priceError_.reset();
    // Starting again raises the loop's generation, so the old loop ends and two never run side by
    // side.
    startLoop();
    Q_EMIT changed();
}

void TradePanel::openWebsite() {
    if (state_) state_->openPage(QUrl(QString::fromStdString("https://" + website(*state_))));
}

// ---- Texts

QString TradePanel::balanceText() const {
    if (!state_ || !state_->tradingConnected()) return QStringLiteral("Not connected");
    if (!state_->tradingBalance()) return QStringLiteral("Checking…");
    return shown(usd(*state_, *state_->tradingBalance()));
}

QString TradePanel::gateText() const {
    // Tested first because an override of gate() may use state_ without a check, as the sell
    // panel's does.
    if (!state_ || !real_) return {};
    return shown(gate().value_or(""));
}

QString TradePanel::failureText() const { return phase_ == Phase::failed ? shown(failure_) : QString(); }

QString TradePanel::websiteLinkTitle() const {
    return state_ ? shown("Open " + website(*state_) + " \u2197") : QString();
}

bool TradePanel::noticeShown() const {
    // Hidden while a gate is shown, so the user meets one obstacle at a time.
    return state_ && real_ && !state_->settings().realTradeAcknowledged && !gate();
}

QString TradePanel::priceText(const std::optional<double>& price) const {
    // Without a price, an error comes first, then "None" for a book that was read but has no price
    // on this side, and "Loading…" before that.
    if (!price) return shown(priceError_.value_or(bookRead() ? "None" : "Loading…"));
    return shown(BuyTicket::cents(*price) + " a share");
}

QString TradePanel::doneTitle() const { return done_ ? shown(done_->title) : QString(); }

QString TradePanel::doneDetail() const { return done_ ? shown(done_->detail) : QString(); }


namespace {
// Counted from the start of a pass, not from the end of its read, so a slow read can overlap the
// next one.
constexpr Seconds bookPeriod{4};
}

BookLoop::BookLoop(AppState& state, std::function<bool()> paused, QObject* parent)
    : QObject(parent), state_(state), paused_(std::move(paused)) {}

BookLoop::~BookLoop() { cancel_.cancel(); }

void BookLoop::start(std::string tokenID, Landed landed) {
    // Makes the timer and the reads of an earlier start outdated; the first pass of the new loop
    // follows at once.
    ++generation_;
    tokenID_ = std::move(tokenID);
    landed_ = std::move(landed);
    pass(generation_);
}

// Does not cancel a read under way; its answer is dropped when the generations are compared.
void BookLoop::stop() { ++generation_; }

void BookLoop::pass(std::uint64_t generation) {
    if (generation != generation_) return;  // a later start or a stop ended this loop
    // A pause skips the read but not the timer below, so reading resumes by itself within a
    // period.
    if (!paused_()) read(generation, tokenID_);
    state_.timer().after(bookPeriod, this, [this, generation] { pass(generation); });
}

QCoro::Task<> BookLoop::read(std::uint64_t generation, std::string tokenID) {
    QPointer<BookLoop> self(this);
    // A count and not a flag, because reads can overlap.
    ++reading_;
    std::optional<BookInfo> book;
    try {
        // Everything is copied here, before the work leaves this thread, so the worker never
        // touches the loop object.
        auto reading = offThread([tokenID, http = state_.http(), endpoints = state_.endpoints(), cancel = cancel_] {
            return PolymarketTrader::book(tokenID, http, endpoints, cancel);
        });
        book = co_await reading;
    } catch (const std::exception&) {
        // A failed read is told as none; the panel decides what it shows.
    }
    if (!self) co_return;
    // Done for outdated reads too, or reading() would never turn false again.
    --reading_;
    if (generation == generation_ && landed_) {
        // A new start assigns landed_, which would destroy the function while it is running; the
        // copy keeps it alive.
        const Landed landed = landed_;  // the call may start a new loop
        landed(book);
    }
    Q_EMIT readFinished();
}

}  // namespace ondrika
