/*
 * Sends a set of contract calls as one relayed batch and waits for its outcome. The account's
 * signature type decides how the calls are tried out, signed and packed into a JSON payload; after
 * that every kind takes the same path of journal, submit, journal again and poll. The journal
 * entry has to exist before the submit and is cleared only on a known failure, because a pending
 * entry is what keeps the same markets from being sent again.
 */
#include "core/collect/redeemer.h"

#include <chrono>

#include "core/collect/polygon_contracts.h"
#include "core/collect/redeem_wording.h"
#include "core/collect/relayer_payload.h"
#include "core/trading/abi.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/redeem_error.h"

namespace ondrika {
namespace {

// How long a deposit wallet's signed batch stays valid.
constexpr std::uint64_t kBatchLifetimeSeconds = 600;

// Whole seconds since the epoch, rounded down: 1.9 s gives 1. A clock set before the epoch gives
// 0, since a negative count cast to unsigned would become an enormous deadline.
std::uint64_t wholeSeconds(const Clock& clock) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    return since < 0 ? 0 : static_cast<std::uint64_t>(since);
}

}  // namespace

std::string Redeemer::relay(const std::vector<ContractCall>& calls, const std::vector<std::string>& conditionIDs,
                            const Progress& progress, const CancelToken& cancel) const {
    // Checked before any read or signature; the dereferences of `relayer` further down rely on it.
    if (!relayer) throw RedeemError::refused("Add your Relayer API key in Settings → Collecting winnings.");
    // Whoever hands the calls in, only the allow-list's calls are ever signed.
    for (const auto& call : calls) Redeem::checkAllowed(call);
    report(progress, RedeemStage::checking());
    const std::string& signer = account.wallet.address();
    const std::string& funder = account.funder;

    Json payload;
    // Each case tries the calls out before its payload is built. The Safe has to sign first,
    // because its dry run needs the signature as input.
    switch (account.signatureType) {
    case SignatureType::eoa:
        throw RedeemError::refused("Plain wallets pay their own network fee.");
    case SignatureType::polyProxy: {
        // The calls are packed into one piece of calldata for the factory, so the dry run and the
        // gas estimate cover the batch as a whole, sent from the signer and not from the funder.
        const Bytes data = RelayerPayload::proxyData(calls);
        dryRun(signer, PolygonContracts::proxyFactory, data, cancel);
        const std::uint64_t gasLimit = rpc().estimateGas(signer, PolygonContracts::proxyFactory, data, cancel);
        const auto params = relayer->params(signer, "PROXY", cancel);
        report(progress, RedeemStage::signing());
        payload = RelayerPayload::proxy(calls, funder, account.wallet, params.nonce, params.address, gasLimit);
        break;
    }
    case SignatureType::gnosisSafe: {
        const auto params = relayer->params(signer, "SAFE", cancel);
        report(progress, RedeemStage::signing());
        // What goes to the relayer is the very transaction and signature that were dry-run.
        const auto signed_ = RelayerPayload::safeSignature(funder, calls, account.wallet, params.nonce);
        const Bytes exec = RelayerPayload::execTransaction(signed_.transaction.to, signed_.transaction.data,
                                                           signed_.transaction.operation, signed_.signature);
        // dryRun throws on a revert, but a call can also return false without reverting, so the
        // returned value must decode to true as well.
        if (ABI::decodeBool(dryRun(signer, funder, exec, cancel)) != true) {
            throw RedeemError::dryRun("The Safe reported failure.");
        }
        payload = RelayerPayload::safe(signed_, funder, signer, params.nonce);
        break;
    }
    case SignatureType::depositWallet: {
        // Each call is tried alone against the latest block, so it does not see the effect of an
        // earlier call in the same batch. execute relays the approvals as a batch of their own
        // before the redeems.
        for (const auto& call : calls) dryRun(funder, call.to, call.data, cancel);
        const auto params = relayer->params(signer, "WALLET", cancel);
        if (!ABI::sameAddress(params.address, signer)) {
            throw RedeemError::mismatch("The relayer answered for a different signer. Nothing was sent.");
        }
        report(progress, RedeemStage::signing());
        // Counted from after the dry runs and the nonce read, so slow checks do not use up the
        // lifetime: at 1,700,000,000 the batch is valid until 1,700,000,600.
        const std::uint64_t deadline = wholeSeconds(*clock) + kBatchLifetimeSeconds;
        payload = RelayerPayload::depositWallet(calls, funder, account.wallet, params.nonce, deadline);
        break;
    }
    }

    // The batch is journalled before it is submitted, under the hash of the body the relayer
    // receives, so that a reply lost on its way back cannot make a retry submit it again.
    if (!conditionIDs.empty()) journalSending(conditionIDs, Hex::encode(Keccak::hash(payload.dump())), true);
    std::string id;
    try {
        id = relayer->submit(payload, cancel);
    } catch (const Cancelled&) {
        throw;  // it may be on its way: the entry stays pending
    } catch (const std::exception& error) {
        // An unclear outcome keeps the entry pending. Only an error that rules out arrival clears
        // it, which lets the markets be offered again.
        if (Redeem::mayHaveArrived(error)) {
            throw RedeemError::refused(
                "The connection dropped before Polymarket's relayer answered, so the collection may have been sent. "
                "Check your Polymarket activity before trying again; it won't be sent twice.");
        }
        if (!conditionIDs.empty()) journal->clear(conditionIDs);
        throw;
    }
    // Replaces the body's hash with the relayer's id, still unconfirmed, so the entry now names
    // something the relayer can be asked about.
    if (!conditionIDs.empty()) journal->record(conditionIDs, id, true, false);
    report(progress, RedeemStage::submitted(id));

    for (std::int64_t reads = 0;;) {
        // Stays empty when the read throws; such a read still counts towards maxPolls.
        std::optional<RelayerClient::Status> status;
        try {
            status = relayer->status(id, cancel);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // Counts as still under way.
        }
        if (status && status->confirmed()) {
            const std::string hash = status->hash.value_or(id);
            if (!conditionIDs.empty()) journal->record(conditionIDs, hash, true, true);
            report(progress, RedeemStage::confirmed(hash));
            return hash;
        }
        if (status && status->failed()) {
            if (!conditionIDs.empty()) journal->clear(conditionIDs);
            const std::string detail = status->error && !status->error->empty() ? ": " + *status->error : "";
            throw RedeemError::refused("Polymarket's relayer couldn't complete it" + detail + ". Nothing was collected.");
        }
        // The pause comes before the count, so the last read is followed by one too: 100 reads at
        // 3 s wait about 300 s. Giving up leaves the entry pending, as the batch may still
        // confirm.
        pause(cancel);
        if (++reads >= maxPolls) {
            throw RedeemError::refused(
                "Still waiting for Polygon to confirm. Check again in a few minutes; it won't be sent twice.");
        }
    }
}

}  // namespace ondrika
