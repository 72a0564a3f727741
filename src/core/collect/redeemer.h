#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/collect/contract_call.h"
#include "core/collect/redeem_chain.h"
#include "core/collect/redeem_journal_store.h"
#include "core/collect/redeem_plan.h"
#include "core/collect/redeemable_position.h"
#include "core/collect/relayer_client.h"
#include "core/trading/polygon_rpc.h"
#include "core/trading/trading_account.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

// A stage of one send, as the progress callback hears it.
struct RedeemStage {
    enum class Kind {
        submitted,  // `text`: the transaction hash (wallet) or the relayer's transaction id
        confirmed,  // `text`: the transaction hash
        checking,   // dry runs and chain reads before signing
        signing,    // the checks passed; the transaction or payload is being signed
    };
    Kind kind = Kind::checking;
    std::string text;

    static RedeemStage submitted(std::string reference) { return {Kind::submitted, std::move(reference)}; }
    static RedeemStage confirmed(std::string hash) { return {Kind::confirmed, std::move(hash)}; }
    static RedeemStage checking() { return {Kind::checking, {}}; }
    static RedeemStage signing() { return {Kind::signing, {}}; }
    friend bool operator==(const RedeemStage&, const RedeemStage&) = default;
};

// What a collection did.
struct RedeemResult {
    std::vector<std::string> transactionHashes;  // one confirmed hash per transaction or batch, in order
    double collected = 0;                        // dollars the plan expected to collect
    std::optional<double> newBalance;            // the funder's pUSD after sending; absent when unreadable
    friend bool operator==(const RedeemResult&, const RedeemResult&) = default;
};

// The collector of one trading account. Copies share the journal store. Every call it sends
// passes the allow-list when planned and again right before signing; a plain key sends its own
// EIP-1559 transactions and pays in POL, every other kind of account relays gas-free. The
// journal records each send, so nothing is sent twice while a collection is on its way.
// Failures are RedeemError (with the RPC client's and the signer's own errors passed unchanged).
class Redeemer {
public:
    using Progress = std::function<void(const RedeemStage&)>;

    TradingAccount account;
    RedeemChain chain;
    std::optional<RelayerClient> relayer;  // required by every kind of account but the plain key
    std::shared_ptr<RedeemJournalStore> journal;
    double pollInterval = 3.0;    // seconds between two confirmation reads
    std::int64_t maxPolls = 100;  // confirmation reads before giving up
    Borrowed<Sleeper> sleeper;    // the pauses between confirmation reads
    Borrowed<Clock> clock;        // the deadline of a deposit-wallet batch

    // The sleeper and clock must outlive the collector and every copy of it.
    Redeemer(TradingAccount account, PolygonRPC rpc, std::optional<RelayerClient> relayer,
             std::shared_ptr<RedeemJournalStore> journal, Borrowed<Sleeper> sleeper = RealSleeper::shared(),
             Borrowed<Clock> clock = SystemClock::shared());

    // The plan for the chosen markets: the account checked, pending journal entries reconciled
    // (the only change it makes), payouts read on chain and cross-checked within 1 % against
    // the data service, every call passed through the allow-list, the missing approvals, and
    // for a plain key the POL fee. Reads one at a time; signs and sends nothing.
    RedeemPlan prepare(const std::vector<WinningMarket>& markets, const CancelToken& cancel = {}) const;
    // One eth_call at the latest block from `from`; a RedeemError::rpc (a revert) becomes
    // RedeemError::dryRun with the same text.
    Bytes dryRun(const std::string& from, const std::string& to, const Bytes& data, const CancelToken& cancel = {}) const;

    // Checks the plan again and sends it; the confirmed hashes, the expected dollars and the new
    // collateral balance.
    RedeemResult execute(const RedeemPlan& plan, const Progress& progress = {}, const CancelToken& cancel = {}) const;
    // One call as the wallet's own transaction, journalled under `conditionIDs` unless it is an
    // approval; the confirmed transaction hash. A call outside the allow-list is refused before
    // anything is signed. The journal holds the transaction's hash before it is sent; a reply lost
    // on its way back leaves it pending and says the transaction may have been sent.
    std::string sendFromWallet(const ContractCall& call, const std::vector<std::string>& conditionIDs,
                               const Progress& progress = {}, const CancelToken& cancel = {}) const;
    // One batch through the relayer, journalled under `conditionIDs` (none: no journal trace);
    // the chain hash, or the relayer's id when it never gave one. Every call must pass the
    // allow-list before anything is signed. Until the relayer names the batch, its journal entry
    // carries the Keccak-256 of the body submitted.
    std::string relay(const std::vector<ContractCall>& calls, const std::vector<std::string>& conditionIDs,
                      const Progress& progress = {}, const CancelToken& cancel = {}) const;

private:
    const PolygonRPC& rpc() const { return chain.rpc(); }
    // Journals the ids as on their way under `reference` before their send goes; a journal that
    // cannot be saved refuses the send (a restart would not know of it, and would offer it again).
    void journalSending(const std::vector<std::string>& conditionIDs, const std::string& reference,
                        bool viaRelayer) const;
    void report(const Progress& progress, const RedeemStage& stage) const;
    void pause(const CancelToken& cancel) const;
    // sendFromWallet; a call that does not finish its market clears the market's entry once it
    // confirms instead of recording it collected.
    std::string sendOne(const ContractCall& call, const std::vector<std::string>& conditionIDs, bool finishesMarket,
                        const Progress& progress, const CancelToken& cancel) const;
};

}  // namespace ondrika
