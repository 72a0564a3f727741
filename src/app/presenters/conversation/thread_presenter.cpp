/*
 * Turns the state's live analysis into properties that a view can bind to. follow() copies the
 * analysis out of the state, compares it with the copy held so far and emits signals for the parts
 * that differ. The getters read that copy and not the state, giving empty values while there is
 * none. turns() joins the follow-up answers with the report's sources through the ThreadRules
 * functions, which keep no state of their own.
 */
#include "app/presenters/conversation/thread_presenter.h"

#include <unicode/uchar.h>

#include <fmt/printf.h>

#include "app/state/app_state.h"
#include "core/ai/coach.h"
#include "core/util/text.h"

namespace ondrika {

namespace {

// Lower case, then only letters, marks and digits.
std::u32string threadReduced(std::string_view text) {
    std::u32string kept;
    for (char32_t c : Text::codePoints(Text::lowercase(text))) {
        // The macro gives a mask with one bit set for the character's general category, so a
        // single AND tests all letter, mark and decimal digit categories. "It's 37%!" becomes
        // "its37": spaces go too, so word boundaries play no part in the comparison.
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
        if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) kept.push_back(c);
    }
    return kept;
}

bool threadWebAddress(const std::string& url) {
    // Strict mode makes a malformed address invalid instead of letting Qt repair it. The host test
    // below also drops addresses made of a scheme and a path alone.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !parsed.host().isEmpty();
}

}  // namespace

bool ThreadRules::restates(std::string_view text, std::string_view quote) {
    const auto point = threadReduced(text);
    const auto quoted = threadReduced(quote);
    // An empty string is found in any string, so without this check a quote made of punctuation
    // alone would count as repeating the point.
    if (point.empty() || quoted.empty()) return false;
    return point.find(quoted) != std::u32string::npos || quoted.find(point) != std::u32string::npos;
}

bool ThreadRules::showsQuestion(const std::string& prompt, const AnalysisReport& report) {
    return prompt != report.market.question;
}

std::vector<Source> ThreadRules::answerSources(const AnalysisReport& report) {
    // The engine's source goes first because chip() stops at the first match, so it would win over
    // a report source with the same id.
    std::vector<Source> sources{Coach::engineSource(report)};
    sources.insert(sources.end(), report.sources.begin(), report.sources.end());
    return sources;
}

std::optional<ThreadRules::Chip> ThreadRules::chip(const std::vector<Source>& sources, std::int64_t sourceID) {
    for (const auto& source : sources) {
        if (source.id != sourceID) continue;
        Chip found{source.id, source.title, std::nullopt};
        // The fixed title for number 0 is tested before the kind, so it holds whatever kind that
        // source has.
        if (source.id == 0) {
            found.title = "Ondrika analysis";
        } else if (source.kind == Source::Kind::rules) {
            found.title = "Resolution rules";
        }
        // A source whose address fails the test still gets its chip, just without a link, and
        // number 0 gets no link at all.
        if (source.id != 0 && source.url && threadWebAddress(*source.url)) found.url = source.url;
        return found;
    }
    return std::nullopt;
}

std::string ThreadRules::droppedNote(std::int64_t dropped) {
    // Zero and negative counts give no note; 1 gives "1 point" and 3 gives "3 points".
    if (dropped < 1) return {};
    return fmt::sprintf("I removed %lld point%s I couldn't back with a quote.", static_cast<long long>(dropped),
                        dropped == 1 ? "" : "s");
}

// ---- The presenter

ThreadPresenter::ThreadPresenter(QObject* parent) : QObject(parent) {}

QObject* ThreadPresenter::state() const { return state_.data(); }

void ThreadPresenter::setState(QObject* state) {
    // qobject_cast gives null for an object that is not an AppState, so such an object is handled
    // like having no state.
    if (!state_.moveTo(qobject_cast<AppState*>(state))) return;
    state_.follow(&AppState::liveChanged, this, &ThreadPresenter::follow);
    Q_EMIT stateChanged();
    // Called once by hand, because the new state may already hold an analysis and need not signal
    // it again.
    follow();
}

