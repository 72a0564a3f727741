/*
 * Words the onboarding step according to the model status and ends onboarding on start(). The
 * presenter stores no texts: each getter asks the state again, and textsChanged tells the view to
 * read them anew.
 */
#include "app/presenters/settings/onboarding_texts.h"

#include "app/state/app_state.h"

namespace ondrika {

namespace OnboardingTexts {

bool done(const ModelStatus& status) { return status.kind() == ModelStatus::Kind::ready; }

std::string stepTitle(const ModelStatus& status) {
    switch (status.kind()) {
        case ModelStatus::Kind::ready: return "Your private AI is ready";
        case ModelStatus::Kind::tooSmall: return "Ondrika works without its built-in AI here";
        case ModelStatus::Kind::engineMissing: return "The built-in AI engine is missing";
        // Covers not installed, downloading, paused and checking, and so also a presenter without
        // a state.
        default: return "Your private AI is installing itself";
    }
}

std::string footer(const ModelStatus& status) {
    switch (status.kind()) {
        case ModelStatus::Kind::ready: return "All set.";
        case ModelStatus::Kind::tooSmall:
        case ModelStatus::Kind::engineMissing: return "You can start now.";
        default: return "You can start now. The AI keeps downloading in the background.";
    }
}

}  // namespace OnboardingTexts

void OnboardingPresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow(&AppState::modelStatusChanged, this, &OnboardingPresenter::textsChanged);
    Q_EMIT stateChanged();
    Q_EMIT textsChanged();
}

// The fallback makes done() false and gives the installing texts until a state is set.
ModelStatus OnboardingPresenter::status() const { return state_ ? state_->modelStatus() : ModelStatus::checking(); }

bool OnboardingPresenter::done() const { return OnboardingTexts::done(status()); }
QString OnboardingPresenter::stepTitle() const { return QString::fromStdString(OnboardingTexts::stepTitle(status())); }
QString OnboardingPresenter::footer() const { return QString::fromStdString(OnboardingTexts::footer(status())); }

void OnboardingPresenter::start() {
    if (!state_) return;
    // The settings are copied, changed in one field and stored whole, so the other choices are
    // kept. The model status isn't consulted: onboarding can end before the AI is ready.
    AppSettings settings = state_->settings();
    settings.onboardingDone = true;
    state_->setSettings(std::move(settings));
    state_->setShowOnboarding(false);
}

}  // namespace ondrika
