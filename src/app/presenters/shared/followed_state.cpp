/*
 * Switches the followed state, cutting the old state's connections before the new one is stored.
 */
#include "app/presenters/shared/followed_state.h"

namespace ondrika {

bool FollowedState::moveTo(AppState* state) {
    if (state_ == state) return false;
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    state_ = state;
    return true;
}

}  // namespace ondrika
