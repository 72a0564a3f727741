#include "core/trading/copy_rules.h"

#include <algorithm>
#include <limits>

#include "core/storage/amount_range.h"
#include "core/storage/local_store.h"
#include "core/util/date_text.h"
#include "core/util/encoding.h"
#include "core/util/json_records.h"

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

Json toJson(const CopyRules& rules) {
    Json json = Json::object();
    json["enabled"] = rules.enabled;
    json["liveOrders"] = rules.liveOrders;
    json["wallets"] = Json(rules.wallets);
    json::put(json, "perTradeUSD", rules.perTradeUSD);
    json::put(json, "dailyCapUSD", rules.dailyCapUSD);
    json::put(json, "maxSlippage", rules.maxSlippage);
    json::put(json, "minPrice", rules.minPrice);
    json::put(json, "maxPrice", rules.maxPrice);
    json::put(json, "minWhaleNotional", rules.minWhaleNotional);
    json::put(json, "maxTradeAgeSeconds", rules.maxTradeAgeSeconds);
    return json;
}

Json toJson(const CopyLogEntry& entry) {
    Json json = Json::object();
    json["id"] = entry.id;
    json::putDate(json, "date", entry.date);
    json["walletLabel"] = entry.walletLabel;
    json["market"] = entry.market;
    json["outcome"] = entry.outcome;
    json::put(json, "whalePrice", entry.whalePrice);
    json::put(json, "usd", entry.usd);
    json::put(json, "maxPrice", entry.maxPrice);
    json["live"] = entry.live;
    json["result"] = entry.result;
    json["ok"] = entry.ok;
    if (entry.unanswered != CopyLogEntry::Unanswered::no) {
        json["unanswered"] = entry.unanswered == CopyLogEntry::Unanswered::sending ? "sending" : "lost";
    }
    if (entry.holdUntil) json::putDate(json, "holdUntil", *entry.holdUntil);
    return json;
}

CopyRules copyRulesFromJson(JsonView json) {
    const auto address = [](JsonView value) {
        if (!value.isString()) throw DecodeError("", "Expected string");
        return std::string(value.string());
    };
    const std::vector<std::string> wallets = json::requireList(json, "wallets", address);
    return CopyRules{
        .enabled = json::requireBool(json, "enabled"),
        .liveOrders = json::requireBool(json, "liveOrders"),
        .wallets = std::set<std::string>(wallets.begin(), wallets.end()),
        .perTradeUSD = json::requireNumber(json, "perTradeUSD"),
        .dailyCapUSD = json::requireNumber(json, "dailyCapUSD"),
        .maxSlippage = json::requireNumber(json, "maxSlippage"),
        .minPrice = json::requireNumber(json, "minPrice"),
        .maxPrice = json::requireNumber(json, "maxPrice"),
        .minWhaleNotional = json::requireNumber(json, "minWhaleNotional"),
        .maxTradeAgeSeconds = json::requireNumber(json, "maxTradeAgeSeconds"),
    };
}

CopyLogEntry copyLogEntryFromJson(JsonView json) {
    // An order whose answer is not known stays counted, whatever word a later version wrote.
    CopyLogEntry::Unanswered unanswered = CopyLogEntry::Unanswered::no;
    if (const auto word = json::optionalString(json, "unanswered")) {
        unanswered = *word == "sending" ? CopyLogEntry::Unanswered::sending : CopyLogEntry::Unanswered::lost;
    }
    return CopyLogEntry{
        .id = json::requireUUID(json, "id"),
        .date = json::requireDate(json, "date"),
        .walletLabel = json::requireString(json, "walletLabel"),
        .market = json::requireString(json, "market"),
        .outcome = json::requireString(json, "outcome"),
        .whalePrice = json::requireNumber(json, "whalePrice"),
        .usd = json::requireNumber(json, "usd"),
        .maxPrice = json::requireNumber(json, "maxPrice"),
        .live = json::requireBool(json, "live"),
        .result = json::requireString(json, "result"),
        .ok = json::requireBool(json, "ok"),
        .unanswered = unanswered,
        .holdUntil = json::optionalDate(json, "holdUntil"),
    };
}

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
