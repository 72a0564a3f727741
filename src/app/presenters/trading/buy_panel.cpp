// The buy panel's controller: set-up, the live book of the side being bought, the quote and its
// problems through BuyTicket, and the practice or real buy with its result.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include "app/presenters/trading/buy_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/printf.h>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/fmt.h"
#include "core/trading/paper_ledger.h"

namespace ondrika {

namespace {

constexpr double defaultFeeRate = 0.1;  // assumed when the market does not say

QString q(const std::string& text) { return QString::fromStdString(text); }

// Slippage is a fraction of a dollar, shown in whole cents: 0.02 reads "+2¢". Zero adds nothing to
// the ask, so it gets words.
std::string slippageLabel(double value) {
    if (value <= 0) return "the price now";
    return fmt::sprintf("+%.0f¢", std::round(value * 100));
}

}  // namespace

// A panel made this way has no state or request until setState(), so the getters QML may read
// before then have to cope with a null state_.
BuyPanel::BuyPanel(QObject* parent) : TradePanel(parent) {}

BuyPanel::BuyPanel(AppState& state, BuyRequest request, QObject* parent) : TradePanel(parent) {
    begin(state, std::move(request));
}

BuyPanel::~BuyPanel() = default;

// Opens once: a null state, or one with no buy request, leaves the panel unopened, so a later call
// can still open it. After that, calls are ignored and another request needs another panel.
void BuyPanel::setState(AppState* state) {
    if (state_ || !state || !state->buying()) return;
    begin(*state, *state->buying());
}

// The request is taken by value, so the panel keeps its own when the state closes or replaces its
// request. It is stored before open() because the set-up, the prices and the outcome are all read
// from it.
void BuyPanel::begin(AppState& state, BuyRequest request) {
    request_ = std::move(request);
    open(state);
}

void BuyPanel::setUp() {
    side_ = request_.side;
    // The saved choice of real money counts only while real trading is available; otherwise the
    // panel starts in practice mode.
    real_ = state_->settings().buyReal && realAvailable();
    ask_ = startAsk(side_);
    const double limit = state_->settings().maxTradeUSD;
    // A limit that is no number starts from the usual 10.
    const double start = std::isfinite(limit) ? std::trunc(std::min(limit, 10.0)) : 10.0;
    amountText_ = writeAmount(start, 0, state_->locale());
}

// False as well before there is a loop to ask.
bool BuyPanel::reading() const { return loop_ && loop_->reading(); }

// ---- The live book

void BuyPanel::startLoop() {
    // The time and the error belong to the side read before, so they are cleared before the new
    // side's book is asked for.
    updatedAt_.reset();
    priceError_.reset();
    const auto bought = outcome();
    if (!bought || !bought->tokenID) {
        // Without a token there is no book to ask for, so the loop is stopped; left running it
        // would go on reading the previous side.
        loop_->stop();
        priceError_ = "No order book for this market";
        Q_EMIT changed();
        return;
    }
    // A read of another side's book never prices this one.
    const std::int64_t side = side_;
    // The side is captured by value and compared with side_ whenever the check is called: a read
    // begun for side 0 no longer matches once side 1 is chosen. A buyer pays the best ask, hence
    // the field read.
    readBook(*bought->tokenID, ask_, &BookInfo::bestAsk, [this, side] { return side == side_; });
}

// ---- Derived values

std::optional<double> BuyPanel::startAsk(std::int64_t side) const {
    // Prices a side from the market record, before any book is read. In a binary market, buying
    // side 1 is the counterpart of selling side 0, so a best bid of 0.62 gives 0.38. Without that
    // bid, side 1 falls through to its outcome's own price. Side 0 takes the best ask, then its
    // outcome's price. A side outside the outcomes has no price.
    const Market& market = request_.market;
    if (side == 1 && market.isBinary() && market.bestBid) return 1 - *market.bestBid;
    if (side == 0) {
        if (market.bestAsk) return market.bestAsk;
        if (!market.outcomes.empty()) return market.outcomes.front().price;
        return std::nullopt;
    }
    if (side >= 0 && side < static_cast<std::int64_t>(market.outcomes.size())) return market.outcomes[side].price;
    return std::nullopt;
}

// Gives a copy, or none when the side is outside the market's outcomes; startLoop() and buy() rely
// on this before they use the token.
std::optional<Outcome> BuyPanel::outcome() const {
    const auto& outcomes = request_.market.outcomes;
    if (side_ < 0 || side_ >= static_cast<std::int64_t>(outcomes.size())) return std::nullopt;
    return outcomes[side_];
}

// The "Yes" and "No" names stand in when the market lists no outcome for the side, so the texts
// and the button still have a word to show.
std::string BuyPanel::outcomeName() const {
    if (const auto bought = outcome()) return bought->name;
    return side_ == 0 ? "Yes" : "No";
}

// The quote needs some rate, so an unknown one is replaced by the assumed one; feeText() looks at
// the market's own field to tell the two apart.
double BuyPanel::feeRateUsed() const { return request_.market.takerFeeRate.value_or(defaultFeeRate); }

std::optional<double> BuyPanel::amount() const {
    // The locale that decides how the text reads as a number comes from the state, so without one
    // nothing can be read.
    if (!state_) return std::nullopt;
    return readAmount(amountText_, state_->locale());
}

// The cap holds only for the side the analysis picked and gave a fair value for. On the other side
// this is empty, which hides the cap's line and lifts the cap from the quote.
std::optional<double> BuyPanel::analysisCap() const {
    if (!request_.pickSide || *request_.pickSide != side_ || !request_.fair) return std::nullopt;
    if (side_ < 0 || side_ >= static_cast<std::int64_t>(request_.fair->size())) return std::nullopt;
    return BuyTicket::suggestedMaxPrice((*request_.fair)[side_], feeRateUsed(), tick_);
}

// capOn_ is left alone when the side changes, so going back to the analysed side brings the cap
// back as it was set.
std::optional<double> BuyPanel::capInUse() const { return capOn_ ? analysisCap() : std::nullopt; }

// Worked out afresh from the current fields at each call, so no stored quote can go stale after an
// edit or a new ask. Text that reads as no number counts as an amount of 0.
std::optional<BuyQuote> BuyPanel::quote() const {
    return BuyTicket::quote(ask_, tick_, feeRateUsed(), amount().value_or(0), mode_, slippage_, capInUse());
}

std::optional<BuyProblem> BuyPanel::problem() const {
    if (!state_) return std::nullopt;
    // A real buy is checked against the per-trade limit and the trading balance, a practice buy
    // against the ledger's cash alone. The three amounts go by position, and std::nullopt marks
    // those that do not apply to the mode.
    const auto found = real_ ? BuyTicket::problem(quote(), ask_, capInUse(), minSize_, state_->settings().maxTradeUSD,
                                                  state_->tradingBalance(), std::nullopt)
                             : BuyTicket::problem(quote(), ask_, capInUse(), minSize_, std::nullopt, std::nullopt,
                                                  state_->ledger().cash);
    return unlessUnread(found, BuyProblem::Kind::noSeller);
}

// Needs both a connected account and the setting that allows real trading; a connection alone is
// not enough.
bool BuyPanel::realAvailable() const { return state_ && state_->tradingConnected() && state_->settings().realTrading; }

bool BuyPanel::canBuy() const { return canPlace(quote().has_value(), problem().has_value(), true); }

bool BuyPanel::connected() const { return state_ && state_->tradingConnected(); }

// ---- Edits

std::optional<std::string> BuyPanel::gate() const { return state_->realGate(); }

// Copies all the settings, changes one and sets them back, so the others keep their values.
void BuyPanel::modeSwitched() {
    AppSettings settings = state_->settings();
    settings.buyReal = real_;
    state_->setSettings(std::move(settings));
}

void BuyPanel::setShareMode(bool shares) {
    const BuyAmountMode mode = shares ? BuyAmountMode::shares : BuyAmountMode::dollars;
    if (mode == mode_) return;
    mode_ = mode;  // the same text, read the other way
    Q_EMIT changed();
}

void BuyPanel::setAmountText(const QString& text) {
    // Signals only when changeValue() reports a change, so a QML field that writes back the text
    // it has just been given does not start a loop of updates.
    if (changeValue(amountText_, text)) Q_EMIT changed();
}

void BuyPanel::setCapOn(bool on) {
    if (changeValue(capOn_, on)) Q_EMIT changed();
}

void BuyPanel::setEditingLimit(bool editing) {
    if (changeValue(editingLimit_, editing)) Q_EMIT changed();
}

void BuyPanel::chooseSide(int side) {
    // The side is fixed while an order is being placed, so the panel keeps showing the side that
    // was ordered.
    if (!state_ || placing() || side == side_) return;
    side_ = side;
    // The order matters: startLoop() picks the token by side_ and hands ask_ on. Setting the
    // record's price first keeps the previous side's ask from pricing this one until the book
    // arrives.
    ask_ = startAsk(side);
    startLoop();
    Q_EMIT changed();
}

// An index outside the presets is ignored. The "Max" label comes after the last preset in
// presets(), so its index does nothing here and the view has to call chooseMax() for it.
void BuyPanel::choosePreset(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(BuyTicket::presets)) || !state_) return;
    setAmountText(writeAmount(BuyTicket::presets[index], 0, state_->locale()));
}

