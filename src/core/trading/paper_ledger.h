#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/util/clock.h"
#include "core/util/error.h"
#include "core/util/json.h"

namespace ondrika {

class LocalStore;
template <class T>
struct Loaded;

// One practice position: shares of one outcome bought with play money at a price per share.
struct PaperPosition {
    enum class Source { manual, aiPick, copyTrade };
    // Only open positions are sold, closed, settled, held and valued; won and lost are settled.
    enum class Status { open, closed, won, lost };
    static constexpr Source allSources[] = {Source::manual, Source::aiPick, Source::copyTrade};
    static constexpr Status allStatuses[] = {Status::open, Status::closed, Status::won, Status::lost};

    std::string id;  // a UUID
    std::string marketID;
    std::string marketTitle;
    std::string outcomeName;
    std::optional<std::string> tokenID;  // the outcome token on the order book
    double shares = 0;
    double entryPrice = 0;  // dollars a share, strictly between 0 and 1
    TimePoint openedAt;
    Source source = Source::manual;
    std::optional<std::string> note;
    Status status = Status::open;
    std::optional<double> exitPrice;  // dollars a share when it left the open state
    std::optional<TimePoint> closedAt;

    double cost() const { return shares * entryPrice; }
    // Open: shares at `price`; closed: shares at the exit price (0 without one); won: a dollar a
    // share; lost: nothing.
    double value(double price) const;
    // The key of its price in equity(): the token id when it has one, else "<marketID>|<outcomeName>".
    std::string key() const;

    friend bool operator==(const PaperPosition&, const PaperPosition&) = default;
};

const char* rawValue(PaperPosition::Source source);  // "manual", "aiPick", "copyTrade"
const char* rawValue(PaperPosition::Status status);  // "open", "closed", "won", "lost"

// A practice operation that could not be done; the ledger is left exactly as it was.
class PaperError : public Error {
public:
    enum class Kind {
        insufficientCash,  // "Not enough paper cash."
        notFound,          // "Position not found."
        invalidPrice,      // "Price must be between 0 and 1."
    };
    explicit PaperError(Kind kind);
    Kind kind() const { return kind_; }
    friend bool operator==(const PaperError& a, const PaperError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

// The play-money account: cash and every practice position ever opened, in the order added.
// Every changing operation checks before it changes anything, so a thrown PaperError leaves cash
// and positions as they were. Prices that are not finite are refused like any other out of range,
// so cash stays a number the store can write.
struct PaperLedger {
    static constexpr const char* storeKey = "paper-ledger";

    double startingBalance = 1000;
    double cash = 1000;
    std::vector<PaperPosition> positions;

    // Spends `stake` dollars at `price` a share (strictly between 0 and 1; else invalidPrice) on a
    // new open position of stake / price shares, appended. A stake not above 0, or above cash by
    // more than 1e-9, is insufficientCash.
    PaperPosition buy(const std::string& marketID, const std::string& title, const std::string& outcome,
                      const std::optional<std::string>& tokenID, double price, double stake,
                      PaperPosition::Source source, const std::optional<std::string>& note, TimePoint at);
    // Closes the first open position with this id at `price` (0 to 1), crediting price x shares.
    void close(const std::string& id, double price, TimePoint date);
    // Settles the first open position with this id: won pays a dollar a share, lost nothing.
    void settle(const std::string& id, bool won, TimePoint date);
    // Sells `shares` of a token at `netPrice` (0 up to, not including, 1) from the open positions
    // holding it, oldest first; a position left with less than 0.01 shares is closed whole, else
    // the sold part becomes a closed copy with a new id. Returns the dollars credited.
    double sell(const std::string& tokenID, double shares, double netPrice, TimePoint date);

    // Shares of the token held in open positions.
    double held(const std::string& tokenID) const;
    // Cash plus the open positions at the prices of `prices` (by key()), else at their entry price.
    double equity(const std::map<std::string, double>& prices) const;
    // The won and lost positions, in list order.
    std::vector<PaperPosition> settled() const;
    // Won over settled; 0 when nothing is settled.
    double hitRate() const;

    // The stored ledger. An absent document gives a fresh ledger; an unreadable one a fresh ledger
    // and the damaged state (the store keeps the old file aside before the next save). A starting
    // balance not above 0 or cash below 0 read as a fresh ledger's (a line in `corrected`).
    static Loaded<PaperLedger> load(const LocalStore& store);
    // Throws StoreError (the previous document stays).
    void save(LocalStore& store) const;

    friend bool operator==(const PaperLedger&, const PaperLedger&) = default;
};

// Keys equal to the field names; the four optional position fields are left out when absent. Ids
// are UUID text and dates whole-second ISO 8601. Reading is strict: every other key is required,
// and a source or status word outside the sets fails (DecodeError naming the key).
Json toJson(const PaperPosition& position);
Json toJson(const PaperLedger& ledger);
PaperPosition paperPositionFromJson(JsonView json);
PaperLedger paperLedgerFromJson(JsonView json);

}  // namespace ondrika
