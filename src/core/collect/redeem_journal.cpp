/*
 * Keeps the record of what was sent to collect each market, and converts it to and from JSON.
 * Lookups, writes, removals and loading all pass the condition ID through key, so IDs that differ
 * only in letter case share one entry. The journal neither locks nor saves itself;
 * RedeemJournalStore does both around it.
 */
#include "core/collect/redeem_journal.h"

#include "core/util/json_table.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

std::string key(std::string_view conditionID) { return Text::lowercase(conditionID); }

// One table drives both writing and reading, so the two can't drift apart.
const auto kRedeemEntryFields =
    json::fields(json::field("reference", &RedeemJournal::Entry::reference),
                 json::field("viaRelayer", &RedeemJournal::Entry::viaRelayer),
                 json::field("confirmed", &RedeemJournal::Entry::confirmed),
                 json::field("at", &RedeemJournal::Entry::at));

Json toJson(const RedeemJournal::Entry& entry) { return json::write(entry, kRedeemEntryFields); }
RedeemJournal::Entry entryFromJson(JsonView json) { return json::read<RedeemJournal::Entry>(json, kRedeemEntryFields); }

}  // namespace

// A confirmed entry isn't pending, so a caller deciding whether to send must ask confirmed as
// well, as RedeemJournalStore::claim does.
std::optional<RedeemJournal::Entry> RedeemJournal::pending(std::string_view conditionID, TimePoint now) const {
    const auto found = entries.find(key(conditionID));
    if (found == entries.end() || found->second.confirmed) return std::nullopt;
    // The limit itself counts as expired: at 3599 seconds the entry still blocks, at 3600 it
    // doesn't.
    if (secondsBetween(found->second.at, now) >= pendingSeconds) return std::nullopt;
    return found->second;
}

bool RedeemJournal::confirmed(std::string_view conditionID) const {
    const auto found = entries.find(key(conditionID));
    return found != entries.end() && found->second.confirmed;
}

void RedeemJournal::record(const std::vector<std::string>& conditionIDs, const std::string& reference, bool viaRelayer,
                           bool isConfirmed, TimePoint at) {
    for (const auto& id : conditionIDs) entries[key(id)] = Entry{reference, viaRelayer, isConfirmed, at};
}

void RedeemJournal::clear(const std::vector<std::string>& conditionIDs) {
    // Erasing an ID that has no entry does nothing.
    for (const auto& id : conditionIDs) entries.erase(key(id));
}

Json toJson(const RedeemJournal& journal) {
    Json entries = Json::object();
    for (const auto& [id, entry] : journal.entries) entries[id] = toJson(entry);
    return Json{{"entries", entries}};
}

RedeemJournal redeemJournalFromJson(JsonView json) {
    const JsonView entries = json::require(json, "entries");
    if (!entries.isObject()) throw DecodeError("entries", "Expected object");
    RedeemJournal journal;
    for (const auto& [id, value] : entries.members()) {
        try {
            // IDs are lower-cased again on loading, so two that differ only in case collapse into
            // the one read last.
            journal.entries[key(id)] = entryFromJson(value);
        } catch (const DecodeError& error) {
            // Prefixes the path, so the error shows which entry failed.
            throw error.nested("entries." + std::string(id));
        }
    }
    return journal;
}

}  // namespace ondrika
