/*
 * Turns the model status into the one row the view shows, and the row's button into calls on the
 * state. AIStatusForms::form() is a plain function of its arguments; update() collects those
 * arguments, calls it and emits formChanged when the result differs from the form held. The kind
 * strings are more than labels: act() reads the kind of the current form to choose between
 * starting and pausing, so both places must use the same words.
 */
#include "app/presenters/settings/ai_status_row.h"

#include <fmt/printf.h>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "core/localai/llama_runtime.h"

namespace ondrika {

namespace AIStatusForms {

namespace {

// Three places read "a, b or c", two read "a or b", and one stands alone. The last separator is
// chosen when i + 1 equals the size.
std::string statusRowPlaces(const std::vector<std::filesystem::path>& candidates) {
    std::string places;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) places += i + 1 == candidates.size() ? " or " : ", ";
        places += candidates[i].string();
    }
    return places;
}

}  // namespace

Form form(const ModelStatus& status, std::int64_t ramGB, bool detailed,
          const std::vector<std::filesystem::path>& engineCandidates) {
    // Fields that a case leaves unset keep their defaults, so an empty action means there is no
    // button, and the byte counts stay 0 except while downloading.
    Form row;
    switch (status.kind()) {
        case ModelStatus::Kind::notInstalled:
            row.kind = "notInstalled";
            row.text = fmt::sprintf("Ondrika AI · %.1f GB one-time download, sized for this computer's %lld GB of memory.",
                                    status.model() ? status.model()->sizeGB() : 0.0, static_cast<long long>(ramGB));
            row.action = "Download now";
            row.tint = "text";
            break;
        case ModelStatus::Kind::downloading:
            row.kind = "downloading";
            row.text = "Downloading Ondrika AI";
            // act() tests the same flag, so a row without the Pause button can't pause the
            // download either.
            row.action = detailed ? "Pause" : "";
            row.tint = "text";
            row.received = status.receivedBytes();
            row.total = status.model() ? status.model()->sizeBytes : 0;
            break;
        case ModelStatus::Kind::paused:
            row.kind = "paused";
            row.text = status.message();
            row.action = "Resume download";
            row.tint = "text";
            break;
        case ModelStatus::Kind::ready:
            row.kind = "ready";
            row.text = "Ondrika AI is ready. It runs on this computer and never sends your data anywhere.";
            row.tint = "positive";
            break;
        case ModelStatus::Kind::engineMissing:
            row.kind = "engineMissing";
            row.text = "The AI engine llama-server isn't installed. Set ONDRIKA_LLAMA_SERVER to the program, or put it at " +
                       statusRowPlaces(engineCandidates) + ".";
            row.tint = "caution";
            break;
        case ModelStatus::Kind::checking:
            row.kind = "checking";
            row.text = "Checking Ondrika AI…";
            row.tint = "muted";
            break;
        case ModelStatus::Kind::tooSmall:
            row.kind = "tooSmall";
            row.text = "This computer has under 8 GB of memory, so Ondrika runs without the AI writer. The engine, "
                       "picks and whale tracking all still work.";
            row.tint = "muted";
            break;
    }
    return row;
}

}  // namespace AIStatusForms

// With no state yet, update() falls back to the checking status, so the row has a text from the
// start.
AIStatusRowPresenter::AIStatusRowPresenter(QObject* parent) : QObject(parent) { update(); }

void AIStatusRowPresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    // Memory is read once per state and must be in place before update(), which passes it on to
    // the form. Without a state the old value stays, but the checking row doesn't use it.
    if (state_) ramGB_ = state_->computer().ramGB;
    state_.follow(&AppState::modelStatusChanged, this, &AIStatusRowPresenter::update);
    update();
    Q_EMIT stateChanged();
}

void AIStatusRowPresenter::setDetailed(bool detailed) {
    if (!changeValue(detailed_, detailed)) return;
    update();
    Q_EMIT detailedChanged();
}

void AIStatusRowPresenter::act() {
    if (!state_) return;
    if (form_.kind == "downloading") {
        if (detailed_) state_->pauseModelDownload();
        return;
    }
    // A first download and a resumed one go through the same call. The remaining kinds have no
    // action, so nothing happens for them.
    if (form_.kind == "notInstalled" || form_.kind == "paused") state_->startModelDownload();
}

void AIStatusRowPresenter::update() {
    const ModelStatus status = state_ ? state_->modelStatus() : ModelStatus::checking();
    // The places are looked up only for a missing engine, the one status whose text names them.
    const std::vector<std::filesystem::path> candidates =
        status.kind() == ModelStatus::Kind::engineMissing ? LlamaRuntime::engineCandidates()
                                                          : std::vector<std::filesystem::path>{};
    AIStatusForms::Form next = AIStatusForms::form(status, ramGB_, detailed_, candidates);
    if (changeValue(form_, std::move(next))) Q_EMIT formChanged();
}

}  // namespace ondrika
