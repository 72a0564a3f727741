#pragma once

#include <string>

#include "core/util/error.h"

namespace ondrika {

// The error of collecting winnings, also raised by the Polygon client. The case says where the
// failure came from, the text what happened; what() is the user's sentence.
class RedeemError : public Error {
public:
    enum class Kind {
        rpc,         // a Polygon read or RPC call failed or answered unexpectedly: "Polygon RPC: " + text
        relayer,     // the relayer failed or answered unexpectedly: "Polymarket's relayer: " + text
        notAllowed,  // refused by the allow-list or the call builders: "Refused: " + text
        mismatch,    // the chain does not say what was expected: the text itself
        dryRun,      // the dry run of a relayed transaction failed: "The dry run on Polygon failed, ..." + text
        refused,     // the service or the collection itself refuses: the text itself
    };

    static RedeemError rpc(std::string text) { return {Kind::rpc, std::move(text)}; }
    static RedeemError relayer(std::string text) { return {Kind::relayer, std::move(text)}; }
    static RedeemError notAllowed(std::string text) { return {Kind::notAllowed, std::move(text)}; }
    static RedeemError mismatch(std::string text) { return {Kind::mismatch, std::move(text)}; }
    static RedeemError dryRun(std::string text) { return {Kind::dryRun, std::move(text)}; }
    static RedeemError refused(std::string text) { return {Kind::refused, std::move(text)}; }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }

    friend bool operator==(const RedeemError& a, const RedeemError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_;
    }

    static std::string description(Kind kind, const std::string& text);

private:
    RedeemError(Kind kind, std::string text) : Error(description(kind, text)), kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

}  // namespace ondrika
