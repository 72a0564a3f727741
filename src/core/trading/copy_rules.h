#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

class LocalStore;
template <class T>
struct Loaded;

// The user's limits for copying the buys of followed wallets.
struct CopyRules {
    static constexpr const char* storeKey = "copy-rules";

    bool enabled = false;
    bool liveOrders = false;          // real orders; false: practice copies
    std::set<std::string> wallets;    // addresses to copy, lower case
    double perTradeUSD = 10;          // dollars a copy at most
    double dailyCapUSD = 50;          // dollars a calendar day at most, real and practice apart
    double maxSlippage = 0.02;        // dollars a share above the copied price
    double minPrice = 0.05;           // copied prices, both ends included
    double maxPrice = 0.92;
    double minWhaleNotional = 500;    // the smallest copied trade, size x price in dollars
    double maxTradeAgeSeconds = 300;  // the oldest copied trade

    // What the settings window lets each limit be; a stored limit outside its range reads as its
    // default.
    struct Range {
        double low;
        double high;
    };
    static constexpr Range perTradeRange{1, 1000};
    static constexpr Range dailyCapRange{1, 10000};
    static constexpr Range slippageRange{0, 0.1};
    static constexpr Range minWhaleNotionalRange{0, 100000};

    // The stored rules; the defaults when the document is absent or unreadable (the state says
    // which), and a limit outside its range at its default (a line in `corrected`).
    static Loaded<CopyRules> load(const LocalStore& store);
    void save(LocalStore& store) const;  // throws StoreError

    friend bool operator==(const CopyRules&, const CopyRules&) = default;
};

// One copy attempt; a skipped trade leaves none.
struct CopyLogEntry {
    std::string id;  // a UUID, new for each entry
    TimePoint date;
    std::string walletLabel;
    std::string market;     // the market's title
    std::string outcome;    // the outcome bought
    double whalePrice = 0;  // what the followed wallet paid a share
    double usd = 0;         // dollars of the copy
    double maxPrice = 0;    // its limit price
    bool live = false;      // a real order, not a practice copy
    std::string result;     // what happened, as shown
    bool ok = false;        // the copy went through
    // A real order posted without a known answer: it may have spent, so it counts as spent (`ok`).
    // `sending` from just before the order goes until its answer, which an exit can cut off;
    // `lost` once the answer was lost on the way back.
    enum class Unanswered { no, sending, lost };
    Unanswered unanswered = Unanswered::no;
    // While such an order may still be reaching the exchange: further real orders wait until then,
    // also after a restart.
    std::optional<TimePoint> holdUntil;

    // An entry with a new id.
    static CopyLogEntry make(TimePoint date, std::string walletLabel, std::string market, std::string outcome,
                             double whalePrice, double usd, double maxPrice, bool live, std::string result, bool ok);

    friend bool operator==(const CopyLogEntry&, const CopyLogEntry&) = default;
};

// Every key of both records is required on reading, named as the fields; the wallets are a JSON
// array, the id UUID text and the date whole-second ISO 8601. An entry's "unanswered" ("sending"
// or "lost"; any other text reads as lost) and "holdUntil" are written only when set and may be
// missing, as in logs written before they existed.
Json toJson(const CopyRules& rules);
Json toJson(const CopyLogEntry& entry);
CopyRules copyRulesFromJson(JsonView json);        // throws DecodeError naming the key
CopyLogEntry copyLogEntryFromJson(JsonView json);  // throws DecodeError naming the key

// The copy log, newest first, kept as the document "copy-log".
namespace CopyLog {

inline constexpr const char* storeKey = "copy-log";
inline constexpr std::size_t maxEntries = 500;

// Puts the entry first and drops the oldest beyond 500, except the copies that count against the
// caps on the entry's day: the day's spend is read from the log, and trimming must not lower it.
void add(std::vector<CopyLogEntry>& log, CopyLogEntry entry);
// Replaces the entry with the same id where it stands, or adds it as a new one.
void put(std::vector<CopyLogEntry>& log, CopyLogEntry entry);

Json toJson(const std::vector<CopyLogEntry>& log);
std::vector<CopyLogEntry> fromJson(JsonView json);  // throws DecodeError naming the entry

// An absent or unreadable document gives an empty log (the state says which). A copy's dollars
// below zero read as 0 (a line in `corrected`), so they never raise what is left of a day's cap.
Loaded<std::vector<CopyLogEntry>> load(const LocalStore& store);
void save(LocalStore& store, const std::vector<CopyLogEntry>& log);  // throws StoreError

}  // namespace CopyLog
}  // namespace ondrika
