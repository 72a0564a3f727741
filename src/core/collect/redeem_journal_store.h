#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/collect/redeem_journal.h"
#include "core/util/clock.h"

namespace ondrika {

// The journal of one collector, shared by its copies. Operations run one at a time; each change
// hands the whole resulting journal to `persist` before the operation returns, so the steps of a
// collection never lose each other's entries.
class RedeemJournalStore {
public:
    // Receives the whole journal after every record and clear (even one that changed nothing).
    // Called with the store held: it must not call back into the store, and should be quick.
    using Persist = std::function<void(const RedeemJournal&)>;

    RedeemJournalStore(RedeemJournal journal, Persist persist, const Clock& clock = SystemClock::shared());
    RedeemJournalStore(const RedeemJournalStore&) = delete;
    RedeemJournalStore& operator=(const RedeemJournalStore&) = delete;

    RedeemJournal journal() const;
    // Records the ids at the clock's current time, then persists.
    void record(const std::vector<std::string>& conditionIDs, const std::string& reference, bool viaRelayer,
                bool confirmed);
    void clear(const std::vector<std::string>& conditionIDs);
    // The id's pending entry at the clock's current time; nothing is persisted.
    std::optional<RedeemJournal::Entry> pending(std::string_view conditionID) const;

private:
    mutable std::mutex mutex_;
    RedeemJournal journal_;
    Persist persist_;
    const Clock* clock_;
};

}  // namespace ondrika
