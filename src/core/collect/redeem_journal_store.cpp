#include "core/collect/redeem_journal_store.h"

#include "core/util/text.h"

namespace ondrika {

RedeemJournalStore::RedeemJournalStore(RedeemJournal journal, Persist persist, Borrowed<Clock> clock)
    : journal_(std::move(journal)), persist_(std::move(persist)), clock_(clock) {}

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

void RedeemJournalStore::replace(RedeemJournal journal) {
    std::lock_guard lock(mutex_);
    journal_ = std::move(journal);
    if (persist_) persist_(journal_);
}

std::optional<RedeemJournal::Entry> RedeemJournalStore::pending(std::string_view conditionID) const {
    std::lock_guard lock(mutex_);
    return journal_.pending(conditionID, clock_->now());
}

bool RedeemJournalStore::claim(const std::vector<std::string>& conditionIDs) {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_->now();
    for (const auto& id : conditionIDs) {
        if (claimed_.count(Text::lowercase(id)) || journal_.pending(id, now) || journal_.confirmed(id)) return false;
    }
    for (const auto& id : conditionIDs) claimed_.insert(Text::lowercase(id));
    return true;
}

void RedeemJournalStore::release(const std::vector<std::string>& conditionIDs) {
    std::lock_guard lock(mutex_);
    for (const auto& id : conditionIDs) claimed_.erase(Text::lowercase(id));
}

}  // namespace ondrika
