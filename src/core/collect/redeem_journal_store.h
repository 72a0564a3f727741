#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/collect/redeem_journal.h"
#include "core/util/borrowed.h"
#include "core/util/clock.h"

namespace ondrika {

// The journal of sent collections, shared by every collector that holds it. Operations run one at
// a time; each change hands the whole resulting journal to `persist` before the operation returns,
// so the steps of collections never lose each other's entries.
class RedeemJournalStore {
public:
    // Saves the whole journal after every change (even one that changed nothing); false when it
    // could not be saved. Called with the store held: it must not call back into the store, and
    // should be quick.
    using Persist = std::function<bool(const RedeemJournal&)>;
    // Told, with the store held, when a change that stands (the record of a send already made)
    // could not be saved: it holds until the program ends, but a restart will not know of it.
    using Unsaved = std::function<void()>;

    // The clock must outlive the store.
    RedeemJournalStore(RedeemJournal journal, Persist persist, Borrowed<Clock> clock = SystemClock::shared(),
                       Unsaved unsaved = {});
    RedeemJournalStore(const RedeemJournalStore&) = delete;
    RedeemJournalStore& operator=(const RedeemJournalStore&) = delete;

    RedeemJournal journal() const;
    // Records the ids as on their way under `reference`, before anything is sent: only once that
    // is saved may the send go, so that a restart knows of it. False, with the journal as it was,
    // when it cannot be saved.
    bool recordSending(const std::vector<std::string>& conditionIDs, const std::string& reference, bool viaRelayer);
    // Records the ids at the clock's current time, then persists.
    void record(const std::vector<std::string>& conditionIDs, const std::string& reference, bool viaRelayer,
                bool confirmed);
    void clear(const std::vector<std::string>& conditionIDs);
    // Starts over from `journal` (claims stay as they are), then persists.
    void replace(RedeemJournal journal);
    // The id's pending entry at the clock's current time; nothing is persisted.
    std::optional<RedeemJournal::Entry> pending(std::string_view conditionID) const;

    // Claims the ids for one collection in a single step under the store's lock: false, claiming
    // nothing, when any of them is pending, already collected (a confirmed entry) or claimed by a
    // collection still running; else every id stays claimed until released. Claims live only in memory: a collection that is under
    // way before anything is signed leaves no journal entry yet.
    bool claim(const std::vector<std::string>& conditionIDs);
    void release(const std::vector<std::string>& conditionIDs);

private:
    bool save();  // with the store held
    void keep();  // saves a change that stands whether or not it could be saved

    mutable std::mutex mutex_;
    RedeemJournal journal_;
    std::set<std::string> claimed_;  // lower-cased condition ids
    Persist persist_;
    Borrowed<Clock> clock_;
    Unsaved unsaved_;
};

}  // namespace ondrika
