// The sell panel's controller: set-up, the live best bid, the market's fee, the quote and its
// problems through SellTicket, and the practice or real sale with its result.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include "app/presenters/trading/sell_panel.h"

#include <cmath>
#include <exception>
#include <utility>

#include <fmt/printf.h>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/off_thread.h"
#include "core/trading/paper_ledger.h"
#include "core/trading/ticket_rounding.h"

namespace ondrika {

namespace {

// What a practice sale counts when the market's fee could not be learnt: the usual rate.
constexpr double assumedPracticeFeeRate = 0.1;

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

SellPanel::SellPanel(QObject* parent) : TradePanel(parent) {}

SellPanel::SellPanel(AppState& state, SellRequest request, QObject* parent) : TradePanel(parent) {
    begin(state, std::move(request));
}

SellPanel::~SellPanel() = default;

void SellPanel::setState(AppState* state) {
    // A null state, or one without a sell request, leaves the panel unopened, so a later call can
    // still open it. Once state_ is set, further calls return here.
    if (state_ || !state || !state->selling()) return;
    begin(*state, *state->selling());
}

void SellPanel::begin(AppState& state, SellRequest request) {
    // The request must be stored before open(), which runs setUp() and startReads() at once; both
    // read its token, practice flag or slug.
    request_ = std::move(request);
    open(state);
}

// Called by open() once state_ and loop_ exist and before the first stateChanged, so what is
// chosen here is already in place when the view first reads the panel.
void SellPanel::setUp() {
    connect(state_, &AppState::myPositionsChanged, this, &SellPanel::changed);
    // Real money needs all three: a request that is not practice, a connected account and the
    // setting switched on. Otherwise the panel starts in practice mode.
    real_ = !request_.practice && state_->tradingConnected() && state_->settings().realTrading;
    for (const Market& market : state_->markets()) {
        for (const Outcome& outcome : market.outcomes) {
            if (outcome.tokenID && *outcome.tokenID == request_.tokenID) {
                // A market that is listed without a rate is stored as 0, which counts as a known
                // fee of nothing, so loadFee() then has no work to do.
                feeRate_ = market.takerFeeRate.value_or(0);
                break;
            }
        }
        // The break above leaves only the inner loop; this one ends the search through the
        // markets.
        if (feeRate_) break;
    }
    // Must follow the choice of real_, because held() reads the real or the practice holding by
    // it.
    resetShares();
}

// The loop is null until open() has run, so it is tested before it is asked.
bool SellPanel::reading() const { return lookingUpFee_ || (loop_ && loop_->reading()); }

// ---- Tasks

void SellPanel::startLoop() { readBook(request_.tokenID, bid_, &BookInfo::bestBid); }

void SellPanel::startReads() {
    startLoop();
    loadFee();
}

// Leaves the fee in one of three conditions that the rest of the panel tells apart: a rate in
// feeRate_, a failed lookup in feeLookupFailed_, or a lookup still running with neither set.
void SellPanel::loadFee() {
    if (feeRate_) return;
    if (!request_.slug) {
        // Without a slug there is nothing to look up. Marking this as failed, not pending, lets a
        // practice sale go ahead at the assumed rate instead of waiting forever.
        feeLookupFailed_ = true;
        Q_EMIT changed();
        return;
    }
    lookingUpFee_ = true;
    // The closure captures nothing and takes all it needs as parameters. Parameters by value are
    // copied into the coroutine's frame, while captures would die with this temporary closure at
    // the first suspension.
    keep([](QPointer<SellPanel> panel, PolymarketClient client, std::string slug) -> QCoro::Task<> {
        std::optional<Market> market;
        try {
            auto fetching = offThread([client, slug] { return client.market(slug); });
            market = co_await fetching;
        } catch (const std::exception&) {
            // Any failure ends the lookup without a rate; it is not tried again.
        }
        // The panel may have been destroyed during the wait; the QPointer is then null and no
        // member may be touched.
        if (!panel) co_return;
        panel->lookingUpFee_ = false;
        if (market) {
            // A market that was found but names no rate gives 0, shown as no fee. Only a lookup
            // that brought no market at all counts as failed.
            panel->feeRate_ = market->takerFeeRate.value_or(0);
        } else {
            panel->feeLookupFailed_ = true;
        }
        Q_EMIT panel->changed();
    }(QPointer<SellPanel>(this), state_->polymarket(), *request_.slug));
}

// ---- Derived values

std::optional<double> SellPanel::sharesEntered() const {
    if (!state_) return std::nullopt;
    return readAmount(sharesText_, state_->locale());
}

// A known rate wins. A failed lookup gives 0.1 in practice and 0 with real money, and a lookup
// still under way gives 0 in both modes.
double SellPanel::feeRateUsed() const {
    if (feeRate_) return *feeRate_;
    return feeLookupFailed_ && !real_ ? assumedPracticeFeeRate : 0;
}

std::optional<double> SellPanel::held() const {
    if (!state_) return std::nullopt;
    if (real_) return state_->realHeld(request_.tokenID);
    return state_->ledger().held(request_.tokenID);
}

// Worked out afresh on each call from the current bid, tick, fee, text and slippage, so nothing
// has to be invalidated when one of them changes. Text that is no number counts as 0 shares.
std::optional<SellQuote> SellPanel::quote() const {
    return SellTicket::quote(bid_, tick_, feeRateUsed(), sharesEntered().value_or(0), slippage_);
}

std::optional<SellProblem> SellPanel::problem() const {
    return unlessUnread(SellTicket::problem(quote(), bid_, held(), minSize_, !real_), SellProblem::Kind::noBuyer);
}

bool SellPanel::canSell() const {
    // A practice sale waits for the fee.
    return canPlace(quote().has_value(), problem().has_value(), feeRate_.has_value() || feeLookupFailed_);
}

std::string SellPanel::feeText(const SellQuote& quote) const {
    if (!feeRate_) return feeLookupFailed_ ? "Couldn't load it" : "Checking…";
    if (*feeRate_ <= 0) return "None on this market";
    // The fee per share is in dollars and shown in cents: 0.0123 reads as 1.23¢ a share.
    return fmt::sprintf("%.2f¢ a share · %s", quote.feePerShare * 100, usd(*state_, quote.fee));
}

// ---- Edits

std::optional<std::string> SellPanel::gate() const { return state_->sellGate(); }

// setReal() calls this after it has changed real_, so the text is filled from the holding of the
// new mode.
void SellPanel::modeSwitched() { resetShares(); }

void SellPanel::resetShares() {
    if (!state_) return;
    // The fraction 1 asks for the whole holding, and an unknown holding counts as 0. Writing in
    // the state's locale matters because sharesEntered() parses the text with the same locale.
    sharesText_ = writeAmount(SellTicket::shares(1, held().value_or(0)), 2, state_->locale());
    // Only a failure is cleared; an order being placed or a finished sale keeps its phase.
    if (phase_ == Phase::failed) phase_ = Phase::idle;
    Q_EMIT changed();
}

void SellPanel::setSharesText(const QString& text) {
    if (changeValue(sharesText_, text)) Q_EMIT changed();
}

void SellPanel::choosePreset(int index) {
    // The index comes from the view, so it is checked before it is used on the presets array.
    if (!state_ || index < 0 || index >= static_cast<int>(std::size(SellTicket::presets))) return;
    const double shares = SellTicket::shares(SellTicket::presets[index], held().value_or(0));
    // Goes through the same setter as typed text, so a preset and a typed amount are read back in
    // the same way.
    setSharesText(writeAmount(shares, 2, state_->locale()));
}

// ---- Selling

void SellPanel::sell() {
    // The view can call this at any moment, so the conditions behind the button are checked again
    // here.
    if (!canSell()) return;
    // Taken once and used to the end of the sale, so the order and the words about it agree even
    // if the live bid moves meanwhile.
    const auto priced = quote();
    if (!priced) return;
    if (!real_) {
        // Capturing by reference works because fillPractice() runs the function before it returns.
        // An exception from practiceSell() becomes the panel's failure message there.
        fillPractice("Practice sell filled", [&](PaperLedger& ledger) {
            const double credited = SellTicket::practiceSell(*priced, ledger, request_.tokenID, state_->clock().now());
            return fmt::sprintf(
                "Sold %s %s shares at %s, %s of pretend money back after the fee. Nothing was sent to Polymarket.",
                figure(*state_, priced->shares), request_.outcome, BuyTicket::cents(priced->bid),
                usd(*state_, credited));
        });
        return;
    }
    // Set before the order starts: this phase makes canPlace() refuse a second sale and pauses the
    // reads of the book.
    setPhase(Phase::placing);
    // The sale belongs to the state: it goes on when the panel closes.
    const SellQuote quote = *priced;
    // The functions hold copies of the token, quote and outcome name and never the panel itself,
    // so they still work when the answer comes after it has closed.
    placeReal(QPointer<AppState>(state_), QPointer<TradePanel>(this),
              {[tokenID = request_.tokenID, quote](AppState& state) { return state.placeSell(tokenID, quote); },
               [](const Endpoints& endpoints) { return SellTicket::approvalHelp(endpoints); },
               "Your sale didn't go through",
               [quote, outcomeName = request_.outcome](const OrderResult& result, const AppState& state) {
                   return realResult(SellTicket::outcome(result, quote.shares), quote, outcomeName, state);
               }});
}

// Static because the panel may be gone when the words are needed. Of the results here, only an
// unfilled sale has false as its last flag.
SellPanel::Done SellPanel::realResult(const SellTicket::Outcome& outcome, const SellQuote& quote,
                                      const std::string& outcomeName, const AppState& state) {
    using Kind = SellTicket::Outcome::Kind;
    const std::string floor = BuyTicket::cents(quote.floor);
    switch (outcome.kind) {
    case Kind::filled: {
        // When the reply gives no positive amount, the quote's gross stands in: dollars of 0 and a
        // gross of 6.50 are told as 6.50.
        const double received = outcome.dollars > 0 ? outcome.dollars : quote.gross;
        return {"Sold",
                fmt::sprintf("Sold %s %s shares for %s, at %s or better. Any fee comes out of that.",
                             figure(state, outcome.shares),
                             outcomeName, usd(state, received), floor),
                true, true};
    }
    case Kind::partial:
        return {"Partly sold",
                fmt::sprintf("Sold %s of %s %s shares for %s. The rest couldn't sell at %s or better and was "
                             "cancelled; you still hold it.",
                             figure(state, outcome.shares), figure(state, outcome.wanted), outcomeName, usd(state, outcome.dollars), floor),
                true, true};
    case Kind::notFilled:
        return {"Not sold",
                "No one was buying at " + floor + " or better, so nothing was sold. You still hold your shares.", true,
                false};
    // Both leave the switch for the shared ending below.
    case Kind::pending:
    case Kind::unknown:
        // An accepted sale whose reply does not say how much traded is told as placed: Portfolio
        // shows what it became.
        break;
    }
    return {"Placed", "Polymarket accepted the order and is matching it. Portfolio updates once it fills.", true,
            true};
}

void SellPanel::close() {
    // Only asks the state to end the selling. A real order already sent goes on and is told by a
    // notification if the panel has gone.
    if (state_) state_->closeSell();
}

// ---- Texts

QString SellPanel::title() const { return text("Sell " + request_.outcome); }

QString SellPanel::marketTitle() const { return text(request_.title); }

QString SellPanel::modeCaption() const {
    return real_ ? QStringLiteral("Real money, sold from your Polymarket account.")
                 : QStringLiteral("From your practice portfolio. Nothing is sent to Polymarket.");
}

QString SellPanel::heldText() const {
    const auto shares = held();
    // The shares that can be sold: the venue takes hundredths, and "all" is this much.
    return shares && state_ ? text("You hold " + figure(*state_, TicketRounding::floorTo(*shares, 100))) : QString();
}

QStringList SellPanel::presets() const {
    QStringList labels;
    // The labels keep the order of SellTicket::presets, since choosePreset() takes the position of
    // a label as its index. A fraction of 0.25 reads as 25%.
    for (const double fraction : SellTicket::presets) labels.append(text(fmt::sprintf("%.0f%%", std::round(fraction * 100))));
    return labels;
}

QString SellPanel::bidNow() const { return priceText(bid_); }

QString SellPanel::feeLine() const {
    const auto priced = quote();
    return priced ? text(feeText(*priced)) : QString();
}

QString SellPanel::quoteShares() const {
    const auto priced = quote();
    return priced && state_ ? text(figure(*state_, priced->shares)) : QString();
}

QString SellPanel::receiveText() const {
    const auto priced = quote();
    return priced && state_ ? text("≈ " + usd(*state_, priced->proceeds)) : QString();
}

QString SellPanel::receiveNote() const {
    return feeRate_ ? QStringLiteral("after the fee") : QStringLiteral("before any fee");
}

QStringList SellPanel::slippageLabels() const {
    QStringList labels;
    // A choice of 0.02 reads as −2¢. The order must stay that of slippageChoices, which
    // setSlippageIndex() indexes.
    for (const double value : SellTicket::slippageChoices) {
        labels.append(value <= 0 ? QStringLiteral("the price now")
                                 : text(fmt::sprintf("\u2212%.0f¢", std::round(value * 100))));
    }
    return labels;
}

QString SellPanel::floorSentence() const {
    const auto priced = quote();
    if (!priced || !state_) return {};
    const std::string floor = BuyTicket::cents(priced->floor);
    std::string sentence = "Floor " + floor + " a share";
    // Left out when the floor equals the bid. With a bid of 0.62 and a floor of 0.60, the clause
    // names the gap of 0.02.
    if (priced->bid - priced->floor > 0) {
        sentence += ", up to " + BuyTicket::cents(priced->bid - priced->floor) + " under the price now";
    }
    sentence += ". Sells at " + floor + " or better, never lower; any part that can't is cancelled and stays yours. "
                "At least " + usd(*state_, priced->worstProceeds);
    if (feeRate_) sentence += " after the fee";
    return text(sentence + ".");
}

QString SellPanel::closeOnlyText() const {
    return state_ ? text(SellTicket::closeOnlyNote(state_->geo()).value_or("")) : QString();
}

QString SellPanel::approvalNote() const {
    if (!state_) return {};
    return text("Selling needs Polymarket's one-time approval for your shares. If you've sold on " +
                website(*state_) + " before, it's done.");
}

QString SellPanel::problemText() const {
    const auto found = problem();
    return found ? text(found->message()) : QString();
}

QString SellPanel::sellLabel() const {
    // While the order is out, the label drops the estimate, which could otherwise differ from the
    // quote that was sent.
    if (placing()) return QStringLiteral("Selling…");
    std::string label = (real_ ? "Sell " : "Practice sell ") + request_.outcome;
    if (const auto priced = quote(); priced && state_) label += " · ≈ " + usd(*state_, priced->proceeds);
    return text(label);
}

}  // namespace ondrika
