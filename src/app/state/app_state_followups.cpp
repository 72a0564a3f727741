// Follow-up questions about the report on screen, answered by the coach from the report's own
// sources, and the research pages the user keeps for a market.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"
#include "core/ai/coach.h"
#include "core/venues/market_link.h"

namespace ondrika {
namespace {

// Answers follow-up questions on the live report and keeps research pages by market id. followUp
// appends a turn to the live analysis and starts answerFollowUp, which runs the coach through
// offThread and hands its answer or failure to setFollowUp. The turn's id is what ties a late
// answer to its question.
const char* const needsOndrikaAI =
    "Follow-up questions need Ondrika AI. It's still setting up, or it's turned off in Settings.";

}  // namespace

void AppState::followUp(const std::string& question) {
    const std::string text = QString::fromStdString(question).trimmed().toStdString();
    if (text.empty() || !live_ || !live_->report) return;
    // A question holding a market link goes to ask and adds no turn to this report.
    if (MarketLink::find(text, endpoints_)) {
        ask(text);
        return;
    }
    const CoachTurn turn = CoachTurn::asking(text);
    // The turn must be in the list before the answer starts, because setFollowUp drops an answer
    // whose id it can't find.
    updateLive([&](LiveAnalysis& live) { live.followUps.push_back(turn); });
    // Runs by itself: answers land on their own turn, looked up again by id.
    answerFollowUp(text, turn.id, *live_->report);
}

// Takes its arguments by value: the coroutine outlives the call in followUp, whose text and turn
// are locals.
QCoro::Task<> AppState::answerFollowUp(std::string question, std::string turnID, AnalysisReport report) {
    auto resolving = resolveAnalyst();
    const std::shared_ptr<const AIAnalyst> analyst = co_await resolving;
    // The cast gives null both when there is no analyst and when the analyst isn't a TextModel, so
    // one test covers both.
    const auto model = std::dynamic_pointer_cast<const TextModel>(analyst);
    if (!model) {
        setFollowUp(turnID, std::nullopt, std::string(needsOndrikaAI));
        co_return;
    }
    // Read after the wait, when live_ may be empty. While the same analysis is live, the list
    // already includes this question's own turn.
    std::vector<CoachTurn> history = live_ ? live_->followUps : std::vector<CoachTurn>{};
    std::optional<CoachAnswer> answer;
    std::optional<std::string> failure;
    try {
        // The closure owns its copies, so the live analysis can change while the worker runs.
        auto coach = [model, question = std::move(question), report = std::move(report), history = std::move(history),
                      clock = clock_] { return Coach::ask(question, report, history, *model, {}, *clock); };
        auto asking = offThread(std::move(coach));
        answer = co_await asking;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    setFollowUp(turnID, std::move(answer), std::move(failure));
}

void AppState::setFollowUp(const std::string& turnID, std::optional<CoachAnswer> answer,
                           std::optional<std::string> error) {
    if (!live_) return;
    const auto& turns = live_->followUps;
    // Passing this check is what lets the lookup below be dereferenced without testing for end.
    if (std::none_of(turns.begin(), turns.end(), [&](const CoachTurn& turn) { return turn.id == turnID; })) return;
    updateLive([&](LiveAnalysis& live) {
        const auto turn = std::find_if(live.followUps.begin(), live.followUps.end(),
                                       [&](const CoachTurn& candidate) { return candidate.id == turnID; });
        turn->answer = std::move(answer);
        turn->error = std::move(error);
    });
}

void AppState::addResearch(const Source& source, const Market& market) {
    const std::string id = market.id();
    const auto saved = research_.find(id);
    // The same url is kept once per market; another market may hold it too.
    if (saved != research_.end() &&
        std::any_of(saved->second.begin(), saved->second.end(),
                    [&](const Source& kept) { return kept.url == source.url; })) {
        return;
    }
    std::map<std::string, std::vector<Source>> research = research_;
    research[id].push_back(source);
    setResearch(std::move(research));
}

void AppState::removeResearch(const Source& source, const Market& market) {
    std::map<std::string, std::vector<Source>> research = research_;
    // Uses find rather than operator[], which would add an empty list for a market with no saved
    // pages.
    if (const auto saved = research.find(market.id()); saved != research.end()) {
        std::erase_if(saved->second, [&](const Source& kept) { return kept.url == source.url; });
    }
    setResearch(std::move(research));
}

}  // namespace ondrika
