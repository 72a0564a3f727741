// The watched wallet's panel.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include "app/presenters/portfolio/wallet_panel.h"

#include <cctype>
#include <cmath>

#include <fmt/printf.h>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/fmt.h"
#include "app/state/off_thread.h"
#include "core/collect/redeem_positions.h"
#include "core/util/text.h"

namespace ondrika {

namespace WalletRows {

// Strips spaces and tabs only. Text made of nothing else gives an empty string, and the early
// return avoids computing a length from npos.
std::string trimmed(const std::string& address) {
    const auto first = address.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = address.find_last_not_of(" \t");
    return address.substr(first, last - first + 1);
}

// Accepts "0x" and 40 hex digits, 42 characters in all, after trimming. The prefix must be
// lowercase while the digits may be in either case, and no checksum is verified.
bool validAddress(const std::string& address) {
    const std::string text = trimmed(address);
    if (text.size() != 42 || !text.starts_with("0x")) return false;
    for (std::size_t i = 2; i < text.size(); ++i) {
        // isxdigit is undefined for negative values, which a plain char can hold when the text is
        // not ASCII.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The value is already in percent. Anything that would round to zero is written as a bare "0%", so
// -0.3 does not appear with a sign. chipColor() uses the same limit, which keeps the neutral
// colour and the zero together.
std::string chip(double percentPnL) {
    if (std::fabs(percentPnL) < 0.5) return "0%";
    return Fmt::signedNumber(percentPnL, 0) + "%";
}

std::string chipColor(double percentPnL) {
    if (std::fabs(percentPnL) < 0.5) return "inkLine";
    return percentPnL > 0 ? "accent" : "pink";
}

std::string subtitle(const WalletPosition& position) {
    return fmt::sprintf("%s · bought at %.0f¢ · now %.0f¢", position.outcome, position.avgPrice * 100,
                        position.currentPrice * 100);
}

}  // namespace WalletRows

WalletPanel::WalletPanel(QObject* parent) : QObject(parent) {}

WalletPanel::~WalletPanel() = default;

void WalletPanel::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow({&AppState::myPositionsChanged, &AppState::myPositionsErrorChanged, &AppState::winningsChanged}, this,
                  &WalletPanel::changed);
    // The funder is updated before the signal because rows() decides on its buttons through
    // ownWallet(), which compares with it.
    state_.follow({&AppState::settingsChanged, &AppState::tradingConnectedChanged}, this, [this] {
        updateFunder();
        Q_EMIT changed();
    });
    updateFunder();
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

// Clears first, so a disconnected account or an exception while reading it leaves the funder
// empty, and ownWallet() is then false. It is stored in lowercase for the comparison there.
void WalletPanel::updateFunder() {
    funder_.clear();
    if (!state_ || !state_->tradingConnected()) return;
    try {
        funder_ = Text::lowercase(state_->tradingAccount().account.funder);
    } catch (const std::exception&) {
    }
}

void WalletPanel::setAddress(const QString& address) {
    if (changeValue(address_, address)) Q_EMIT addressChanged();
}

bool WalletPanel::canWatch() const { return WalletRows::validAddress(address_.toStdString()); }

bool WalletPanel::watching() const { return state_ && !state_->settings().myWallet.empty(); }

// Gives -1, not 0, when there is no state or no position.
int WalletPanel::count() const {
    if (!state_ || state_->myPositions().empty()) return -1;
    return static_cast<int>(state_->myPositions().size());
}

QString WalletPanel::error() const {
    return state_ && state_->myPositionsError() ? QString::fromStdString(*state_->myPositionsError()) : QString();
}

bool WalletPanel::showGhosts() const { return loading() && state_ && state_->myPositions().empty(); }

// An error rules this out, so after a failed read with no positions neither the ghosts nor the
// empty message is shown.
bool WalletPanel::showEmpty() const {
    return !loading() && state_ && state_->myPositions().empty() && !state_->myPositionsError();
}

// Hex addresses may differ only in letter case, so both sides are compared in lowercase. The empty
// check keeps an unset wallet from matching an unknown funder.
bool WalletPanel::ownWallet() const {
    return state_ && !funder_.empty() && Text::lowercase(state_->settings().myWallet) == funder_;
}

QVariantList WalletPanel::rows() const {
    QVariantList list;
    if (!state_) return list;
    const std::string locale = state_->locale().name().toStdString();
    const bool own = ownWallet();
    const auto& positions = state_->myPositions();
    for (std::size_t i = 0; i < positions.size() && i < WalletRows::shown; ++i) {
        const WalletPosition& p = positions[i];
        QString button;
        // A row that offers to collect shows its value to the cent, as its button does.
        std::string value = Fmt::usd(p.currentValue, locale);
        // The button title stays empty for a wallet that is not the connected account's. For the
        // user's own, a winning on the position's condition turns Sell into Collect.
        if (own) {
            const auto won = state_->winning(p.conditionID);
            button = won ? QString::fromStdString("Collect " + Redeem::money(won->value())) : QStringLiteral("Sell");
            if (won) value = Redeem::money(p.currentValue);
        }
        list.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(p.id())},
                                   {QStringLiteral("title"), QString::fromStdString(p.marketTitle)},
                                   {QStringLiteral("subtitle"), QString::fromStdString(WalletRows::subtitle(p))},
                                   {QStringLiteral("chip"), QString::fromStdString(WalletRows::chip(p.percentPnL))},
                                   {QStringLiteral("chipColor"), QString::fromStdString(WalletRows::chipColor(p.percentPnL))},
                                   {QStringLiteral("value"), QString::fromStdString(value)},
                                   {QStringLiteral("buttonTitle"), button}});
    }
    return list;
}

