#include "core/trading/paper_ledger.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/storage/amount_range.h"
#include "core/storage/local_store.h"
#include "core/util/encoding.h"
#include "core/util/json_table.h"

namespace ondrika {

namespace {

// Stake and share comparisons allow a billionth of slack; a sell stops once this little is left.
constexpr double kSlack = 1e-9;
constexpr double kNothingLeft = 1e-12;
// A position the sell would leave with less than this is closed whole rather than split.
constexpr double kDust = 0.01;

const char* sentence(PaperError::Kind kind) {
    switch (kind) {
    case PaperError::Kind::insufficientCash: return "Not enough paper cash.";
    case PaperError::Kind::notFound: return "Position not found.";
    case PaperError::Kind::invalidPrice: return "Price must be between 0 and 1.";
    }
    return "";
}

}  // namespace

const char* rawValue(PaperPosition::Source source) {
    switch (source) {
    case PaperPosition::Source::manual: return "manual";
    case PaperPosition::Source::aiPick: return "aiPick";
    case PaperPosition::Source::copyTrade: return "copyTrade";
    }
    return "";
}

const char* rawValue(PaperPosition::Status status) {
    switch (status) {
    case PaperPosition::Status::open: return "open";
    case PaperPosition::Status::closed: return "closed";
    case PaperPosition::Status::won: return "won";
    case PaperPosition::Status::lost: return "lost";
    }
    return "";
}

PaperError::PaperError(Kind kind) : Error(sentence(kind)), kind_(kind) {}

double PaperPosition::value(double price) const {
    switch (status) {
    case Status::open: return shares * price;
    case Status::closed: return shares * exitPrice.value_or(0);
    case Status::won: return shares;
    case Status::lost: return 0;
    }
    return 0;
}

std::string PaperPosition::key() const { return tokenID ? *tokenID : marketID + "|" + outcomeName; }

PaperPosition PaperLedger::buy(const std::string& marketID, const std::string& title, const std::string& outcome,
                               const std::optional<std::string>& tokenID, double price, double stake,
                               PaperPosition::Source source, const std::optional<std::string>& note, TimePoint at) {
    // Written so that NaN fails each test.
    if (!(price > 0 && price < 1)) throw PaperError(PaperError::Kind::invalidPrice);
    if (!(stake > 0 && stake <= cash + kSlack)) throw PaperError(PaperError::Kind::insufficientCash);
    PaperPosition position{
        .id = makeUUID(),
        .marketID = marketID,
        .marketTitle = title,
        .outcomeName = outcome,
        .tokenID = tokenID,
        .shares = stake / price,
        .entryPrice = price,
        .openedAt = at,
        .source = source,
        .note = note,
        .status = PaperPosition::Status::open,
        .exitPrice = std::nullopt,
        .closedAt = std::nullopt,
    };
    positions.push_back(position);
    cash -= stake;
    return position;
}

namespace {

PaperPosition* firstOpen(std::vector<PaperPosition>& positions, const std::string& id) {
    const auto found = std::find_if(positions.begin(), positions.end(), [&](const PaperPosition& position) {
        return position.id == id && position.status == PaperPosition::Status::open;
    });
    return found == positions.end() ? nullptr : &*found;
}

void leave(PaperPosition& position, PaperPosition::Status status, double exitPrice, TimePoint date) {
    position.status = status;
    position.exitPrice = exitPrice;
    position.closedAt = date;
}

}  // namespace

void PaperLedger::close(const std::string& id, double price, TimePoint date) {
    // Any finite price from 0 to 1; anything else would reach cash and make the ledger unsavable.
    if (!(price >= 0 && price <= 1)) throw PaperError(PaperError::Kind::invalidPrice);
    PaperPosition* position = firstOpen(positions, id);
    if (!position) throw PaperError(PaperError::Kind::notFound);
    leave(*position, PaperPosition::Status::closed, price, date);
    cash += price * position->shares;
}

void PaperLedger::settle(const std::string& id, bool won, TimePoint date) {
    PaperPosition* position = firstOpen(positions, id);
    if (!position) throw PaperError(PaperError::Kind::notFound);
    if (won) {
        leave(*position, PaperPosition::Status::won, 1, date);
        cash += position->shares;
    } else {
        leave(*position, PaperPosition::Status::lost, 0, date);
    }
}

double PaperLedger::sell(const std::string& tokenID, double shares, double netPrice, TimePoint date) {
    if (!(netPrice >= 0 && netPrice < 1)) throw PaperError(PaperError::Kind::invalidPrice);

    std::vector<std::size_t> holding;
    double total = 0;
    for (std::size_t index = 0; index < positions.size(); ++index) {
        const PaperPosition& position = positions[index];
        if (position.status == PaperPosition::Status::open && position.tokenID == tokenID) {
            holding.push_back(index);
            total += position.shares;
        }
    }
    if (holding.empty() || !(shares > 0 && shares <= total + kSlack)) throw PaperError(PaperError::Kind::notFound);
    // Oldest first; positions opened at the same moment keep their list order.
    std::stable_sort(holding.begin(), holding.end(),
                     [&](std::size_t a, std::size_t b) { return positions[a].openedAt < positions[b].openedAt; });

    double remaining = shares;
    double proceeds = 0;
    for (const std::size_t index : holding) {
        if (remaining <= kNothingLeft) break;
        // By index: a split appends to the list.
        const double held = positions[index].shares;
        const double take = std::min(held, remaining);
        // With the slack, 5 - 4.99 (0.0099999... in binary) still counts as the hundredth it is.
        if (held - take < kDust - kSlack) {
            leave(positions[index], PaperPosition::Status::closed, netPrice, date);
            proceeds += netPrice * held;
        } else {
            PaperPosition sold = positions[index];
            sold.id = makeUUID();
            sold.shares = take;
            leave(sold, PaperPosition::Status::closed, netPrice, date);
            positions[index].shares -= take;
            positions.push_back(std::move(sold));
            proceeds += netPrice * take;
        }
        remaining -= take;
    }
    cash += proceeds;
    return proceeds;
}

double PaperLedger::held(const std::string& tokenID) const {
    double shares = 0;
    for (const PaperPosition& position : positions) {
        if (position.status == PaperPosition::Status::open && position.tokenID == tokenID) shares += position.shares;
    }
    return shares;
}

double PaperLedger::equity(const std::map<std::string, double>& prices) const {
    double total = cash;
    for (const PaperPosition& position : positions) {
        if (position.status != PaperPosition::Status::open) continue;
        const auto price = prices.find(position.key());
        total += position.shares * (price == prices.end() ? position.entryPrice : price->second);
    }
    return total;
}

std::vector<PaperPosition> PaperLedger::settled() const {
    std::vector<PaperPosition> result;
    for (const PaperPosition& position : positions) {
        if (position.status == PaperPosition::Status::won || position.status == PaperPosition::Status::lost) {
            result.push_back(position);
        }
    }
    return result;
}

double PaperLedger::hitRate() const {
    std::size_t won = 0;
    std::size_t settledCount = 0;
    for (const PaperPosition& position : positions) {
        if (position.status == PaperPosition::Status::won) ++won;
        if (position.status == PaperPosition::Status::won || position.status == PaperPosition::Status::lost) {
            ++settledCount;
        }
    }
    return settledCount == 0 ? 0 : double(won) / double(settledCount);
}

Loaded<PaperLedger> PaperLedger::load(const LocalStore& store) {
    Loaded<PaperLedger> loaded = store.load(storeKey, paperLedgerFromJson);
    if (!loaded.value) loaded.value.emplace();
    PaperLedger& ledger = *loaded.value;
    const PaperLedger fresh;
    constexpr double most = std::numeric_limits<double>::max();
    keepInRange(ledger.startingBalance, std::numeric_limits<double>::min(), most, fresh.startingBalance, storeKey,
                "startingBalance", loaded.corrected);
    // A buy may take the cash a billionth below zero.
    keepInRange(ledger.cash, -kSlack, most, fresh.cash, storeKey, "cash", loaded.corrected);
    return loaded;
}

void PaperLedger::save(LocalStore& store) const { store.save(storeKey, toJson(*this)); }

namespace {

std::optional<PaperPosition::Source> sourceFromWord(std::string_view word) {
    return json::caseOf(word, PaperPosition::allSources, [](PaperPosition::Source source) { return rawValue(source); });
}

std::optional<PaperPosition::Status> statusFromWord(std::string_view word) {
    return json::caseOf(word, PaperPosition::allStatuses, [](PaperPosition::Status status) { return rawValue(status); });
}

const auto kPaperPositionFields = json::fields(
    json::field("id", &PaperPosition::id, json::UUIDText{}), json::field("marketID", &PaperPosition::marketID),
    json::field("marketTitle", &PaperPosition::marketTitle), json::field("outcomeName", &PaperPosition::outcomeName),
    json::field("tokenID", &PaperPosition::tokenID), json::field("shares", &PaperPosition::shares),
    json::field("entryPrice", &PaperPosition::entryPrice), json::field("openedAt", &PaperPosition::openedAt),
    json::field("source", &PaperPosition::source,
                json::word<PaperPosition::Source>(rawValue, sourceFromWord, "Unknown value ")),
    json::field("note", &PaperPosition::note),
    json::field("status", &PaperPosition::status,
                json::word<PaperPosition::Status>(rawValue, statusFromWord, "Unknown value ")),
    json::field("exitPrice", &PaperPosition::exitPrice), json::field("closedAt", &PaperPosition::closedAt));

}  // namespace

Json toJson(const PaperPosition& position) { return json::write(position, kPaperPositionFields); }
PaperPosition paperPositionFromJson(JsonView json) { return json::read<PaperPosition>(json, kPaperPositionFields); }

namespace {

const auto kPaperLedgerFields = json::fields(
    json::field("startingBalance", &PaperLedger::startingBalance), json::field("cash", &PaperLedger::cash),
    json::field("positions", &PaperLedger::positions, json::nestedRecord<PaperPosition>(toJson, paperPositionFromJson)));

}  // namespace

Json toJson(const PaperLedger& ledger) { return json::write(ledger, kPaperLedgerFields); }
PaperLedger paperLedgerFromJson(JsonView json) { return json::read<PaperLedger>(json, kPaperLedgerFields); }

}  // namespace ondrika
