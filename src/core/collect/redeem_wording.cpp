#include "core/collect/redeem_wording.h"

#include <string_view>

#include "core/networking/http_client.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/redeem_error.h"
#include "core/util/text.h"

namespace ondrika::Redeem {
namespace {

// The transport's own wording differs from platform to platform; its kind does not.
bool lostConnection(const std::exception& error) {
    const auto* transport = dynamic_cast<const TransportError*>(&error);
    if (!transport) return false;
    using Kind = TransportError::Kind;
    return transport->kind == Kind::timedOut || transport->kind == Kind::connectionLost ||
           transport->kind == Kind::cannotConnectToHost || transport->kind == Kind::notConnectedToInternet;
}

}  // namespace

std::optional<std::string> gate(bool enabled, bool connected, const std::optional<Geoblock::Status>& geo,
                                const Endpoints& endpoints) {
    if (!enabled) return "Collecting winnings is switched off in Settings.";
    const std::string website = BuyTicket::website(endpoints);
    if (!connected) {
        return "Connect your Polymarket account in Settings to collect winnings here, or collect them on " + website + ".";
    }
    if (!geo) return "Checking your location with Polymarket…";
    switch (geo->kind) {
    case Geoblock::Status::Kind::unknown:
        return "Couldn't confirm with Polymarket that collecting is allowed from your location, so it's off for now. "
               "Collect on " + website + ", or try again later.";
    case Geoblock::Status::Kind::allowed:
        return std::nullopt;
    case Geoblock::Status::Kind::blocked:
        break;
    }
    const std::string& code = geo->country;
    if (Geoblock::closeOnly(code)) return std::nullopt;
    return "Polymarket blocks all activity from your location" + (code.empty() ? std::string() : " (" + code + ")") +
           ", collecting included.";
}

std::string plain(const std::exception& error) {
    const std::string text = error.what();
    const std::string low = Text::lowercase(text);
    if (const auto* redeem = dynamic_cast<const RedeemError*>(&error)) {
        switch (redeem->kind()) {
        case RedeemError::Kind::relayer:
            if (BuyTicket::mentions(low, {"http 401", "http 403", "api key"})) {
                return "Polymarket's relayer didn't accept your Relayer API key. Check the key and its address in "
                       "Settings → Collecting winnings. Nothing was sent.";
            }
            break;
        case RedeemError::Kind::notAllowed:
            return text + " Nothing was sent.";
        case RedeemError::Kind::mismatch:
        case RedeemError::Kind::dryRun:
        case RedeemError::Kind::refused:
            return text;
        case RedeemError::Kind::rpc:
            break;
        }
    }
    if (BuyTicket::mentions(low, {"wallet busy", "in-flight"})) {
        return "Your Polymarket wallet is busy with another action. Try again in a minute.";
    }
    if (BuyTicket::mentions(low, {"insufficient funds"})) {
        return "Not enough POL in your wallet for the network fee. Nothing was collected.";
    }
    if (BuyTicket::mentions(low, {"timed out", "offline", "could not connect", "network connection"}) ||
        lostConnection(error)) {
        return "Couldn't reach Polygon or Polymarket. Check your connection. Nothing was sent.";
    }
    return text;
}

bool mayHaveArrived(const std::exception& error) {
    // The other end answered: it refused, so nothing went out.
    if (dynamic_cast<const RedeemError*>(&error) || dynamic_cast<const HTTPError*>(&error)) return false;
    if (const auto* transport = dynamic_cast<const TransportError*>(&error)) {
        using Kind = TransportError::Kind;
        switch (transport->kind) {
        case Kind::cannotConnectToHost:
        case Kind::cannotFindHost:
        case Kind::secureConnectionFailed:
        case Kind::notConnectedToInternet:
        case Kind::refusedAddress:
            return false;  // no connection was ever made
        default:
            return true;
        }
    }
    return true;
}

std::string shortForm(std::string_view text) {
    const std::u32string points = Text::codePoints(text);
    if (points.size() < 15) return std::string(text);
    return Text::utf8(points.substr(0, 6)) + "…" + Text::utf8(points.substr(points.size() - 4));
}

}  // namespace ondrika::Redeem
