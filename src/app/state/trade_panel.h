#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "core/trading/exchange_records.h"
#include "core/util/cancel.h"

namespace ondrika {

class AppState;

// What the buy and sell panels share: reading and writing amounts in the user's locale, money
// texts, the venue's website, and the live book loop.
namespace TradePanel {

// The number in an amount field: "$" dropped and the rest read with the locale's separators
// ("$1,250" is 1250 in en_US, "12,5" is 12.5 in de_DE). None for text that does not read as a
// number, empty text included.
std::optional<double> readAmount(const QString& text, const QLocale& locale);
// An amount as the field shows it: `decimals` places, the locale's decimal mark, no grouping.
QString writeAmount(double value, int decimals, const QLocale& locale);
// Money in the state's locale.
std::string usd(const AppState& state, double dollars);
// The venue's website host ("polymarket.com") and the approval link's title.
std::string website(const AppState& state);
std::string openWebsiteTitle(const AppState& state);
// Opens the venue's home page (secure scheme, host alone).
void openWebsite(const AppState& state);
// Tells the answer to a real order whose panel closed before it came: one notification, posted
// and told through the state's notificationPosted, as the state's own notices are.
void notifyLateResult(AppState& state, const std::string& title, const std::string& body);
// Real money's refresh: the location check (an answer younger than 600 s is kept), then the
// cash, unless `wanted` has turned false meanwhile (the panel went or left real money).
QCoro::Task<> locateAndReadCash(QPointer<AppState> state, std::function<bool()> wanted);

}  // namespace TradePanel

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
