/*
 * Guards the redeem journal with a mutex, saves it after each change, and holds claims on
 * condition IDs. A claim stops a second collection of the same market before anything is in the
 * journal; from recordSending on, the journal entry blocks too. Claims aren't part of what is
 * saved.
 */
#include "core/collect/redeem_journal_store.h"

#include "core/util/text.h"

namespace ondrika {

RedeemJournalStore::RedeemJournalStore(RedeemJournal journal, Persist persist, Borrowed<Clock> clock, Unsaved unsaved)
    : journal_(std::move(journal)), persist_(std::move(persist)), clock_(clock), unsaved_(std::move(unsaved)) {}

RedeemJournal RedeemJournalStore::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

// Takes no lock itself: callers hold mutex_, which stays held while persist_ runs. Without a
// persist_ function, saving counts as successful.
bool RedeemJournalStore::save() { return !persist_ || persist_(journal_); }

void RedeemJournalStore::keep() {
    if (!save() && unsaved_) unsaved_();
}

// Unlike record, this undoes the change when saving fails, so false means the sending is recorded
// neither in memory nor on the caller's behalf.
bool RedeemJournalStore::recordSending(const std::vector<std::string>& conditionIDs, const std::string& reference,
                                       bool viaRelayer) {
    std::lock_guard lock(mutex_);
    RedeemJournal before = journal_;
    journal_.record(conditionIDs, reference, viaRelayer, false, clock_->now());
    if (save()) return true;
    // What was saved last is still what the saved journal holds.
    journal_ = std::move(before);
    return false;
}

// Keeps the new entry in memory even if saving fails, and reports the failure through unsaved_.
void RedeemJournalStore::record(const std::vector<std::string>& conditionIDs, const std::string& reference,
                                bool viaRelayer, bool confirmed) {
    std::lock_guard lock(mutex_);
    journal_.record(conditionIDs, reference, viaRelayer, confirmed, clock_->now());
    keep();
}

void RedeemJournalStore::clear(const std::vector<std::string>& conditionIDs) {
    std::lock_guard lock(mutex_);
    journal_.clear(conditionIDs);
    keep();
}

void RedeemJournalStore::replace(RedeemJournal journal) {
    std::lock_guard lock(mutex_);
    journal_ = std::move(journal);
    keep();
}

std::optional<RedeemJournal::Entry> RedeemJournalStore::pending(std::string_view conditionID) const {
    std::lock_guard lock(mutex_);
    return journal_.pending(conditionID, clock_->now());
}

// Takes all the IDs or none. Nothing is inserted until the first loop has passed each one, so a
// refusal leaves no partial claim and an ID listed twice doesn't block itself.
bool RedeemJournalStore::claim(const std::vector<std::string>& conditionIDs) {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_->now();
    for (const auto& id : conditionIDs) {
        if (claimed_.count(Text::lowercase(id)) || journal_.pending(id, now) || journal_.confirmed(id)) return false;
    }
    for (const auto& id : conditionIDs) claimed_.insert(Text::lowercase(id));
    return true;
}

// Ends only the claim; a journal entry for the ID goes on blocking a new one.
void RedeemJournalStore::release(const std::vector<std::string>& conditionIDs) {
    std::lock_guard lock(mutex_);
    for (const auto& id : conditionIDs) claimed_.erase(Text::lowercase(id));
}

}  // namespace ondrika
