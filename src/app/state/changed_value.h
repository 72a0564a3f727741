#pragma once

#include <utility>

namespace ondrika {

// Gives a property's member its new value and says whether that changed it, so that a setter
// signals a change only when there was one: `if (changeValue(shown_, shown)) Q_EMIT shownChanged();`.
template <class Member, class Value>
bool changeValue(Member& member, Value&& value) {
    if (member == value) return false;
    member = std::forward<Value>(value);
    return true;
}

}  // namespace ondrika
