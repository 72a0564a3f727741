#pragma once

#include <string>

#include "core/util/error.h"

namespace ondrika {

// The error of the trading layer; what() is the sentence the user is shown.
class TradingError : public Error {
public:
    enum class Kind {
        badAddress,     // "Invalid address: " + payload (the offending address text)
        badNumber,      // "Invalid number: " + payload (the offending number text or a type name)
        notConfigured,  // the payload itself
        exchange,       // "Polymarket said: " + payload (the exchange's own message)
        blocked,        // the payload itself
        badKey,         // "That private key isn't a valid 64-character hex key." (no payload)
    };

    static TradingError badAddress(std::string text) { return {Kind::badAddress, std::move(text)}; }
    static TradingError badNumber(std::string text) { return {Kind::badNumber, std::move(text)}; }
    static TradingError notConfigured(std::string text) { return {Kind::notConfigured, std::move(text)}; }
    static TradingError exchange(std::string text) { return {Kind::exchange, std::move(text)}; }
    static TradingError blocked(std::string text) { return {Kind::blocked, std::move(text)}; }
    static TradingError badKey() { return {Kind::badKey, {}}; }
    // An exchange error for an order whose post met a failed gateway (HTTP 502, 503 or 504): the
    // order may have reached the exchange all the same.
    static TradingError orderUnanswered(std::string text) {
        TradingError error(Kind::exchange, std::move(text));
        error.orderMayBePlaced_ = true;
        return error;
    }

    Kind kind() const { return kind_; }
    const std::string& payload() const { return payload_; }
    // Whether the order this error answers may have been placed (see orderUnanswered).
    bool orderMayBePlaced() const { return orderMayBePlaced_; }

    // Equal when case and payload are equal.
    friend bool operator==(const TradingError& a, const TradingError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

    // The user's sentence for a case and payload (what() of such an error).
    static std::string description(Kind kind, const std::string& payload);

private:
    TradingError(Kind kind, std::string payload)
        : Error(description(kind, payload)), kind_(kind), payload_(std::move(payload)) {}
    Kind kind_;
    std::string payload_;
    bool orderMayBePlaced_ = false;
};

}  // namespace ondrika
