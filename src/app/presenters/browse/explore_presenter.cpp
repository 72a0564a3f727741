/*
 * Turns the loaded markets into the maps the Explore grid draws, in two stages. rebuildPool
 * filters the markets by venue and folds them into items; rebuildCards then takes a topic's or a
 * search's items, makes or reuses a card for each and hands the list to the model. New markets or
 * another venue need both stages, pool first, while a topic, search or switch change needs just
 * the second. Search groupings and the topic list belong to one pool and are dropped with it; kept
 * cards outlive it, since each is checked against its item before reuse. Setters finish rebuilding
 * before they emit their own signals.
 */
#include "app/presenters/browse/explore_presenter.h"

#include <algorithm>
#include <chrono>

#include "app/state/app_state.h"
#include "app/presenters/browse/explore_cards.h"
#include "app/presenters/shared/market_pieces.h"
#include "app/state/changed_value.h"
#include "core/discovery/explore_topic.h"
#include "core/matching/market_matcher.h"

namespace ondrika {
namespace {

// Pairs a topic with its icon's name. The chip's label and value are not stored here: topics()
// takes both from the topic's raw value.
struct TopicChip {
    ExploreTopic topic;
    const char* icon;
};
// topics() makes one chip for each row, in this order.
constexpr TopicChip topicChips[] = {
    {ExploreTopic::trending, "flame"},
    {ExploreTopic::endingSoon, "clock"},
    {ExploreTopic::movers, "arrow.up.arrow.down"},
    {ExploreTopic::politics, "building.columns"},
    {ExploreTopic::sports, "sportscourt"},
    {ExploreTopic::crypto, "bitcoinsign.circle"},
    {ExploreTopic::economy, "chart.line.uptrend.xyaxis"},
    {ExploreTopic::world, "globe"},
    {ExploreTopic::culture, "sparkles.tv"},
};

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// An absent number becomes an invalid QVariant, not 0, so that ringSpoken can tell "no change
// known" from a change of zero.
QVariant optionalNumber(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Each market is wrapped whole, so the screen can hand one back to analyse(), which unwraps the
// same type.
QVariantList marketList(const std::vector<Market>& markets) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(markets.size()));
    for (const auto& market : markets) list.append(QVariant::fromValue(market));
    return list;
}

// The grid's roles: every key a card has but its id. Both kinds carry every key, so a delegate
// reads a value of its own type whichever kind it draws.
const QList<QByteArray> cardRoles = {"kind", "title", "market", "markets", "meta", "game", "change",
                                     "delay", "segments", "hasRing", "leadValue", "leadFigure", "leadName",
                                     "outcomes", "costLine", "spoken", "rungs", "badge", "changeLabel"};

// How many cards are kept before the searches' go: a few topics' lists and the searches' beside.
constexpr std::size_t keptCards = 4 * ExplorePresenter::cardCap;
// How many searches' groupings are kept: enough to type on and take a few letters back.
constexpr std::size_t keptSearches = 16;

// What a screen reader says of a ring card: its title, the lead, the other outcomes it shows, the
// lead's cost, the meta line and the change badge, those it has.
QString ringSpoken(const QVariantMap& card) {
    const QString lead = card.value("leadName").toString();
    // Without outcomes the lead's name is empty, and trimmed() then drops the space after the
    // figure, leaving just "—".
    QStringList parts{card.value("title").toString(), (card.value("leadFigure").toString() + ' ' + lead).trimmed()};
    for (const QVariant& line : card.value("outcomes").toList()) {
        const QVariantMap outcome = line.toMap();
        // The lead was already said with its figure, so its outcome is skipped: a "62% Yes" lead
        // is followed by "No 38%" and not by "Yes 62%" again.
        if (outcome.value("name").toString() != lead)
            parts.append(outcome.value("name").toString() + ' ' + outcome.value("percent").toString());
    }
    const QVariant change = card.value("change");
    const auto badge = ChangeBadge::badge(change.isValid() ? std::optional(change.toDouble()) : std::nullopt);
    parts << card.value("costLine").toString() << card.value("meta").toString()
          << (badge ? text(badge->text) : QString());
    // A missing cost line or badge is an empty string here; left in, it would make the joined text
    // read ", , ".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

// Fills the bar-only keys with empty values. "id" and "delay" are not set here: cardOf adds them,
// because they depend on the item and its place in the grid.
QVariantMap ringMap(const ExploreCards::RingCard& card) {
    QVariantList segments;
    for (const auto& segment : card.segments)
        segments.append(QVariantMap{{"start", segment.start}, {"end", segment.end}, {"tone", text(segment.tone)}});
    QVariantList outcomes;
    for (const auto& outcome : card.outcomes)
        outcomes.append(
            QVariantMap{{"name", text(outcome.name)}, {"percent", text(outcome.percent)}, {"tone", text(outcome.tone)}});
    QVariantMap map{{"kind", QStringLiteral("ring")},
            {"title", text(card.title)},
            {"market", QVariant::fromValue(card.market)},
            {"markets", marketList({card.market})},
            {"game", ExploreCards::mayShowGameTag({card.market})},
            {"meta", text(card.meta)},
            {"change", optionalNumber(card.change)},
            {"segments", segments},
            {"hasRing", !card.segments.empty()},
            {"leadValue", card.leadValue},
            {"leadFigure", text(card.leadFigure)},
            {"leadName", text(card.leadName)},
            {"outcomes", outcomes},
            {"costLine", text(card.costLine)},
            {"rungs", QVariantList()},
            {"badge", QString()},
            {"changeLabel", QString()}};
    // Comes last because ringSpoken reads the title, lead, outcomes, cost, meta and change back
    // out of the finished map.
    map.insert("spoken", ringSpoken(map));
    return map;
}

// The badge repeats the first rung's percent and "market" is the first of the event's markets; an
// event without rungs gets an empty badge, one without markets an invalid "market". "spoken" stays
// empty for bars, so cardOf need not renew it when the meta line changes.
QVariantMap barsMap(const ExploreCards::BarsCard& card) {
    QVariantList rungs;
    for (const auto& rung : card.rungs)
        rungs.append(QVariantMap{{"market", QVariant::fromValue(rung.market)},
                                 {"label", text(rung.label)},
                                 {"percent", text(rung.percent)},
                                 {"help", text(rung.market.question)},
                                 {"height", rung.height},
                                 {"startHeight", rung.startHeight},
                                 {"tone", text(rung.tone)}});
    return {{"kind", QStringLiteral("bars")},
            {"title", text(card.title)},
            {"market", card.markets.empty() ? QVariant() : QVariant::fromValue(card.markets.front())},
            {"markets", marketList(card.markets)},
            {"game", ExploreCards::mayShowGameTag(card.markets)},
            {"meta", text(card.meta)},
            {"change", optionalNumber(card.change)},
            {"changeLabel", text(card.changeLabel)},
            {"rungs", rungs},
            {"badge", card.rungs.empty() ? QString() : text(card.rungs.front().percent)},
            {"segments", QVariantList()},
            {"hasRing", false},
            {"leadValue", 0.0},
            {"leadFigure", QString()},
            {"leadName", QString()},
            {"outcomes", QVariantList()},
            {"costLine", QString()},
            {"spoken", QString()}};
}

}  // namespace

// The loading signal is followed as well as the markets' own, because the mode depends on both: an
// empty list reads "loading" or "empty" according to that flag.
ExplorePresenter::ExplorePresenter(QObject* parent)
    : StatePresenter({&AppState::marketsChanged, &AppState::marketsLoadingChanged}, parent), cardModel_(cardRoles) {}

void ExplorePresenter::present() {
    revealCards_ = true;
    // The pool has to be rebuilt first: rebuildCards reads poolItems_ and decidedInPool_, which
    // would otherwise describe the former markets.
    rebuildPool();
    rebuildCards();
}

void ExplorePresenter::setVenue(const QString& venue) {
    if (!changeValue(venue_, venue)) return;
    // Set before the rebuild, since rebuildCards emits cardsChanged, which also announces
    // revealCards.
    revealCards_ = true;
    rebuildPool();
    rebuildCards();
    Q_EMIT venueChanged();
}

// While a search is on, the new topic is stored but the cards still follow the search, because
// rebuildCards looks at search_ first.
void ExplorePresenter::setTopic(const QString& topic) {
    if (!changeValue(topic_, topic)) return;
    revealCards_ = true;
    rebuildCards();
    Q_EMIT topicChanged();
    Q_EMIT chipsChanged();
}

void ExplorePresenter::setSearch(const QString& search) { changeSearch(search, true); }

void ExplorePresenter::changeSearch(const QString& search, bool typed) {
    if (search_ == search) return;
    // Compared before search_ is overwritten. chosenChip() turns between the topic and "" just
    // when a search begins or ends, so going from "b" to "bi" sends no chipsChanged.
    const bool chipsChange = search_.isEmpty() != search.isEmpty();
    search_ = search;
    revealCards_ = !typed;
    rebuildCards();
    Q_EMIT searchChanged();
    if (chipsChange) Q_EMIT chipsChanged();
}

// The pool holds decided items either way, so the cards alone are rebuilt; topicItems sees that
// the switch differs from its kept list and makes a new one.
void ExplorePresenter::setShowDecided(bool show) {
    if (!changeValue(showDecided_, show)) return;
    revealCards_ = true;
    rebuildCards();
    Q_EMIT showDecidedChanged();
}

QString ExplorePresenter::hiddenText() const {
    return QString::fromStdString(ExploreCards::hiddenText(hiddenCount_));
}

QVariantList ExplorePresenter::topics() const {
    QVariantList chips;
    for (const auto& chip : topicChips) {
        const QString label = QString::fromUtf8(ExploreTopicInfo::rawValue(chip.topic));
        // Label and value are the same raw value, so a chip's value can go straight to chooseTopic
        // and be compared with chosenChip.
        chips.append(QVariantMap{{"label", label}, {"icon", QString::fromUtf8(chip.icon)}, {"value", label}});
    }
    return chips;
}

QString ExplorePresenter::chosenChip() const {
    return search_.isEmpty() ? QString::fromUtf8(ExploreTopicInfo::rawValue(chosenTopic())) : QString();
}

QVariantList ExplorePresenter::venues() const {
    // The empty value of "All" is what venue_ holds when no venue is chosen, which rebuildPool
    // reads as no filter.
    QVariantList options{QVariantMap{{"label", QStringLiteral("All")}, {"value", QString()}}};
    for (const Venue venue : VenueInfo::live)
        options.append(QVariantMap{{"label", QString::fromUtf8(VenueInfo::displayName(venue))},
                                   {"value", QString::fromUtf8(VenueInfo::rawValue(venue))}});
    return options;
}

void ExplorePresenter::analyse(const QVariant& market) {
    // The variant must hold exactly a Market. An event card without markets carries an invalid
    // one, which is ignored here.
    if (!state_ || market.metaType() != QMetaType::fromType<Market>()) return;
    state_->ask(market.value<Market>());
}

// With a search typed, setTopic's rebuild still shows the search's cards; emptying the search then
// rebuilds once more from the topic's list. Passing false lets that list come in one card after
// another.
void ExplorePresenter::chooseTopic(const QString& topic) {
    setTopic(topic);
    changeSearch({}, false);
}

QString ExplorePresenter::percentText(double fraction) const {
    return QString::fromStdString(ExploreCards::percentText(fraction));
}

// nullopt has two meanings, no venue chosen or a raw value that fits no venue, so callers also
// test venue_.isEmpty() to tell them apart.
std::optional<Venue> ExplorePresenter::chosenVenue() const {
    if (venue_.isEmpty()) return std::nullopt;
    return VenueInfo::fromRaw(venue_.toStdString());
}

// A topic text that fits no topic counts as trending, for the chip as well as for the cards.
ExploreTopic ExplorePresenter::chosenTopic() const {
    return ExploreTopicInfo::fromRaw(topic_.toStdString()).value_or(ExploreTopic::trending);
}

void ExplorePresenter::rebuildPool() {
    // Kept groupings are looked up by market ids alone, so after a market update they would bring
    // back old prices under the same ids. They are cleared before the state is tested, so a
    // presenter without a state ends up with an empty pool.
    keptItems_.clear();
    topicList_.reset();
    pool_.clear();
    poolItems_.clear();
    decidedInPool_ = 0;
    if (!state_) return;
    const auto venue = chosenVenue();
    // An empty venue lets every market in; a venue text that fits no venue lets none in, instead
    // of falling back to all.
    for (const auto& market : state_->markets())
        if (!venue_.isEmpty() ? venue && market.venue == *venue : true) pool_.push_back(market);
    poolItems_ = Explore::items(pool_);
    // An item counts as decided when all its markets are: an event with four decided levels and
    // one open level is not counted. The figure is therefore in items, not markets.
    for (const auto& item : poolItems_)
        if (std::all_of(item.markets.begin(), item.markets.end(), Explore::isDecided)) ++decidedInPool_;
}

void ExplorePresenter::rebuildCards() {
    // The clock is read once and used for the whole rebuild, so that order, meta lines and tiles
    // agree on one moment.
    const TimePoint now = state_ ? state_->clock().now() : SystemClock::shared().now();
    const std::string locale = state_ ? state_->locale().name().toStdString() : std::string();

    if (!search_.isEmpty()) {
        // Ranked against the whole list's prepared index: a market's score does not depend on the
        // others, so keeping the venue's matches in rank order equals ranking the venue's pool.
        std::vector<Market> found;
        if (state_) {
            const auto& index = state_->marketIndex();
            const auto venue = chosenVenue();
            // With a venue chosen the whole index is ranked and the limit applied after filtering.
            // Cutting at 60 first could leave few or no matches when other venues hold the best
            // ranks.
            const std::size_t limit = venue_.isEmpty() ? static_cast<std::size_t>(searchLimit) : index.size();
            for (auto& match : MarketMatcher::rank(search_.toStdString(), index, limit, true)) {
                if (!venue_.isEmpty() && !(venue && match.market.venue == *venue)) continue;
                found.push_back(std::move(match.market));
                if (found.size() == static_cast<std::size_t>(searchLimit)) break;
            }
        }
        items_ = itemsOf(std::move(found));
    } else {
        items_ = topicItems(now);
    }
    // Taken from the whole venue pool as rebuildPool counted it, so a change of topic or search
    // leaves it as it is.
    hiddenCount_ = showDecided_ ? 0 : static_cast<int>(decidedInPool_);

    cards_.clear();
    // Items past the cap get no card but stay in items().
    const std::size_t shown = std::min(items_->size(), static_cast<std::size_t>(cardCap));
    cards_.reserve(static_cast<qsizetype>(shown));
    // Kept cards hold text written for one locale and their key does not name it, so another
    // locale empties the store.
    if (locale != keptLocale_) {
        kept_.clear();
        keptLocale_ = locale;
    }
    // Trimming runs before this list's cards are added, so the store may pass its limit of 360 by
    // up to 90 until the next rebuild.
    if (kept_.size() > keptCards) {
        // The searches' cards go first: the topic's come back each time the search is emptied.
        std::erase_if(kept_, [](const auto& entry) { return !entry.second.topic; });
        // When the topics' cards alone are over the limit, all go; the loop below makes again
        // those it needs.
        if (kept_.size() > keptCards) kept_.clear();
    }
    // Delays run from 0.05 s at position 0 to 0.45 s at position 8; position 9 and later get 0.
    for (std::size_t position = 0; position < shown; ++position) {
        // The first nine come in one after another; the rest at once.
        const double delay = position < 9 ? 0.05 * static_cast<double>(position + 1) : 0.0;
        cards_.append(cardOf((*items_)[position], delay, now, locale));
    }

    // Looks at the state's whole list, not the venue's pool: a refresh with markets in hand keeps
    // the cards, and a venue without markets reads "empty" rather than "loading".
    const bool loading = state_ && state_->marketsLoading() && state_->markets().empty();
    mode_ = loading ? QStringLiteral("loading") : cards_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("cards");

    // While a search is typed the tiles stay as they were, hidden, so that taking the search back
    // shows the same tiles rather than new ones.
    showTiles_ = mode_ == QStringLiteral("cards") && search_.isEmpty() && chosenTopic() == ExploreTopic::trending;
    // showTiles_ requires an empty search, so the list has been cleared whenever the loop below
    // appends to it; otherwise each rebuild would add another set.
    if (search_.isEmpty()) tiles_.clear();
    if (showTiles_) {
        for (const auto& tile : ExploreCards::heroTiles(pool_, now, locale))
            tiles_.append(QVariantMap{{"label", text(tile.label)},
                                      {"value", text(tile.value)},
                                      {"title", text(tile.title)},
                                      {"tone", text(tile.tone)},
                                      {"market", QVariant::fromValue(tile.market)}});
    }
    // The model is updated before the signal, so a slot that reads both finds the same cards in
    // each.
    cardModel_.apply(cards_);
    Q_EMIT cardsChanged();
}

std::shared_ptr<const std::vector<ExploreItem>> ExplorePresenter::itemsOf(std::vector<Market> found) {
    // Grouping reads every event's levels from its questions: the costly part of a keystroke whose
    // longer text matched the same markets as before.
    std::vector<std::string> ids;
    // The ids are copied out first because found is moved into the grouping below.
    ids.reserve(found.size());
    for (const auto& market : found) ids.push_back(market.id());
    // Ids are compared in rank order, so the same markets ranked differently count as a new search
    // and are grouped again.
    for (const auto& kept : keptItems_)
        if (kept.ids == ids) return kept.items;
    auto items = std::make_shared<const std::vector<ExploreItem>>(Explore::items(std::move(found)));
    // The front is the entry added first; a hit does not move an entry back. items_ may still use
    // an erased grouping, which its shared pointer keeps alive.
    if (keptItems_.size() == keptSearches) keptItems_.erase(keptItems_.begin());
    keptItems_.push_back({std::move(ids), items});
    return items;
}

std::shared_ptr<const std::vector<ExploreItem>> ExplorePresenter::topicItems(TimePoint now) {
    const ExploreTopic topic = chosenTopic();
    // The pool needs no test here, because rebuildPool drops the list whenever the pool changes.
    bool holds = topicList_ && topicList_->topic == topic && topicList_->showDecided == showDecided_;
    if (holds && topic == ExploreTopic::endingSoon) {
        // Ordered by their ends, the ended ones left out: the list holds until its first item
        // ends, and not for a clock set back.
        const auto& items = *topicList_->items;
        const auto firstEnd = items.empty() ? std::nullopt : items.front().endDate();
        // A list ordered at 12:00 whose first item ends at 12:05 still holds at 12:04 and is made
        // again at 12:05 exactly. One without a first end holds as long as the clock is not set
        // back.
        holds = now >= topicList_->at && (!firstEnd || *firstEnd > now);
    }
    if (!holds)
        topicList_ = TopicList{topic, showDecided_, now,
                               std::make_shared<const std::vector<ExploreItem>>(
                                   Explore::cardsOfItems(poolItems_, topic, showDecided_, now))};
    return topicList_->items;
}

QVariantMap ExplorePresenter::cardOf(const ExploreItem& item, double delay, TimePoint now, const std::string& locale) {
    std::string key = item.id();
    // The line break keeps neighbouring ids apart: without it "a" and "bc" would give the same key
    // as "ab" and "c".
    for (const auto& market : item.markets) key.append("\n").append(market.id());
    const bool event = item.kind == ExploreItem::Kind::event;
    const bool topic = search_.isEmpty();
    const auto found = kept_.find(key);
    // The key proves just that the ids match; comparing the items catches changed contents such as
    // a new price, and the card is then built afresh.
    if (found != kept_.end() && found->second.item == item) {
        // Choosing an event's bars reads every level from its questions: only the meta line is
        // written again as the clock moves on.
        KeptCard& kept = found->second;
        // The line is checked again when the clock was set back before metaAt or has reached
        // metaUntil. metaStandsUntil may return now itself, and then the next rebuild checks
        // again.
        if (now < kept.metaAt || now >= kept.metaUntil) {
            const QString meta = text(event ? ExploreCards::barsMeta(item.markets, now, locale)
                                            : ExploreCards::ringMeta(item.markets.front(), now, locale));
            // Maps are implicitly shared, so an insert may copy the whole card; it is done only
            // when the text differs.
            if (kept.card.value("meta").toString() != meta) {
                kept.card.insert("meta", meta);
                // A ring's spoken text contains the meta line and must follow it.
                if (!event) kept.card.insert("spoken", ringSpoken(kept.card));
            }
            kept.metaAt = now;
            kept.metaUntil = ExploreCards::metaStandsUntil(item.markets, now);
        }
        // Once shown under a topic a card keeps that mark, so a later search showing it does not
        // put it among the first to be dropped.
        kept.topic = kept.topic || topic;
        // Written only when the card moved to another place among the first nine: a card in the
        // same place is handed on as it is, not copied to be changed.
        const auto keptDelay = kept.card.constFind("delay");
        // Exact comparison of doubles works here because equal places get their delay from the
        // same formula.
        if (keptDelay == kept.card.constEnd() || keptDelay->toDouble() != delay) kept.card.insert("delay", delay);
        return kept.card;
    }
    // Any item that is not an event must hold at least one market, since its first one is read
    // unchecked.
    QVariantMap card = event ? barsMap(ExploreCards::barsCard(item, now, locale))
                             : ringMap(ExploreCards::ringCard(item.markets.front(), now, locale));
    card.insert("id", text(item.id()));
    card.insert("delay", delay);
    // Replaces the entry when the ids stayed the same but the item changed, so an outdated card is
    // not found again.
    kept_.insert_or_assign(std::move(key),
                           KeptCard{item, card, now, ExploreCards::metaStandsUntil(item.markets, now), topic});
    return card;
}

}  // namespace ondrika
