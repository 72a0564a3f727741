/*
 * Ties a presenter to its state: a new state has the chosen signals followed, and the view is
 * worked out then and at each signal.
 */
#include "app/presenters/shared/state_presenter.h"

#include "app/state/app_state.h"

namespace ondrika {

StatePresenter::StatePresenter(std::vector<Signal> followed, QObject* parent)
    : QObject(parent), followed_(std::move(followed)) {}

void StatePresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    for (const Signal signal : followed_) state_.follow(signal, this, [this] { present(); });
    // Runs before stateChanged, so its listeners find the new view ready.
    present();
    Q_EMIT stateChanged();
}

}  // namespace ondrika
