/*
 * Presents the practice ledger as three tiles and a list of positions, newest first.
 * PortfolioRows::row decides a position's texts, value and click action from the ledger entry and
 * the price book. The list model, the plain row list and act() all go through it, so what a row
 * offers and what a click does follow one rule. The model works rows out lazily and drops them
 * when the ledger, the prices or the state change. Edits go back to the state as a whole ledger
 * through setLedger.
 */
#include "app/presenters/portfolio/portfolio_presenter.h"

#include <cmath>

#include <fmt/printf.h>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "core/util/text.h"

namespace ondrika {

namespace PortfolioRows {

namespace {

// Rounds to whole cents: 0.374 prints as "37¢" and 0.004 as "0¢".
std::string cents(double price) { return fmt::sprintf("%.0f¢", price * 100); }

const char* sourceWord(PaperPosition::Source source) {
    switch (source) {
    case PaperPosition::Source::aiPick:
        return "pick";
    case PaperPosition::Source::copyTrade:
        return "copied";
    case PaperPosition::Source::manual:
        return "manual";
    }
    // Reached just by a value outside the enumerators; it gives the function a result on that path
    // too.
    return "manual";
}

const char* sourceSymbol(PaperPosition::Source source) {
    switch (source) {
    case PaperPosition::Source::aiPick:
        return "scope";
    case PaperPosition::Source::copyTrade:
        return "wallet.pass.fill";  // the icon set has no two-person symbol
    case PaperPosition::Source::manual:
        return "hand.tap";
    }
    return "hand.tap";
}

bool sellsOnTheBook(const PaperPosition& position) {
    // act() dereferences tokenID on the strength of this test, so the token check has to stay part
    // of it.
    return position.tokenID && !position.tokenID->empty() && position.marketID.starts_with("polymarket:");
}

}  // namespace

std::optional<double> bookPrice(const PaperPosition& position, const std::map<std::string, double>& book) {
    const auto found = book.find(position.key());
    // A missing price must stay distinct from a price of 0, which row() would label as effectively
    // lost.
    if (found == book.end()) return std::nullopt;
    return found->second;
}

Row row(const PaperPosition& position, const std::map<std::string, double>& book, const std::string& locale) {
    const std::optional<double> quoted = bookPrice(position, book);
    // Without a book price the position is valued at what it cost, as the portfolio's value is.
    const double price = quoted.value_or(position.entryPrice);
    Row row;
    row.id = position.id;
    row.title = position.marketTitle;
    row.symbol = sourceSymbol(position.source);
    std::string stateWord;
    switch (position.status) {
    case PaperPosition::Status::open:
        // 10 shares bought at 0.20 show $3.70 when the book says 0.37, and $2.00 when it has no
        // price.
        row.value = Fmt::usd(price * position.shares, locale);
        // Selling through the panel needs no quote, so it is offered with or without one. A close
        // books the quoted price, so it depends on having one.
        if (sellsOnTheBook(position)) {
            row.action = Action::sell;
        } else if (quoted) {
            row.action = Action::close;
        }
        if (!quoted && row.action == Action::none) {
            stateWord = "no live price";
            row.chip = "No live price";
            row.chipColor = "inkLine";
        } else {
            stateWord = "now " + cents(price);
            // The two ends of the price range change the chip's wording and not the action: a
            // position at 0.01 reads "Effectively lost" and can still be clicked. Both bounds are
            // inclusive.
            if (price <= 0.01) {
                row.chip = "Effectively lost";
                row.chipColor = "pink";
            } else if (price >= 0.99) {
                row.chip = "Effectively won";
                row.chipColor = "accent";
            } else {
                row.chip = "Sell";
                row.chipColor = "accent";
            }
        }
        break;
    case PaperPosition::Status::won:
        stateWord = "won";
        row.chip = "Won";
        row.chipColor = "accent";
        // A won share counts as one unit of money, so 10 shares show as $10.00 whatever they cost.
        row.value = Fmt::usd(position.shares, locale);
        break;
    case PaperPosition::Status::lost:
        stateWord = "lost";
        row.chip = "Lost";
        row.chipColor = "pink";
        row.value = Fmt::usd(0, locale);
        break;
    // A closed position gets no chip. As with won and lost ones, its action stays none, so a click
    // on it does nothing.
    case PaperPosition::Status::closed:
        stateWord = "closed";
        row.value = Fmt::usd(0, locale);
        break;
    }
    row.subtitle = position.outcomeName + " at " + cents(position.entryPrice) + " · " + sourceWord(position.source) +
                   " · " + stateWord;
    return row;
}

std::string changeCaption(double equity, double startingBalance, const std::string& locale) {
    const double change = equity - startingBalance;
    // The sign is written by hand and the amount formatted without one, so the minus is U+2212 in
    // any locale. No change at all counts as "+".
    return std::string(change >= 0 ? "+" : "\u2212") + Fmt::usd(std::fabs(change), locale) + " since you started";
}

std::string hitRateText(const PaperLedger& ledger) {
    // A dash, because "0%" would read as if positions had settled and all been lost.
    if (ledger.settled().empty()) return "\u2013";
    return fmt::sprintf("%.0f%%", ledger.hitRate() * 100);
}

}  // namespace PortfolioRows

PortfolioRowModel::PortfolioRowModel(QObject* parent) : QAbstractListModel(parent) {}

int PortfolioRowModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has to report zero rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const PortfolioRows::Row& PortfolioRowModel::row(int index) const {
    // A negative index becomes a huge unsigned one, and at() throws std::out_of_range instead of
    // reading outside the cache. After reset(nullptr) the cache is empty, so this also stops the
    // call before the null state_ is dereferenced.
    std::optional<PortfolioRows::Row>& row = rows_.at(static_cast<std::size_t>(index));
    if (!row) {
        const auto& positions = state_->ledger().positions;
        // Counts from the back to put the newest first: with 3 positions, row 0 reads element 2.
        // This relies on the ledger having as many positions as at the last reset(), so the model
        // must be reset after a ledger change and before the next read.
        row = PortfolioRows::row(positions[positions.size() - 1 - static_cast<std::size_t>(index)], state_->priceBook(),
                                 locale_);
    }
    return *row;
}

QVariant PortfolioRowModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid and out-of-range indexes here, so row() does not throw for them.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const PortfolioRows::Row& shown = row(index.row());
    if (role == clickableRole) return shown.action != PortfolioRows::Action::none;
    using Text = std::string PortfolioRows::Row::*;
    // Pairs a role with the Row member that holds its text. A new text role needs an entry here
    // and one in roleNames(); the clickable role is a bool and is answered above.
    static constexpr std::pair<int, Text> texts[] = {
        {positionIDRole, &PortfolioRows::Row::id},      {titleRole, &PortfolioRows::Row::title},
        {subtitleRole, &PortfolioRows::Row::subtitle},  {chipRole, &PortfolioRows::Row::chip},
        {chipToneRole, &PortfolioRows::Row::chipColor}, {valueRole, &PortfolioRows::Row::value},
        {symbolRole, &PortfolioRows::Row::symbol},
    };
    for (const auto& [textRole, text] : texts) {
        if (textRole == role) return QString::fromStdString(shown.*text);
    }
    return {};
}

