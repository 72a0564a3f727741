#include "core/trading/copy_rules.h"

#include <algorithm>
#include <limits>

#include "core/storage/amount_range.h"
#include "core/storage/local_store.h"
#include "core/util/date_text.h"
#include "core/util/encoding.h"
#include "core/util/json_table.h"

namespace ondrika {

Loaded<CopyRules> CopyRules::load(const LocalStore& store) {
    Loaded<CopyRules> loaded = store.load(storeKey, copyRulesFromJson);
    if (!loaded.value) loaded.value.emplace();
    CopyRules& rules = *loaded.value;
    const CopyRules defaults;
    const auto check = [&](double& limit, Range range, double fallback, const char* key) {
        keepInRange(limit, range.low, range.high, fallback, storeKey, key, loaded.corrected);
    };
    check(rules.perTradeUSD, perTradeRange, defaults.perTradeUSD, "perTradeUSD");
    check(rules.dailyCapUSD, dailyCapRange, defaults.dailyCapUSD, "dailyCapUSD");
    check(rules.maxSlippage, slippageRange, defaults.maxSlippage, "maxSlippage");
    check(rules.minWhaleNotional, minWhaleNotionalRange, defaults.minWhaleNotional, "minWhaleNotional");
    return loaded;
}

void CopyRules::save(LocalStore& store) const { store.save(storeKey, toJson(*this)); }

CopyLogEntry CopyLogEntry::make(TimePoint date, std::string walletLabel, std::string market, std::string outcome,
                                double whalePrice, double usd, double maxPrice, bool live, std::string result,
                                bool ok) {
    return CopyLogEntry{
        .id = makeUUID(),
        .date = date,
        .walletLabel = std::move(walletLabel),
        .market = std::move(market),
        .outcome = std::move(outcome),
        .whalePrice = whalePrice,
        .usd = usd,
        .maxPrice = maxPrice,
        .live = live,
        .result = std::move(result),
        .ok = ok,
        .unanswered = CopyLogEntry::Unanswered::no,
        .holdUntil = std::nullopt,
    };
}

namespace {

// The copied addresses: a list of texts on disk, a set in memory.
struct AddressSet {
    void write(Json& object, std::string_view key, const std::set<std::string>& addresses) const {
        object[std::string(key)] = Json(addresses);
    }
    void read(JsonView object, std::string_view key, std::set<std::string>& out) const {
        const std::vector<std::string> addresses = json::requireList(object, key, [](JsonView value) {
            if (!value.isString()) throw DecodeError("", "Expected string");
            return std::string(value.string());
        });
        out = std::set<std::string>(addresses.begin(), addresses.end());
    }
};

// An order without a known answer, left out while there is none. It stays counted whatever word
// a later version wrote: any word but "sending" reads as lost.
struct UnansweredWord {
    void write(Json& object, std::string_view key, CopyLogEntry::Unanswered value) const {
        if (value != CopyLogEntry::Unanswered::no) {
            object[std::string(key)] = value == CopyLogEntry::Unanswered::sending ? "sending" : "lost";
        }
    }
    void read(JsonView object, std::string_view key, CopyLogEntry::Unanswered& out) const {
        const auto word = json::optionalString(object, key);
        if (!word) out = CopyLogEntry::Unanswered::no;
        else out = *word == "sending" ? CopyLogEntry::Unanswered::sending : CopyLogEntry::Unanswered::lost;
    }
};

const auto kCopyRulesFields = json::fields(
    json::field("wallets", &CopyRules::wallets, AddressSet{}), json::field("enabled", &CopyRules::enabled),
    json::field("liveOrders", &CopyRules::liveOrders), json::field("perTradeUSD", &CopyRules::perTradeUSD),
    json::field("dailyCapUSD", &CopyRules::dailyCapUSD), json::field("maxSlippage", &CopyRules::maxSlippage),
    json::field("minPrice", &CopyRules::minPrice), json::field("maxPrice", &CopyRules::maxPrice),
    json::field("minWhaleNotional", &CopyRules::minWhaleNotional),
    json::field("maxTradeAgeSeconds", &CopyRules::maxTradeAgeSeconds));

const auto kCopyLogEntryFields = json::fields(
    json::field("unanswered", &CopyLogEntry::unanswered, UnansweredWord{}),
    json::field("id", &CopyLogEntry::id, json::UUIDText{}), json::field("date", &CopyLogEntry::date),
    json::field("walletLabel", &CopyLogEntry::walletLabel), json::field("market", &CopyLogEntry::market),
    json::field("outcome", &CopyLogEntry::outcome), json::field("whalePrice", &CopyLogEntry::whalePrice),
    json::field("usd", &CopyLogEntry::usd), json::field("maxPrice", &CopyLogEntry::maxPrice),
    json::field("live", &CopyLogEntry::live), json::field("result", &CopyLogEntry::result),
    json::field("ok", &CopyLogEntry::ok), json::field("holdUntil", &CopyLogEntry::holdUntil));

}  // namespace

Json toJson(const CopyRules& rules) { return json::write(rules, kCopyRulesFields); }
Json toJson(const CopyLogEntry& entry) { return json::write(entry, kCopyLogEntryFields); }
CopyRules copyRulesFromJson(JsonView json) { return json::read<CopyRules>(json, kCopyRulesFields); }
CopyLogEntry copyLogEntryFromJson(JsonView json) { return json::read<CopyLogEntry>(json, kCopyLogEntryFields); }

namespace CopyLog {

void add(std::vector<CopyLogEntry>& log, CopyLogEntry entry) {
    const TimePoint day = entry.date;
    log.insert(log.begin(), std::move(entry));
    if (log.size() <= maxEntries) return;
    std::vector<CopyLogEntry> kept;
    kept.reserve(maxEntries);
    for (CopyLogEntry& older : log) {
        if (kept.size() < maxEntries || (older.ok && DateText::sameDay(older.date, day))) {
            kept.push_back(std::move(older));
        }
    }
    log = std::move(kept);
}

void put(std::vector<CopyLogEntry>& log, CopyLogEntry entry) {
    const auto same = std::find_if(log.begin(), log.end(), [&](const CopyLogEntry& e) { return e.id == entry.id; });
    if (same == log.end()) return add(log, std::move(entry));
    *same = std::move(entry);
}

Json toJson(const std::vector<CopyLogEntry>& log) {
    Json array = Json::array();
    for (const CopyLogEntry& entry : log) array.push_back(ondrika::toJson(entry));
    return array;
}

std::vector<CopyLogEntry> fromJson(JsonView json) { return json::list(json, copyLogEntryFromJson); }

Loaded<std::vector<CopyLogEntry>> load(const LocalStore& store) {
    Loaded<std::vector<CopyLogEntry>> loaded = store.load(storeKey, fromJson);
    if (!loaded.value) loaded.value.emplace();
    for (CopyLogEntry& entry : *loaded.value) {
        keepInRange(entry.usd, 0, std::numeric_limits<double>::max(), 0, storeKey, "usd", loaded.corrected);
    }
    return loaded;
}

void save(LocalStore& store, const std::vector<CopyLogEntry>& log) { store.save(storeKey, toJson(log)); }

}  // namespace CopyLog
}  // namespace ondrika
