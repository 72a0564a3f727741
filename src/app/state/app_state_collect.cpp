// Collecting winnings from the state: the relayer key in the keyring, the gate, the winnings of the
// connected account and their total, the collector the collect panel runs, and the panel itself.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/off_thread.h"
#include "core/collect/redeem_journal_store.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeem_wording.h"
#include "core/trading/abi.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"

namespace ondrika {

std::optional<RelayerCredentials> AppState::relayerCredentials() const {
    return RelayerSecrets::credentials(secrets());
}

void AppState::setRelayerCredentials(const std::optional<RelayerCredentials>& credentials) {
    std::exception_ptr refused;
    try {
        RelayerSecrets::store(secrets(), credentials);
    } catch (...) {
        refused = std::current_exception();
    }
    // Only whether a key is there and its public address are kept; the key itself is read from
    // the keyring when used.
    hasRelayerKey_ = secrets().exists(KeychainAccount::polymarketRelayer);
    relayerAddress_.reset();
    if (!refused && credentials && hasRelayerKey_) relayerAddress_ = credentials->address;
    Q_EMIT hasRelayerKeyChanged();
    if (refused) std::rethrow_exception(refused);
}

std::optional<std::string> AppState::saveRelayerKey(std::string_view apiKey, std::string_view address) {
    RelayerCredentials credentials(apiKey, address);
    if (credentials.apiKey.size() < 8) {
        throw TradingError::notConfigured("Paste the API key shown when you created it on " +
                                          BuyTicket::website(endpoints()) + ".");
    }
    if (!ABI::isAddress(credentials.address)) {
        throw TradingError::notConfigured(
            "The address starts with 0x and has 42 characters: copy the Signer Address shown with the key.");
    }
    const std::string saved = credentials.address;
    setRelayerCredentials(std::move(credentials));

    std::string signer;
    try {
        signer = tradingAccount().account.wallet.address();
    } catch (const std::exception&) {
        return std::nullopt;  // no trading key yet: nothing to compare with
    }
    if (ABI::sameAddress(signer, saved)) return std::nullopt;
    return "This key's address isn't the address of the key connected above (" + signer +
           "). Collecting will refuse until they match.";
}

std::optional<std::string> AppState::redeemGate() const {
    return Redeem::gate(settings().collectWinnings, tradingConnected(), geo(), endpoints());
}

double AppState::winningsTotal() const {
    double total = 0;
    for (const WinningMarket& market : winnings()) total += market.value();
    return total;
}

std::optional<WinningMarket> AppState::winning(std::string_view conditionID) const {
    const std::string wanted = Text::lowercase(conditionID);
    for (const WinningMarket& market : winnings()) {
        if (market.conditionID == wanted) return market;
    }
    return std::nullopt;
}

QCoro::Task<> AppState::refreshWinnings() {
    if (!tradingConnected() || !settings().collectWinnings) {
        setWinnings({});
        co_return;
    }
    std::string funder;
    try {
        funder = tradingAccount().account.funder;
    } catch (const std::exception&) {
        setWinnings({});
        co_return;
    }
    QPointer<AppState> self(this);
    std::vector<RedeemablePosition> positions;
    try {
        auto fetching = offThread([funder, fetch = Redeem::httpFetch(http()), where = endpoints()] {
            return Redeem::fetch(funder, fetch, where);
        });
        positions = co_await fetching;
    } catch (const std::exception&) {
        co_return;  // the list on screen stays; the next reload tries again
    }
    if (!self) co_return;
    std::vector<WinningMarket> found = Redeem::winnings(positions);
    const RedeemJournal journal = redeemJournalStore()->journal();
    std::erase_if(found, [&journal](const WinningMarket& market) { return journal.confirmed(market.conditionID); });
    setWinnings(std::move(found));
}

const std::shared_ptr<RedeemJournalStore>& AppState::redeemJournalStore() {
    if (journalStore_) return journalStore_;
    // Collectors change the journal from their worker threads. Each change is saved right there,
    // before the store lets the collector go on to send, so a pending entry is on disk before its
    // transaction leaves, whatever ends the program next. The screens hear of it on the GUI
    // thread, which publishes the store's journal as it is by then (and nothing once the state
    // has gone).
    QPointer<AppState> self(this);
    auto persist = [self, documents = store_](const RedeemJournal& journal) {
        bool saved = true;
        try {
            documents->save(RedeemJournal::storeKey, toJson(journal));
        } catch (const std::exception&) {
            saved = false;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) self->publishRedeemJournal();
            },
            Qt::QueuedConnection);
        return saved;
    };
    // A send the journal could not hold first is not sent (the collector says so); only a change
    // that stands unsaved is told here.
    auto unsaved = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) {
                    self->setLastError(
                        "Couldn't save your winnings journal, so the latest change will be lost when Ondrika closes.");
                }
            },
            Qt::QueuedConnection);
    };
    journalStore_ =
        std::make_shared<RedeemJournalStore>(redeemJournal_, std::move(persist), clock_, std::move(unsaved));
    return journalStore_;
}

void AppState::publishRedeemJournal() {
    RedeemJournal journal = redeemJournalStore()->journal();
    if (changeValue(redeemJournal_, std::move(journal))) Q_EMIT redeemJournalChanged();
}

Redeemer AppState::makeRedeemer() {
    PolymarketTrader trader = tradingAccount();
    PolygonRPC rpc(settings().polygonRPC, polygonTransport_);

    std::optional<RelayerClient> relayer;
    if (trader.account.signatureType != SignatureType::eoa) {
        if (auto credentials = relayerCredentials()) {
            relayer.emplace(std::move(*credentials), RelayerClient::httpTransport(http()), endpoints());
        }
    }
    Redeemer redeemer(std::move(trader.account), std::move(rpc), std::move(relayer), redeemJournalStore(),
                      RealSleeper::shared(), clock_);
    redeemer.pollInterval = 3.0;
    redeemer.maxPolls = 100;
    return redeemer;
}

void AppState::openCollect(const std::vector<std::string>& conditionIDs) {
    if (conditionIDs.empty()) return;
    std::vector<std::string> ids;
    ids.reserve(conditionIDs.size());
    for (const std::string& id : conditionIDs) ids.push_back(Text::lowercase(id));
    setCollecting(std::move(ids));
}

void AppState::closeCollect() { setCollecting(std::nullopt); }

}  // namespace ondrika