// The pointer leads into the state's own list, so it must be used before the positions change and
// not kept across an await.
const WalletPosition* WalletPanel::find(const QString& positionID) const {
    if (!state_) return nullptr;
    const std::string id = positionID.toStdString();
    for (const WalletPosition& p : state_->myPositions()) {
        if (p.id() == id) return &p;
    }
    return nullptr;
}

// Callers must have checked state_, as it is used before the first await without a test. After
// each await the panel or the state may be gone, which is why both are held through QPointer and
// tested again.
QCoro::Task<> WalletPanel::reread(bool positions, bool winnings) {
    QPointer<WalletPanel> self(this);
    QPointer<AppState> state(state_);
    // A count instead of a flag, because reads can overlap: with two running it goes 1, 2, 1, 0
    // and loading does not end with the first.
    ++loading_;
    Q_EMIT changed();
    if (positions) {
        auto reading = state->refreshMyPositions(false);
        co_await reading;
    }
    if (winnings && self && state) {
        auto rereading = state->refreshWinnings();
        co_await rereading;
    }
    if (!self) co_return;
    --loading_;
    Q_EMIT changed();
}

// Finished tasks are dropped first so the list doesn't grow with each showing. Positions are read
// only if none are held, while winnings are read again every time, without adding to loading_.
void WalletPanel::shown() {
    if (!state_) return;
    std::erase_if(tasks_, [](const QCoro::Task<>& ended) { return ended.isReady(); });
    if (watching() && state_->myPositions().empty()) tasks_.push_back(reread(true, false));
    QPointer<AppState> state(state_);
    // The state is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, whereas captures would vanish with the closure at the end of this
    // statement.
    tasks_.push_back([](QPointer<AppState> state) -> QCoro::Task<> {
        if (!state) co_return;
        auto rereading = state->refreshWinnings();
        co_await rereading;
    }(state));
}

void WalletPanel::watch() {
    if (!state_ || !canWatch()) return;
    AppSettings settings = state_->settings();
    // The trimmed address is saved before the read below is started.
    settings.myWallet = WalletRows::trimmed(address_.toStdString());
    state_->setSettings(std::move(settings));
    tasks_.push_back(reread(true, false));
}

void WalletPanel::refresh() {
    if (!state_ || !watching()) return;
    tasks_.push_back(reread(true, true));
}

void WalletPanel::changeWallet() {
    if (!state_) return;
    AppSettings settings = state_->settings();
    settings.myWallet.clear();
    state_->setSettings(std::move(settings));
    state_->setMyPositions({});
    // The next wallet starts without the old one's error.
    state_->setMyPositionsError(std::nullopt);
}

// Takes the position by value, since the list it came from may change during the lookup. Past the
// first await it uses only its own copies and never the panel's members, so it can outlast the
// panel.
QCoro::Task<> WalletPanel::analyse(WalletPosition position) {
    QPointer<AppState> state(state_);
    std::optional<Market> market;
    if (position.marketSlug) {
        try {
            // The closure owns its client and slug, so the other thread does not touch the state.
            auto looking = offThread([client = state->polymarket(), slug = *position.marketSlug] {
                return client.market(slug);
            });
            market = co_await looking;
        } catch (const std::exception&) {
            // The title's text is analysed instead.
        }
    }
    if (!state) co_return;
    if (market) {
        state->ask(*market);
    } else {
        state->ask(position.marketTitle);
    }
}

void WalletPanel::check(const QString& positionID) {
    const WalletPosition* position = find(positionID);
    if (!position) return;
    // Not the panel's: it runs to its end even when the panel goes.
    QCoro::Task<> asking = analyse(*position);
    Q_UNUSED(asking);
}

// Makes the same choice as the button title in rows(): collect when the condition has a winning,
// otherwise sell. Ownership is tested again because the wallet may have changed since the row was
// drawn.
void WalletPanel::trailing(const QString& positionID) {
    const WalletPosition* position = find(positionID);
    if (!position || !ownWallet()) return;
    if (const auto won = state_->winning(position->conditionID)) {
        state_->openCollect({won->conditionID});
        return;
    }
    state_->openSell(position->tokenID, position->marketTitle, position->outcome, position->marketSlug, false);
}

// The list is moved out before waiting, so a task added meanwhile cannot invalidate the loop. The
// outer loop then picks up those late additions until none remain.
QCoro::Task<> WalletPanel::settled() {
    while (!tasks_.empty()) {
        std::vector<QCoro::Task<>> running = std::move(tasks_);
        tasks_.clear();
        for (auto& task : running) co_await task;
    }
}

}  // namespace ondrika
