#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include "app/state/navigation.h"
#include "app/presenters/trading/trade_panel.h"
#include "core/trading/buy_ticket.h"

namespace ondrika {

class AppState;

// The buy panel of one request: its view state, the live book of the outcome being bought, the
// location and cash refresh of real money, and the buy itself. Every figure and sentence comes
// from BuyTicket; this adds only the panel's own state.
class BuyPanel : public TradePanel {
    Q_OBJECT
    // Set once by the screen: the panel opens for the state's current buy request.
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // ---- Header
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString modeCaption READ modeCaption NOTIFY changed)
    // ---- Side choice: [{title, price, selected}] for the first two outcomes; empty with fewer.
    Q_PROPERTY(QVariantList sides READ sides NOTIFY changed)
    // ---- Amount
    Q_PROPERTY(bool shareMode READ shareMode WRITE setShareMode NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString amountHint READ amountHint NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets CONSTANT)
    // ---- Quote card
    Q_PROPERTY(QString priceNow READ priceNow NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY changed)
    Q_PROPERTY(QString feeText READ feeText NOTIFY changed)
    Q_PROPERTY(QString allInText READ allInText NOTIFY changed)
    Q_PROPERTY(QString allInNote READ allInNote NOTIFY changed)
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
    // ---- Real-money box (and the balance, a TradePanel's)
    Q_PROPERTY(QString perTradeText READ perTradeText NOTIFY changed)
    Q_PROPERTY(bool editingLimit READ editingLimit WRITE setEditingLimit NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    // ---- Lines under the form (and the TradePanel's gate, failure, link and notice)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    // ---- Buy button
    Q_PROPERTY(QString buyLabel READ buyLabel NOTIFY changed)
    Q_PROPERTY(bool canBuy READ canBuy NOTIFY changed)

public:
    explicit BuyPanel(QObject* parent = nullptr);
    // A panel for `request`, set up and reading at once.
    BuyPanel(AppState& state, BuyRequest request, QObject* parent = nullptr);
    ~BuyPanel() override;

    void setState(AppState* state);  // opens for state->buying(); later calls change nothing
    const BuyRequest& request() const { return request_; }

    // ---- View state
    std::int64_t side() const { return side_; }
    bool shareMode() const { return mode_ == BuyAmountMode::shares; }
    void setShareMode(bool shares);
    QString amountText() const { return amountText_; }
    void setAmountText(const QString& text);
    int slippageIndex() const { return slippageIndexIn(BuyTicket::slippageChoices); }
    void setSlippageIndex(int index) { chooseSlippage(BuyTicket::slippageChoices, index); }
    bool capOn() const { return capOn_; }
    void setCapOn(bool on);
    bool editingLimit() const { return editingLimit_; }
    void setEditingLimit(bool editing);
    std::optional<double> ask() const { return ask_; }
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
    // Opened from an analysis: "same as the analysis" while the price is the analysed one, else how
    // far it has moved since ("up 7¢ since the analysis"). Empty otherwise.
    QString allInNote() const;
    QString sharesText() const;
    QString paysTitle() const;
    QString paysText() const;
    QString totalText() const;
    QStringList slippageLabels() const;
    QString limitSentence() const;
    bool capShown() const { return analysisCap().has_value(); }
    QString capLabel() const;
    QString capHelp() const;
    // Why the amount typed cannot be bought, in one sentence: it reads as no number, or as one below
    // zero. Empty while the field is empty or the amount reads as a number of 0 or more.
    QString amountHint() const;
    QString perTradeText() const;
    bool connected() const;
    QString problemText() const;
    QString buyLabel() const;

    // ---- Actions
    Q_INVOKABLE void chooseSide(int side);
    Q_INVOKABLE void choosePreset(int index);  // BuyTicket::presets[index] dollars
    Q_INVOKABLE void chooseMax();
    Q_INVOKABLE void stepLimit(int steps);     // the per-trade limit by steps of $10 (steppedMaxTrade)
    Q_INVOKABLE void buy();
    Q_INVOKABLE void close();
    Q_INVOKABLE void viewInPortfolio();

    // The result of a real order in words (also the notification of a panel that has gone).
    static Done realResult(const BuyTicket::Outcome& outcome, const BuyQuote& quote, const std::string& name,
                           const AppState& state);

private:
    std::optional<std::string> gate() const override;
    void modeSwitched() override;  // the choice is the next panel's starting mode
    void begin(AppState& state, BuyRequest request);
    void setUp() override;
    void startLoop() override;
    std::optional<double> capInUse() const;

    BuyRequest request_;
    std::int64_t side_ = 0;
    BuyAmountMode mode_ = BuyAmountMode::dollars;
    QString amountText_ = QStringLiteral("10");
    bool capOn_ = true;
    std::optional<double> ask_;
    bool editingLimit_ = false;
};

}  // namespace ondrika
