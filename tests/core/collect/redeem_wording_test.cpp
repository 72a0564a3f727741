#include "core/collect/redeem_wording.h"

#include <gtest/gtest.h>

#include "core/networking/http_client.h"
#include "core/trading/trading_error.h"
#include "helpers.h"

namespace ondrika {
namespace {

const char* const kKeySentence =
    "Polymarket's relayer didn't accept your Relayer API key. Check the key and its address in Settings → Collecting "
    "winnings. Nothing was sent.";
const char* const kBusy = "Your Polymarket wallet is busy with another action. Try again in a minute.";
const char* const kPOL = "Not enough POL in your wallet for the network fee. Nothing was collected.";
const char* const kConnection = "Couldn't reach Polygon or Polymarket. Check your connection. Nothing was sent.";

TEST(RedeemPlain, WordsEveryErrorForTheCollectScreen) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string expected;
    };
    const Case cases[] = {
        {"a relayer 401", [] { throw RedeemError::relayer("HTTP 401: unauthorized"); }, kKeySentence},
        {"a relayer 403", [] { throw RedeemError::relayer("HTTP 403: forbidden"); }, kKeySentence},
        {"a relayer that names the API key", [] { throw RedeemError::relayer("HTTP 400: bad API Key header"); },
         kKeySentence},
        {"a relayer 500 that timed out", [] { throw RedeemError::relayer("HTTP 500: upstream timed out"); },
         kConnection},
        {"any other relayer error", [] { throw RedeemError::relayer("No transaction ID in the reply"); },
         "Polymarket's relayer: No transaction ID in the reply"},
        {"a refusal of the allow-list", [] { throw RedeemError::notAllowed("bad condition ID"); },
         "Refused: bad condition ID Nothing was sent."},
        {"a mismatch", [] { throw RedeemError::mismatch("Missing a token ID for 'X'."); },
         "Missing a token ID for 'X'."},
        {"a failed dry run", [] { throw RedeemError::dryRun("execution reverted"); },
         "The dry run on Polygon failed, so nothing was sent. execution reverted"},
        {"a refusal that says timed out stays as it is", [] { throw RedeemError::refused("It timed out."); },
         "It timed out."},
        {"an RPC error about gas funds", [] { throw RedeemError::rpc("insufficient funds for gas * price + value"); },
         kPOL},
        {"an RPC error of a busy wallet", [] { throw RedeemError::rpc("Wallet busy: an IN-FLIGHT action"); }, kBusy},
        {"busy wins over the POL sentence", [] { throw RedeemError::rpc("wallet busy; insufficient funds"); }, kBusy},
        {"any other RPC error", [] { throw RedeemError::rpc("nonce too low"); }, "Polygon RPC: nonce too low"},
        {"a transport time-out",
         [] { throw TransportError(TransportError::Kind::timedOut, "The request timed out"); }, kConnection},
        {"no internet, whatever its words",
         [] { throw TransportError(TransportError::Kind::notConnectedToInternet, "Network is unreachable"); },
         kConnection},
        {"a refused connection", [] { throw TransportError(TransportError::Kind::cannotConnectToHost, "x"); },
         kConnection},
        {"an address the client would not use",
         [] { throw TransportError(TransportError::Kind::refusedAddress, "That address is refused"); },
         "That address is refused"},
        {"an offline description", [] { throw std::runtime_error("The Internet connection appears to be OFFLINE."); },
         kConnection},
        {"any other error keeps its own case", [] { throw TradingError::badAddress("0xZZ"); },
         "Invalid address: 0xZZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            FAIL() << "raised nothing";
        } catch (const std::exception& error) {
            EXPECT_EQ(Redeem::plain(error), c.expected);
        }
    }
}

TEST(RedeemGate, SaysWhyCollectingCannotGoAheadFirstRuleFirst) {
    using Status = Geoblock::Status;
    const std::string connect =
        "Connect your Polymarket account in Settings to collect winnings here, or collect them on polymarket.com.";
    const std::string blockedIR = "Polymarket blocks all activity from your location (IR), collecting included.";
    struct Case {
        const char* name;
        bool enabled, connected;
        std::optional<Status> geo;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"switched off wins over no account", false, false, Status::allowed("US"),
         "Collecting winnings is switched off in Settings."},
        {"no account", true, false, Status::allowed("US"), connect},
        {"no finished location check", true, true, std::nullopt, "Checking your location with Polymarket…"},
        {"an unknown location", true, true, Status::unknown(),
         "Couldn't confirm with Polymarket that collecting is allowed from your location, so it's off for now. Collect "
         "on polymarket.com, or try again later."},
        {"a fully blocked country", true, true, Status::blocked("IR"), blockedIR},
        {"a blocked place without a code", true, true, Status::blocked(""),
         "Polymarket blocks all activity from your location, collecting included."},
        {"a close-only place", true, true, Status::blocked("CA-ON"), std::nullopt},
        {"allowed", true, true, Status::allowed("DE"), std::nullopt},
        {"allowed without a code", true, true, Status::allowed(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Redeem::gate(c.enabled, c.connected, c.geo), c.expected);
    }
    Endpoints local;
    local.polymarketWeb = "http://127.0.0.1:8123/";
    EXPECT_EQ(Redeem::gate(true, false, std::nullopt, local),
              "Connect your Polymarket account in Settings to collect winnings here, or collect them on 127.0.0.1:8123.");
}

TEST(RedeemShortForm, ShortensFromFifteenCharacters) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"0x123456789abc", "0x123456789abc"},    // 14: whole
        {"0x123456789abcd", "0x1234…abcd"},      // 15: shortened
        {"0x" + std::string(60, '0') + "beef", "0x0000…beef"},
        {"Ünïcödé-text-über", "Ünïcöd…über"},  // characters, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Redeem::shortForm(c.text), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