QHash<int, QByteArray> PortfolioRowModel::roleNames() const {
    // QML delegates refer to these names as strings, so a rename here compiles while breaking
    // them.
    return {{positionIDRole, "positionID"}, {titleRole, "title"},   {subtitleRole, "subtitle"},
            {chipRole, "chip"},             {chipToneRole, "chipTone"}, {valueRole, "value"},
            {symbolRole, "symbol"},         {clickableRole, "clickable"}};
}

void PortfolioRowModel::reset(const AppState* state, std::string locale) {
    beginResetModel();
    // State, locale and row count change together between begin and end, so an attached view does
    // not see a mixture of old and new.
    state_ = state;
    locale_ = std::move(locale);
    // assign() empties the slots even when the count is unchanged, which is what discards rows
    // built from older prices.
    rows_.assign(state ? state->ledger().positions.size() : 0, std::nullopt);
    endResetModel();
}

PortfolioPresenter::PortfolioPresenter(QObject* parent) : QObject(parent) {}

void PortfolioPresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow({&AppState::ledgerChanged, &AppState::priceBookChanged}, this, &PortfolioPresenter::follow);
    // The rows read the state: none may be worked out once it has gone.
    state_.follow(&QObject::destroyed, this, [this] { positions_.reset(nullptr, {}); });
    Q_EMIT stateChanged();
    // Fills the model straight away, without waiting for the new state's first signal.
    follow();
}

void PortfolioPresenter::follow() {
    // The model is reset before changed() goes out, so a slot that reads positions finds the new
    // rows.
    positions_.reset(state_, localeName());
    Q_EMIT changed();
}

std::string PortfolioPresenter::localeName() const {
    return state_ ? state_->locale().name().toStdString() : std::string("en_US");
}

