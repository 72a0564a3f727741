#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include "app/presenters/shared/followed_state.h"
#include "core/models/trades.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/whales/whale_tracker.h"

namespace ondrika {

class AppState;

// The big-money screen: the large trades lately over the user's whale minimum, the week's most
// profitable traders and the followed wallets with their two switches. It owns the screen's load
// (feed and leaderboard at once off the GUI thread, then the outcome prices of the rows shown,
// then the followed wallets' poll) and works out every text the screen draws. Loads are numbered:
// only the newest one started writes what it found, so a slow older load never overwrites a newer
// one. Going away cancels whatever its loads still wait for. Lives on the GUI thread.
class BigMoney : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // A load has ended since the screen opened.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadingChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    // Each {label, value, caption, tint ("mint", "yellow", "lilac"), symbol}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY viewChanged)
    // The first 30 trades, each {id, title, subtitle, value, chip, chipTint ("faint", "accent" or
    // ""), buy, followable, wallet, label}.
    Q_PROPERTY(QVariantList tradeRows READ tradeRows NOTIFY viewChanged)
    Q_PROPERTY(int tradeCount READ tradeCount NOTIFY viewChanged)
    Q_PROPERTY(bool showGhosts READ showGhosts NOTIFY viewChanged)
    Q_PROPERTY(QString feedMessage READ feedMessage NOTIFY viewChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY viewChanged)
    // At most 10 leaders, each {id, rank, name, detail, profit, wallet}.
    Q_PROPERTY(QVariantList leaderRows READ leaderRows NOTIFY viewChanged)
    // The followed wallets in stored order, each {id, address, label, shortAddress, paper, copy}.
    Q_PROPERTY(QVariantList walletRows READ walletRows NOTIFY viewChanged)
    Q_PROPERTY(int followedCount READ followedCount NOTIFY viewChanged)
    // The follow field and whether its Follow button is enabled.
    Q_PROPERTY(QString newAddress READ newAddress WRITE setNewAddress NOTIFY newAddressChanged)
    Q_PROPERTY(bool canFollow READ canFollow NOTIFY newAddressChanged)
    Q_MOC_INCLUDE("app/state/app_state.h")

public:
    using OutcomesNow = std::map<std::string, WhaleTracker::OutcomeNow>;

    static constexpr int feedLimit = 500;      // trades one load asks the feed for
    static constexpr std::size_t rowsShown = 30;  // trade rows, and trades whose price is asked
    static constexpr int leadersAsked = 25;
    static constexpr std::size_t leadersShown = 10;

    struct Tile {
        std::string label;
        std::string value;
        std::string caption;
        std::string tint;
        std::string symbol;
        bool kept = false;  // shown with a zero figure too
        friend bool operator==(const Tile&, const Tile&) = default;
    };
    struct TradeRow {
        std::string id;
        std::string title;
        std::string subtitle;
        std::string value;
        std::string chip;      // "Following", "Follow" or empty
        std::string chipTint;  // "faint", "accent" or empty
        bool buy = true;
        bool followable = false;  // a click follows `wallet` under `label`
        std::string wallet;
        std::string label;
        friend bool operator==(const TradeRow&, const TradeRow&) = default;
    };
    struct LeaderRow {
        std::int64_t rank = 0;
        std::string name;
        std::string detail;  // "0x56687b…5839 · $2.1M traded", without the address when it is the name
        std::string profit;
        std::string wallet;
        friend bool operator==(const LeaderRow&, const LeaderRow&) = default;
    };

    // ---- What the screen shows, from what a load found
    static std::string subtitle(double minNotional);
    // "0x" and exactly 40 hexadecimal digits, nothing around them: what the follow field accepts.
    static bool acceptsAddress(std::string_view text);
    // Where the trade's outcome stands now: "Yes won", "Yes lost", "now 62¢"; none without a price.
    static std::optional<std::string> nowText(const PublicTrade& trade, const OutcomesNow& outcomes);
    // Priced at 1¢ or less, or 99¢ or more, now (resolved or not).
    static bool settled(const PublicTrade& trade, const OutcomesNow& outcomes);
    // The largest size × price over the whole feed; of equal ones the first (newest).
    static std::optional<std::size_t> biggestTrade(const std::vector<PublicTrade>& feed);
    // "since 3:45 PM" for a start today, "since Mon 3:45 PM" before; none without a start.
    static std::optional<std::string> sinceText(const std::optional<WhaleTracker::FeedWindow>& window, TimePoint now,
                                                const QLocale& locale);
    static std::vector<Tile> tiles(const std::optional<WhaleTracker::FeedWindow>& window, double minNotional,
                                   const std::optional<std::string>& since, std::size_t followed);
    // The feed panel's one message, if any.
    static std::optional<std::string> feedMessage(bool loading, const std::optional<WhaleTracker::FeedWindow>& window,
                                                  double minNotional, const std::optional<std::string>& since);
    // "Showing the latest 30 of 31." beyond 30 trades; empty up to 30.
    static std::string footer(std::size_t trades);
    // Whether some followed wallet's address equals `wallet` in any case.
    static bool isFollowed(const std::string& wallet, const std::vector<TrackedWallet>& followed);
    static TradeRow tradeRow(const PublicTrade& trade, const OutcomesNow& outcomes,
                             const std::vector<TrackedWallet>& followed, TimePoint now);
    static LeaderRow leaderRow(const LeaderboardEntry& entry);
    // The plausible leaders of a leaderboard, each named by its display name and ranked by its
    // place among them.
    static std::vector<LeaderboardEntry> leaders(const std::vector<LeaderboardEntry>& rows);

