#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "core/models/endpoints.h"
#include "core/trading/exchange_records.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

class AppState;
class BookLoop;
struct PaperLedger;

// What the buy and sell panels share: the frame of a ticket (opening on the state, the switch
// between practice and real money with real money's location and cash refresh, the
// acknowledgement of real trading and when an order may go), the live book of the token they trade
// with its price line, and the order's phase with its result or failure: a practice fill on the
// ledger, a real order placed and its answer told. A real order runs in the state and outlives the
// panel: a panel that has gone by its answer hears nothing of it, and the state tells the answer as
// a notification instead. Also the helpers both use: amounts in the user's locale, money texts and
// the venue's website.
class TradePanel : public QObject {
    Q_OBJECT
    // ---- Header
    Q_PROPERTY(bool real READ real WRITE setReal NOTIFY changed)
    Q_PROPERTY(bool placing READ placing NOTIFY changed)
    // ---- Real-money box
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    // ---- Live price
    Q_PROPERTY(bool priceFailed READ priceFailed NOTIFY changed)
    // ---- Lines under the form
    Q_PROPERTY(QString gateText READ gateText NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(bool approvalLink READ approvalLink NOTIFY changed)
    Q_PROPERTY(QString websiteLinkTitle READ websiteLinkTitle NOTIFY stateChanged)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)
    Q_PROPERTY(bool ack READ ack WRITE setAck NOTIFY changed)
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

    ~TradePanel() override;

    AppState* state() const { return state_; }

    // ---- View state
    bool real() const { return real_; }
    void setReal(bool real);
    bool ack() const { return ack_; }
    void setAck(bool ack);
    double slippage() const { return slippage_; }
    double tick() const { return tick_; }
    double minSize() const { return minSize_; }
    const std::optional<std::string>& priceError() const { return priceError_; }
    // No read of the book has succeeded and the last one failed: the panel offers another try.
    bool priceFailed() const { return readFailed_; }
    Phase phase() const { return phase_; }
    const std::optional<Done>& result() const { return done_; }
    bool placing() const { return phase_ == Phase::placing; }
    bool isDone() const { return phase_ == Phase::done; }

    // ---- Texts
    QString balanceText() const;
    QString gateText() const;
    QString failureText() const;
    bool approvalLink() const { return phase_ == Phase::failed && approval_; }
    QString websiteLinkTitle() const;
    bool noticeShown() const;
    QString doneTitle() const;
    QString doneDetail() const;
    bool doneOk() const { return done_ && done_->ok; }

    // ---- Actions
    Q_INVOKABLE void back();  // from an unsuccessful result to the form as it was
    Q_INVOKABLE void retryPrice();  // after a failed read: reads the book again at once
    Q_INVOKABLE void openWebsite();

    // The number in an amount field: "$" dropped and the rest read with the locale's separators
    // ("$1,250" is 1250 in en_US, "12,5" is 12.5 in de_DE). None for text that does not read as a
    // number, empty text included.
    static std::optional<double> readAmount(const QString& text, const QLocale& locale);
    // An amount as the field shows it: `decimals` places, the locale's decimal mark, no grouping.
    static QString writeAmount(double value, int decimals, const QLocale& locale);
    // Money in the state's locale.
    static std::string usd(const AppState& state, double dollars);
    // Shares as figures are written: "1,234.50".
    static std::string figure(const AppState& state, double shares);
    // The venue's website host ("polymarket.com").
    static std::string website(const AppState& state);

Q_SIGNALS:
    void stateChanged();
    void changed();

protected:
    explicit TradePanel(QObject* parent = nullptr);

    // The sentence that keeps this panel's real orders back, if any.
    virtual std::optional<std::string> gate() const = 0;
    // What else changes when the user switches between practice and real money.
    virtual void modeSwitched() = 0;
    // Starts (again) the reads of the traded token's book.
    virtual void startLoop() = 0;
    // The panel's own starting values, once it is on the state.
    virtual void setUp() = 0;
    // What the panel reads when it opens: the book, and whatever else its quote needs.
    virtual void startReads() { startLoop(); }
    // Whether the book has been read: only then does a missing price mean an empty side.
    bool bookRead() const { return updatedAt_.has_value(); }

