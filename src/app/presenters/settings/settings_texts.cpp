#include "app/presenters/settings/settings_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "app/state/ai_choice.h"
#include "app/state/fmt.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/polygon_rpc.h"
#include "core/util/web_address.h"

#ifndef ONDRIKA_SUPPORT_ADDRESS
#error "ONDRIKA_SUPPORT_ADDRESS comes from the state library's configuration"
#endif

namespace ondrika::SettingsTexts {

namespace {

// Money on whole cents, so that steps of 5 or 100 dollars never drift.
double settingsCents(double dollars) { return std::round(dollars * 100) / 100; }

double settingsClamp(double value, const StepperRange& range) {
    return std::clamp(value, range.minimum, range.maximum);
}

// The data folder as the user reads it: the home folder as "~".
std::string settingsFolderText(const std::filesystem::path& folder) {
    const std::string text = folder.string();
    const char* home = std::getenv("HOME");
    if (home && *home) {
        const std::string prefix = std::string(home);
        if (text == prefix) return "~";
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '/') {
            return "~" + text.substr(prefix.size());
        }
    }
    return text;
}

}  // namespace

std::string supportAddress() { return ONDRIKA_SUPPORT_ADDRESS; }

std::string hostOf(std::string_view address) {
    if (auto host = webAddressHost(address)) return *host;
    return std::string(address);
}

// ---- AI tab

std::string providerText(AIProviderChoice choice) {
    switch (choice) {
        case AIProviderChoice::automatic: return "Automatic (recommended)";
        case AIProviderChoice::builtIn: return "Built-in model";
        case AIProviderChoice::ollama: return "Ollama";
        case AIProviderChoice::localServer: return "Other local server (LM Studio, llama.cpp…)";
        case AIProviderChoice::apple: return "Apple Intelligence (Basic) · not available on this system";
        case AIProviderChoice::claude: return "Claude Pro (your API key, uses the internet)";
        case AIProviderChoice::off: return "Off: engine only";
    }
    return {};
}

std::string providerHelp(AIProviderChoice choice) {
    switch (choice) {
        case AIProviderChoice::automatic:
            return "Uses the built-in model. If it isn't ready, it uses Ollama. It never uses the internet.";
        case AIProviderChoice::builtIn: return {};
        case AIProviderChoice::ollama: return {};
        case AIProviderChoice::localServer:
            return "Any OpenAI-compatible server on this computer, e.g. LM Studio (port 1234) or llama-server.";
        case AIProviderChoice::apple:
            return "Apple's on-device model isn't available on this system, so with this choice analyses run on the "
                   "engine alone. Pick Automatic or the built-in model instead.";
        case AIProviderChoice::claude:
            return "Sends the market, rules and headlines to Anthropic using your own key. Nothing is ever sent to "
                   "Ondrika.";
        case AIProviderChoice::off:
            return "No AI. You still get the engine's price check, picks and whale tracking, but news and rules aren't "
                   "read.";
    }
    return {};
}

bool providerAvailable(AIProviderChoice choice) { return choice != AIProviderChoice::apple; }

std::string modelRow(const LocalModel& model) {
    return fmt::sprintf("%s · %.1f GB · needs %lld GB", model.friendlyName(), model.sizeGB(),
                        static_cast<long long>(model.minRAMGB));
}

std::string shownModelID(const std::optional<std::string>& builtInModelID, const std::vector<LocalModel>& catalogue,
                         const ModelCatalog::Hardware& hardware) {
    const auto model = AIChoice::chosenModel(builtInModelID, catalogue, hardware);
    return model ? model->id : std::string();
}

std::optional<std::string> remoteServerWarning(std::string_view serverURL) {
    const auto host = webAddressHost(serverURL);
    if (!host || host->empty() || isLoopbackHost(*host)) return std::nullopt;
    return "This server isn't on this computer: the market, rules and headlines go to " + *host + ".";
}

std::string claudeKeyPlaceholder(bool saved) { return saved ? "Key saved in keyring" : "sk-ant-…"; }

std::string dozKeyPlaceholder(bool saved) { return saved ? "Key saved in keyring" : "DeraVaze API key"; }

// ---- Trading tab

