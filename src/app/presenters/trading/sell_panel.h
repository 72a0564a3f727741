#pragma once

#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "app/state/navigation.h"
#include "app/presenters/trading/trade_panel.h"
#include "core/trading/sell_ticket.h"

namespace ondrika {

class AppState;

// The sell panel of one request: its view state, the live best bid, the market's fee, the
// location and cash refresh of real money, and the sale itself. Every figure and sentence comes
// from SellTicket; this adds only the panel's own state.
class SellPanel : public TradePanel {
    Q_OBJECT
    // Set once by the screen: the panel opens for the state's current sell request.
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // ---- Header
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString marketTitle READ marketTitle NOTIFY stateChanged)
    Q_PROPERTY(QString modeCaption READ modeCaption NOTIFY changed)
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
    // ---- Real-money box (and the balance, a TradePanel's)
    Q_PROPERTY(QString closeOnlyText READ closeOnlyText NOTIFY changed)
    Q_PROPERTY(QString approvalNote READ approvalNote NOTIFY stateChanged)
    // ---- Lines under the form (and the TradePanel's gate, failure, link and notice)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    // ---- Sell button
    Q_PROPERTY(QString sellLabel READ sellLabel NOTIFY changed)
    Q_PROPERTY(bool canSell READ canSell NOTIFY changed)

public:
    explicit SellPanel(QObject* parent = nullptr);
    // A panel for `request`, set up and reading at once.
    SellPanel(AppState& state, SellRequest request, QObject* parent = nullptr);
    ~SellPanel() override;

    void setState(AppState* state);  // opens for state->selling(); later calls change nothing
    const SellRequest& request() const { return request_; }

    // ---- View state
    QString sharesText() const { return sharesText_; }
    void setSharesText(const QString& text);
    int slippageIndex() const { return slippageIndexIn(SellTicket::slippageChoices); }
    void setSlippageIndex(int index) { chooseSlippage(SellTicket::slippageChoices, index); }
    std::optional<double> bid() const { return bid_; }
    const std::optional<double>& feeRate() const { return feeRate_; }
    bool feeLookupFailed() const { return feeLookupFailed_; }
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
    QString closeOnlyText() const;
    QString approvalNote() const;
    QString problemText() const;
    QString sellLabel() const;

    // ---- Actions
    Q_INVOKABLE void choosePreset(int index);  // SellTicket::presets[index] of the shares held
    Q_INVOKABLE void resetShares();            // all held shares; a failure goes
    Q_INVOKABLE void sell();
    Q_INVOKABLE void close();

    // The result of a real sale in words (also the notification of a panel that has gone).
    static Done realResult(const SellTicket::Outcome& outcome, const SellQuote& quote, const std::string& outcomeName,
                           const AppState& state);

private:
    std::optional<std::string> gate() const override;
    void modeSwitched() override;  // the shares go back to all held
    void begin(AppState& state, SellRequest request);
    void setUp() override;
    void startLoop() override;
    void startReads() override;  // the book, and the market's fee when the markets do not say it
    void loadFee();

    SellRequest request_;
    QString sharesText_;
    std::optional<double> bid_;
    std::optional<double> feeRate_;
    bool feeLookupFailed_ = false;
    bool lookingUpFee_ = false;
};

}  // namespace ondrika