    explicit BigMoney(QObject* parent = nullptr);
    ~BigMoney() override;

    AppState* state() const { return state_; }
    void setState(AppState* state);

    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    QString subtitle() const;
    const QVariantList& tiles() const { return tiles_; }
    const QVariantList& tradeRows() const { return tradeRows_; }
    int tradeCount() const { return static_cast<int>(std::min(feed_.size(), rowsShown)); }
    bool showGhosts() const { return loading_ && feed_.empty(); }
    const QString& feedMessage() const { return feedMessage_; }
    QString footer() const { return QString::fromStdString(footer(feed_.size())); }
    const QVariantList& leaderRows() const { return leaderRows_; }
    const QVariantList& walletRows() const { return walletRows_; }
    int followedCount() const;
    const QString& newAddress() const { return newAddress_; }
    void setNewAddress(const QString& text);
    bool canFollow() const { return acceptsAddress(newAddress_.toStdString()); }

    // What the last load stored.
    const std::optional<WhaleTracker::FeedWindow>& window() const { return window_; }
    const std::vector<PublicTrade>& feed() const { return feed_; }
    const OutcomesNow& outcomesNow() const { return outcomesNow_; }
    const std::vector<LeaderboardEntry>& leaderList() const { return leaders_; }

    // One load to its end; awaitable by tests and the benchmark. Resolves once the load has
    // stored what it found and the followed wallets' poll has returned (or the screen went away).
    QCoro::Task<> load();
    // Starts a load that runs by itself: the screen's first showing and its Refresh.
    Q_INVOKABLE void refresh();
    // Follows the wallet unless it is followed already.
    Q_INVOKABLE void follow(const QString& address, const QString& label);
    // The follow field's Follow: follows the typed address under its short form and empties the
    // field (also when the wallet was followed already). Nothing while the address is refused.
    Q_INVOKABLE void followTyped();
    Q_INVOKABLE void unfollow(const QString& address);
    Q_INVOKABLE void setPaper(const QString& address, bool on);
    Q_INVOKABLE void setCopy(const QString& address, bool on);

    // The GUI-thread part of taking in a finished feed (and prices): what the benchmark measures.
    void takeFeed(std::optional<WhaleTracker::FeedWindow> window);
    void takeOutcomes(OutcomesNow outcomes);
    void takeLeaders(const std::vector<LeaderboardEntry>& rows);

Q_SIGNALS:
    void stateChanged();
    void loadingChanged();
    void viewChanged();
    void newAddressChanged();

private:
    static QCoro::Task<> run(QPointer<BigMoney> self, std::uint64_t number, CancelToken cancel);
    bool current(std::uint64_t number) const { return number == loadsStarted_; }
    void setLoading(bool loading);
    void rebuild();          // everything below from the stored results and the state
    void rebuildWallets();   // the followed wallets, tiles, trade chips and leaders
    void rebuildLeaders();   // the leader rows, each marked when its wallet is followed

    FollowedState state_;
    CancelToken cancel_;
    std::uint64_t loadsStarted_ = 0;
    bool loading_ = false;
    bool loaded_ = false;

    std::optional<WhaleTracker::FeedWindow> window_;
    std::vector<PublicTrade> feed_;
    OutcomesNow outcomesNow_;
    std::vector<LeaderboardEntry> leaders_;
    QString newAddress_;

    QVariantList tiles_;
    QVariantList tradeRows_;
    QString feedMessage_;
    QVariantList leaderRows_;
    QVariantList walletRows_;
};

}  // namespace ondrika
