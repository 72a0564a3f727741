#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "app/state/navigation.h"
#include "app/state/trade_panel.h"
#include "core/trading/sell_ticket.h"
#include "core/util/clock.h"

namespace ondrika {

class AppState;

// The sell panel of one request: its view state, the live best bid, the market's fee, the
// location and cash refresh of real money, and the sale itself. Every figure and sentence comes
// from SellTicket; this adds only the panel's own state. A real sale runs in the state and
// outlives the panel: a panel that has gone by its answer hears nothing of it, and the state
// tells the answer as a notification instead.
class SellPanel : public QObject {
    Q_OBJECT
    // Set once by the screen: the panel opens for the state's current sell request.
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // ---- Header
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString marketTitle READ marketTitle NOTIFY stateChanged)
    Q_PROPERTY(bool real READ real WRITE setReal NOTIFY changed)
    Q_PROPERTY(QString modeCaption READ modeCaption NOTIFY changed)
    Q_PROPERTY(bool placing READ placing NOTIFY changed)
    // ---- Shares
    Q_PROPERTY(QString sharesText READ sharesText WRITE setSharesText NOTIFY changed)
    Q_PROPERTY(QString heldText READ heldText NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets CONSTANT)
    // ---- Quote box
    Q_PROPERTY(QString bidNow READ bidNow NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY changed)
    Q_PROPERTY(QString feeLine READ feeLine NOTIFY changed)
    Q_PROPERTY(QString quoteShares READ quoteShares NOTIFY changed)
    Q_PROPERTY(QString receiveText READ receiveText NOTIFY changed)
    Q_PROPERTY(QString receiveNote READ receiveNote NOTIFY changed)
    // ---- Sell at least
    Q_PROPERTY(QStringList slippageLabels READ slippageLabels CONSTANT)
    Q_PROPERTY(int slippageIndex READ slippageIndex WRITE setSlippageIndex NOTIFY changed)
    Q_PROPERTY(QString floorSentence READ floorSentence NOTIFY changed)
    // ---- Real-money box
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(QString closeOnlyText READ closeOnlyText NOTIFY changed)
    Q_PROPERTY(QString approvalNote READ approvalNote NOTIFY stateChanged)
    // ---- Lines under the form
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(QString gateText READ gateText NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(bool approvalLink READ approvalLink NOTIFY changed)
    Q_PROPERTY(QString websiteLinkTitle READ websiteLinkTitle NOTIFY stateChanged)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)
    Q_PROPERTY(bool ack READ ack WRITE setAck NOTIFY changed)
    // ---- Sell button
    Q_PROPERTY(QString sellLabel READ sellLabel NOTIFY changed)
    Q_PROPERTY(bool canSell READ canSell NOTIFY changed)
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
        bool ok = false;
        friend bool operator==(const Done&, const Done&) = default;
    };

    explicit SellPanel(QObject* parent = nullptr);
    // A panel for `request`, set up and reading at once.
    SellPanel(AppState& state, SellRequest request, QObject* parent = nullptr);
    ~SellPanel() override;

    AppState* state() const { return state_; }
    void setState(AppState* state);  // opens for state->selling(); later calls change nothing
    const SellRequest& request() const { return request_; }

    // ---- View state
    bool real() const { return real_; }
    void setReal(bool real);  // and the shares back to all held
    QString sharesText() const { return sharesText_; }
    void setSharesText(const QString& text);
    double slippage() const { return slippage_; }
    int slippageIndex() const;
    void setSlippageIndex(int index);
    bool ack() const { return ack_; }
    void setAck(bool ack);
    std::optional<double> bid() const { return bid_; }
    const std::optional<double>& feeRate() const { return feeRate_; }
    bool feeLookupFailed() const { return feeLookupFailed_; }
    const std::optional<std::string>& priceError() const { return priceError_; }
    Phase phase() const { return phase_; }
    const std::optional<Done>& result() const { return done_; }
    bool placing() const { return phase_ == Phase::placing; }
    bool isDone() const { return phase_ == Phase::done; }
    // Whether a book read or the fee lookup is under way (tests wait on it).
    bool reading() const;

    // ---- Derived, from the current state each time
    std::optional<double> sharesEntered() const;  // none when the text reads as no number
    double feeRateUsed() const;
    std::optional<double> held() const;
    std::optional<SellQuote> quote() const;
    std::optional<SellProblem> problem() const;
    bool canSell() const;
    std::string feeText(const SellQuote& quote) const;

    // ---- Texts
    QString title() const;
    QString marketTitle() const;
    QString modeCaption() const;
    QString heldText() const;
    QStringList presets() const;
    QString bidNow() const;
    bool live() const { return bid_.has_value(); }
    bool hasQuote() const { return quote().has_value(); }
    QString feeLine() const;
    QString quoteShares() const;
    QString receiveText() const;
    QString receiveNote() const;
    QStringList slippageLabels() const;
    QString floorSentence() const;
    QString balanceText() const;
    QString closeOnlyText() const;
    QString approvalNote() const;
    QString problemText() const;
    QString gateText() const;
    QString failureText() const;
    bool approvalLink() const { return phase_ == Phase::failed && approval_; }
    QString websiteLinkTitle() const;
    bool noticeShown() const;
    QString sellLabel() const;
    QString doneTitle() const;
    QString doneDetail() const;
    bool doneOk() const { return done_ && done_->ok; }

    // ---- Actions
    Q_INVOKABLE void choosePreset(int index);  // SellTicket::presets[index] of the shares held
    Q_INVOKABLE void resetShares();            // all held shares; a failure goes
    Q_INVOKABLE void sell();
    Q_INVOKABLE void back();                   // from an unsuccessful result to the form as it was
    Q_INVOKABLE void close();
    Q_INVOKABLE void openWebsite();

    // The result of a real sale in words (also the notification of a panel that has gone).
    static Done realResult(const SellTicket::Outcome& outcome, const SellQuote& quote, const std::string& outcomeName,
                           const AppState& state);

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    void begin(AppState& state, SellRequest request);
    void setUp();
    void startLoop();
    void loadFee();
    void refreshAccount();
    void setPhase(Phase phase);
    void finish(Done done);
    void fail(std::string message, bool approval);
    void keep(QCoro::Task<> task);
    static QCoro::Task<> placeReal(QPointer<AppState> state, QPointer<SellPanel> panel, std::string tokenID,
                                   SellQuote quote, std::string outcomeName);

    AppState* state_ = nullptr;
    SellRequest request_;
    BookLoop* loop_ = nullptr;

    bool real_ = false;
    QString sharesText_;
    double slippage_ = 0.01;
    std::optional<double> bid_;
    double tick_ = 0.01;
    double minSize_ = 5.0;
    std::optional<double> feeRate_;
    bool feeLookupFailed_ = false;
    bool lookingUpFee_ = false;
    std::optional<TimePoint> updatedAt_;
    std::optional<std::string> priceError_;
    bool ack_ = false;
    Phase phase_ = Phase::idle;
    std::optional<Done> done_;
    std::string failure_;
    bool approval_ = false;
    std::uint64_t accountRuns_ = 0;  // the location and cash refresh in force
    std::vector<QCoro::Task<>> tasks_;
};

}  // namespace ondrika
