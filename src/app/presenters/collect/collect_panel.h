#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include "core/collect/redeem_plan.h"
#include "core/collect/redeemer.h"
#include "core/models/endpoints.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

// The rules of the collect-winnings panel, apart from the object that runs it.
namespace CollectRules {

enum class Phase { loading, ready, sending, done, failed };

// The panel's one button may start a collection: ready, no gate sentence, a plan with at least
// one market, and a route that can pay its fee.
bool canCollect(Phase phase, const std::optional<std::string>& gate, const std::optional<RedeemPlan>& plan);
// "Collecting…" while sending; "Collect $x" with a plan that collects something; else "Collect".
std::string buttonTitle(Phase phase, const std::optional<RedeemPlan>& plan);
// The step the progress list is at: 0 checking (or none yet), 1 signing, 2 submitted, 3 confirmed.
int stepPosition(const std::optional<RedeemStage>& stage);
// "done", "active" or "todo" for step `index` of the four when the list is at `position`; the
// last step, once reached, is done rather than under way.
std::string stepState(int index, int position);
// The explorer's page of a transaction: only for "0x" and 64 hex digits; empty otherwise.
std::string explorerLink(const std::string& hash, const Endpoints& endpoints);
// "Polygon RPC: <host>" (the whole setting when it has no host), with " · Relayer: <host>" when
// the relayer pays.
std::string endpointLine(const std::string& polygonRPC, bool gasless, const std::string& relayer);

}  // namespace CollectRules

// The collect-winnings panel of the chosen markets (the state's `collecting` list, read when it
// starts): the plan, its sending in four steps and the outcome. The panel's QML binds to it and
// calls start() once shown, collect() from its button and close() from its close controls.
//
// A collection, once started, belongs to the state: it runs to its end and refreshes the state's
// cash, positions and winnings even when the panel has gone, and writes into the panel only while
// it exists. The collector's progress arrives from its worker thread and is applied here in order.
class CollectPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // "loading", "ready", "sending", "done" or "failed"
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
    Q_PROPERTY(bool planEmpty READ planEmpty NOTIFY planChanged)
    // One {conditionID, text} per market of the plan.
    Q_PROPERTY(QVariantList items READ items NOTIFY planChanged)
    Q_PROPERTY(bool showTotal READ showTotal NOTIFY planChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY planChanged)
    Q_PROPERTY(bool gasless READ gasless NOTIFY planChanged)
    Q_PROPERTY(QString routeLabel READ routeLabel NOTIFY planChanged)
    Q_PROPERTY(QString routeText READ routeText NOTIFY planChanged)
    Q_PROPERTY(bool routeCovered READ routeCovered NOTIFY planChanged)  // false: the route text warns
    Q_PROPERTY(QStringList notes READ notes NOTIFY planChanged)
    // One {number, summary, to} per contract call: approvals first, then each market's, from 1.
    Q_PROPERTY(QVariantList calls READ calls NOTIFY planChanged)
    Q_PROPERTY(QString endpointLine READ endpointLine NOTIFY changed)
    // The sentences shown under the plan: the failure, then the gate's when it says something else.
    Q_PROPERTY(QStringList messages READ messages NOTIFY changed)
    // The four steps while sending: {text, state ("done", "active", "todo"), hash}.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool canCollect READ canCollect NOTIFY changed)
    Q_PROPERTY(bool buttonLit READ buttonLit NOTIFY changed)  // full strength: can collect, or sending
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(QString collectedText READ collectedText NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(QString hashText READ hashText NOTIFY changed)  // the last transaction, shortened
    Q_PROPERTY(QString explorerLink READ explorerLink NOTIFY changed)

public:
    // The texts of the four steps, in order.
    static const QStringList stepTexts;
    static const QString safetyNote;

    explicit CollectPanel(QObject* parent = nullptr);
    ~CollectPanel() override;

    AppState* state() const { return state_; }
    void setState(AppState* state);

    QString phase() const;
    CollectRules::Phase phaseValue() const { return phase_; }
    const std::optional<RedeemPlan>& plan() const { return plan_; }
    const std::optional<RedeemStage>& stage() const { return stage_; }
    const std::optional<RedeemResult>& result() const { return result_; }
    // The markets chosen, as the state holds them now (ids without winnings are left out).
    std::vector<WinningMarket> markets() const;

    bool hasPlan() const { return plan_.has_value(); }
    bool planEmpty() const { return plan_ && plan_->items.empty(); }
    QVariantList items() const;
    bool showTotal() const { return plan_ && plan_->items.size() >= 2; }
    QString totalText() const;
    bool gasless() const;
    QString routeLabel() const;
    QString routeText() const;
    bool routeCovered() const { return !plan_ || plan_->canPay(); }
    QStringList notes() const;
    QVariantList calls() const;
    QString endpointLine() const;
    QStringList messages() const;
    QVariantList steps() const;
    QString buttonTitle() const;
    bool canCollect() const;
    bool buttonLit() const { return canCollect() || phase_ == CollectRules::Phase::sending; }
    bool canClose() const { return phase_ != CollectRules::Phase::sending; }
    QString collectedText() const;
    QString balanceText() const;
    QString hashText() const;
    QString explorerLink() const;

    // The panel came on screen: the location check (unless fresh), then the plan.
    Q_INVOKABLE void start();
    // The button: starts the collection when it may.
    Q_INVOKABLE void collect();
    // Close, Escape and Done: closes the panel unless a collection is being sent.
    Q_INVOKABLE void close();
    // The explorer link: opens the transaction's page in the browser.
    Q_INVOKABLE void openExplorer();

    // Ends when the preparation started by start() has ended (tests wait on it).
    QCoro::Task<> prepared();

Q_SIGNALS:
    void stateChanged();
    void changed();
    void planChanged();  // the plan and what is read from it

private:
    QCoro::Task<> prepare();
    void fail(const std::string& sentence);
    std::optional<std::string> gate() const;

    FollowedState state_;
    CollectRules::Phase phase_ = CollectRules::Phase::loading;
    std::string failure_;
    std::vector<std::string> conditionIDs_;
    std::optional<RedeemPlan> plan_;
    std::optional<RedeemStage> stage_;
    std::optional<RedeemResult> result_;
    std::optional<QCoro::Task<>> preparing_;
};

}  // namespace ondrika