void BuyPanel::chooseMax() {
    if (!state_) return;
    // Real money is bounded by both the balance and the per-trade limit; practice has only the
    // ledger's cash and no limit.
    const double most = real_ ? BuyTicket::maxAmount(state_->tradingBalance(), state_->settings().maxTradeUSD)
                              : BuyTicket::maxAmount(state_->ledger().cash, std::nullopt);
    setAmountText(writeAmount(most, 2, state_->locale()));
}

// The limit lives in the state's settings, not in the panel, so the new value outlasts this panel
// and bounds the starting amount of the next one.
void BuyPanel::stepLimit(int steps) {
    if (!state_) return;
    AppSettings settings = state_->settings();
    settings.maxTradeUSD = steppedMaxTrade(settings.maxTradeUSD, steps);
    state_->setSettings(std::move(settings));
}

// ---- Buying

void BuyPanel::buy() {
    if (!canBuy()) return;
    // One quote serves the whole buy, so the fill or order and the sentence about it use the same
    // figures even if the ask moves meanwhile.
    const auto priced = quote();
    if (!priced) return;
    const std::string name = outcomeName();
    if (!real_) {
        fillPractice("Practice buy filled", [&](PaperLedger& ledger) {
            BuyTicket::practiceFill(*priced, ledger, request_.market, side_, std::string("Practice buy"),
                                    state_->clock().now());
            // A winning share pays one dollar, so the share count is also the payout: 12.5 shares
            // pay $12.50. The ask and the cost per share are fractions of a dollar, shown in
            // cents.
            return fmt::sprintf(
                "%s %s shares at %s (%.1f¢ a share with the fee), %s of pretend money. Pays %s if %s wins. Nothing "
                "was sent to Polymarket.",
                Fmt::number(priced->shares, 2), name, BuyTicket::cents(priced->ask), priced->costPerShare * 100,
                usd(*state_, priced->total), usd(*state_, priced->shares), name);
        });
        return;
    }
    const auto bought = outcome();
    if (!bought || !bought->tokenID) return;
    // Set before the order starts, so that the panel already counts as placing when placeReal()
    // runs.
    setPhase(Phase::placing);
    // The order belongs to the state: it goes on when the panel closes.
    const BuyQuote quote = *priced;
    // The QPointers turn null if the state or the panel is destroyed while the order is out. For
    // the same reason the closures hold copies of the token, the quote and the name and take the
    // state as an argument; capturing this would leave them with a dangling pointer once the panel
    // closes.
    placeReal(QPointer<AppState>(state_), QPointer<TradePanel>(this),
              {[tokenID = *bought->tokenID, quote](AppState& state) { return state.placeBuy(tokenID, quote); },
               [](const Endpoints& endpoints) { return BuyTicket::approvalHelp(endpoints); },
               "Your buy didn't go through",
               [quote, name](const OrderResult& result, const AppState& state) {
                   return realResult(BuyTicket::outcome(result, quote.shares), quote, name, state);
               }});
}

