#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/presenters/shared/keyed_list_model.h"
#include "app/presenters/shared/state_presenter.h"
#include "core/discovery/explore.h"
#include "core/models/market.h"

namespace ondrika {

class AppState;

// The Explore screen's view of the loaded markets: the pool of the chosen venue, the cards of the
// chosen topic (or of the typed search), the headline tiles and the count of almost-decided
// items held back. Everything is worked out again when the state's markets, the venue, the
// topic, the search or the decided switch change, and only then: the grid binds to the results.
//
// A card reaches the screen as a map: "id", "kind" ("ring" or "bars"), "title", "market" (the
// first market), "markets", "meta", "game" (whether it may show a game tag), "change" (a number
// or nothing), "delay" (seconds before it comes in), then for a ring "segments" [{start, end,
// tone}], "hasRing", "leadValue", "leadFigure", "leadName", "outcomes" [{name, percent, tone}],
// "costLine", "spoken" (what a screen reader says of the card), and for bars "rungs" [{market,
// label, percent, help, height, startHeight, tone}], "badge", "changeLabel".
//
// The grid draws from `cardModel`, the same cards as a list model with one role per key (all but
// "id") that a new list updates in place: a card that stays keeps its delegate. A card is kept for
// the next list while its item and the locale stay the same, its meta line (the one text that
// follows the clock) written again once its second has passed; the grouping of a search's matches
// and of the whole pool while the pool stays; and the topic's ordered list while the pool, the
// topic and the decided switch stay (on "Ending soon" until its first item ends). So a keystroke
// ranks the search (or, emptying it, takes the topic's list back) and works out only what it has
// not seen.
class ExplorePresenter : public StatePresenter {
    Q_OBJECT
    // "" for every venue, else a venue's raw value ("polymarket", "kalshi", "polymarketus").
    Q_PROPERTY(QString venue READ venue WRITE setVenue NOTIFY venueChanged)
    // A topic's chip title ("Trending", "Ending soon", ...).
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY topicChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool showDecided READ showDecided WRITE setShowDecided NOTIFY showDecidedChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(ondrika::KeyedListModel* cardModel READ cardModel CONSTANT)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY cardsChanged)
    Q_PROPERTY(bool showTiles READ showTiles NOTIFY cardsChanged)
    // "loading" (the skeleton), "cards" or "empty".
    Q_PROPERTY(QString mode READ mode NOTIFY cardsChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY cardsChanged)
    Q_PROPERTY(QString hiddenText READ hiddenText NOTIFY cardsChanged)
    // Whether the cards of the present list come in one after another: the screen's first list, a
    // topic's, a venue's, the decided switch's and a new market list's do; the cards of a typed
    // search (a list a key at a time, while the next keys come) show at once.
    Q_PROPERTY(bool revealCards READ revealCards NOTIFY cardsChanged)
    // [{label, icon, value}] in the topics' order.
    Q_PROPERTY(QVariantList topics READ topics CONSTANT)
    // The value of the chip shown chosen: the topic's, or "" while there is a search.
    Q_PROPERTY(QString chosenChip READ chosenChip NOTIFY chipsChanged)
    // [{label, value}]: "All", then each venue with live markets.
    Q_PROPERTY(QVariantList venues READ venues CONSTANT)

public:
    // The grid shows at most this many cards, and a search at most this many markets.
    static constexpr int cardCap = 90;
    static constexpr int searchLimit = 60;

    explicit ExplorePresenter(QObject* parent = nullptr);

    QString venue() const { return venue_; }
    void setVenue(const QString& venue);
    QString topic() const { return topic_; }
    void setTopic(const QString& topic);
    QString search() const { return search_; }
    void setSearch(const QString& search);
    bool showDecided() const { return showDecided_; }
    void setShowDecided(bool show);

    const QVariantList& cards() const { return cards_; }
    KeyedListModel* cardModel() { return &cardModel_; }
    const QVariantList& tiles() const { return tiles_; }
    bool showTiles() const { return showTiles_ && !tiles_.isEmpty(); }
    QString mode() const { return mode_; }
    int hiddenCount() const { return hiddenCount_; }
    QString hiddenText() const;
    bool revealCards() const { return revealCards_; }
    QVariantList topics() const;
    QString chosenChip() const;
    QVariantList venues() const;

    // The items the grid draws from, before the cap: the topic's, or the search's.
    const std::vector<ExploreItem>& items() const { return *items_; }
    const std::vector<Market>& pool() const { return pool_; }

    // Starts an analysis of a card's, a bar's or a tile's market.
    Q_INVOKABLE void analyse(const QVariant& market);
    // A chip: its topic, and the search emptied.
    Q_INVOKABLE void chooseTopic(const QString& topic);
    // "%.0f%%" of a fraction, for the ring's rolling figure.
    Q_INVOKABLE QString percentText(double fraction) const;

Q_SIGNALS:
    void venueChanged();
    void topicChanged();
    void searchChanged();
    void showDecidedChanged();
    void cardsChanged();
    void chipsChanged();

private:
    void present() override;
    void rebuildPool();   // the markets or the venue changed
    void rebuildCards();  // anything changed
    // The search changed, typed or emptied by a chip; a typed one's cards show at once.
    void changeSearch(const QString& search, bool typed);
    std::optional<Venue> chosenVenue() const;
    ExploreTopic chosenTopic() const;
    // An item's card with its delay, from the kept cards when its item is unchanged.
    QVariantMap cardOf(const ExploreItem& item, double delay, TimePoint now, const std::string& locale);

    // The items of a search's matches, from the kept groupings when the same markets matched.
    std::shared_ptr<const std::vector<ExploreItem>> itemsOf(std::vector<Market> found);
    // The chosen topic's items in its order, from the last list worked out while it still holds.
    std::shared_ptr<const std::vector<ExploreItem>> topicItems(TimePoint now);

    struct KeptCard {
        ExploreItem item;
        QVariantMap card;
        TimePoint metaAt;    // when its meta line was written
        TimePoint metaUntil; // from when the clock may change it
        bool topic = false;  // shown in a topic's list, which comes back whenever the search is emptied
    };
    struct KeptItems {
        std::vector<std::string> ids;  // the matches' market ids, in rank order
        std::shared_ptr<const std::vector<ExploreItem>> items;
    };
    struct TopicList {
        ExploreTopic topic;
        bool showDecided = false;
        TimePoint at;  // the clock it was ordered by
        std::shared_ptr<const std::vector<ExploreItem>> items;
    };

    QString venue_;
    QString topic_ = QStringLiteral("Trending");
    QString search_;
    bool showDecided_ = false;

    std::vector<Market> pool_;
    std::vector<ExploreItem> poolItems_;  // the pool folded into items, for the topics' lists
    std::int64_t decidedInPool_ = 0;
    std::shared_ptr<const std::vector<ExploreItem>> items_ = std::make_shared<const std::vector<ExploreItem>>();
    // The last topic's list over this pool: emptying the search brings it back without going
    // over the whole pool again.
    std::optional<TopicList> topicList_;
    QVariantList cards_;
    KeyedListModel cardModel_;
    // By the item's id and its markets' ids: a search's event holds only the levels that matched.
    std::unordered_map<std::string, KeptCard> kept_;
    std::vector<KeptItems> keptItems_;               // of the last searches over this pool
    std::string keptLocale_;
    QVariantList tiles_;
    bool showTiles_ = false;
    QString mode_ = QStringLiteral("empty");
    int hiddenCount_ = 0;
    bool revealCards_ = true;
};

}  // namespace ondrika