    // Opens on `state`: the book loop, which rests while an order is placed, and the state's
    // changes that move the panel's texts; then the panel's set-up, its reads and real money's
    // refresh.
    void open(AppState& state);
    // Reads `tokenID`'s book from now on. A read that lands while `current` holds (none: always)
    // sets `price` from `side` of the book, with the tick and the smallest order; a failed first
    // read says why, and later failures keep the last values.
    void readBook(std::string tokenID, std::optional<double>& price, std::optional<double> BookInfo::*side,
                  std::function<bool()> current = {});
    // The live price's line: "45.0¢ a share"; without a price, why not ("Loading…" before the
    // first read, "None" for an empty side, or the failed read's sentence).
    QString priceText(const std::optional<double>& price) const;
    // A problem of the side the order would meet (`emptySide`: no seller, no buyer) says nothing
    // before the book was read.
    template <class Problem>
    std::optional<Problem> unlessUnread(std::optional<Problem> found, typename Problem::Kind emptySide) const {
        if (found && found->kind == emptySide && !bookRead()) return std::nullopt;
        return found;
    }
    // Whether the order may go now: a quote without a problem, no order under way, and for
    // practice `practiceReady`; for real money no gate, real trading acknowledged (or ticked) and
    // no earlier order whose answer was lost.
    bool canPlace(bool priced, bool blocked, bool practiceReady) const;
    // Which of `choices` the slippage is (-1 for none), and the choice of one by its place.
    int slippageIndexIn(std::span<const double> choices) const;
    void chooseSlippage(std::span<const double> choices, int index);
    // Real money's location check and cash read, again; one under way for an earlier mode is dropped.
    void refreshAccount();
    void keep(QCoro::Task<> task);  // held until it ends or the panel goes

    void setPhase(Phase phase);
    void finish(Done done);
    void fail(std::string message, bool approval);
    // A practice order on a copy of the ledger: `fill` books it and returns the result's detail,
    // told under `title`; a fill that throws fails the panel with its sentence. The ledger is
    // stored either way.
    void fillPractice(const std::string& title, const std::function<std::string(PaperLedger&)>& fill);

    // A real order as the state places it, and its answer in words.
    struct RealOrder {
        std::function<QCoro::Task<OrderResult>(AppState&)> place;
        // The sentence of a failure that needs the venue's one-time approval (the panel links it).
        std::function<std::string(const Endpoints&)> approvalHelp;
        std::string lateTitle;  // a failure's notification title once the panel has gone
        std::function<Done(const OrderResult&, const AppState&)> result;
    };
    // Places `order` in the state and tells its answer: to its panel, or once the panel has gone,
    // as a notification. An order that went through acknowledges real trading for good.
    static QCoro::Task<> placeReal(QPointer<AppState> state, QPointer<TradePanel> panel, RealOrder order);

    AppState* state_ = nullptr;
    BookLoop* loop_ = nullptr;
    bool real_ = false;
    double slippage_ = 0.01;
    double tick_ = 0.01;
    double minSize_ = 5.0;
    std::optional<TimePoint> updatedAt_;
    std::optional<std::string> priceError_;
    bool readFailed_ = false;
    bool ack_ = false;
    Phase phase_ = Phase::idle;
    std::optional<Done> done_;

private:
    static void tellFailure(AppState& state, QPointer<TradePanel> panel, std::string failure, bool approval,
                            const std::string& lateTitle);
    static void tellResult(AppState& state, QPointer<TradePanel> panel, Done done);

    std::string failure_;
    bool approval_ = false;
    std::uint64_t accountRuns_ = 0;  // the location and cash refresh in force
    std::vector<QCoro::Task<>> tasks_;
};

// One panel's live order book: reads the token's public book off the GUI thread right away and
// then every 4 s through the state's timer, skipping reads while `paused` says so. A new start
// moves the generation on: a read that lands for an earlier generation (the side changed) or after
// the loop's owner has gone is dropped, never applied.
class BookLoop final : public QObject {
    Q_OBJECT

public:
    // Called on the GUI thread with the book, or none when the read failed.
    using Landed = std::function<void(const std::optional<BookInfo>& book)>;

    BookLoop(AppState& state, std::function<bool()> paused, QObject* parent = nullptr);
    ~BookLoop() override;

    void start(std::string tokenID, Landed landed);
    void stop();  // no more reads; one under way is dropped
    std::uint64_t generation() const { return generation_; }
    bool reading() const { return reading_ > 0; }

Q_SIGNALS:
    // A read finished (applied or dropped).
    void readFinished();

private:
    void pass(std::uint64_t generation);
    QCoro::Task<> read(std::uint64_t generation, std::string tokenID);

    AppState& state_;
    std::function<bool()> paused_;
    std::string tokenID_;
    Landed landed_;
    std::uint64_t generation_ = 0;
    int reading_ = 0;
    CancelToken cancel_;
};

}  // namespace ondrika