// Static, with all it needs passed in, so a result can still be put into words after the panel has
// gone. The last flag is false only for notFilled, the one result that says nothing was bought.
BuyPanel::Done BuyPanel::realResult(const BuyTicket::Outcome& outcome, const BuyQuote& quote, const std::string& name,
                                    const AppState& state) {
    using Kind = BuyTicket::Outcome::Kind;
    const std::string limit = BuyTicket::cents(quote.limit);
    switch (outcome.kind) {
    case Kind::filled: {
        // A filled reply may carry no dollar figure; the quote's own spend is told then, not "$0".
        const double spent = outcome.dollars > 0 ? outcome.dollars : quote.spend;
        return {"Filled",
                fmt::sprintf("Bought %s %s shares for %s plus the fee, at %s or better. Pays %s if %s wins.",
                             figure(state, outcome.shares), name, usd(state, spent), limit, usd(state, outcome.shares), name),
                true, true};
    }
    case Kind::partial:
        return {"Partly filled",
                fmt::sprintf("Bought %s of %s %s shares for %s plus the fee. The rest couldn't fill at %s or "
                             "better and was cancelled.",
                             figure(state, outcome.shares), figure(state, outcome.wanted), name, usd(state, outcome.dollars), limit),
                true, true};
    case Kind::notFilled:
        return {"Not filled",
                "No one was selling at " + limit + " or better, so nothing was bought and nothing was charged.", true,
                false};
    case Kind::pending:
    case Kind::unknown:
        // An accepted order whose reply does not say how much traded is told as placed: Portfolio
        // shows what it became.
        break;
    }
    // Reached by pending and unknown, whose text names no shares or dollars because none are
    // confirmed.
    return {"Placed", "Polymarket accepted the order and is matching it. It shows in Portfolio once it fills.", true,
            true};
}

