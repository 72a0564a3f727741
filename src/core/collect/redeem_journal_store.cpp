#include "core/collect/redeem_journal_store.h"

namespace ondrika {

RedeemJournalStore::RedeemJournalStore(RedeemJournal journal, Persist persist, const Clock& clock)
    : journal_(std::move(journal)), persist_(std::move(persist)), clock_(&clock) {}

RedeemJournal RedeemJournalStore::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void RedeemJournalStore::record(const std::vector<std::string>& conditionIDs, const std::string& reference,
                                bool viaRelayer, bool confirmed) {
    std::lock_guard lock(mutex_);
    journal_.record(conditionIDs, reference, viaRelayer, confirmed, clock_->now());
    if (persist_) persist_(journal_);
}

void RedeemJournalStore::clear(const std::vector<std::string>& conditionIDs) {
    std::lock_guard lock(mutex_);
    journal_.clear(conditionIDs);
    if (persist_) persist_(journal_);
}

std::optional<RedeemJournal::Entry> RedeemJournalStore::pending(std::string_view conditionID) const {
    std::lock_guard lock(mutex_);
    return journal_.pending(conditionID, clock_->now());
}

}  // namespace ondrika
