#include "app/presenters/shared/state_presenter.h"

#include "app/state/app_state.h"

namespace ondrika {

StatePresenter::StatePresenter(std::vector<Signal> followed, QObject* parent)
    : QObject(parent), followed_(std::move(followed)) {}

void StatePresenter::setState(AppState* state) {
    if (state_ == state) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    state_ = state;
    if (state_)
        for (const Signal signal : followed_) connections_.push_back(connect(state_, signal, this, [this] { present(); }));
    present();
    Q_EMIT stateChanged();
}

}  // namespace ondrika