QVariantList PortfolioPresenter::tiles() const {
    if (!state_) return {};
    const PaperLedger& ledger = state_->ledger();
    const std::string locale = localeName();
    const double equity = ledger.equity(state_->priceBook());
    // Each tile stays when its figure is a zero or a dash: the page always has all three.
    auto tile = [](const char* label, const std::string& value, const std::string& caption) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("value"), QString::fromStdString(value)},
                           {QStringLiteral("caption"), QString::fromStdString(caption)},
                           {QStringLiteral("kept"), true}};
    };
    // The same equity figure feeds the value and its caption, so the two cannot disagree.
    return {tile("Portfolio value", Fmt::usd(equity, locale),
                 PortfolioRows::changeCaption(equity, ledger.startingBalance, locale)),
            tile("Cash", Fmt::usd(ledger.cash, locale), "Pretend money, ready to practise with"),
            tile("Hit rate", PortfolioRows::hitRateText(ledger),
                 ledger.settled().empty() ? "Shown once a position settles" : "Of settled positions")};
}

int PortfolioPresenter::count() const { return state_ ? static_cast<int>(state_->ledger().positions.size()) : 0; }

std::vector<PortfolioRows::Row> PortfolioPresenter::rowValues() const {
    std::vector<PortfolioRows::Row> rows;
    if (!state_) return rows;
    const auto& positions = state_->ledger().positions;
    const auto& book = state_->priceBook();
    const std::string locale = localeName();
    rows.reserve(positions.size());
    // Reverse order matches the model's row numbers. Unlike the model, this works out all rows on
    // each call.
    for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
        rows.push_back(PortfolioRows::row(*position, book, locale));
    }
    return rows;
}

QVariantList PortfolioPresenter::rows() const {
    QVariantList list;
    for (const PortfolioRows::Row& row : rowValues()) {
        list.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(row.id)},
                                   {QStringLiteral("title"), QString::fromStdString(row.title)},
                                   {QStringLiteral("subtitle"), QString::fromStdString(row.subtitle)},
                                   {QStringLiteral("chip"), QString::fromStdString(row.chip)},
                                   {QStringLiteral("chipColor"), QString::fromStdString(row.chipColor)},
                                   {QStringLiteral("value"), QString::fromStdString(row.value)},
                                   {QStringLiteral("symbol"), QString::fromStdString(row.symbol)},
                                   {QStringLiteral("actionable"), row.action != PortfolioRows::Action::none}});
    }
    return list;
}

void PortfolioPresenter::act(const QString& positionID) {
    if (!state_) return;
    const std::string id = positionID.toStdString();
    const auto& positions = state_->ledger().positions;
    const auto found = std::find_if(positions.begin(), positions.end(), [&](const PaperPosition& p) {
        // Ids of settled or closed positions find nothing, so a click that arrives after a
        // position has settled is ignored.
        return p.id == id && p.status == PaperPosition::Status::open;
    });
    if (found == positions.end()) return;
    // A copy, so that it stays valid if a call on the state replaces the ledger that found points
    // into.
    const PaperPosition position = *found;
    // Worked out afresh from the current book instead of taken from the model's cache, so the
    // click follows the prices of this moment.
    const PortfolioRows::Row row = PortfolioRows::row(position, state_->priceBook(), localeName());
    if (row.action == PortfolioRows::Action::sell) {
        // Stays empty when the position's market is not among the state's markets; the panel is
        // opened all the same.
        std::optional<std::string> slug;
        for (const Market& market : state_->markets()) {
            if (market.id() == position.marketID) {
                slug = market.slug;
                break;
            }
        }
        state_->openSell(*position.tokenID, position.marketTitle, position.outcomeName, slug, true);
    } else if (row.action == PortfolioRows::Action::close) {
        // The close is made on a copy, and setLedger then hands the result to the state in one
        // step.
        PaperLedger ledger = state_->ledger();
        try {
            // The close action is chosen just when the book has a price for the position, which is
            // why the optional is dereferenced without a check.
            ledger.close(position.id, *PortfolioRows::bookPrice(position, state_->priceBook()), state_->clock().now());
        } catch (const PaperError&) {
            // No longer open: the ledger stays as it is.
        }
        state_->setLedger(std::move(ledger));
    }
}

void PortfolioPresenter::startOver() {
    // A default-constructed ledger replaces the whole old one, positions and cash alike.
    if (state_) state_->setLedger(PaperLedger());
}

}  // namespace ondrika