void ThreadPresenter::follow() {
    std::optional<LiveAnalysis> next = state_ ? state_->live() : std::nullopt;
    if (next == live_) return;
    // Both comparisons need the old copy, so they run before live_ is overwritten. A missing
    // analysis counts as one without follow-ups: going from none to a fresh analysis with no turns
    // leaves turnsChanged silent.
    const bool turns = (next ? next->followUps : std::vector<CoachTurn>{}) !=
                       (live_ ? live_->followUps : std::vector<CoachTurn>{});
    const bool report = (next ? next->report : std::nullopt) != (live_ ? live_->report : std::nullopt);
    // Stored before the first signal, since a directly connected slot calls the getters at once
    // and has to see the new analysis.
    live_ = std::move(next);
    Q_EMIT liveChanged();
    if (report) Q_EMIT reportChanged();
    if (turns) Q_EMIT turnsChanged();
}

QString ThreadPresenter::prompt() const { return live_ ? QString::fromStdString(live_->prompt) : QString(); }

QUrl ThreadPresenter::image() const {
    return live_ && live_->image ? QUrl::fromLocalFile(QString::fromStdString(live_->image->string())) : QUrl();
}

QVariant ThreadPresenter::report() const {
    return live_ && live_->report ? QVariant::fromValue(*live_->report) : QVariant();
}

QString ThreadPresenter::reportId() const {
    return live_ && live_->report ? QString::fromStdString(live_->report->id) : QString();
}

bool ThreadPresenter::showsQuestion() const {
    return live_ && live_->report && ThreadRules::showsQuestion(live_->prompt, *live_->report);
}

QString ThreadPresenter::error() const {
    return live_ && live_->error ? QString::fromStdString(*live_->error) : QString();
}

QVariantList ThreadPresenter::suggestions() const {
    QVariantList markets;
    if (live_)
        for (const auto& market : live_->suggestions) markets.push_back(QVariant::fromValue(market));
    return markets;
}

QVariantList ThreadPresenter::turns() const {
    QVariantList turns;
    if (!live_) return turns;
    // The list is built once and shared by the turns. Without a report it is empty, so chip()
    // finds nothing and the points carry no chip.
    const auto sources = live_->report ? ThreadRules::answerSources(*live_->report) : std::vector<Source>{};
    for (const auto& turn : live_->followUps) {
        QVariantMap row{
            {QStringLiteral("id"), QString::fromStdString(turn.id)},
            {QStringLiteral("question"), QString::fromStdString(turn.question)},
            {QStringLiteral("phase"), turn.answer  ? QStringLiteral("answered")
                                      : turn.error ? QStringLiteral("failed")
                                                   : QStringLiteral("pending")},
            {QStringLiteral("error"), QString::fromStdString(turn.error.value_or(""))},
        };
        QVariantList points;
        // The "answer" and "dropped" keys exist just for an answered turn, while "points" is
        // inserted for all turns and may be empty.
        if (turn.answer) {
            row.insert(QStringLiteral("answer"), QString::fromStdString(turn.answer->answer));
            row.insert(QStringLiteral("dropped"), QString::fromStdString(ThreadRules::droppedNote(turn.answer->droppedPoints)));
            for (const auto& point : turn.answer->points) {
                const auto chip = ThreadRules::chip(sources, point.sourceID);
                points.push_back(QVariantMap{
                    {QStringLiteral("text"), QString::fromStdString(point.text)},
                    {QStringLiteral("quote"), QString::fromStdString("\u201C" + point.quote + "\u201D")},
                    {QStringLiteral("showsQuote"), !ThreadRules::restates(point.text, point.quote)},
                    {QStringLiteral("hasChip"), chip.has_value()},
                    {QStringLiteral("chipNumber"), chip ? static_cast<int>(chip->number) : 0},
                    {QStringLiteral("chipTitle"), chip ? QString::fromStdString(chip->title) : QString()},
                    {QStringLiteral("chipUrl"), chip && chip->url ? QUrl(QString::fromStdString(*chip->url)) : QUrl()},
                });
            }
        }
        row.insert(QStringLiteral("points"), points);
        turns.push_back(row);
    }
    return turns;
}

void ThreadPresenter::askMarket(const QVariant& market) const {
    // Without the type check, a variant of another type could start an analysis of a default
    // Market.
    if (!state_ || market.metaType() != QMetaType::fromType<Market>()) return;
    state_->ask(market.value<Market>());
}

}  // namespace ondrika