void BuyPanel::close() {
    if (state_) state_->closeBuy();
}

void BuyPanel::viewInPortfolio() {
    if (!state_) return;
    // The pointer is copied to a local first: closing the request may take this panel with it, and
    // state_ must not be read after that.
    AppState* state = state_;
    state->closeBuy();
    state->setRoute(Route::portfolio());
}

// ---- Texts

QString BuyPanel::question() const { return q(request_.market.question); }

QString BuyPanel::modeCaption() const {
    return real_ ? QStringLiteral("Real money, sent from your Polymarket account.")
                 : QStringLiteral("Pretend money. Nothing is sent to Polymarket.");
}

// Only the first two outcomes are offered, and a market with fewer gets no choice at all.
QVariantList BuyPanel::sides() const {
    QVariantList sides;
    const auto& outcomes = request_.market.outcomes;
    if (outcomes.size() < 2) return sides;
    for (std::int64_t i = 0; i < 2; ++i) {
        std::string price;
        if (i == side_) {
            // The chosen side shows the ask in use, or "…" while there is none. The other side's
            // book is not being read, so its price comes from the market record.
            price = ask_ ? BuyTicket::cents(*ask_) : "…";
        } else {
            price = BuyTicket::cents(startAsk(i).value_or(outcomes[i].price));
        }
        sides.append(QVariantMap{{QStringLiteral("title"), q("Buy " + outcomes[i].name)},
                                 {QStringLiteral("price"), q(price)},
                                 {QStringLiteral("selected"), i == side_}});
    }
    return sides;
}

QStringList BuyPanel::presets() const {
    QStringList labels;
    for (const double dollars : BuyTicket::presets) labels.append(q(fmt::sprintf("$%.0f", dollars)));
    labels.append(QStringLiteral("Max"));
    return labels;
}

QString BuyPanel::priceNow() const { return priceText(ask_); }

// Without a rate from the market the figure rests on the assumed one, so the text says it could
// not be confirmed. A known rate above zero gives the fee itself, 0.0125 reading "1.25¢ a share",
// and a rate of 0 gets words.
QString BuyPanel::feeText() const {
    const auto priced = quote();
    if (!priced) return {};
    const auto& rate = request_.market.takerFeeRate;
    if (!rate) return q(fmt::sprintf("Couldn't confirm it: up to %.2f¢ a share counted", priced->feePerShare * 100));
    if (*rate > 0) return q(fmt::sprintf("%.2f¢ a share", priced->feePerShare * 100));
    return QStringLiteral("None on this market");
}

QString BuyPanel::allInText() const {
    const auto priced = quote();
    return priced ? q(fmt::sprintf("%.1f¢ a share", priced->costPerShare * 100)) : QString();
}

