// The collect-winnings panel: its rules, its preparation and the hand-over of a collection to the
// state.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include "app/presenters/collect/collect_panel.h"

#include <cctype>

#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/collect_wording.h"
#include "app/state/off_thread.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeem_wording.h"

namespace ondrika {

namespace CollectRules {

// Requires the ready phase, no gate sentence and a plan that has items and can pay. Since
// collect() moves the phase to sending, a second press fails here.
bool canCollect(Phase phase, const std::optional<std::string>& gate, const std::optional<RedeemPlan>& plan) {
    return phase == Phase::ready && !gate && plan && !plan->items.empty() && plan->canPay();
}

// Sending takes precedence over the amount. A missing plan and a plan without items both give the
// bare "Collect".
std::string buttonTitle(Phase phase, const std::optional<RedeemPlan>& plan) {
    if (phase == Phase::sending) return "Collecting…";
    if (plan && !plan->items.empty()) return "Collect " + Redeem::money(plan->total());
    return "Collect";
}

// Gives the index of the current stage in stepTexts. No stage yet counts as checking, so the first
// step is active from the start.
int stepPosition(const std::optional<RedeemStage>& stage) {
    if (!stage) return 0;
    switch (stage->kind) {
    case RedeemStage::Kind::checking:
        return 0;
    case RedeemStage::Kind::signing:
        return 1;
    case RedeemStage::Kind::submitted:
        return 2;
    case RedeemStage::Kind::confirmed:
        return 3;
    }
    return 0;
}

std::string stepState(int index, int position) {
    if (index < position || (index == 3 && position == 3)) return "done";
    if (index == position) return "active";
    return "todo";
}

// Accepts only a full transaction hash, "0x" and 64 hex digits, 66 characters in all; anything
// else gives an empty string, which callers take as no link.
std::string explorerLink(const std::string& hash, const Endpoints& endpoints) {
    if (hash.size() != 66 || hash[0] != '0' || (hash[1] != 'x' && hash[1] != 'X')) return {};
    for (std::size_t i = 2; i < hash.size(); ++i) {
        // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (!std::isxdigit(static_cast<unsigned char>(hash[i]))) return {};
    }
    const std::string link = endpoints.blockExplorer + "/tx/" + hash;
    // Strict mode rejects a malformed address instead of repairing it. The host check catches an
    // explorer base that is empty or only a path.
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    return link;
}

// Shows only the host of each address, leaving out its path and query. An RPC setting that has no
// host when parsed is shown whole, so the line still tells what is set.
std::string endpointLine(const std::string& polygonRPC, bool gasless, const std::string& relayer) {
    const QUrl rpc(QString::fromStdString(polygonRPC));
    std::string line = "Polygon RPC: " + (rpc.host().isEmpty() ? polygonRPC : rpc.host().toStdString());
    if (gasless) line += " · Relayer: " + QUrl(QString::fromStdString(relayer)).host().toStdString();
    return line;
}

}  // namespace CollectRules

using CollectRules::Phase;

// The order must match the numbers stepPosition() returns, because steps() compares each index
// here with that position.
const QStringList CollectPanel::stepTexts = {QStringLiteral("Checking on Polygon"),
                                             QStringLiteral("Signing on this computer"), QStringLiteral("Submitted"),
                                             QStringLiteral("Confirmed")};

const QString CollectPanel::safetyNote = QStringLiteral(
    "Every call is checked against Ondrika's list of allowed contracts and functions and dry-run on Polygon "
    "before it's sent. Signed on this computer; the key never leaves it.");

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CollectPanel::CollectPanel(QObject* parent) : QObject(parent) {}

CollectPanel::~CollectPanel() = default;

void CollectPanel::setState(AppState* state) {
    // When moveTo() returns false nothing is followed again and no signal goes out.
    if (!state_.moveTo(state)) return;
    // The gate and the balance are read live: a location that answers later enables the button
    // without a new plan.
    state_.follow({&AppState::settingsChanged, &AppState::tradingConnectedChanged, &AppState::geoChanged,
                   &AppState::tradingBalanceChanged},
                  this, &CollectPanel::changed);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

QString CollectPanel::phase() const {
    switch (phase_) {
    case Phase::loading:
        return QStringLiteral("loading");
    case Phase::ready:
        return QStringLiteral("ready");
    case Phase::sending:
        return QStringLiteral("sending");
    case Phase::done:
        return QStringLiteral("done");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<std::string> CollectPanel::gate() const {
    if (!state_) return std::nullopt;
    return state_->redeemGate();
}

// Looks the markets up afresh at each call. An id the state no longer knows as a winning is
// dropped, so the result can be shorter than conditionIDs_, or empty.
std::vector<WinningMarket> CollectPanel::markets() const {
    std::vector<WinningMarket> found;
    if (!state_) return found;
    for (const std::string& id : conditionIDs_) {
        if (auto market = state_->winning(id)) found.push_back(std::move(*market));
    }
    return found;
}

QVariantList CollectPanel::items() const {
    QVariantList rows;
    if (!plan_) return rows;
    for (const RedeemItem& item : plan_->items) {
        rows.push_back(QVariantMap{{QStringLiteral("conditionID"), qs(item.market.conditionID)},
                                   {QStringLiteral("text"), qs(item.sentence())}});
    }
    return rows;
}

QString CollectPanel::totalText() const { return plan_ ? qs(Redeem::money(plan_->total())) : QString(); }

// False while there is no plan, so endpointLine() names the relayer only once a gasless plan is in
// place.
bool CollectPanel::gasless() const { return plan_ && plan_->route.kind == RedeemRoute::Kind::gasless; }

QString CollectPanel::routeLabel() const {
    if (!plan_) return {};
    return gasless() ? QStringLiteral("Gasless") : QStringLiteral("Paid in POL");
}

QString CollectPanel::routeText() const { return plan_ ? qs(plan_->routeText()) : QString(); }

QStringList CollectPanel::notes() const {
    QStringList lines;
    if (plan_) {
        for (const std::string& note : plan_->notes()) lines.push_back(qs(note));
    }
    return lines;
}

QVariantList CollectPanel::calls() const {
    QVariantList rows;
    if (!plan_) return rows;
    int number = 0;
    for (const ContractCall& call : plan_->calls()) {
        // Counts from 1, so the first summary starts with "1. ".
        ++number;
        rows.push_back(QVariantMap{{QStringLiteral("number"), number},
                                   {QStringLiteral("summary"), QString::number(number) + QStringLiteral(". ") + qs(call.summary)},
                                   {QStringLiteral("to"), qs(call.to)}});
    }
    return rows;
}

QString CollectPanel::endpointLine() const {
    if (!state_) return {};
    return qs(CollectRules::endpointLine(state_->settings().polygonRPC, gasless(),
                                         state_->endpoints().polymarketRelayer));
}

// The failure comes first, then the gate's sentence if it says something else. While loading and
// once done the list is empty, even with a gate in force.
QStringList CollectPanel::messages() const {
    QStringList lines;
    if (phase_ == Phase::loading || phase_ == Phase::done) return lines;
    if (phase_ == Phase::failed) lines.push_back(qs(failure_));
    // A gate sentence that stopped the preparation is already the failure: shown once.
    if (const auto sentence = gate(); sentence && !(phase_ == Phase::failed && *sentence == failure_)) {
        lines.push_back(qs(*sentence));
    }
    return lines;
}

QVariantList CollectPanel::steps() const {
    QVariantList rows;
    if (phase_ != Phase::sending) return rows;
    const int position = CollectRules::stepPosition(stage_);
    for (int i = 0; i < stepTexts.size(); ++i) {
        QString hash;
        // The hash belongs to the "Submitted" row and shows only while that is the current stage,
        // the one whose text is read as a hash here.
        if (i == 2 && stage_ && stage_->kind == RedeemStage::Kind::submitted) hash = qs(Redeem::shortForm(stage_->text));
        rows.push_back(QVariantMap{{QStringLiteral("text"), stepTexts[i]},
                                   {QStringLiteral("state"), qs(CollectRules::stepState(i, position))},
                                   {QStringLiteral("hash"), hash}});
    }
    return rows;
}

QString CollectPanel::buttonTitle() const { return qs(CollectRules::buttonTitle(phase_, plan_)); }

bool CollectPanel::canCollect() const { return CollectRules::canCollect(phase_, gate(), plan_); }

QString CollectPanel::collectedText() const {
    return QStringLiteral("Collected ") + qs(Redeem::money(result_ ? result_->collected : 0));
}

QString CollectPanel::balanceText() const {
    return qs(CollectWording::balanceText(state_ ? state_->tradingBalance() : std::nullopt, result_));
}

QString CollectPanel::hashText() const {
    // A result can hold several hashes; the last one is shown here and linked by explorerLink().
    if (!result_ || result_->transactionHashes.empty()) return {};
    return qs(Redeem::shortForm(result_->transactionHashes.back()));
}

QString CollectPanel::explorerLink() const {
    if (!state_ || !result_ || result_->transactionHashes.empty()) return {};
    return qs(CollectRules::explorerLink(result_->transactionHashes.back(), state_->endpoints()));
}

// Phase and sentence are both set before the signal, because messages() reads the two together.
void CollectPanel::fail(const std::string& sentence) {
    phase_ = Phase::failed;
    failure_ = sentence;
    Q_EMIT changed();
}

// preparing_ holds the running task and also blocks a second start, which would replace that task.
void CollectPanel::start() {
    if (!state_ || preparing_) return;
    // Set before prepare() is called: a QCoro task starts running at once, and markets() reads
    // these ids later. No open collection gives an empty list.
    conditionIDs_ = state_->collecting().value_or(std::vector<std::string>{});
    preparing_.emplace(prepare());
}

// Lets a caller wait for the preparation to end; returns straight away when none was started.
QCoro::Task<> CollectPanel::prepared() {
    if (!preparing_) co_return;
    co_await *preparing_;
}

QCoro::Task<> CollectPanel::prepare() {
    // The panel or the state can be destroyed while this coroutine is suspended. Both are held
    // weakly and checked after a wait, before they are used again.
    QPointer<CollectPanel> self(this);
    QPointer<AppState> state(state_);
    auto locating = state->checkGeo(false);
    co_await locating;
    if (!self || !state) co_return;

    // Without an account or with collecting off there is nothing to plan; a location that is
    // not settled yet still lets the plan show, with the gate's sentence under it.
    if (const auto sentence = gate(); sentence && !(state->tradingConnected() && state->settings().collectWinnings)) {
        fail(*sentence);
        co_return;
    }
    // Optional, so that the collector can be built inside the try block and still be moved into
    // the closure below.
    std::optional<Redeemer> collector;
    try {
        collector.emplace(state->makeRedeemer());
    } catch (const std::exception& error) {
        fail(Redeem::plain(error));
        co_return;
    }
    std::optional<RedeemPlan> plan;
    // The handler only keeps the sentence. The panel may have gone during the wait, so fail() has
    // to come after the check of self.
    std::string failure;
    try {
        // The closure owns the collector and a list of markets gathered here, on the calling
        // thread, so the worker never touches the panel or the state.
        auto planning = offThread([collector = std::move(*collector), chosen = markets()] {
            return collector.prepare(chosen);
        });
        plan = co_await planning;
    } catch (const std::exception& error) {
        failure = Redeem::plain(error);
    }
    if (!self) co_return;
    if (!plan) {
        fail(failure);
        co_return;
    }
    // Plan and phase are both in place before the signals, so a listener that reads the panel at
    // once sees the finished plan.
    plan_ = std::move(plan);
    phase_ = Phase::ready;
    Q_EMIT planChanged();
    Q_EMIT changed();
}

void CollectPanel::collect() {
    if (!canCollect()) return;
    // Changed before the hand-over, so that canCollect() is already false if the button is pressed
    // again.
    phase_ = Phase::sending;
    stage_ = RedeemStage::checking();
    Q_EMIT changed();

    // The callbacks hold the panel weakly: a report that arrives after the panel is gone does
    // nothing.
    QPointer<CollectPanel> self(this);
    AppState::CollectReports reports;
    reports.panel = this;
    reports.stage = [self](const RedeemStage& stage) {
        if (!self) return;
        self->stage_ = stage;
        Q_EMIT self->changed();
    };
    // Keeps the result but leaves the phase at sending; only the done report below moves the panel
    // on.
    reports.sent = [self](const RedeemResult& result) {
        if (!self) return;
        self->result_ = result;
        Q_EMIT self->changed();
    };
    reports.failed = [self](const std::string& sentence) {
        if (self) self->fail(sentence);
    };
    reports.done = [self] {
        if (!self) return;
        self->phase_ = Phase::done;
        Q_EMIT self->changed();
    };
    // plan_ is sure to hold a value here, because canCollect() requires one.
    state_->startCollection(*plan_, std::move(reports));
}

void CollectPanel::close() {
    if (!canClose() || !state_) return;
    state_->closeCollect();
}

void CollectPanel::openExplorer() {
    // The link is empty without a state, a result or a well-formed hash, and then nothing opens.
    const QString link = explorerLink();
    if (!link.isEmpty() && state_) state_->openPage(QUrl(link));
}

}  // namespace ondrika
