#include "core/collect/redeemer.h"

#include <algorithm>
#include <cmath>

#include "core/collect/redeem_wording.h"
#include "core/trading/eip1559_transaction.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/redeem_error.h"

namespace ondrika {
namespace {

// The ids a collection claimed in the journal store, given back however the collection ends.
class Claim {
public:
    Claim(RedeemJournalStore& store, std::vector<std::string> ids) : store_(store), ids_(std::move(ids)) {
        if (!store_.claim(ids_)) {
            const RedeemJournal journal = store_.journal();
            const bool collected =
                std::any_of(ids_.begin(), ids_.end(), [&](const std::string& id) { return journal.confirmed(id); });
            throw RedeemError::refused(collected ? "These winnings are already collected, so nothing was sent."
                                                 : "This collection is already on its way. Wait for it to confirm.");
        }
    }
    ~Claim() { store_.release(ids_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    RedeemJournalStore& store_;
    std::vector<std::string> ids_;
};

}  // namespace

RedeemResult Redeemer::execute(const RedeemPlan& plan, const Progress& progress, const CancelToken& cancel) const {
    if (plan.items.empty()) throw RedeemError::refused("Nothing to collect.");
    if (plan.route.kind == RedeemRoute::Kind::pol && !(plan.route.fee <= plan.route.balance)) {
        throw RedeemError::refused(plan.routeText());
    }
    const std::vector<ContractCall> calls = plan.calls();
    for (const auto& call : calls) Redeem::checkAllowed(call);

    std::vector<std::string> ids;
    for (const auto& item : plan.items) ids.push_back(item.market.conditionID);
    // Checked and claimed in one step, so two collections of one market started together
    // cannot both get past this point.
    const Claim claim(*journal, ids);

    RedeemResult result;
    switch (account.signatureType) {
    case SignatureType::eoa:
        // Each call is journalled under the market it redeems alone: when one market's
        // transaction confirms and the next one's fails, only the failed market is cleared. A
        // market of several calls is collected only once its last call confirms.
        for (const auto& call : plan.approvals) {
            result.transactionHashes.push_back(sendOne(call, {}, true, progress, cancel));
        }
        for (const auto& item : plan.items) {
            for (std::size_t i = 0; i < item.calls.size(); ++i) {
                const bool last = i + 1 == item.calls.size();
                result.transactionHashes.push_back(
                    sendOne(item.calls[i], {item.market.conditionID}, last, progress, cancel));
            }
        }
        break;
    case SignatureType::polyProxy:
    case SignatureType::gnosisSafe:
        result.transactionHashes.push_back(relay(calls, ids, progress, cancel));
        break;
    case SignatureType::depositWallet: {
        if (!plan.approvals.empty()) result.transactionHashes.push_back(relay(plan.approvals, {}, progress, cancel));
        std::vector<ContractCall> redeems;
        for (const auto& item : plan.items) redeems.insert(redeems.end(), item.calls.begin(), item.calls.end());
        result.transactionHashes.push_back(relay(redeems, ids, progress, cancel));
        break;
    }
    }

    unsigned __int128 payout = 0;
    for (const auto& item : plan.items) payout += item.payout;
    result.collected = static_cast<double>(payout) / 1'000'000;
    try {
        result.newBalance = chain.pUSD(account.funder, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // The collection went through; only the new balance is unknown.
    }
    return result;
}

void Redeemer::journalSending(const std::vector<std::string>& conditionIDs, const std::string& reference,
                              bool viaRelayer) const {
    if (!journal->recordSending(conditionIDs, reference, viaRelayer)) {
        throw RedeemError::refused(
            "Couldn't save your winnings journal, so this collection was not sent. Check that Ondrika's data folder "
            "can be written, then try again.");
    }
}

std::string Redeemer::sendFromWallet(const ContractCall& call, const std::vector<std::string>& conditionIDs,
                                     const Progress& progress, const CancelToken& cancel) const {
    return sendOne(call, conditionIDs, true, progress, cancel);
}

std::string Redeemer::sendOne(const ContractCall& call, const std::vector<std::string>& conditionIDs,
                              bool finishesMarket, const Progress& progress, const CancelToken& cancel) const {
    // Whoever hands a call in, only the allow-list's calls are ever signed.
    Redeem::checkAllowed(call);
    const std::string& funder = account.funder;
    report(progress, RedeemStage::checking());
    dryRun(funder, call.to, call.data, cancel);
    const std::uint64_t estimate = rpc().estimateGas(funder, call.to, call.data, cancel);
    const PolygonRPC::Fees fees = rpc().fees(cancel);
    const std::uint64_t nonce = rpc().nonce(funder, cancel);
    report(progress, RedeemStage::signing());

    std::uint64_t gasLimit = 0;
    if (__builtin_add_overflow(estimate, estimate / 4, &gasLimit)) {
        throw RedeemError::rpc("Unexpected eth_estimateGas value");
    }
    EIP1559Transaction transaction;
    transaction.nonce = nonce;
    transaction.maxPriorityFeePerGas = fees.tip;
    transaction.maxFeePerGas = fees.max;
    transaction.gas = gasLimit;
    transaction.to = call.to;
    transaction.data = call.data;
    const Bytes signedBytes = transaction.signedBy(account.wallet);
    // The hash is known before sending, so the journal holds the market before the transaction
    // can reach the chain: a reply lost on its way back cannot make a retry send it again.
    const std::string hash = Hex::encode(Keccak::hash(signedBytes));

    // Told by its selector, never by its display text: approvals leave no journal trace.
    const bool approval = Redeem::isApproval(call);
    if (!approval) journalSending(conditionIDs, hash, false);
    try {
        rpc().sendRaw(signedBytes, cancel);
    } catch (const Cancelled&) {
        throw;  // it may be on its way: the entry stays pending
    } catch (const std::exception& error) {
        if (Redeem::mayHaveArrived(error)) {
            throw RedeemError::refused("The connection dropped before Polygon answered, so transaction " +
                                       Redeem::shortForm(hash) +
                                       " may have been sent. Check your wallet's activity before trying again; it "
                                       "won't be sent twice.");
        }
        if (!approval) journal->clear(conditionIDs);
        throw;
    }
    report(progress, RedeemStage::submitted(hash));

    for (std::int64_t reads = 0;;) {
        std::optional<bool> mined;
        try {
            mined = rpc().receiptStatus(hash, cancel);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // Counts as not mined yet.
        }
        if (mined == true) {
            if (!approval) {
                // A market part of whose calls are still to come is not collected yet: nothing of
                // it is on its way now, and if a later call fails it is offered again.
                if (finishesMarket) journal->record(conditionIDs, hash, false, true);
                else journal->clear(conditionIDs);
            }
            report(progress, RedeemStage::confirmed(hash));
            return hash;
        }
        if (mined == false) {
            if (!approval) journal->clear(conditionIDs);
            throw RedeemError::refused("Polygon rejected the transaction " + Redeem::shortForm(hash) +
                                       ". Nothing was collected.");
        }
        pause(cancel);
        if (++reads >= maxPolls) {
            throw RedeemError::refused("Still waiting for Polygon to confirm " + Redeem::shortForm(hash) +
                                       ". Check again in a few minutes; it won't be sent twice.");
        }
    }
}

}  // namespace ondrika
