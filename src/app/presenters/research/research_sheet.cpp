// The research sheet's controller.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await a second time.
#include "app/presenters/research/research_sheet.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"

namespace ondrika {

namespace {

QString sheetText(const std::string& text) { return QString::fromStdString(text); }

// savedSources() returns a reference, so its empty answer must be an object that outlives the
// call.
const std::vector<Source> noSources;

}  // namespace

// The timer is single-shot, so a load that runs over its limit raises stopLoading once and not
// again until loadStarted() rearms it.
ResearchSheet::ResearchSheet(QObject* parent) : QObject(parent) {
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, &ResearchSheet::stopLoading);
}

ResearchSheet::~ResearchSheet() = default;

AppState* ResearchSheet::state() const { return state_.data(); }

// Links, saved pages and the analyse title are all computed from the state, so a new one announces
// all three groups. Later changes to the research reach the view through the followed signal.
void ResearchSheet::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow(&AppState::researchChanged, this, &ResearchSheet::savedChanged);
    Q_EMIT marketChanged();
    Q_EMIT savedChanged();
    Q_EMIT analysisChanged();
}

QVariant ResearchSheet::market() const { return market_ ? QVariant::fromValue(*market_) : QVariant(); }

// A variant that holds no Market clears the current one. The signals then go out only if there was
// a market to clear.
void ResearchSheet::setMarket(const QVariant& market) {
    if (market.canConvert<Market>()) {
        setMarket(market.value<Market>());
    } else if (market_) {
        market_.reset();
        Q_EMIT marketChanged();
        Q_EMIT savedChanged();
        Q_EMIT analysisChanged();
    }
}

void ResearchSheet::setMarket(const Market& market) {
    if (!changeValue(market_, market)) return;
    Q_EMIT marketChanged();
    Q_EMIT savedChanged();
    Q_EMIT analysisChanged();
}

QString ResearchSheet::question() const { return market_ ? sheetText(market_->question) : QString(); }

// Without a state the links are still built, from default endpoints, with the US exchange off and
// reachability unknown, so the Polymarket US search is left out.
std::vector<ResearchView::QuickLink> ResearchSheet::links() const {
    if (!market_) return {};
    const Endpoints endpoints = state_ ? state_->endpoints() : Endpoints();
    const bool includeUS = state_ ? state_->settings().includePolymarketUS : false;
    const std::optional<bool> reachable = state_ ? state_->polymarketWebReachable : std::nullopt;
    return ResearchView::quickLinks(*market_, includeUS, reachable, endpoints);
}

QVariantList ResearchSheet::quickLinks() const {
    QVariantList list;
    for (const auto& link : links()) list.push_back(QVariantMap{{"title", sheetText(link.title)}, {"url", sheetText(link.url)}});
    return list;
}

QString ResearchSheet::firstAddress() const {
    if (!market_) return {};
    const Endpoints endpoints = state_ ? state_->endpoints() : Endpoints();
    return sheetText(ResearchView::firstAddress(links(), *market_, endpoints));
}

// The reference points into the state's own research, keyed by market id. Use it at once and don't
// hold it across a call that adds or removes research.
const std::vector<Source>& ResearchSheet::savedSources() const {
    if (!state_ || !market_) return noSources;
    const auto saved = state_->research().find(market_->id());
    return saved == state_->research().end() ? noSources : saved->second;
}

QVariantList ResearchSheet::saved() const {
    QVariantList rows;
    for (const Source& source : savedSources()) {
        rows.push_back(QVariantMap{{"title", sheetText(source.title)},
                                   {"line", sheetText(ResearchView::savedLine(source))},
                                   {"url", sheetText(source.url.value_or(""))}});
    }
    return rows;
}

QString ResearchSheet::analyseTitle() const { return sheetText(ResearchView::analyseTitle(savedSources().size(), busy_)); }

QVariant ResearchSheet::result() const { return result_ ? QVariant::fromValue(*result_) : QVariant(); }

// The note needs both a report and an error. That happens because finishAnalysis() keeps the old
// report when a later run fails.
QString ResearchSheet::resultNote() const {
    if (!result_ || error_.isEmpty()) return {};
    return QStringLiteral("The report below is from an earlier analysis.");
}

void ResearchSheet::setLoadTimeout(int milliseconds) {
    if (changeValue(loadTimeout_, milliseconds)) Q_EMIT loadTimeoutChanged();
}

QString ResearchSheet::urlFor(const QString& text) const {
    const Endpoints endpoints = state_ ? state_->endpoints() : Endpoints();
    return sheetText(ResearchView::url(text.toStdString(), endpoints));
}

bool ResearchSheet::allowsNavigation(const QUrl& url) const {
    return ResearchView::allowsNavigation(url.toString(QUrl::FullyEncoded).toStdString());
}

