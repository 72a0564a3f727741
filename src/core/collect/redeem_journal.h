#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// What was sent to collect each market, so that nothing is sent twice while a collection is on
// its way and collected markets stay out of the offer. The document "redeem-journal".
struct RedeemJournal {
    static constexpr const char* storeKey = "redeem-journal";

    struct Entry {
        std::string reference;  // the wallet's transaction hash, or the relayer's transaction id
        bool viaRelayer = false;
        bool confirmed = false;  // known to have succeeded on chain
        TimePoint at;            // when the entry was last recorded
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // One entry per lower-cased condition id.
    std::map<std::string, Entry> entries;

    // An entry blocks a new sending for this long after it was recorded, unless it is confirmed.
    static constexpr double pendingSeconds = 3600;

    // The unconfirmed entry of the id recorded less than an hour before `now` (or after it: a
    // clock that moved back), else nothing.
    std::optional<Entry> pending(std::string_view conditionID, TimePoint now) const;
    bool confirmed(std::string_view conditionID) const;
    // One entry per id, each replacing what was there.
    void record(const std::vector<std::string>& conditionIDs, const std::string& reference, bool viaRelayer,
                bool confirmed, TimePoint at);
    void clear(const std::vector<std::string>& conditionIDs);

    friend bool operator==(const RedeemJournal&, const RedeemJournal&) = default;
};

// {"entries": {"<id>": {"reference", "viaRelayer", "confirmed", "at" (ISO 8601)}}}; every member
// is required when read.
Json toJson(const RedeemJournal& journal);
RedeemJournal redeemJournalFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
