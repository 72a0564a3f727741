#include "core/collect/redeemer.h"

#include <algorithm>
#include <cmath>

#include "core/collect/polygon_contracts.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeem_wording.h"
#include "core/trading/abi.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/redeem_error.h"

namespace ondrika {
namespace {

// Gas the fee estimate counts for a redeem call that cannot be estimated yet (its approval is
// still missing, so a dry run would revert).
constexpr std::uint64_t kRedeemGasWithoutApproval = 350'000;

std::string alreadyCollected(const std::string& title) { return "'" + title + "' is already collected."; }
std::string notSettled(const std::string& title) {
    return "'" + title + "' isn't settled on Polygon yet. Try again later.";
}

// A position's token id; the empty text names no token (a zero id is never a position).
std::optional<Bytes> tokenWord(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return UInt256Bytes::fromDecimal(text);
}

Bytes v2PositionID(const Bytes& conditionID, std::uint8_t outcome) {
    Bytes id(conditionID.begin(), conditionID.begin() + 31);
    id.push_back(outcome);
    return id;
}

// What one market pays, in millionths, and the calls that collect it.
struct Collectable {
    std::uint64_t payout = 0;
    std::vector<ContractCall> calls;
};

}  // namespace

Redeemer::Redeemer(TradingAccount account, PolygonRPC rpc, std::optional<RelayerClient> relayer,
                   std::shared_ptr<RedeemJournalStore> journal, const Sleeper& sleeper, const Clock& clock)
    : account(std::move(account)),
      chain(std::move(rpc)),
      relayer(std::move(relayer)),
      journal(std::move(journal)),
      sleeper(&sleeper),
      clock(&clock) {}

void Redeemer::report(const Progress& progress, const RedeemStage& stage) const {
    if (progress) progress(stage);
}

void Redeemer::pause(const CancelToken& cancel) const { sleeper->sleep(Seconds(pollInterval), cancel); }

Bytes Redeemer::dryRun(const std::string& from, const std::string& to, const Bytes& data,
                       const CancelToken& cancel) const {
    try {
        return rpc().call(from, to, data, cancel);
    } catch (const RedeemError& error) {
        if (error.kind() == RedeemError::Kind::rpc) throw RedeemError::dryRun(error.text());
        throw;
    }
}

RedeemPlan Redeemer::prepare(const std::vector<WinningMarket>& markets, const CancelToken& cancel) const {
    const std::string& signer = account.wallet.address();
    const std::string& funder = account.funder;
    if (account.signatureType == SignatureType::eoa) {
        if (!ABI::sameAddress(funder, signer)) {
            throw RedeemError::refused("For a plain wallet key, the wallet address must be the key's own address.");
        }
    } else {
        if (!relayer) {
            throw RedeemError::refused(
                "Add your Relayer API key in Settings → Collecting winnings to collect from this account. It's free: "
                "Polymarket's relayer pays the network fee.");
        }
        if (!ABI::sameAddress(relayer->credentials.address, signer)) {
            throw RedeemError::refused("That Relayer API key belongs to " + Redeem::shortForm(relayer->credentials.address) +
                                       ", but your connected key signs as " + Redeem::shortForm(signer) +
                                       ". Create the Relayer API key while signed in to this Polymarket account.");
        }
    }

    RedeemPlan plan;
    plan.accountType = account.signatureType;
    std::vector<Redeem::Approval> needed;

    for (const auto& market : markets) {
        const std::string& title = market.title;
        const std::string& id = market.conditionID;

        // An earlier sending still on its way: settle it by asking the relayer or the chain.
        if (const auto entry = journal->pending(id)) {
            std::optional<bool> succeeded;
            std::string reference = entry->reference;
            try {
                if (entry->viaRelayer && relayer) {
                    const auto status = relayer->status(entry->reference, cancel);
                    if (status.confirmed()) {
                        succeeded = true;
                        if (status.hash) reference = *status.hash;
                    } else if (status.failed()) {
                        succeeded = false;
                    }
                } else if (!entry->viaRelayer) {
                    succeeded = rpc().receiptStatus(entry->reference, cancel);
                }
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                // Unknown: the entry stays, and the market below counts as on its way.
            }
            if (succeeded == true) {
                journal->record({id}, reference, entry->viaRelayer, true);
                plan.skipped.push_back(alreadyCollected(title));
                continue;
            }
            if (succeeded == false) journal->clear({id});
            if (const auto still = journal->pending(id)) {
                throw RedeemError::refused("Collecting '" + title + "' is already on its way (" +
                                           Redeem::shortForm(still->reference) + "). Wait for it to confirm.");
            }
        }

        const auto condition = Hex::decode(id);
        if (!condition || condition->size() != 32) throw RedeemError::notAllowed("bad condition ID");

        Collectable collect;
        if (market.system.kind == PositionSystem::Kind::ctf) {
            if (market.positions.empty()) continue;
            const auto& first = market.positions.front();
            const bool onSecond = first.outcomeIndex == 1;
            const auto own = tokenWord(first.tokenID);
            const auto other = tokenWord(first.oppositeTokenID);
            if (!own || !other || (first.outcomeIndex != 0 && first.outcomeIndex != 1)) {
                throw RedeemError::mismatch("Missing a token ID for '" + title + "'.");
            }
            const std::vector<Bytes> ids = onSecond ? std::vector<Bytes>{*other, *own} : std::vector<Bytes>{*own, *other};
            const auto balances = chain.balances(PolygonContracts::conditionalTokens, funder, ids, cancel);
            const auto payouts = chain.ctfPayouts(*condition, 2, cancel);
            if (payouts.denominator == 0) {
                plan.skipped.push_back(notSettled(title));
                continue;
            }
            const auto payout = ctfPayout(balances, payouts.numerators, payouts.denominator);
            if (!payout) throw RedeemError::mismatch("Couldn't work out the payout for '" + title + "'.");
            if (std::all_of(balances.begin(), balances.end(), [](std::uint64_t b) { return b == 0; })) {
                plan.skipped.push_back(alreadyCollected(title));
                continue;
            }
            collect.payout = *payout;
            collect.calls.push_back(Redeem::ctfRedeem(*condition, market.system.negRisk));
        } else {
            const std::vector<Bytes> ids = {v2PositionID(*condition, 0), v2PositionID(*condition, 1)};
            const auto balances = chain.balances(PolygonContracts::positionManager, funder, ids, cancel);
            if (std::all_of(balances.begin(), balances.end(), [](std::uint64_t b) { return b == 0; })) {
                plan.skipped.push_back(alreadyCollected(title));
                continue;
            }
            for (std::uint8_t outcome = 0; outcome < 2; ++outcome) {
                if (balances[outcome] == 0) continue;
                const std::uint64_t paid = chain.v2Payout(ids[outcome], balances[outcome], cancel);
                if (__builtin_add_overflow(collect.payout, paid, &collect.payout)) {
                    throw RedeemError::mismatch("Couldn't work out the payout for '" + title + "'.");
                }
                collect.calls.push_back(Redeem::v2Redeem(*condition, outcome, balances[outcome]));
            }
        }

        // The chain's figure must agree with the data service's within 1 % (at least a cent).
        const double onChain = static_cast<double>(collect.payout) / 1'000'000;
        const double expected = market.value();
        const double allowance = expected * 0.01 >= 0.01 ? expected * 0.01 : 0.01;
        const bool disagree = !(std::fabs(onChain - expected) <= allowance);
        if (disagree && collect.payout > 0) {
            throw RedeemError::mismatch("Polymarket shows " + Redeem::money(expected) + " for '" + title +
                                        "' but Polygon shows " + Redeem::money(onChain) +
                                        ". Nothing was sent. Refresh and try again.");
        }
        if (disagree) {
            plan.skipped.push_back(notSettled(title));
            continue;
        }
        if (collect.payout == 0) continue;

        for (const auto& call : collect.calls) Redeem::checkAllowed(call);
        plan.items.push_back({market, collect.payout, std::move(collect.calls)});
        const auto approval = Redeem::requiredApproval(market.system);
        const bool known = std::any_of(needed.begin(), needed.end(), [&](const auto& pair) {
            return ABI::sameAddress(pair.ledger, approval.ledger) &&
                   ABI::sameAddress(pair.operatorAddress, approval.operatorAddress);
        });
        if (!known) needed.push_back(approval);
    }

    for (const auto& pair : needed) {
        if (chain.isApproved(pair.ledger, funder, pair.operatorAddress, cancel)) continue;
        ContractCall call = Redeem::approval(pair.ledger, pair.operatorAddress);
        Redeem::checkAllowed(call);
        plan.approvals.push_back(std::move(call));
    }

    if (account.signatureType == SignatureType::eoa && !plan.items.empty()) {
        const std::uint64_t maxFee = rpc().fees(cancel).max;
        std::uint64_t gas = 0;
        const auto add = [&](std::uint64_t more) {
            if (__builtin_add_overflow(gas, more, &gas)) throw RedeemError::rpc("Unexpected eth_estimateGas value");
        };
        for (const auto& call : plan.approvals) add(rpc().estimateGas(funder, call.to, call.data, cancel));
        for (const auto& item : plan.items) {
            for (const auto& call : item.calls) {
                add(plan.approvals.empty() ? rpc().estimateGas(funder, call.to, call.data, cancel)
                                           : kRedeemGasWithoutApproval);
            }
        }
        const double balance = rpc().polBalance(funder, cancel);
        const double fee = static_cast<double>(gas) * 1.25 * static_cast<double>(maxFee) / 1e18;
        plan.route = RedeemRoute::pol(fee, balance);
    }
    return plan;
}

}  // namespace ondrika