// A true answer must be followed by pageRead() or pageFailed(), the calls that clear the flag.
// Until then each further call returns false.
bool ResearchSheet::beginSave() {
    if (saving_) return false;
    setSaving(true);
    return true;
}

void ResearchSheet::pageRead(const QVariant& answer, const QUrl& address) {
    // Script answers come as a list of variants; a list of strings is the same answer.
    const int type = answer.metaType().id();
    const QVariantList parts =
        type == QMetaType::QVariantList || type == QMetaType::QStringList ? answer.toList() : QVariantList();
    // The types are checked before any conversion, because toString() would also turn a number
    // into text and hide a wrong answer. A missing state or market ends the same way, so the code
    // below can use both without checking again.
    const bool readable = parts.size() == 2 && parts[0].metaType().id() == QMetaType::QString &&
                          parts[1].metaType().id() == QMetaType::QString && address.isValid() && !address.isEmpty();
    if (!readable || !state_ || !market_) {
        pageFailed(QString::fromUtf8(ResearchView::cannotParse));
        return;
    }
    // The fully encoded form is both compared and stored, so a page saved earlier is recognised by
    // plain string equality. Addresses that differ only in their fragment or query count as
    // different pages. A source without an address never matches.
    const std::string url = address.toString(QUrl::FullyEncoded).toStdString();
    const auto& kept = savedSources();
    if (std::any_of(kept.begin(), kept.end(), [&](const Source& source) { return source.url == url; })) {
        setMessage(QString::fromUtf8(ResearchView::alreadySaved));
        setSaving(false);
        return;
    }
    ResearchView::PageSave save =
        ResearchView::pageSource(parts[0].toString().toStdString(), parts[1].toString().toStdString(), url,
                                 state_->clock().now());
    // A page that was refused for its length has no source, only a message. The message is set
    // before the save ends, so whoever reacts to savingChanged already finds the outcome.
    if (save.source) state_->addResearch(*save.source, *market_);
    setMessage(sheetText(save.message));
    setSaving(false);
}

void ResearchSheet::pageFailed(const QString& reason) {
    setMessage(sheetText(ResearchView::readFailure(reason.toStdString())));
    setSaving(false);
}

void ResearchSheet::remove(int index) {
    const auto& kept = savedSources();
    // Without a state or market, the list above is the empty one, so reading it before this check
    // does no harm.
    if (!state_ || !market_ || index < 0 || index >= static_cast<int>(kept.size())) return;
    // A copy is needed: the reference points into the list that removeResearch() is about to
    // change.
    const Source source = kept[static_cast<std::size_t>(index)];
    state_->removeResearch(source, *market_);
}

void ResearchSheet::analyse() {
    if (busy_ || !state_ || !market_) return;
    // The flag is set before the coroutine starts, because a QCoro task runs at once up to its
    // first suspension. Should the analysis finish without suspending, finishAnalysis() clears the
    // flag inside the call below, and setting it afterwards would leave the sheet busy.
    busy_ = true;
    Q_EMIT analysisChanged();
    // The analysis belongs to the state: it goes on (and is recorded) when the sheet closes.
    runAnalysis(QPointer<AppState>(state_), QPointer<ResearchSheet>(this), *market_);
}

// Static, with every argument taken by value, so the coroutine's frame owns what it needs and
// never touches a sheet that was destroyed during the wait. The QPointer turns null in that case
// and the report is simply not shown. A std::exception is turned into text here so that
// finishAnalysis() still runs and ends the busy state.
QCoro::Task<> ResearchSheet::runAnalysis(QPointer<AppState> state, QPointer<ResearchSheet> sheet, Market market) {
    std::optional<AnalysisReport> report;
    std::string failure;
    try {
        auto analysis = state->analyze(std::move(market));
        report = co_await analysis;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (sheet) sheet->finishAnalysis(std::move(report), std::move(failure));
}

void ResearchSheet::finishAnalysis(std::optional<AnalysisReport> report, std::string failure) {
    busy_ = false;
    if (report) {
        result_ = std::move(report);
        error_.clear();
    } else {
        // An exception may carry no text, and a run may end without a report; both get the general
        // sentence, so the error is not left empty after a failure.
        error_ = failure.empty() ? QStringLiteral("The analysis did not finish.") : sheetText(failure);
    }
    Q_EMIT analysisChanged();
}

// Starting a running timer restarts it, so each load gets the full time, 60 seconds by default. A
// limit changed during a load applies from the next start. Negative limits count as 0.
void ResearchSheet::loadStarted() { stall_.start(std::max(0, loadTimeout_)); }

void ResearchSheet::loadEnded() { stall_.stop(); }

void ResearchSheet::setMessage(const QString& message) {
    if (changeValue(message_, message)) Q_EMIT messageChanged();
}

void ResearchSheet::setSaving(bool saving) {
    if (changeValue(saving_, saving)) Q_EMIT savingChanged();
}

}  // namespace ondrika
