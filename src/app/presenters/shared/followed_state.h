#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <initializer_list>
#include <vector>

#include "app/state/app_state.h"

namespace ondrika {

// The state a presenter is given, with the connections it keeps to that state's signals. Moving to
// another state (or to none) drops them all, so no signal of a state it has left reaches it again.
// It reads as the state itself (null once the state is gone).
class FollowedState {
public:
    using Signal = void (AppState::*)();

    AppState* data() const { return state_.data(); }
    operator AppState*() const { return state_.data(); }
    AppState* operator->() const { return state_.data(); }
    AppState& operator*() const { return *state_; }
    operator QPointer<AppState>() const { return state_; }

    // Drops the connections to the state followed until now and takes `state`; false, with
    // nothing changed, when `state` is the one followed already.
    bool moveTo(AppState* state);

    // Connects the state's signal to the receiver's slot (a member or a function); nothing while
    // there is no state.
    template <class SignalOf, class Receiver, class Slot>
    void follow(SignalOf signal, const Receiver* receiver, Slot slot) {
        if (state_) connections_.push_back(QObject::connect(state_.data(), signal, receiver, slot));
    }
    template <class Receiver, class Slot>
    void follow(std::initializer_list<Signal> signals, const Receiver* receiver, Slot slot) {
        for (const Signal signal : signals) follow(signal, receiver, slot);
    }

private:
    QPointer<AppState> state_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace ondrika