QString BuyPanel::allInNote() const {
    // The market record that came with the request stands for the price at the time of the
    // analysis. With 0.53 there and an ask of 0.50, moved is -0.03 and the note starts with
    // "down".
    const auto analysed = startAsk(side_);
    if (!request_.fair || !analysed || !ask_ || !quote()) return {};
    const double moved = *ask_ - *analysed;
    // Prices are read to a tenth of a cent.
    if (std::abs(moved) < 0.0005) return QStringLiteral("same as the analysis");
    return q((moved > 0 ? "up " : "down ") + BuyTicket::cents(std::abs(moved)) + " since the analysis");
}

QString BuyPanel::sharesText() const {
    const auto priced = quote();
    return priced && state_ ? q("≈ " + figure(*state_, priced->shares)) : QString();
}

QString BuyPanel::paysTitle() const { return q("Pays if " + outcomeName() + " wins"); }

QString BuyPanel::paysText() const {
    const auto priced = quote();
    // The share count is shown as money because each winning share pays one dollar.
    return priced && state_ ? q(usd(*state_, priced->shares)) : QString();
}

QString BuyPanel::totalText() const {
    const auto priced = quote();
    return priced && state_ ? q("≈ " + usd(*state_, priced->total)) : QString();
}

QStringList BuyPanel::slippageLabels() const {
    QStringList labels;
    for (const double value : BuyTicket::slippageChoices) labels.append(q(slippageLabel(value)));
    return labels;
}

QString BuyPanel::limitSentence() const {
    const auto priced = quote();
    if (!priced || !state_) return {};
    std::string sentence = "Limit " + BuyTicket::cents(priced->limit) + " a share";
    // With a limit of 0.55 over an ask of 0.53 this adds the 2¢ between them; when the limit is
    // the ask itself the clause is left out.
    if (priced->limit > priced->ask) {
        sentence += ", up to " + BuyTicket::cents(priced->limit - priced->ask) + " above the price now";
    }
    sentence += ". Fills at " + BuyTicket::cents(priced->limit) +
                " or better, never higher; any part that can't is cancelled. At most " +
                usd(*state_, priced->worstTotal) + " with the fee.";
    return q(sentence);
}

// Empty exactly when capShown() is false, as both ask analysisCap().
QString BuyPanel::capLabel() const {
    const auto cap = analysisCap();
    return cap ? q("Cap at the analysis's max, " + BuyTicket::cents(*cap)) : QString();
}

QString BuyPanel::capHelp() const {
    const auto cap = analysisCap();
    return cap ? q("Above " + BuyTicket::cents(*cap) + " a share, fee included, this analysis no longer sees an edge.")
               : QString();
}

QString BuyPanel::perTradeText() const {
    return state_ ? q("Limit per trade: " + usd(*state_, state_->settings().maxTradeUSD)) : QString();
}

QString BuyPanel::amountHint() const {
    if (!state_) return {};
    // Works on a copy, so the field keeps what was typed. A lone "$" counts as empty, and an empty
    // field returns before amount() is asked, so it is never told to type a number.
    QString typed = amountText_;
    typed.remove(QLatin1Char('$'));
    if (typed.trimmed().isEmpty()) return {};  // nothing typed yet: the field's "0" says enough
    const bool shares = mode_ == BuyAmountMode::shares;
    const auto read = amount();
    if (!read) {
        return shares ? QStringLiteral("Type the number of shares as a number, such as 25.")
                      : QStringLiteral("Type the amount as a number, such as 25.");
    }
    if (*read < 0) {
        return shares ? QStringLiteral("The number of shares can't be below zero.")
                      : QStringLiteral("The amount can't be below zero.");
    }
    return {};
}

QString BuyPanel::problemText() const {
    const auto found = problem();
    if (!found) return {};
    // With no amount above zero, only a missing seller is told, since it holds whatever is typed;
    // amountHint() speaks for unreadable and negative amounts. The problem itself still reaches
    // canBuy(), so the button can be off with no text here.
    const bool someAmount = amount().value_or(0) > 0;
    if (!someAmount && found->kind != BuyProblem::Kind::noSeller) return {};
    return q(found->message());
}

QString BuyPanel::buyLabel() const {
    if (placing()) return QStringLiteral("Placing…");
    std::string label = (real_ ? "Buy " : "Practice buy ") + outcomeName();
    // The total is added only when there is a quote; without one the label is just the action and
    // the outcome's name.
    if (const auto priced = quote(); priced && state_) label += " · " + usd(*state_, priced->total);
    return q(label);
}

}  // namespace ondrika
