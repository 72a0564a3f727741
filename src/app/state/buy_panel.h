#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include "app/state/navigation.h"
#include "app/state/trade_panel.h"
#include "core/trading/buy_ticket.h"
#include "core/util/clock.h"

namespace ondrika {

class AppState;

// The buy panel of one request: its view state, the live book of the outcome being bought, the
// location and cash refresh of real money, and the buy itself. Every figure and sentence comes
// from BuyTicket; this adds only the panel's own state. A real order runs in the state and
// outlives the panel: a panel that has gone by its answer hears nothing of it, and the state
// tells the answer as a notification instead.
class BuyPanel : public QObject {
    Q_OBJECT
    // Set once by the screen: the panel opens for the state's current buy request.
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // ---- Header
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(bool real READ real WRITE setReal NOTIFY changed)
    Q_PROPERTY(QString modeCaption READ modeCaption NOTIFY changed)
    Q_PROPERTY(bool placing READ placing NOTIFY changed)
    // ---- Side choice: [{title, price, selected}] for the first two outcomes; empty with fewer.
    Q_PROPERTY(QVariantList sides READ sides NOTIFY changed)
    // ---- Amount
    Q_PROPERTY(bool shareMode READ shareMode WRITE setShareMode NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets CONSTANT)
    // ---- Quote card
    Q_PROPERTY(QString priceNow READ priceNow NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY changed)
    Q_PROPERTY(QString feeText READ feeText NOTIFY changed)
    Q_PROPERTY(QString allInText READ allInText NOTIFY changed)
    Q_PROPERTY(QString sharesText READ sharesText NOTIFY changed)
    Q_PROPERTY(QString paysTitle READ paysTitle NOTIFY changed)
    Q_PROPERTY(QString paysText READ paysText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    // ---- Pay at most
    Q_PROPERTY(QStringList slippageLabels READ slippageLabels CONSTANT)
    Q_PROPERTY(int slippageIndex READ slippageIndex WRITE setSlippageIndex NOTIFY changed)
    Q_PROPERTY(QString limitSentence READ limitSentence NOTIFY changed)
    Q_PROPERTY(bool capShown READ capShown NOTIFY changed)
    Q_PROPERTY(bool capOn READ capOn WRITE setCapOn NOTIFY changed)
    Q_PROPERTY(QString capLabel READ capLabel NOTIFY changed)
    Q_PROPERTY(QString capHelp READ capHelp NOTIFY changed)
    // ---- Real-money box
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(QString perTradeText READ perTradeText NOTIFY changed)
    Q_PROPERTY(bool editingLimit READ editingLimit WRITE setEditingLimit NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    // ---- Lines under the form
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(QString gateText READ gateText NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(bool approvalLink READ approvalLink NOTIFY changed)
    Q_PROPERTY(QString websiteLinkTitle READ websiteLinkTitle NOTIFY stateChanged)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)
    Q_PROPERTY(bool ack READ ack WRITE setAck NOTIFY changed)
    // ---- Buy button
    Q_PROPERTY(QString buyLabel READ buyLabel NOTIFY changed)
    Q_PROPERTY(bool canBuy READ canBuy NOTIFY changed)
    // ---- Result view
    Q_PROPERTY(bool done READ isDone NOTIFY changed)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY changed)
    Q_PROPERTY(QString doneDetail READ doneDetail NOTIFY changed)
    Q_PROPERTY(bool doneOk READ doneOk NOTIFY changed)

public:
    enum class Phase { idle, placing, done, failed };
    struct Done {
        std::string title;
        std::string detail;
        bool real = false;
        bool ok = false;
        friend bool operator==(const Done&, const Done&) = default;
    };

    explicit BuyPanel(QObject* parent = nullptr);
    // A panel for `request`, set up and reading at once.
    BuyPanel(AppState& state, BuyRequest request, QObject* parent = nullptr);
    ~BuyPanel() override;

    AppState* state() const { return state_; }
    void setState(AppState* state);  // opens for state->buying(); later calls change nothing
    const BuyRequest& request() const { return request_; }

    // ---- View state
    std::int64_t side() const { return side_; }
    bool real() const { return real_; }
    void setReal(bool real);  // also the next panel's starting mode
    bool shareMode() const { return mode_ == BuyAmountMode::shares; }
    void setShareMode(bool shares);
    QString amountText() const { return amountText_; }
    void setAmountText(const QString& text);
    double slippage() const { return slippage_; }
    int slippageIndex() const;
    void setSlippageIndex(int index);
    bool capOn() const { return capOn_; }
    void setCapOn(bool on);
    bool ack() const { return ack_; }
    void setAck(bool ack);
    bool editingLimit() const { return editingLimit_; }
    void setEditingLimit(bool editing);
    std::optional<double> ask() const { return ask_; }
    double tick() const { return tick_; }
    double minSize() const { return minSize_; }
    const std::optional<std::string>& priceError() const { return priceError_; }
    Phase phase() const { return phase_; }
    const std::optional<Done>& result() const { return done_; }
    bool placing() const { return phase_ == Phase::placing; }
    bool isDone() const { return phase_ == Phase::done; }
    // Whether a book read is under way (tests wait on it).
    bool reading() const;

    // ---- Derived, from the current state each time
    std::optional<double> startAsk(std::int64_t side) const;  // the market record's price of a side
    std::optional<Outcome> outcome() const;
    std::string outcomeName() const;
    double feeRateUsed() const;
    std::optional<double> amount() const;  // the amount entered; none when the text reads as no number
    std::optional<double> analysisCap() const;
    std::optional<BuyQuote> quote() const;
    std::optional<BuyProblem> problem() const;
    bool realAvailable() const;
    bool canBuy() const;

    // ---- Texts
    QString question() const;
    QString modeCaption() const;
    QVariantList sides() const;
    QStringList presets() const;
    QString priceNow() const;
    bool live() const { return ask_.has_value(); }
    bool hasQuote() const { return quote().has_value(); }
    QString feeText() const;
    QString allInText() const;
    QString sharesText() const;
    QString paysTitle() const;
    QString paysText() const;
    QString totalText() const;
    QStringList slippageLabels() const;
    QString limitSentence() const;
    bool capShown() const { return analysisCap().has_value(); }
    QString capLabel() const;
    QString capHelp() const;
    QString balanceText() const;
    QString perTradeText() const;
    bool connected() const;
    QString problemText() const;
    QString gateText() const;
    QString failureText() const;
    bool approvalLink() const { return phase_ == Phase::failed && approval_; }
    QString websiteLinkTitle() const;
    bool noticeShown() const;
    QString buyLabel() const;
    QString doneTitle() const;
    QString doneDetail() const;
    bool doneOk() const { return done_ && done_->ok; }

    // ---- Actions
    Q_INVOKABLE void chooseSide(int side);
    Q_INVOKABLE void choosePreset(int index);  // BuyTicket::presets[index] dollars
    Q_INVOKABLE void chooseMax();
    Q_INVOKABLE void stepLimit(int steps);     // the per-trade limit by steps of $10, within 10...10,000
    Q_INVOKABLE void buy();
    Q_INVOKABLE void back();                   // from an unsuccessful result to the form as it was
    Q_INVOKABLE void close();
    Q_INVOKABLE void viewInPortfolio();
    Q_INVOKABLE void openWebsite();

    // The result of a real order in words (also the notification of a panel that has gone).
    static Done realResult(const BuyTicket::Outcome& outcome, const BuyQuote& quote, const std::string& name,
                           const AppState& state);

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    void begin(AppState& state, BuyRequest request);
    void setUp();
    void startLoop();
    void refreshAccount();
    void setPhase(Phase phase);
    void finish(Done done);
    void fail(std::string message, bool approval);
    std::optional<double> capInUse() const;
    static QCoro::Task<> placeReal(QPointer<AppState> state, QPointer<BuyPanel> panel, std::string tokenID,
                                   BuyQuote quote, std::string name);

    AppState* state_ = nullptr;
    BuyRequest request_;
    BookLoop* loop_ = nullptr;

    std::int64_t side_ = 0;
    bool real_ = false;
    BuyAmountMode mode_ = BuyAmountMode::dollars;
    QString amountText_ = QStringLiteral("10");
    double slippage_ = 0.01;
    bool capOn_ = true;
    std::optional<double> ask_;
    double tick_ = 0.01;
    double minSize_ = 5.0;
    std::optional<TimePoint> updatedAt_;
    std::optional<std::string> priceError_;
    bool ack_ = false;
    bool editingLimit_ = false;
    Phase phase_ = Phase::idle;
    std::optional<Done> done_;
    std::string failure_;
    bool approval_ = false;
    std::uint64_t accountRuns_ = 0;  // the location and cash refresh in force
    std::vector<QCoro::Task<>> tasks_;
};

}  // namespace ondrika
