#include "app/state/app_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/storage/amount_range.h"
#include "core/storage/local_store.h"
#include "core/util/json_records.h"

namespace ondrika {

const char* rawValue(AIProviderChoice choice) {
    switch (choice) {
    case AIProviderChoice::automatic: return "auto";
    case AIProviderChoice::builtIn: return "builtIn";
    case AIProviderChoice::ollama: return "ollama";
    case AIProviderChoice::localServer: return "localServer";
    case AIProviderChoice::apple: return "apple";
    case AIProviderChoice::claude: return "claude";
    case AIProviderChoice::off: return "off";
    }
    return "auto";
}

std::optional<AIProviderChoice> aiProviderChoice(std::string_view raw) {
    return json::caseOf(raw, allAIProviderChoices, [](AIProviderChoice choice) { return rawValue(choice); });
}

Json toJson(const AppSettings& settings) {
    Json json = Json::object();
    json["provider"] = rawValue(settings.provider);
    json::putOptional(json, "builtInModelID", settings.builtInModelID);
    json["ollamaModel"] = settings.ollamaModel;
    json["localServerURL"] = settings.localServerURL;
    json["claudeModel"] = settings.claudeModel;
    json::put(json, "bankroll", settings.bankroll);
    json::put(json, "whaleMinNotional", settings.whaleMinNotional);
    json["includeKalshi"] = settings.includeKalshi;
    json["includePolymarketUS"] = settings.includePolymarketUS;
    json["experimentalSignals"] = settings.experimentalSignals;
    json["readArticles"] = settings.readArticles;
    json["backgroundWatch"] = settings.backgroundWatch;
    json["myWallet"] = settings.myWallet;
    json["onboardingDone"] = settings.onboardingDone;
    json["dozEnabled"] = settings.dozEnabled;
    json["tradingAccountType"] = settings.tradingAccountType;
    json["tradingFunder"] = settings.tradingFunder;
    json["realTrading"] = settings.realTrading;
    json["buyReal"] = settings.buyReal;
    json["realTradeAcknowledged"] = settings.realTradeAcknowledged;
    json::put(json, "maxTradeUSD", settings.maxTradeUSD);
    json["menuBar"] = settings.menuBar;
    json["pinnedMarketID"] = settings.pinnedMarketID;
    json["collectWinnings"] = settings.collectWinnings;
    json["polygonRPC"] = settings.polygonRPC;
    return json;
}

namespace {

// Each reader overwrites `field` only with a value of the field's own JSON type; anything else
// (missing, null, another type) leaves the default in place. Nothing here throws.
void read(JsonView object, std::string_view key, std::string& field) {
    if (const auto value = json::find(object, key); value && value->isString()) field = value->string();
}

void read(JsonView object, std::string_view key, std::optional<std::string>& field) {
    if (const auto value = json::find(object, key); value && value->isString()) field = std::string(value->string());
}

void read(JsonView object, std::string_view key, double& field) {
    if (const auto value = json::find(object, key); value && value->isNumber()) field = value->number();
}

void read(JsonView object, std::string_view key, bool& field) {
    if (const auto value = json::find(object, key); value && value->isBool()) field = value->boolean();
}

// A whole number within 64 bits; 3.0 counts as 3, 3.5 does not.
void read(JsonView object, std::string_view key, std::int64_t& field) {
    if (const auto value = json::find(object, key); value && value->isNumber()) {
        if (const auto whole = value->integer()) field = *whole;
    }
}

void read(JsonView object, std::string_view key, AIProviderChoice& field) {
    if (const auto value = json::find(object, key); value && value->isString()) {
        if (const auto choice = aiProviderChoice(value->string())) field = *choice;
    }
}

}  // namespace

AppSettings appSettingsFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    AppSettings settings;
    read(json, "provider", settings.provider);
    read(json, "builtInModelID", settings.builtInModelID);
    read(json, "ollamaModel", settings.ollamaModel);
    read(json, "localServerURL", settings.localServerURL);
    read(json, "claudeModel", settings.claudeModel);
    read(json, "bankroll", settings.bankroll);
    read(json, "whaleMinNotional", settings.whaleMinNotional);
    read(json, "includeKalshi", settings.includeKalshi);
    read(json, "includePolymarketUS", settings.includePolymarketUS);
    read(json, "experimentalSignals", settings.experimentalSignals);
    read(json, "readArticles", settings.readArticles);
    read(json, "backgroundWatch", settings.backgroundWatch);
    read(json, "myWallet", settings.myWallet);
    read(json, "onboardingDone", settings.onboardingDone);
    read(json, "dozEnabled", settings.dozEnabled);
    read(json, "tradingAccountType", settings.tradingAccountType);
    read(json, "tradingFunder", settings.tradingFunder);
    read(json, "realTrading", settings.realTrading);
    read(json, "buyReal", settings.buyReal);
    read(json, "realTradeAcknowledged", settings.realTradeAcknowledged);
    read(json, "maxTradeUSD", settings.maxTradeUSD);
    read(json, "menuBar", settings.menuBar);
    read(json, "pinnedMarketID", settings.pinnedMarketID);
    read(json, "collectWinnings", settings.collectWinnings);
    read(json, "polygonRPC", settings.polygonRPC);
    return settings;
}

Loaded<AppSettings> loadAppSettings(const LocalStore& store) {
    Loaded<AppSettings> loaded = store.load(StoreKey::settings, appSettingsFromJson);
    if (!loaded.value) loaded.value.emplace();
    AppSettings& settings = *loaded.value;
    const AppSettings defaults;
    keepInRange(settings.maxTradeUSD, kMaxTradeLow, kMaxTradeHigh, defaults.maxTradeUSD, StoreKey::settings,
                "maxTradeUSD", loaded.corrected);
    keepInRange(settings.bankroll, 0, std::numeric_limits<double>::max(), defaults.bankroll, StoreKey::settings,
                "bankroll", loaded.corrected);
    return loaded;
}

double steppedMaxTrade(double maxTradeUSD, int steps) {
    const double stepped = std::clamp(maxTradeUSD + 10.0 * steps, kMaxTradeLow, kMaxTradeHigh);
    return std::round(stepped * 100) / 100;
}

}  // namespace ondrika
