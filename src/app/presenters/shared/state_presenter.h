#pragma once

#include <QtCore/QObject>

#include <vector>

#include "app/presenters/shared/followed_state.h"
#include "app/state/app_state.h"

namespace ondrika {

// The base of a screen's presenter: it is given the state as a property, follows the state's
// signals the screen depends on, and works its view out again when one of them fires (and when
// it is given a state).
class StatePresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)

public:
    using Signal = FollowedState::Signal;

    AppState* state() const { return state_; }
    void setState(AppState* state);

Q_SIGNALS:
    void stateChanged();

protected:
    StatePresenter(std::vector<Signal> followed, QObject* parent);
    // Works the view out again from the state (none: the empty view).
    virtual void present() = 0;

    FollowedState state_;

private:
    std::vector<Signal> followed_;
};

}  // namespace ondrika
