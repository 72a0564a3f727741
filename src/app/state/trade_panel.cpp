// The buy and sell panels' shared pieces: amounts in the user's locale, money texts, the venue's
// website and the live book loop.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include "app/state/trade_panel.h"

#include <cmath>

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "app/state/notifier.h"
#include "app/state/off_thread.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/polymarket_trader.h"

namespace ondrika {

namespace TradePanel {

std::optional<double> readAmount(const QString& text, const QLocale& locale) {
    QString plain = text;
    plain.remove(QLatin1Char('$'));
    plain = plain.trimmed();
    if (plain.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(plain, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString writeAmount(double value, int decimals, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', decimals);
}

std::string usd(const AppState& state, double dollars) {
    return Fmt::usd(dollars, state.locale().name().toStdString());
}

std::string website(const AppState& state) { return BuyTicket::website(state.endpoints()); }

std::string openWebsiteTitle(const AppState& state) { return "Open " + website(state) + " \u2197"; }

void openWebsite(const AppState& state) {
    state.openPage(QUrl(QString::fromStdString("https://" + website(state))));
}

void notifyLateResult(AppState& state, const std::string& title, const std::string& body) {
    Notifier::post(title, body);
    Q_EMIT state.notificationPosted(QString::fromStdString(title), QString::fromStdString(body));
}

QCoro::Task<> locateAndReadCash(QPointer<AppState> state, std::function<bool()> wanted) {
    auto locating = state->checkGeo(false);
    co_await locating;
    if (!state || !wanted()) co_return;
    auto reading = state->refreshTradingBalance();
    co_await reading;
}

}  // namespace TradePanel

namespace {
constexpr Seconds bookPeriod{4};
}

BookLoop::BookLoop(AppState& state, std::function<bool()> paused, QObject* parent)
    : QObject(parent), state_(state), paused_(std::move(paused)) {}

BookLoop::~BookLoop() { cancel_.cancel(); }

void BookLoop::start(std::string tokenID, Landed landed) {
    ++generation_;
    tokenID_ = std::move(tokenID);
    landed_ = std::move(landed);
    pass(generation_);
}

void BookLoop::stop() { ++generation_; }

void BookLoop::pass(std::uint64_t generation) {
    if (generation != generation_) return;  // a later start or a stop ended this loop
    if (!paused_()) read(generation, tokenID_);
    state_.timer().after(bookPeriod, this, [this, generation] { pass(generation); });
}

QCoro::Task<> BookLoop::read(std::uint64_t generation, std::string tokenID) {
    QPointer<BookLoop> self(this);
    ++reading_;
    std::optional<BookInfo> book;
    try {
        auto reading = offThread([tokenID, http = state_.http(), endpoints = state_.endpoints(), cancel = cancel_] {
            return PolymarketTrader::book(tokenID, http, endpoints, cancel);
        });
        book = co_await reading;
    } catch (const std::exception&) {
        // A failed read is told as none; the panel decides what it shows.
    }
    if (!self) co_return;
    --reading_;
    if (generation == generation_ && landed_) {
        const Landed landed = landed_;  // the call may start a new loop
        landed(book);
    }
    Q_EMIT readFinished();
}

}  // namespace ondrika
