/*
 * Converts the settings to and from JSON, loads them from the store with unusable values replaced,
 * and steps the trade limit. One table, kAppSettingsFields, drives both directions, and KeptValue
 * decides per type how a field is written and when a read value is accepted. Loading runs in two
 * stages: decoding keeps a field's default where the JSON type is wrong, then loadAppSettings
 * checks the ranges of the two dollar amounts and collects a line for what it corrected.
 */
#include "app/state/app_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/storage/amount_range.h"
#include "core/storage/local_store.h"
#include "core/util/json_table.h"

namespace ondrika {

// These strings are what the settings document stores, so changing one makes saved documents that
// hold the old spelling fall back to the default provider. They need not match the enumerator:
// automatic is stored as "auto".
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

// Searches the cases by their rawValue, so the two directions cannot drift apart. A case must also
// be in allAIProviderChoices, or it would be written but not recognized when read back.
std::optional<AIProviderChoice> aiProviderChoice(std::string_view raw) {
    return json::caseOf(raw, allAIProviderChoices, [](AIProviderChoice choice) { return rawValue(choice); });
}

namespace {

// Each value is read only when it has its field's own JSON type; anything else (missing, null,
// another type, a provider naming no case) leaves the default in place. Nothing here throws.
struct KeptValue {
    template <class T>
    void write(Json& object, std::string_view key, const T& value) const {
        json::Plain{}.write(object, key, value);
    }
    // Overload resolution prefers this non-template function to the template above for a provider,
    // which is therefore stored by its string.
    void write(Json& object, std::string_view key, AIProviderChoice value) const {
        object[std::string(key)] = rawValue(value);
    }

    void read(JsonView object, std::string_view key, std::string& field) const {
        if (const auto value = json::find(object, key); value && value->isString()) field = value->string();
    }
    // A JSON null is not a string, so it leaves the field as it was instead of clearing it.
    void read(JsonView object, std::string_view key, std::optional<std::string>& field) const {
        if (const auto value = json::find(object, key); value && value->isString()) field = std::string(value->string());
    }
    void read(JsonView object, std::string_view key, double& field) const {
        if (const auto value = json::find(object, key); value && value->isNumber()) field = value->number();
    }
    void read(JsonView object, std::string_view key, bool& field) const {
        if (const auto value = json::find(object, key); value && value->isBool()) field = value->boolean();
    }
    // A whole number within 64 bits; 3.0 counts as 3, 3.5 does not.
    void read(JsonView object, std::string_view key, std::int64_t& field) const {
        if (const auto value = json::find(object, key); value && value->isNumber()) {
            // The integer conversion can fail for a fraction or a number too large, and the field
            // then keeps its default.
            if (const auto whole = value->integer()) field = *whole;
        }
    }
    void read(JsonView object, std::string_view key, AIProviderChoice& field) const {
        if (const auto value = json::find(object, key); value && value->isString()) {
            // An unknown name gives no choice and leaves the field alone, so one unrecognized
            // provider does not cost the user the other settings.
            if (const auto choice = aiProviderChoice(value->string())) field = *choice;
        }
    }
};

// Member is deduced from the member pointer, and that type selects the KeptValue overload. A
// setting of a new type needs a read overload there, or one its type matches.
template <class Member>
auto keptField(std::string_view key, Member AppSettings::*member) {
    return json::field(key, member, KeptValue{});
}

// A member missing from this list is neither saved nor loaded. The key strings are the document's
// format: renaming one makes the value stored under the old key go unread.
const auto kAppSettingsFields = json::fields(
    keptField("provider", &AppSettings::provider), keptField("builtInModelID", &AppSettings::builtInModelID),
    keptField("ollamaModel", &AppSettings::ollamaModel), keptField("localServerURL", &AppSettings::localServerURL),
    keptField("claudeModel", &AppSettings::claudeModel), keptField("bankroll", &AppSettings::bankroll),
    keptField("whaleMinNotional", &AppSettings::whaleMinNotional), keptField("includeKalshi", &AppSettings::includeKalshi),
    keptField("includePolymarketUS", &AppSettings::includePolymarketUS),
    keptField("experimentalSignals", &AppSettings::experimentalSignals), keptField("readArticles", &AppSettings::readArticles),
    keptField("backgroundWatch", &AppSettings::backgroundWatch), keptField("myWallet", &AppSettings::myWallet),
    keptField("onboardingDone", &AppSettings::onboardingDone), keptField("dozEnabled", &AppSettings::dozEnabled),
    keptField("tradingAccountType", &AppSettings::tradingAccountType), keptField("tradingFunder", &AppSettings::tradingFunder),
    keptField("realTrading", &AppSettings::realTrading), keptField("buyReal", &AppSettings::buyReal),
    keptField("realTradeAcknowledged", &AppSettings::realTradeAcknowledged),
    keptField("maxTradeUSD", &AppSettings::maxTradeUSD), keptField("menuBar", &AppSettings::menuBar),
    keptField("pinnedMarketID", &AppSettings::pinnedMarketID), keptField("collectWinnings", &AppSettings::collectWinnings),
    keptField("polygonRPC", &AppSettings::polygonRPC));

}  // namespace

Json toJson(const AppSettings& settings) { return json::write(settings, kAppSettingsFields); }

AppSettings appSettingsFromJson(JsonView json) {
    // Wrong fields are forgiven one by one, but a document that is no object at all is refused, so
    // that it is not mistaken for settings with everything left at default.
    if (!json.isObject()) throw DecodeError("", "Expected object");
    return json::read<AppSettings>(json, kAppSettingsFields);
}

Loaded<AppSettings> loadAppSettings(const LocalStore& store) {
    Loaded<AppSettings> loaded = store.load(StoreKey::settings, appSettingsFromJson);
    // With nothing loaded, defaults are filled in, so the reference below is valid and callers get
    // a value in either case.
    if (!loaded.value) loaded.value.emplace();
    AppSettings& settings = *loaded.value;
    const AppSettings defaults;
    // An amount outside the limits is replaced by the default, not by the nearest limit, and the
    // correction is noted in loaded.corrected for the caller to log.
    keepInRange(settings.maxTradeUSD, kMaxTradeLow, kMaxTradeHigh, defaults.maxTradeUSD, StoreKey::settings,
                "maxTradeUSD", loaded.corrected);
    // The upper bound is the largest finite double, so among finite amounts just the negative ones
    // are out of range.
    keepInRange(settings.bankroll, 0, std::numeric_limits<double>::max(), defaults.bankroll, StoreKey::settings,
                "bankroll", loaded.corrected);
    return loaded;
}

// Each step is ten dollars, and a negative count lowers the limit. The sum is clamped and then
// rounded to whole cents, which removes floating-point residue: 12.344 with one step becomes
// 22.344 and then 22.34, if that lies within the limits.
double steppedMaxTrade(double maxTradeUSD, int steps) {
    const double stepped = std::clamp(maxTradeUSD + 10.0 * steps, kMaxTradeLow, kMaxTradeHigh);
    return std::round(stepped * 100) / 100;
}

}  // namespace ondrika