std::vector<SignatureType> accountKindsInPickerOrder() {
    return {SignatureType::depositWallet, SignatureType::polyProxy, SignatureType::gnosisSafe, SignatureType::eoa};
}

std::string accountTypeText(std::optional<SignatureType> kind) {
    if (!kind) return {};
    switch (*kind) {
        case SignatureType::depositWallet: return "Deposit wallet (new accounts)";
        case SignatureType::polyProxy: return "Email / Magic login";
        case SignatureType::gnosisSafe: return "Browser wallet (Safe)";
        case SignatureType::eoa: return "Wallet key (EOA)";
    }
    return {};
}

std::string connectedRow(std::optional<SignatureType> kind, std::optional<double> balance) {
    std::string row = "Connected · " + accountTypeText(kind);
    if (balance) row += " · $" + Fmt::number(*balance, 2) + " available";
    return row;
}

std::string funderToSend(SignatureType kind, std::string_view typedFunder) {
    if (kind == SignatureType::eoa) return {};
    return std::string(typedFunder);
}

StepperRange range(CopyStepper stepper) {
    switch (stepper) {
        case CopyStepper::perTrade: return {CopyRules::perTradeRange.low, CopyRules::perTradeRange.high, 1};
        case CopyStepper::dailyCap: return {CopyRules::dailyCapRange.low, CopyRules::dailyCapRange.high, 5};
        case CopyStepper::slippage: return {CopyRules::slippageRange.low, CopyRules::slippageRange.high, 0.01};
        case CopyStepper::minTrade:
            return {CopyRules::minWhaleNotionalRange.low, CopyRules::minWhaleNotionalRange.high, 100};
    }
    return {};
}

CopyRules stepped(CopyRules rules, CopyStepper stepper, int direction) {
    const StepperRange r = range(stepper);
    const double by = direction < 0 ? -r.step : r.step;
    switch (stepper) {
        case CopyStepper::perTrade:
            rules.perTradeUSD = settingsCents(settingsClamp(rules.perTradeUSD + by, r));
            break;
        case CopyStepper::dailyCap:
            rules.dailyCapUSD = settingsCents(settingsClamp(rules.dailyCapUSD + by, r));
            break;
        case CopyStepper::slippage: {
            // Whole cents of a dollar: 0.01 steps of a double would leave residue.
            const double cents = std::clamp(static_cast<double>(slippageCents(rules.maxSlippage)) + (direction < 0 ? -1 : 1),
                                            0.0, 10.0);
            rules.maxSlippage = cents / 100;
            break;
        }
        case CopyStepper::minTrade:
            rules.minWhaleNotional = settingsCents(settingsClamp(rules.minWhaleNotional + by, r));
            break;
    }
    return rules;
}

std::int64_t slippageCents(double maxSlippage) {
    if (!std::isfinite(maxSlippage)) return 0;
    return static_cast<std::int64_t>(std::llround(maxSlippage * 100));
}

std::string stepperLabel(const CopyRules& rules, CopyStepper stepper, std::string_view locale) {
    switch (stepper) {
        case CopyStepper::perTrade: return "Per copied trade: " + Fmt::usd(rules.perTradeUSD, locale);
        case CopyStepper::dailyCap: return "Daily limit: " + Fmt::usd(rules.dailyCapUSD, locale);
        case CopyStepper::slippage:
            return fmt::format("Pay at most {}¢ more than they did", slippageCents(rules.maxSlippage));
        case CopyStepper::minTrade: return "Only copy trades over " + Fmt::usd(rules.minWhaleNotional, locale);
    }
    return {};
}

double clampedMoney(double typed) {
    if (!std::isfinite(typed) || typed < 0) return 0;
    return typed;
}

// ---- Collecting winnings

bool showsRelayerBlock(std::optional<SignatureType> accountType) {
    return accountType != SignatureType::eoa;
}

std::string savedRelayerRow(std::string_view address) {
    const std::string_view head = address.substr(0, std::min<std::size_t>(6, address.size()));
    const std::string_view tail = address.size() >= 4 ? address.substr(address.size() - 4) : address;
    return "Saved in keyring · " + std::string(head) + "…" + std::string(tail);
}

bool showsDefaultRPCButton(std::string_view polygonRPC) { return polygonRPC != PolygonRPC::defaultURL(); }

std::string collectHelp(bool collectWinnings, const Endpoints& endpoints) {
    if (collectWinnings) {
        return "Markets you won show “Collect” in Portfolio. Collecting moves the money into your Polymarket balance, "
               "from the account connected above, signed on this computer. Each collection is checked and dry-run on "
               "Polygon before it's sent.";
    }
    return "Off: Portfolio doesn't offer to collect, and Ondrika doesn't contact the relayer or the Polygon RPC. You "
           "can still collect on " +
           BuyTicket::website(endpoints) + ".";
}

std::string relayerHelp(const Endpoints& endpoints) {
    return "Email, browser-wallet and deposit-wallet accounts collect without gas through Polymarket's relayer, with "
           "your own Relayer API key. Create one on " +
           BuyTicket::website(endpoints) +
           " → Settings → API Keys → Relayer API Keys, then paste the key and the Signer Address shown with it.";
}

std::string relayerLinkTitle(const Endpoints& endpoints) {
    return "Create a Relayer API key on " + BuyTicket::website(endpoints) + " ↗";
}

std::string relayerLinkAddress(const Endpoints& endpoints) {
    std::string base = endpoints.polymarketWeb;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/settings";
}

std::string rpcHelp(const Endpoints& endpoints) {
    return "Used to read the amounts, dry-run each collection and, for plain wallets, send it. The default, " +
           hostOf(endpoints.polygonRPC) +
           ", is the public endpoint Polymarket's own SDK uses; any https Polygon RPC works.";
}

// ---- Alerts tab

std::optional<std::string> deleteModelTitle(const ModelStatus& status) {
    if (status.kind() != ModelStatus::Kind::ready || !status.model()) return std::nullopt;
    return fmt::sprintf("Delete downloaded model (%.1f GB)", status.model()->sizeGB());
}

// ---- Privacy tab

std::string polymarketUSHelp(const Endpoints& endpoints) {
    return "Reads public markets from " + hostOf(endpoints.polymarketUSGateway) +
           ", the separate US exchange. With it on, opening a Polymarket page first checks that " +
           BuyTicket::website(endpoints) +
           " answers; if it doesn't, Ondrika offers a Polymarket US search in your browser instead.";
}

std::vector<std::string> connectionParagraphs(const std::filesystem::path& dataFolder, const Endpoints& endpoints) {
    const std::string web = BuyTicket::website(endpoints);
    return {
        "Real buying and selling: before a real order (at most every 10 minutes), Ondrika asks " + web +
            "/api/geoblock whether Polymarket accepts orders from your location, so " + web +
            " sees your IP address. The order, your balance and the live price come straight from " +
            hostOf(endpoints.polymarketClob) +
            ". Nothing goes through Ondrika. Turn off “Allow real orders” under Buying on Polymarket to stop the "
            "location check and real orders.",
        "Collecting winnings: Ondrika reads your resolved positions from " + hostOf(endpoints.polymarketData) +
            " and reads the amounts, and dry-runs each collection, through the Polygon RPC in Settings (default " +
            hostOf(endpoints.polygonRPC) +
            "), which sees your IP address and wallet address. The signed collection goes to Polymarket's relayer (" +
            hostOf(endpoints.polymarketRelayer) +
            ", with your Relayer API key) or, for plain wallets, to that RPC. Nothing goes through Ondrika. Turn off "
            "“Collect winnings in the app” to stop all of it.",
        "Crypto prices: when you analyse a crypto price market (Bitcoin, Ethereum, Solana, XRP or Dogecoin), Ondrika "
        "asks " +
            hostOf(endpoints.coinbaseAPI) +
            " for that coin's spot price and last 7 days of hourly prices, with no key or account, so Coinbase sees "
            "your IP address. When the market's rules settle on Binance, it asks " +
            hostOf(endpoints.binanceAPI) + " first, so Binance sees your IP address too. Nothing else is sent.",
        "Analyses, wallets, paper trades and the AI model live in " + settingsFolderText(dataFolder) +
            ". Ondrika collects no analytics. It downloads public market data (Polymarket, Kalshi and, if on, "
            "Polymarket US), news headlines and, once, the AI model.",
    };
}

}  // namespace ondrika::SettingsTexts
